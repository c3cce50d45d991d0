#include "platform/core/number_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stopline {

namespace {

// Fixed or scientific text from significant digits and the power of ten of the first digit. A whole
// number whose shortest digits end before its units is written with all its exact digits (as
// to_chars does), which is as long as the padded form.
std::string layout(bool negative, const std::string& digits, int exp10, double exact) {
    std::string sci = digits.substr(0, 1);
    if (digits.size() > 1) sci += "." + digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    sci += e;
    std::string fixed;
    const int n = static_cast<int>(digits.size());
    if (exp10 >= 0) {
        if (n < exp10 + 1) {
            char whole[64];
            std::snprintf(whole, sizeof whole, "%.0f", exact);
            fixed = whole;
        } else if (n == exp10 + 1) {
            fixed = digits;
        }
        else fixed = digits.substr(0, static_cast<size_t>(exp10 + 1)) + "." + digits.substr(static_cast<size_t>(exp10 + 1));
    } else {
        fixed = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
    }
    const std::string& best = fixed.size() <= sci.size() ? fixed : sci;
    return negative ? "-" + best : best;
}

}  // namespace

std::string shortestTextPortable(float f) {
    if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    if (f == 0) return std::signbit(f) ? "-0" : "0";
    bool negative = f < 0;
    float a = std::fabs(f);
    // The fewest significant digits that read back as the same float; correctly rounded to that many.
    char buf[48];
    for (int p = 1; p <= 9; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(a));
        if (std::strtof(buf, nullptr) == a) break;
    }
    std::string s = buf;
    size_t epos = s.find('e');
    int exp10 = std::atoi(s.c_str() + epos + 1);
    std::string digits;
    for (size_t i = 0; i < epos; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return layout(negative, digits, exp10, static_cast<double>(a));
}

std::string shortestText(float f) {
#if defined(__cpp_lib_to_chars)
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
#else
    return shortestTextPortable(f);
#endif
}

bool parseDecimalPortable(const char* first, const char* last, double& out) {
    // Check the form first: strtod would also take spaces, '+', hexadecimal, "inf" and "nan".
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digitsStart = p;
    while (p < last && *p >= '0' && *p <= '9') ++p;
    size_t intDigits = static_cast<size_t>(p - digitsStart);
    size_t fracDigits = 0;
    if (p < last && *p == '.') {
        const char* f = ++p;
        while (p < last && *p >= '0' && *p <= '9') ++p;
        fracDigits = static_cast<size_t>(p - f);
    }
    if (intDigits + fracDigits == 0) return false;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < last && (*p == '+' || *p == '-')) ++p;
        const char* e = p;
        while (p < last && *p >= '0' && *p <= '9') ++p;
        if (p == e) return false;
    }
    if (p != last) return false;
    std::string text(first, last);
    errno = 0;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return false;
    if (errno == ERANGE && (std::isinf(d) || d == 0)) return false;
    out = d;
    return true;
}

bool parseDecimal(const char* first, const char* last, double& out) {
#if defined(__cpp_lib_to_chars)
    double d;
    auto r = std::from_chars(first, last, d);
    if (r.ec != std::errc() || r.ptr != last) return false;
    out = d;
    return true;
#else
    return parseDecimalPortable(first, last, out);
#endif
}

void appendThreeDecimals(std::string& out, double v) {
    if (!(std::fabs(v) < 2147483648.0)) {  // large, infinite or not a number: as printf has it
        char t[32];
        std::snprintf(t, sizeof t, "%.3f", v);
        out += t;
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    if (biased != 0) m |= uint64_t(1) << 52;
    // |v| = m / 2^k exactly, k >= 22 below 2^31, and v x 1000 = m x 1000 / 2^k (m x 1000 < 2^63): its
    // nearest whole number, a half going to the even one.
    const int k = biased == 0 ? 1074 : 1075 - biased;
    const uint64_t scaled = m * 1000;
    uint64_t whole = 0;  // for k >= 64, 2 x scaled < 2^64 <= 2^k: below a half
    if (k < 64) {
        whole = scaled >> k;
        const uint64_t rest = scaled & ((uint64_t(1) << k) - 1), half = uint64_t(1) << (k - 1);
        if (rest > half || (rest == half && (whole & 1))) ++whole;
    }
    char t[24];
    char* p = t + sizeof t;
    for (int i = 0; i < 3; ++i, whole /= 10) *--p = static_cast<char>('0' + whole % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (bits >> 63) *--p = '-';  // the sign of a negative zero too
    out.append(p, static_cast<size_t>(t + sizeof t - p));
}

}  // namespace stopline
