// The browser build's library lacks floating-point to_chars/from_chars and maps random ranges its own
// way; the game's portable versions must give exactly what the desktop's libstdc++ gives, or the same
// seed would play (and trace) a different game in the browser.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/core/number_text.h"
#include "platform/core/random_range.h"

namespace stopline {
namespace {

std::string stdText(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

TEST(PortableNumbers, ShortestTextMatchesToCharsOnEdgesAndAcrossAllExponents) {
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.001f, 1e-5f, 100.0f, 1e10f, 123456789.0f, 16777216.0f,
                           16777217.0f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f, 0.3f, 2.5f, 1e7f, 1.5e-7f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float f : edges) EXPECT_EQ(shortestTextPortable(f), stdText(f)) << stdText(f);
    // Every exponent and sign, with mantissas spread over the whole range: a strided walk of the
    // bit patterns (about 4 million floats).
    int mismatches = 0;
    for (uint64_t bits = 0; bits < 0x100000000ull && mismatches < 5; bits += 1021) {
        float f = bitCast<float>(static_cast<uint32_t>(bits));
        if (std::isnan(f)) continue;
        std::string a = shortestTextPortable(f), b = stdText(f);
        if (a != b) {
            ADD_FAILURE() << "bits " << bits << ": " << a << " vs " << b;
            ++mismatches;
        }
    }
}

// Trace times: three decimals as printf writes them, for the times a game reaches (whole ticks) and
// any other double, exact halves, the smallest and the largest written without printf included.
TEST(PortableNumbers, ThreeDecimalsAreWhatPrintfWrites) {
    auto printed = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", v);
        return std::string(b);
    };
    auto mine = [](double v) {
        std::string s = "x";  // appended to what is there
        appendThreeDecimals(s, v);
        return s.substr(1);
    };
    int mismatches = 0;
    auto check = [&](double v) {
        if (mismatches >= 5) return;
        const std::string a = mine(v), b = printed(v);
        if (a == b) return;
        ADD_FAILURE() << std::hexfloat << v << ": " << a << " vs " << b;
        ++mismatches;
    };
    const double edges[] = {0.0, -0.0, 0.0005, -0.0005, 0.0015, 0.0625, 0.1875, -0.0625, 1e-300, -1e-300,
                            4.9e-324, 0.9995, 0.99949999999999994, 999.9995, 2147483647.9995, 2147483648.0,
                            -2147483647.99951, 1e300, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : edges) check(v);
    for (int64_t ticks = 0; ticks < 3000000; ticks += 7) check(static_cast<double>(ticks) / 72000.0);
    for (int64_t j = -200000; j < 200000; ++j) check(static_cast<double>(j) / 16.0);  // exact halves of 0.001 among them
    std::mt19937_64 rng(7);
    for (int i = 0; i < 300000; ++i) {
        const uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        check(v);  // every exponent
        check(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 80)));  // near the range written
        const double base = std::floor(static_cast<double>(rng() % 4000000000ull) - 2e9) / 1000.0;
        check(std::nextafter(base + 0.0005, 0.0));  // just either side of a half
        check(std::nextafter(base + 0.0005, 1e9));
    }
}

TEST(PortableNumbers, ParseDecimalReadsWhatFromCharsReadsAndRefusesTheRest) {
    const char* good[] = {"0", "-0", "1.5", "-2.25e3", "1E-2", ".5", "5.", "0.1", "123456789012345678901234567890",
                          "1e308", "2.2250738585072014e-308", "3.14159265358979323846", "7e+2"};
    for (const char* t : good) {
        double a = 0, b = 0;
        ASSERT_TRUE(parseDecimalPortable(t, t + std::strlen(t), a)) << t;
        std::from_chars(t, t + std::strlen(t), b);
        EXPECT_EQ(bitCast<uint64_t>(a), bitCast<uint64_t>(b)) << t;
    }
    const char* bad[] = {"", "-", ".", "+1", " 1", "1 ", "0x10", "inf", "nan", "1e", "1e+", "e5", "1.2.3", "1e999", "--1"};
    for (const char* t : bad) {
        double a = 0;
        EXPECT_FALSE(parseDecimalPortable(t, t + std::strlen(t), a)) << t;
    }
}

TEST(PortableNumbers, RandomRangesMatchLibstdcxxDistributions) {
    struct Range {
        int lo, hi;
    };
    const Range ranges[] = {{0, 0}, {0, 1}, {0, 9}, {-5, 5}, {1, 6}, {0, 99999}, {-1000000, 1000000},
                            {0, 2147483646}, {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()},
                            {std::numeric_limits<int>::min(), 0}, {3, 1 << 30}};
    for (const Range& r : ranges) {
        std::mt19937 a(12345), b(12345);
        for (int i = 0; i < 20000; ++i) {
            int ours = uniformInt(a, r.lo, r.hi);
            int theirs = std::uniform_int_distribution<int>(r.lo, r.hi)(b);
            ASSERT_EQ(ours, theirs) << r.lo << ".." << r.hi << " draw " << i;
        }
    }
    std::mt19937 a(7), b(7);
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(bitCast<uint32_t>(uniformUnitFloat(a)), bitCast<uint32_t>(std::uniform_real_distribution<float>(0.f, 1.f)(b)));
        ASSERT_EQ(bitCast<uint64_t>(uniformReal(a, -3.0, 8.0)), bitCast<uint64_t>(std::uniform_real_distribution<double>(-3.0, 8.0)(b)));
    }
}

}  // namespace
}  // namespace stopline
