/*
 * Parses JSON text by recursive descent straight into an nlohmann tree, and can walk the same text
 * again to find the line on which a value stands. A single cursor moves forward over the caller's
 * bytes; value picks the routine for the next byte, and object and array call value again one
 * level deeper. The first failure leaves its expectation and the cursor where they are, false
 * passes up through the callers, and report turns both into a message. For a line number, findPath
 * first turns a node's address into a path of names and indices, which seek then follows through
 * the text.
 */
#include "platform/core/json_reader.h"

#include <charconv>

#include "platform/core/number_text.h"
#include <cstdint>
#include <cstdlib>

namespace stopline {

namespace {

// Bounds the mutual recursion of value, object and array, so that a long run of opening brackets
// ends in an error instead of using up the stack.
constexpr int kMaxDepth = 256;

// Holds pointers into the caller's text and no copy, so the text must outlive the reader. The
// cursor is not rewound, so one reader serves one call of document or seek.
class Reader {
public:
    explicit Reader(std::string_view t) : s_(t.data()), end_(t.data() + t.size()), begin_(t.data()) {}

    // On failure `out` may already hold part of the tree; readJson shields its caller from that by
    // passing a tree of its own.
    bool document(nlohmann::json& out, std::string& error) {
        skipSpace();
        if (!value(out, 0)) return report(error);
        skipSpace();
        if (p() != end_) {
            fail("end of the text after the value");
            return report(error);
        }
        return true;
    }

private:
    const char* p() const { return s_; }

    // Keeps the first expectation set, and returns false so that a caller can fail and return in
    // one statement. Only the pointer is stored, so the words must live as long as the reader, as
    // literals do.
    bool fail(const char* expected) {
        if (!error_) error_ = expected;
        return false;
    }

    // Counts the line ends before `at`, so a line end itself still belongs to the line it closes.
    int lineAt(const char* at) const {
        int line = 1;
        for (const char* c = begin_; c < at && c < end_; ++c) line += *c == '\n';
        return line;
    }

public:
    // Follows `path` (member names, or list indices written as "[n]") from the top of the text and
    // returns the line of what it leads to, 0 if it leads nowhere.
    int seek(const std::vector<std::string>& path) {
        // Each round enters one container and stops the cursor before the member or element that
        // path[i] names; the next round starts there.
        for (size_t i = 0;; ++i) {
            skipSpace();
            // Reached for an empty path and for a list element, which have no key: the line is
            // that of the value's first byte.
            if (i == path.size()) return lineAt(s_);
            if (s_ >= end_) return 0;
            if (*s_ == '{') {
                ++s_;
                for (;;) {
                    skipSpace();
                    if (s_ >= end_ || *s_ != '"') return 0;
                    const char* keyAt = s_;
                    std::string key;
                    // The key is decoded before it is compared, so a name written with escapes
                    // still matches the plain name in the path.
                    if (!string(key)) return 0;
                    skipSpace();
                    if (s_ >= end_ || *s_ != ':') return 0;
                    ++s_;
                    if (key == path[i]) {
                        if (i + 1 == path.size()) return lineAt(keyAt);
                        break;
                    }
                    skipSpace();
                    nlohmann::json skipped;
                    // The end of a value is known only by reading it, so the members before the
                    // wanted one are parsed in full and dropped.
                    if (!value(skipped, 0)) return 0;
                    skipSpace();
                    if (s_ >= end_ || *s_ != ',') return 0;
                    ++s_;
                }
            } else if (*s_ == '[') {
                ++s_;
                const std::string& want = path[i];
                if (want.size() < 3 || want.front() != '[' || want.back() != ']') return 0;
                // The number starts after the bracket and strtol stops at the closing one: "[12]"
                // gives 12.
                const long index = std::strtol(want.c_str() + 1, nullptr, 10);
                // Passes `index` elements, each with the comma after it. If the list ends sooner,
                // a ']' stands where the comma should be and the result is 0.
                for (long k = 0; k < index; ++k) {
                    skipSpace();
                    nlohmann::json skipped;
                    if (!value(skipped, 0)) return 0;
                    skipSpace();
                    if (s_ >= end_ || *s_ != ',') return 0;
                    ++s_;
                }
            } else {
                return 0;
            }
        }
    }

private:

