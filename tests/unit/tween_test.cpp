// Tweens: the easing curves and moves that run by themselves in the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/motion/tween.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

TEST(Easing, InOutSineFollowsHalfACosine) {
    for (float u : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(easeFraction(Ease::InOutSine, u), (1 - std::cos(std::numbers::pi_v<float> * u)) / 2, 1e-6) << u;
    // Ends exactly, and outside 0..1 it holds the ends.
    EXPECT_EQ(easeFraction(Ease::InOutSine, 1.0f), 1.0f);
    EXPECT_EQ(easeFraction(Ease::InOutSine, 0.0f), 0.0f);
    EXPECT_EQ(easeFraction(Ease::InOutSine, 7.0f), 1.0f);
    EXPECT_EQ(easeFraction(Ease::InOutSine, -1.0f), 0.0f);
}

// Sampling in steps of 0.01 checks that no curve ever falls back. The 1e-6 slack in each
// comparison allows for float rounding, so a flat stretch passes but a real dip does not.
TEST(Easing, EveryCurveRunsFromZeroToOneWithoutLeavingIt) {
    for (Ease e : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad}) {
        EXPECT_NEAR(easeFraction(e, 0), 0, 1e-6);
        EXPECT_NEAR(easeFraction(e, 1), 1, 1e-6);
        float last = 0;
        for (int i = 1; i <= 100; ++i) {
            float f = easeFraction(e, i / 100.0f);
            EXPECT_GE(f, last - 1e-6f);
            last = f;
        }
    }
}

class Glide : public ::testing::Test {
protected:
    // Car starts at (1, 0, 2), which the expected positions below rely on. Other has no position
    // in the data and serves as the object to destroy.
    Glide() : w({{"T", R"({"objects": [{"name": "Car", "position": [1, 0, 2]}, {"name": "Other"}]})"}}) {
        w.load("T");
    }
    GameObject& car() { return w.obj("/Car"); }
    TestWorld w;
};

TEST_F(Glide, InOutSineGlideOverOnePointTwoSecondsEndsOnTheTarget) {
    glm::vec3 from{1, 0, 2}, to{13, 0, -10};
    Tween::moveTo(car(), to, 1.2, Ease::InOutSine);
    EXPECT_EQ(car().position(), from) << "nothing moves before the next frame";
    // Frames are 1/60 s, so the checks at 18, 36 and 72 frames fall at 0.3, 0.6 and 1.2 s. At u =
    // 0.25 the fraction is (1 - cos(pi/4)) / 2, about 0.146, where a linear move would already
    // have covered 0.25.
    w.frames(18);  // 0.3 s: u = 0.25
    float f = (1 - std::cos(std::numbers::pi_v<float> * 0.25f)) / 2;
    EXPECT_NEAR(glm::length(car().position() - (from + (to - from) * f)), 0, 1e-4);
    w.frames(18);  // halfway in time is halfway in space
    EXPECT_NEAR(glm::length(car().position() - (from + to) * 0.5f), 0, 1e-4);
    w.frames(36);  // 1.2 s
    EXPECT_EQ(car().position(), to) << "exactly the target";
    EXPECT_EQ(w.engine().system<Tween>()->count(), 0u);
    // Moving the car away by hand shows whether anything still writes its position: a tween left
    // running would pull it back to the target.
    car().setPosition({0, 0, 0});
    w.frames(10);
    EXPECT_EQ(car().position(), glm::vec3(0)) << "a finished tween lets go";
}

TEST_F(Glide, ANewMoveReplacesTheRunningOneAndZeroDurationIsImmediate) {
    int first = Tween::moveTo(car(), {100, 0, 0}, 1.0f);
    w.frames(30);
    // The second move starts wherever the first has brought the car after half a second. Its 0.5 s
    // are the 30 frames run below, and an x other than 0 at the end would mean that the first move
    // still had a hand in it.
    int second = Tween::moveTo(car(), {0, 0, 50}, 0.5f, Ease::Linear);
    EXPECT_FALSE(w.engine().system<Tween>()->running(first));
    EXPECT_TRUE(w.engine().system<Tween>()->running(second));
    w.frames(30);
    EXPECT_EQ(car().position(), glm::vec3(0, 0, 50));
    // With no duration there is nothing to run, so the call returns 0 instead of a tween's id and
    // the position is checked without a frame in between.
    EXPECT_EQ(Tween::moveTo(car(), {5, 5, 5}, 0.0f), 0);
    EXPECT_EQ(car().position(), glm::vec3(5, 5, 5));
}

TEST_F(Glide, DestroyedObjectTakesItsTweenAndTimeScaleSlowsIt) {
    Tween::moveTo(w.obj("/Other"), {9, 9, 9}, 1.0f);
    w.engine().destroy(w.obj("/Other"));
    w.frames(2);
    EXPECT_EQ(w.engine().system<Tween>()->count(), 0u);

    w.engine().setTimeScale(0.5f);
    Tween::moveTo(car(), {1, 0, 12}, 1.0f, Ease::Linear);
    // Sixty frames at half speed give 0.5 s of the 1 s move, so z goes from 2 to 2 + (12 - 2) *
    // 0.5 = 7.
    w.frames(60);  // half a second of game time
    EXPECT_NEAR(car().position().z, 7, 1e-3);
}

}  // namespace
}  // namespace stopline::testing
