// The driving camera's turn: the angle between two headings, wrapped as std::remainder wraps it.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "level/car_camera_rig.h"

namespace stopline::testing {
namespace {

TEST(CarCameraRig, AnglesWrapAsTheRemainderOfAFullTurnDoes) {
    const float inf = std::numeric_limits<float>::infinity();
    // Ties go to the even multiple of 360, so 180 stays 180 but 540 becomes -180; the next float
    // above 180 already wraps to just above -180.
    const float values[] = {0.0f, -0.0f, 1e-40f, 45.5f, -90.0f, 179.99998f, -179.99998f, 180.0f, -180.0f,
                            std::nextafter(180.0f, 200.0f), std::nextafter(-180.0f, -200.0f), 359.99997f, 360.0f,
                            -360.0f, 540.0f, -540.0f, 1234.5f, 3e9f, -7e30f, inf, -inf, std::nanf("")};
    for (float x : values) {
        const float want = std::remainder(x, 360.0f), got = wrapDegrees(x);
        // Bits are compared because == would accept 0 where -360 must give -0, and would reject
        // the NaN that an infinite angle yields.
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << x << ": " << got << " against " << want;
    }
}

}  // namespace
}  // namespace stopline::testing
