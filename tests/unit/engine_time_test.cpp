// Game time in ticks and the fixed step of the window.
#include <gtest/gtest.h>

#include "platform/scene/frame_pacer.h"
#include "test_world.h"

using namespace stopline;
using stopline::testing::TestWorld;

namespace {
const char* kEmpty = R"({"objects": []})";
}

TEST(GameTime, LongRunsKeepWholeTicksAndExactFixedSteps) {
    TestWorld w({{"S", kEmpty}});
    w.load("S");
    Engine& e = w.engine();
    // Ten simulated hours at 60 frames a second: no drift, and 5 physics steps for every 6 frames.
    const int64_t frames = 60LL * 3600 * 10;
    for (int64_t i = 0; i < frames; ++i) e.runFrame();
    EXPECT_EQ(e.ticks(), frames * Engine::kTicksPerSecond / 60);
    EXPECT_EQ(e.time(), 36000.0);
    EXPECT_EQ(e.deltaTicks(), 1200);
}

TEST(GameTime, OddFrameTimesAndTimeScalesCarryTheirRest) {
    struct Case {
        double frame;
        float scale;
        int frames;
        int64_t ticks;
    } cases[] = {
        {0.01, 1, 100, 72000},        // 0.01 is no binary fraction: still 720 ticks a frame
        {1.0 / 7, 1, 7, 72000},       // no whole number of ticks: the rest is carried
        {1.0 / 60, 0.5f, 120, 72000}, // half speed: 120 frames are one second
        {1.0 / 60, 1.0f / 3, 9, 3600},
        {1.0 / 60, 0, 50, 0},         // paused
    };
    for (const Case& c : cases) {
        TestWorld w({{"S", kEmpty}});
        w.load("S");
        w.engine().setTimeScale(c.scale);
        for (int i = 0; i < c.frames; ++i) w.engine().runFrame(c.frame);
        EXPECT_EQ(w.engine().ticks(), c.ticks) << "frame " << c.frame << " scale " << c.scale;
    }
}

TEST(FramePacer, EveryRefreshRateReachesTheSameFramesAtTheSameMoments) {
    struct Rate {
        double hz;
        int expectedPerSecond;
    } rates[] = {{60, 60}, {144, 60}, {30, 60}, {59.94, 60}, {75, 60}};
    for (const Rate& r : rates) {
        FramePacer pacer(1200);
        int frames = 0;
        bool newestAt60 = true;
        for (int i = 0; i < static_cast<int>(r.hz * 10 + 0.5); ++i) {
            FramePacer::Plan p = pacer.advance(1.0 / r.hz);
            frames += p.frames;
            EXPECT_GE(p.blend, 0.0);
            EXPECT_LE(p.blend, 1.0);
            if (p.blend != 1.0) newestAt60 = false;
        }
        EXPECT_NEAR(frames, r.expectedPerSecond * 10, 1) << r.hz << " Hz";
        if (r.hz == 60 || r.hz == 30 || r.hz == 59.94) {
            EXPECT_TRUE(newestAt60) << r.hz << " Hz draws the newest frame as it is";
        }
    }
}

TEST(FramePacer, AStallCatchesUpABoundedNumberOfFrames) {
    FramePacer pacer(1200, 8);
    pacer.advance(1.0 / 60);
    FramePacer::Plan p = pacer.advance(2.0);  // a dragged window
    EXPECT_EQ(p.frames, 8);
    EXPECT_TRUE(p.dropped);
    EXPECT_EQ(p.blend, 1.0);
    p = pacer.advance(1.0 / 60);
    EXPECT_EQ(p.frames, 1) << "the backlog is gone";
}

TEST(FramePacer, InputReachesTheFrameThatEndsAfterIt) {
    FramePacer pacer(1200);
    // 30 Hz: two frames a refresh; input in the first half goes before the first, later before the second.
    FramePacer::Plan p = pacer.advance(1.0 / 30);
    EXPECT_EQ(pacer.frameFor(p, 0.25), 1);
    EXPECT_EQ(pacer.frameFor(p, 0.75), 2);
    // 144 Hz: a refresh that runs no frame keeps its input for a later one.
    FramePacer fast(1200);
    FramePacer::Plan a = fast.advance(1.0 / 144);
    EXPECT_EQ(a.frames, 0);
    EXPECT_EQ(fast.frameFor(a, 0.5), 0);
    FramePacer::Plan b = fast.advance(1.0 / 144);
    EXPECT_EQ(b.frames, 0);
    FramePacer::Plan c = fast.advance(1.0 / 144);
    EXPECT_EQ(c.frames, 1) << "the frame ending at 1/60 s runs once the display has passed it";
    EXPECT_EQ(fast.frameFor(c, 0.0), 1) << "input made before the frame's end reaches it";
    EXPECT_EQ(fast.frameFor(c, 1.0), 0) << "input after it waits for the next";
}
