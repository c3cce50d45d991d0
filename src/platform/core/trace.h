#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace stopline {

// The observables of a run, one line each: "<game time> <kind> <details>". Golden tests compare it.
class Trace {
public:
    void setRecording(bool on) { recording_ = on; }
    void setEcho(bool on) { echo_ = on; }
    // Told every line as it is made, whether or not lines are kept (a run recorder hashes them).
    void setSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    void add(double time, const char* kind, const std::string& details);
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    bool recording_ = true;
    bool echo_ = false;
    std::function<void(const std::string&)> sink_;
    std::vector<std::string> lines_;
    // The text of the time last written, and that time.
    bool timeKnown_ = false;
    double timeOf_ = 0;
    std::string timeText_;
};

// Shortest text that reads back as the same float ("0.5", "85", "0.6901961").
std::string formatFloat(float f);
// A text in double quotes with quotes, backslashes and control characters escaped.
std::string quoteText(const std::string& s);
// The same, written at the end of `out`.
void appendQuoted(std::string& out, std::string_view s);
// The words of a line as quoteText writes them: bare words and texts in double quotes (with its
// escapes). With a `limit`, the last word is the rest of the line. False for an unclosed or bad text.
bool splitQuotedWords(const std::string& line, std::vector<std::string>& out, size_t limit = 0);

}  // namespace stopline
