// A trace line is "TIME KIND[ DETAILS]" with the time to three decimals as printf's "%.3f" writes it,
// whatever lines came before (the trace keeps the text of the last time it wrote).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/core/trace.h"

namespace stopline {
namespace {

std::string printed(double t) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", t);
    return b;
}

TEST(TraceLines, TimesReadAsPrintfWritesThemInAnyOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Repeats, neighbours that print alike, zero of both signs, halves exact in binary (ties), NaN
    // (never equal to itself), and a time too long for the buffer (cut short as before).
    const double times[] = {0.0,    0.0,     -0.0,    0.0,   0.02,  0.02,       1.0 / 3,    0.3333334,
                            0.0625, 0.0625,  0.1875,  2.5,   nan,   nan,        0.0,        inf,
                            -inf,   1e300,   1e300,   -1.5,  1e-9,  12345.6785, 12345.6785, 7.0,
                            7.0005, 7.00049, 7.00051, 720.0, 720.0, 0.0};
    Trace trace;
    for (double t : times) trace.add(t, "k", "");
    trace.add(3.25, "text", "a b");
    trace.add(3.25, "sprite", "");
    ASSERT_EQ(trace.lines().size(), std::size(times) + 2);
    for (size_t i = 0; i < std::size(times); ++i)
        EXPECT_EQ(trace.lines()[i], printed(times[i]) + " k") << "line " << i;
    EXPECT_EQ(trace.lines()[std::size(times)], "3.250 text a b");
    EXPECT_EQ(trace.lines()[std::size(times) + 1], "3.250 sprite");
}

}  // namespace
}  // namespace stopline