    // Rescans from the start, so the successful path pays nothing for tracking lines. Columns
    // count bytes, not characters: a two-byte letter earlier on the line moves the column by two.
    bool report(std::string& error) {
        int line = 1, col = 1;
        for (const char* c = begin_; c < s_ && c < end_; ++c) {
            if (*c == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": expected " +
                (error_ ? error_ : "a value");
        return false;
    }

    void skipSpace() {
        while (s_ < end_ && (*s_ == ' ' || *s_ == '\n' || *s_ == '\r' || *s_ == '\t')) ++s_;
    }

    // The cursor moves only after the whole word matched, so a misspelt word is reported at its
    // first letter. What follows is left to the caller: in "truex" the x is refused there.
    bool literal(const char* word) {
        const char* q = s_;
        for (const char* w = word; *w; ++w, ++q)
            if (q >= end_ || *q != *w) return fail("a value");
        s_ = q;
        return true;
    }

    // Expects blanks to be skipped already, since the first byte alone decides the kind of value.
    bool value(nlohmann::json& out, int depth) {
        if (depth > kMaxDepth) return fail("less deeply nested values");
        if (s_ >= end_) return fail("a value");
        switch (*s_) {
            case '{': return object(out, depth);
            case '[': return array(out, depth);
            case '"': {
                std::string str;
                if (!string(str)) return false;
                out = std::move(str);
                return true;
            }
            case 't':
                if (!literal("true")) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = nullptr;
                return true;
            // Anything else goes to number, which refuses a byte that cannot start one with "a
            // value"; stray letters and a misplaced ']' end there too.
            default: return number(out);
        }
    }

    bool object(nlohmann::json& out, int depth) {
        ++s_;  // {
        out = nlohmann::json::object();
        skipSpace();
        // An empty object is accepted only here. The loop below demands a key after each comma, so
        // {"a":1,} is refused.
        if (s_ < end_ && *s_ == '}') {
            ++s_;
            return true;
        }
        for (;;) {
            skipSpace();
            if (s_ >= end_ || *s_ != '"') return fail("a key in double quotes");
            const char* keyAt = s_;
            std::string key;
            if (!string(key)) return false;
            skipSpace();
            if (s_ >= end_ || *s_ != ':') return fail("':' after a key");
            ++s_;
            skipSpace();
            // Checked before the value is read, and on the decoded keys, so two spellings of one
            // name count as the same. The cursor goes back to the second key so that the message
            // points at it.
            if (out.contains(key)) {
                duplicate_ = "a key not already in this object (\"" + key + "\" appears twice)";
                // error_ is a bare pointer, so the composed text has to live in a member; a local
                // string would be gone by the time report reads it.
                error_ = duplicate_.c_str();
                s_ = keyAt;
                return false;
            }
            nlohmann::json v;
            if (!value(v, depth + 1)) return false;
            out[std::move(key)] = std::move(v);
            skipSpace();
            if (s_ < end_ && *s_ == ',') {
                ++s_;
                continue;
            }
            if (s_ < end_ && *s_ == '}') {
                ++s_;
                return true;
            }
            return fail("',' or '}' in an object");
        }
    }

    bool array(nlohmann::json& out, int depth) {
        ++s_;  // [
        out = nlohmann::json::array();
        skipSpace();
        if (s_ < end_ && *s_ == ']') {
            ++s_;
            return true;
        }
        // As in object, a comma must be followed by another value: in [1,] the ']' reaches value
        // and fails.
        for (;;) {
            skipSpace();
            nlohmann::json v;
            if (!value(v, depth + 1)) return false;
            out.push_back(std::move(v));
            skipSpace();
            if (s_ < end_ && *s_ == ',') {
                ++s_;
                continue;
            }
            if (s_ < end_ && *s_ == ']') {
                ++s_;
                return true;
            }
            return fail("',' or ']' in a list");
        }
    }

    // Spreads the code point over one to four bytes, six bits in each byte after the first: 0x20AC
    // becomes E2 82 AC. The caller has already ruled out lone surrogates.
    static void putUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool hex4(uint32_t& cp) {
        // One check for all four digits, so the loop can read without testing for the end.
        if (end_ - s_ < 4) return fail("four hexadecimal digits after \\u");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = *s_++;
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<uint32_t>(c - 'A' + 10);
            else return fail("four hexadecimal digits after \\u");
        }
        return true;
    }

    // Checks one UTF-8 sequence starting at s_ (a byte >= 0x80) and copies it.
    bool utf8(std::string& out) {
        auto u = [&](int i) { return static_cast<unsigned char>(s_[i]); };
        unsigned char c = u(0);
        int n;
        uint32_t cp;
        // C0 and C1 are left out because they could only start an overlong form of an ASCII
        // character; the two-byte case therefore needs no range check below.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            cp = c & 0x07;
        } else {
            return fail("UTF-8 text");
        }
        // Must come before the loop, which reads n - 1 bytes ahead of the cursor.
        if (end_ - s_ < n) return fail("UTF-8 text");
        for (int i = 1; i < n; ++i) {
            if ((u(i) & 0xC0) != 0x80) return fail("UTF-8 text");
            cp = (cp << 6) | (u(i) & 0x3F);
        }
        // Refuses what has the right shape but no valid meaning: overlong forms such as E0 80 80,
        // surrogates such as ED A0 80 (0xD800), and values above 0x10FFFF.
        if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return fail("UTF-8 text");
        out.append(s_, static_cast<size_t>(n));
        s_ += n;
        return true;
    }

