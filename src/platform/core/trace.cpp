#include "platform/core/trace.h"

#include "platform/core/number_text.h"
#include "platform/core/regular_file.h"

#include <cstdio>
#include <iostream>

namespace stopline {

std::string formatFloat(float f) {
    return shortestText(f);
}

std::string quoteText(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\x%02x", c);
                    out += b;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

void Trace::add(double time, const char* kind, const std::string& details) {
    if (!recording_ && !echo_ && !sink_) return;
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", time);
    std::string line = std::string(t) + " " + kind;
    if (!details.empty()) line += " " + details;
    if (echo_) std::cout << printable(line) << "\n";  // details quote outside text
    if (sink_) sink_(line);
    if (recording_) lines_.push_back(std::move(line));
}

}  // namespace stopline
