// The traffic signal cycle: its random start, the length of each status, and which objects each
// status switches on.
#include <gtest/gtest.h>

#include "test_world.h"
#include "world/traffic_lights1.h"

namespace stopline::testing {
namespace {

// Checks a traffic signal built from a small JSON scene: one random draw picks the start status, a
// second adds a delay, and game time then moves the status on. The tests queue both draws before
// loading the scene, step frames to times just before and at a change, and compare the status and
// the objects switched on. The scene binds the status objects by name in tState, so the names
// there must match the objects listed after it.
const char* kSignalScene = R"({"objects": [
  {"name": "Signal", "components": [{"type": "TrafficLights1", "tState": {
      "t31": "T31", "t13": "T13", "t21": "T21", "t12": "T12", "t11": "T11",
      "stop31": "Stop31", "stop13": "Stop13"}}]},
  {"name": "T31"}, {"name": "T13"}, {"name": "T21"}, {"name": "T12"}, {"name": "T11"},
  {"name": "Stop31"}, {"name": "Stop13"}
]})";

class SignalTest : public ::testing::Test {
protected:
    SignalTest() : w({{"S", kSignalScene}}) {}
    // Starts the signal with the two draws it makes: the start status, then the delay.
    void startWith(int statusDraw, int delay) {
        // Both draws are queued before the load because the signal takes them as the scene starts,
        // in this order. startWith(10, 2) gives start status 31 and a delay of 2 s.
        w.engine().queueRandom(statusDraw);
        w.engine().queueRandom(delay);
        w.load("S");
        signal = w.obj("/Signal").getComponent<TrafficLights1>();
    }
    // The status objects that are on, as "13", "12 stop13 stop31" ...
    std::string lit() {
        std::string s;
        // The order of this list fixes the order in the result, and n + 1 skips the leading T, so
        // an active T12 adds "12 ".
        for (const char* n : {"T13", "T12", "T11", "T31", "T21"})
            if (w.obj(std::string("/") + n).activeSelf()) s += std::string(n + 1) + " ";
        if (w.obj("/Stop13").activeSelf()) s += "stop13 ";
        if (w.obj("/Stop31").activeSelf()) s += "stop31 ";
        if (!s.empty()) s.pop_back();
        return s;
    }
    // Runs until game time `t` (seconds after the start).
    void until(double t) {
        while (w.engine().time() < t - 1e-9) w.frames(1);
    }
    TestWorld w;
    TrafficLights1* signal = nullptr;
};

TEST_F(SignalTest, FirstDrawPicksTheStartStatus) {
    struct Case {
        int draw;
        int status;
        const char* lit;
    };
    for (Case c : {Case{1, 13, "13 stop13"}, Case{9, 13, "13 stop13"}, Case{10, 31, "31 stop31"},
                   Case{19, 31, "31 stop31"}}) {
        TestWorld fresh({{"S", kSignalScene}});
        fresh.engine().queueRandom(c.draw);
        fresh.engine().queueRandom(0);
        fresh.load("S");
        auto* s = fresh.obj("/Signal").getComponent<TrafficLights1>();
        EXPECT_EQ(s->tState.status, c.status) << "draw " << c.draw;
        EXPECT_TRUE(fresh.obj(std::string("/T") + std::to_string(c.status)).activeSelf()) << "draw " << c.draw;
        EXPECT_FALSE(fresh.obj(c.status == 13 ? "/T31" : "/T13").activeSelf()) << "draw " << c.draw;
    }
}

TEST_F(SignalTest, FirstChangeComesNineSecondsAfterTheDelay) {
    for (int delay : {0, 4, 9}) {
        TestWorld fresh({{"S", kSignalScene}});
        fresh.engine().queueRandom(5);
        fresh.engine().queueRandom(delay);
        fresh.load("S");
        auto* s = fresh.obj("/Signal").getComponent<TrafficLights1>();
        double change = 9.0 + delay;
        while (fresh.engine().time() < change - 0.05) fresh.frames(1);
        // With delay 4 the change is due at 13 s, and this looks at the first frame at or after
        // 12.95 s. A frame must therefore be shorter than 0.05 s, or the loop above could step
        // over the change.
        EXPECT_EQ(s->tState.status, 13) << "delay " << delay << ": still 13 just before " << change << " s";
        while (fresh.engine().time() < change + 1e-9) fresh.frames(1);
        EXPECT_EQ(s->tState.status, 12) << "delay " << delay << ": 12 at " << change << " s";
    }
}

TEST_F(SignalTest, ThirteenCycleWithItsObjects) {
    startWith(3, 0);
    EXPECT_EQ(lit(), "13 stop13");
    until(9);
    EXPECT_EQ(lit(), "12 stop13 stop31");
    until(18.9);
    EXPECT_EQ(signal->tState.status, 12);
    until(19);
    EXPECT_EQ(lit(), "11 stop13 stop31");
    until(23.9);
    EXPECT_EQ(signal->tState.status, 11);
    until(24);
    EXPECT_EQ(lit(), "13 stop13");
    // 13 now lasts 10 s, from 24 to 34, against 9 s for the first one; 12 ran 10 s and 11 ran 5 s.
    until(34);
    EXPECT_EQ(lit(), "12 stop13 stop31") << "every later status lasts its full phase";
}

TEST_F(SignalTest, StartIn31RunsOnceThenJoinsTheThirteenCycle) {
    startWith(10, 2);
    std::vector<int> seen{signal->tState.status};
    while (w.engine().time() < 120) {
        w.frames(1);
        if (signal->tState.status != seen.back()) seen.push_back(signal->tState.status);
    }
    // Stops the test here when the list is short, because begin() + 6 below would pass its end.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 6), (std::vector<int>{31, 21, 11, 13, 12, 11}));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 31), 1) << "31 never comes back";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 21), 1);
}

TEST_F(SignalTest, ObjectsOfEachStatus) {
    startWith(1, 0);
    struct Case {
        int status;
        const char* lit;
    };
    for (Case c : {Case{13, "13 stop13"}, Case{12, "12 stop13 stop31"}, Case{11, "11 stop13 stop31"},
                   Case{31, "31 stop31"}, Case{21, "21 stop13 stop31"}}) {
        // Called directly, without running time. Each case starts from the objects of the one
        // before, so 31 after 11 also shows that stop13 is switched off again.
        signal->EnabledObjects(c.status);
        EXPECT_EQ(lit(), c.lit) << "status " << c.status;
    }
}

TEST_F(SignalTest, MissingStatusObjectIsASceneFaultNotACrash) {
    TestWorld bare({{"S", R"({"objects": [{"name": "Signal", "components": [{"type": "TrafficLights1"}]}]})"}});
    bare.engine().queueRandom(1);
    bare.engine().queueRandom(0);
    bare.load("S");
    // At 60 frames a second this is 10 s, past the first change at 9 s.
    bare.frames(60 * 10);
    bool fault = false;
    for (const auto& l : bare.engine().logLines()) fault = fault || l.find("scene fault") != std::string::npos;
    EXPECT_TRUE(fault);
}

}  // namespace
}  // namespace stopline::testing