    // Starts on the opening quote, appends the decoded text to `out` and ends just past the
    // closing quote.
    bool string(std::string& out) {
        ++s_;  // "
        for (;;) {
            // Copy the plain run at once.
            const char* run = s_;
            // Stops at bytes from 0x80 up as well, so that each multi-byte sequence passes through
            // utf8 and is checked before it is copied.
            while (s_ < end_ && *s_ != '"' && *s_ != '\\' && static_cast<unsigned char>(*s_) >= 0x20 &&
                   static_cast<unsigned char>(*s_) < 0x80)
                ++s_;
            out.append(run, static_cast<size_t>(s_ - run));
            if (s_ >= end_) return fail("a closing '\"'");
            unsigned char c = static_cast<unsigned char>(*s_);
            if (c == '"') {
                ++s_;
                return true;
            }
            if (c < 0x20) return fail("no control characters inside a text");
            if (c >= 0x80) {
                if (!utf8(out)) return false;
                continue;
            }
            // an escape
            ++s_;
            if (s_ >= end_) return fail("an escape after '\\'");
            char e = *s_++;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp;
                    if (!hex4(cp)) return false;
                    // A character above 0xFFFF is written as two escapes; the first half is valid
                    // only with the second directly behind it.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - s_ < 2 || s_[0] != '\\' || s_[1] != 'u') return fail("the second half of a surrogate pair");
                        s_ += 2;
                        uint32_t lo;
                        if (!hex4(lo)) return false;
                        if (lo < 0xDC00 || lo > 0xDFFF) return fail("the second half of a surrogate pair");
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return fail("a first half of a surrogate pair");
                    }
                    putUtf8(out, cp);
                    break;
                }
                default: return fail("a valid escape");
            }
        }
    }

    // Walks the grammar first to find where the number ends, then converts exactly that stretch.
    bool number(nlohmann::json& out) {
        const char* start = s_;
        bool negative = false;
        if (s_ < end_ && *s_ == '-') {
            negative = true;
            ++s_;
        }
        if (s_ >= end_ || *s_ < '0' || *s_ > '9') return fail("a value");
        // A leading zero stands alone: in "01" the number ends after the 0, and the caller refuses
        // the 1.
        if (*s_ == '0') {
            ++s_;
        } else {
            while (s_ < end_ && *s_ >= '0' && *s_ <= '9') ++s_;
        }
        // The spelling decides the type: 1 is stored as an integer, while 1.0 and 1e0 become
        // floating numbers.
        bool integer = true;
        if (s_ < end_ && *s_ == '.') {
            integer = false;
            ++s_;
            if (s_ >= end_ || *s_ < '0' || *s_ > '9') return fail("digits after '.'");
            while (s_ < end_ && *s_ >= '0' && *s_ <= '9') ++s_;
        }
        if (s_ < end_ && (*s_ == 'e' || *s_ == 'E')) {
            integer = false;
            ++s_;
            if (s_ < end_ && (*s_ == '+' || *s_ == '-')) ++s_;
            if (s_ >= end_ || *s_ < '0' || *s_ > '9') return fail("digits of an exponent");
            while (s_ < end_ && *s_ >= '0' && *s_ <= '9') ++s_;
        }
        if (integer) {
            // Negative numbers are kept signed and the others unsigned, so whole numbers up to
            // 18446744073709551615 stay exact; one more falls through to the double below.
            if (negative) {
                int64_t v;
                auto r = std::from_chars(start, s_, v);
                if (r.ec == std::errc() && r.ptr == s_) {
                    out = v;
                    return true;
                }
            } else {
                uint64_t v;
                auto r = std::from_chars(start, s_, v);
                if (r.ec == std::errc() && r.ptr == s_) {
                    out = v;
                    return true;
                }
            }
            // Too large for 64 bits: read as a floating number, as the general parser does.
        }
        double d;
        // A number too large for a double, such as 1e400, is an error and does not become
        // infinity.
        if (!parseDecimal(start, s_, d)) return fail("a number within range");
        out = d;
        return true;
    }

    const char* s_;
    const char* end_;
    const char* begin_;
    // Not owned: points to a literal or into duplicate_. Null until something fails.
    const char* error_ = nullptr;
    std::string duplicate_;
};

