#pragma once
// Numbers to and from text the same way on every standard library: the game's traces and files must
// read byte for byte alike on the desktop and in the browser build, whose library lacks the
// floating-point std::to_chars / std::from_chars.
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

namespace stopline {

// The shortest text that reads back as exactly `f`, in std::to_chars' plain form: fixed or scientific,
// whichever is shorter (fixed on a tie), "inf", "-inf", "nan".
std::string shortestText(float f);
// The same, made without the standard library's to_chars (what shortestText uses where that is
// missing; tests compare the two).
std::string shortestTextPortable(float f);

// `v` to three decimals, as printf's "%.3f" writes it ("-0.000" for a negative that rounds to zero;
// an exact half to the even digit), written at the end of `out`.
void appendThreeDecimals(std::string& out, double v);

// A decimal number [-]digits[.digits][e[+-]digits] (or starting with the point), the whole of
// [first, last): true and the nearest double. No sign '+', hexadecimal, spaces, infinity or nan.
bool parseDecimal(const char* first, const char* last, double& out);
bool parseDecimalPortable(const char* first, const char* last, double& out);

template <class To, class From>
To bitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace stopline
