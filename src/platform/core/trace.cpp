/*
 * Formats a run's events as single lines and passes them to standard output, a sink and a kept
 * list, whichever are on. It also holds both halves of one text format: appendQuoted escapes a
 * text into double quotes, and splitQuotedWords cuts a line into words and undoes those escapes. A
 * new escape has to go into both, or lines stop reading back as written.
 */
#include "platform/core/trace.h"

#include "platform/core/number_text.h"
#include "platform/core/regular_file.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace stopline {

std::string formatFloat(float f) {
    return shortestText(f);
}

std::string quoteText(const std::string& s) {
    std::string out;
    appendQuoted(out, s);
    return out;
}

void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    // Runs of characters that stand for themselves go in at once.
    auto plain = [](unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; };
    size_t from = 0;
    while (from < s.size()) {
        size_t to = from;
        while (to < s.size() && plain(static_cast<unsigned char>(s[to]))) ++to;
        // For a"b this adds a, escapes the quote, then goes on after it with b.
        out.append(s.data() + from, to - from);
        if (to == s.size()) break;
        const unsigned char c = static_cast<unsigned char>(s[to]);
        from = to + 1;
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
}

void Trace::add(double time, const char* kind, const std::string& details) {
    // With nobody listening, no text is made at all.
    if (!recording_ && !echo_ && !sink_) return;
    // Lines come in bunches at the same time: its text is made once for the bunch.
    if (!timeKnown_ || std::memcmp(&timeOf_, &time, sizeof time) != 0) {
        // The times are compared by their bits, so 0 and -0 count as different and a NaN matches
        // itself.
        timeText_.clear();
        appendThreeDecimals(timeText_, time);
        timeOf_ = time;
        timeKnown_ = true;
    }
    const size_t kindLength = std::strlen(kind);
    std::string line;
    line.reserve(timeText_.size() + 1 + kindLength + (details.empty() ? 0 : 1 + details.size()));
    line.append(timeText_).append(1, ' ').append(kind, kindLength);
    if (!details.empty()) line.append(1, ' ').append(details);
    if (echo_) std::cout << printable(line) << "\n";  // details quote outside text
    if (sink_) sink_(line);
    // Kept last, because the move empties `line`, which the echo and the sink still read.
    if (recording_) lines_.push_back(std::move(line));
}

bool splitQuotedWords(const std::string& line, std::vector<std::string>& out, size_t limit) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        // The rest is taken raw, with its quotes and escapes. With a limit of 2, the line key "a
        // b" 1 gives key and then "a b" 1 as one word. Words already in `out` count towards the
        // limit.
        if (limit && out.size() + 1 == limit) {
            out.push_back(line.substr(i));
            return true;
        }
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char n = line[i++];
                    if (n == 'n') c = '\n';
                    else if (n == 't') c = '\t';
                    else if (n == 'r') c = '\r';
                    else if (n == 'x' && i + 1 < line.size()) {
                        std::string hex = line.substr(i, 2);
                        char* end = nullptr;
                        long v = std::strtol(hex.c_str(), &end, 16);
                        // Both characters after \x must be read as hex, so \x1g is refused.
                        if (!end || *end != '\0') return false;
                        c = static_cast<char>(v);
                        i += 2;
                    } else c = n;
                }
                w += c;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ') w += line[i++];
        }
        // A quoted empty text still counts as a word. When a later word is bad, the words before
        // it stay in `out`.
        out.push_back(std::move(w));
    }
    return true;
}


}  // namespace stopline