using Path = std::vector<std::string>;

// Looks for the node itself by address, not for an equal value, so `target` must point into this
// very tree and not to a copy. `path` grows on the way down and shrinks on the way back: it holds
// the full route on success and is as it was on failure.
bool findPath(const nlohmann::json& at, const nlohmann::json* target, Path& path) {
    if (&at == target) return true;
    if (at.is_object()) {
        for (auto it = at.begin(); it != at.end(); ++it) {
            path.push_back(it.key());
            if (findPath(it.value(), target, path)) return true;
            path.pop_back();
        }
    } else if (at.is_array()) {
        for (size_t i = 0; i < at.size(); ++i) {
            // The bracketed form that seek expects for a list index.
            path.push_back("[" + std::to_string(i) + "]");
            if (findPath(at[i], target, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

}  // namespace

int jsonLineOf(std::string_view text, const nlohmann::json& root, const nlohmann::json* target,
               const std::vector<std::string>& prefix) {
    // Starting from the prefix makes the route count from the top of the text: prefix "a" and the
    // second element of a list `root` give "a", "[1]".
    Path path = prefix;
    if (!target || !findPath(root, target, path)) return 0;
    return Reader(text).seek(path);
}

bool readJson(std::string_view text, nlohmann::json& out, std::string& error) {
    Reader r(text);
    // Parsed into a separate tree and moved over only on success, so a failed read leaves the
    // caller's `out` untouched.
    nlohmann::json doc;
    if (!r.document(doc, error)) return false;
    out = std::move(doc);
    return true;
}

}  // namespace stopline
