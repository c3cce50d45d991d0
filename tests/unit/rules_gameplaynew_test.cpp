// The rule judge on a small scene of its own: strikes and the failures they start, the speed check's
// comparisons, the fuel gauge, zones removed with the frame, and the zone the sequences act on.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "level/gamemanager.h"
#include "platform/physics/physics_components.h"
#include "platform/services/prefs.h"
#include "platform/media/render_components.h"
#include "rules/gameplaynew.h"
#include "state/selection_record.h"
#include "test_world.h"
#include "rules/fuelbar.h"

namespace stopline::testing {
namespace {

using nlohmann::json;

// The smallest description of a scene object. Callers extend the returned value with position,
// components or children before they store it.
json obj(const std::string& name, bool active = true) { return {{"name", name}, {"active", active}}; }

// A controller with every binding the judge reaches, hints and panels hidden, one car (0) with the
// judge, a finish zone and a few rule zones.
std::string judgeScene() {
    // The hints' number, their name and their place in the reference list agree, so "/Hints/H16"
    // in a test is entry 16 of startscenecpnls. The reference paths rely on the parent being
    // called "Hints" in the scene below.
    json hints = json::array(), hintRefs = json::array();
    for (int i = 0; i < 26; ++i) {
        hints.push_back(obj("H" + std::to_string(i), false));
        hintRefs.push_back("Hints/H" + std::to_string(i));
    }
    json pnls = json::array(), pnlRefs = json::array();
    for (int i = 0; i < 8; ++i) {
        pnls.push_back(obj("P" + std::to_string(i), false));
        pnlRefs.push_back("Pnls/P" + std::to_string(i));
    }
    // Levels and targets share their index: level 4 finishes at T4, which stands at x = 40. T4 and
    // T5 also serve as the two scripted stop targets further down.
    json levels = json::array(), levelRefs = json::array(), targets = json::array(), targetRefs = json::array();
    for (int l = 0; l < 15; ++l) {
        json level = obj("L" + std::to_string(l));
        level["children"] = json::array();
        // Children with an even number start shown and those with an odd number hidden, so a
        // scripted step can be seen in both directions: the level 4 test expects c0 hidden and c3
        // shown, the reverse of how they start.
        for (int c = 0; c < 8; ++c) level["children"].push_back(obj("c" + std::to_string(c), c % 2 == 0));
        levels.push_back(level);
        levelRefs.push_back("Levels/L" + std::to_string(l));
        json t = obj("T" + std::to_string(l));
        t["position"] = {10.0 * l, 0, 100};
        t["rotation"] = {0, 90, 0};
        targets.push_back(t);
        targetRefs.push_back("Targets/T" + std::to_string(l));
    }
    // These names must match the clips listed in kAssets.
    json clips = json::array();
    for (int i = 0; i < 13; ++i) clips.push_back("clip" + std::to_string(i));
    json panels = json::array();
    const char* panelNames[] = {"coinsanimation", "coinreverse", "Coinimage", "coinsadd", "playerbtn", "pnlblk",
                                "Fuel_bar", "Alll_pnls", "Snow_of_btn", "Snowpnl", "losspnl", "FailedPnl",
                                "fail_parking", "victorypnl", "Completepanel", "Completepanel_parking",
                                "congrats_pnl", "congtrats_pnl", "mode_unlock", "pnl1", "musicSchool",
                                "allsoundss", "drivecamera", "signalsactiv"};
    json gm = {{"type", "Gamemanager"},
               {"startscenecpnls", hintRefs},
               {"All_pnls", pnlRefs},
               {"levels", levelRefs},
               {"startpos", json::array({"Targets/T0"})},
               {"playercars", json::array({"Car0"})},
               {"Targetfinish", targetRefs},
               {"Targetlvl5", "Targets/T4"},
               {"Targetlvl5of2", "Targets/T5"},
               {"sound", "Sound"},
               {"allsounds", clips},
               {"checkpointsound", "Sound"},
               {"failsound", "Sound"},
               {"music_Driving", "Sound"},
               {"Music_parkngmode", "Sound"}};
    // One name does two jobs here: it names a hidden object under "Panels" and the controller
    // field bound to it. A new entry must therefore be spelled exactly like the field, odd
    // spellings included.
    for (const char* n : panelNames) {
        panels.push_back(obj(n, false));
        gm[n] = std::string("Panels/") + n;
    }
    // Three markers stand for the three strikes before a failure. The drag of 0.01 is what the
    // scripted stop test expects to find again once the car is handed back, so the two numbers
    // must change together.
    json car = {{"name", "Car0"},
                {"tag", "Player"},
                {"components",
                 {{{"type", "Rigidbody"}, {"drag", 0.01}},
                  {{"type", "BoxCollider"}},
                  {{"type", "VehicleController"}},
                  {{"type", "Gameplaynew"},
                   {"heaalthbar", {"Markers/M0", "Markers/M1", "Markers/M2"}},
                   {"effects", {"Effect"}},
                   {"Finishcam", "Panels/drivecamera"},
                   {"redcolor", "red"}}}},
                {"children", {obj("Cheer", false), obj("StopMark", false)}}};
    // Zones stand apart from the car and from each other, so that the physics reports none by itself.
    int zones = 0;
    // The counter is captured by reference and raised before use, so the four zones made below
    // land at z = -50, -100, -150 and -200. A braced list is evaluated from left to right, which
    // keeps that order fixed.
    auto zone = [&zones](const std::string& name, int children) {
        json z = obj(name);
        z["position"] = {0, 0, -50.0 * ++zones};
        z["components"] = {{{"type", "BoxCollider"}, {"isTrigger", true}}};
        z["children"] = json::array();
        // The child starts hidden, its "inner" shown and its animator off. A test can thus tell
        // apart a rule that shows the child, one that hides what is inside it and one that starts
        // its animation.
        for (int i = 0; i < children; ++i) {
            json c = obj("z" + std::to_string(i), false);
            c["children"] = {obj("inner")};
            c["components"] = {{{"type", "Animator"}, {"enabled", false}}};
            z["children"].push_back(c);
        }
        return z;
    };
    // The names at the top level are the first part of the reference paths above and of the paths
    // the tests look up, so renaming one breaks both. The gauge starts hidden; the fuel tests show
    // it themselves.
    json scene = {{"objects",
                   {{{"name", "GM"}, {"components", {gm}}},
                    {{"name", "Hints"}, {"children", hints}},
                    {{"name", "Pnls"}, {"children", pnls}},
                    {{"name", "Panels"}, {"children", panels}},
                    {{"name", "Levels"}, {"children", levels}},
                    {{"name", "Targets"}, {"children", targets}},
                    {{"name", "Markers"}, {"children", {obj("M0"), obj("M1"), obj("M2")}}},
                    {{"name", "Sound"}, {"components", {{{"type", "AudioSource"}}}}},
                    {{"name", "Effect"}, {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", false}}}}},
                    {{"name", "Vfx"}, {"components", {{{"type", "Vignate"}}}}},
                    car,
                    zone("Finish", 6),
                    zone("Stopplz", 0),
                    zone("doubleline", 0),
                    zone("signlred", 1),
                    {{"name", "Gauge"}, {"active", false}, {"components", {{{"type", "Image"}}, {{"type", "fuelbar"}}}}}}}};
    return scene.dump();
}

// "red" is the judge's paint for struck obstacles and "grey" the material obstacles are spawned
// with, so painting shows up as a change of material.
const char* kAssets = R"({"materials": [{"name": "red", "color": [1, 0, 0, 1]}, {"name": "grey"}],
  "clips": [{"name": "clip0"}, {"name": "clip1"}, {"name": "clip2"}, {"name": "clip3"}, {"name": "clip4"},
            {"name": "clip5"}, {"name": "clip6"}, {"name": "clip7"}, {"name": "clip8"}, {"name": "clip9"},
            {"name": "clip10"}, {"name": "clip11"}, {"name": "clip12"}]})";

// Tests call the judge's handlers and sequences directly instead of steering the car into things,
// then run frames so that the timed steps follow. Several checks come before any frame has run and
// so cover what a call does at once.
class JudgeTest : public ::testing::Test {
protected:
    // The level is set before the scene loads, so whatever reads it during loading already sees
    // the chosen one. The default is level 2.
    explicit JudgeTest(int level = 2) : w({{"School_car_driving", judgeScene()}}, kAssets) {
        MainMenuState::LevelNo2 = level;
        w.load("School_car_driving");
        car = &w.obj("/Car0");
        judge = car->getComponent<Gameplaynew>();
        vc = car->getComponent<VehicleController>();
        rb = car->getComponent<Rigidbody>();
    }
    // Reads the object's own flag, not whether its parents are shown: "/Finish/z0/inner" counts as
    // active at the start although z0 is hidden.
    bool active(const std::string& path) { return w.obj(path).activeSelf(); }
    // Runs whole frames, so it may pass the end by less than a frame. The small tolerance keeps
    // rounding in the summed frame times from adding one frame too many, which matters to the
    // checks close to a deadline.
    void runFor(double seconds) {
        double end = w.engine().time() + seconds;
        while (w.engine().time() < end - 1e-9) w.frames(1);
    }
    // The tests compare totals, so they count on a balance of 0 at the start. Penalties may take
    // it below 0.
    int coins() { return Prefs::getInt("coins"); }
    // Name and tag are chosen separately because the strike tests need both. The obstacle gets no
    // collider here; the tests report the collision to the judge by hand.
    GameObject& spawnObstacle(const std::string& name, const std::string& tag) {
        GameObject& o = w.engine().createObject(name);
        o.tag = tag;
        auto& r = o.addComponent<MeshRenderer>();
        r.material = w.engine().assets().material("grey");
        return o;
    }

    // Owns the engine and with it the scene; the pointers below are borrowed from it.
    TestWorld w;
    GameObject* car = nullptr;
    Gameplaynew* judge = nullptr;
    VehicleController* vc = nullptr;
    Rigidbody* rb = nullptr;
};

// Both are static and outlive a single scene, and the strike tests below count from 0.
TEST_F(JudgeTest, CreationResetsStrikesAndTakesTheSingleInstance) {
    EXPECT_EQ(Gameplaynew::intnc.get(), judge);
    EXPECT_EQ(Gameplaynew::failcount, 0);
}

TEST_F(JudgeTest, FailStrikesHideOneMarkerEachAndFailOnceAtTheThird) {
    GameObject& post = spawnObstacle("Post", "fail");
    struct Step {
        int count;
        bool m0, m1, m2;
        int failcalls;
    };
    // Strikes 1 and 2 each cost a marker; strike 3 takes the last one and starts the failure.
    // Strikes 4 and 5 still raise the count but must not start it again. No frame runs in between,
    // so a second start would show as 2 running sequences.
    for (Step s : {Step{1, false, true, true, 0}, Step{2, false, false, true, 0}, Step{3, false, false, false, 1},
                   Step{4, false, false, false, 1}, Step{5, false, false, false, 1}}) {
        judge->onCollisionEnter(post);
        EXPECT_EQ(Gameplaynew::failcount, s.count);
        EXPECT_EQ(active("/Markers/M0"), s.m0) << "strike " << s.count;
        EXPECT_EQ(active("/Markers/M1"), s.m1) << "strike " << s.count;
        EXPECT_EQ(active("/Markers/M2"), s.m2) << "strike " << s.count;
        EXPECT_EQ(judge->runningSequences("failcall"), s.failcalls) << "strike " << s.count;
    }
    EXPECT_EQ(coins(), 0) << "a fail strike costs no coins";
}

// One hit goes through two rows of the collision rules, so the count jumps from 0 to 2 and two
// markers go. The 10 coins and the red paint belong to the parking row, as the plain "fail" post
// above costs nothing.
TEST_F(JudgeTest, FailTaggedObjectNamedFailCountsTwice) {
    GameObject& both = spawnObstacle("Fail", "fail");
    judge->onCollisionEnter(both);
    EXPECT_EQ(Gameplaynew::failcount, 2);
    EXPECT_FALSE(active("/Markers/M1"));
    EXPECT_TRUE(active("/Markers/M2"));
    EXPECT_EQ(coins(), -10);
    EXPECT_EQ(both.getComponent<MeshRenderer>()->material, w.engine().assets().material("red"));
    judge->onCollisionEnter(both);  // strikes 3 (the "fail" row fails) and 4 (too late for the parking row)
    EXPECT_EQ(Gameplaynew::failcount, 4);
    EXPECT_EQ(judge->runningSequences("failcall"), 1);
    EXPECT_EQ(judge->runningSequences("showFailpanel"), 0);
}

TEST_F(JudgeTest, ParkingObstacleStrikesPaintFlashAndFailThroughTheParkingPanel) {
    // The flag is static, so it is cleared first; otherwise a value left by an earlier test could
    // satisfy the check below.
    PostEffect::vignetteOn = false;
    GameObject& cone = spawnObstacle("Cone", "Fail");
    for (int i = 0; i < 3; ++i) judge->onCollisionEnter(cone);
    EXPECT_TRUE(PostEffect::vignetteOn);
    EXPECT_EQ(coins(), -30);
    EXPECT_EQ(judge->runningSequences("showFailpanel"), 1);
    EXPECT_EQ(judge->runningSequences("failcall"), 0);
    EXPECT_FLOAT_EQ(rb->drag, 2.5f);
    EXPECT_FALSE(active("/Panels/playerbtn"));
    // The failure is followed from the third strike: the loss panel is up at 2 s, has given way to
    // the parking panel at 5 s, and the car is gone at 5.5 s.
    runFor(2);
    EXPECT_TRUE(active("/Panels/losspnl"));
    runFor(3);
    EXPECT_FALSE(active("/Panels/losspnl"));
    EXPECT_TRUE(active("/Panels/fail_parking"));
    EXPECT_TRUE(car->activeSelf());
    runFor(0.5);
    EXPECT_FALSE(car->activeSelf());
}

// The judge remembers one zone for all its sequences, and a step looks it up when it runs. The
// penalty started by the double line falls due between 0.5 s and 1 s, by when the red sign is
// remembered, so the sign's collider is turned off and the line's stays on.
TEST_F(JudgeTest, SequencesActOnTheZoneRememberedWhenTheirStepRuns) {
    GameObject& line = w.obj("/doubleline");
    GameObject& red = w.obj("/signlred");
    judge->onTriggerEnter(line);
    runFor(0.5);
    judge->onTriggerEnter(red);  // replaces the remembered zone before the penalty step
    runFor(0.5);
    EXPECT_EQ(coins(), -20);
    EXPECT_TRUE(line.getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(red.getComponent<BoxCollider>()->enabled());
}

// The zone is gone before the penalty step is due. The coins are still taken, and reaching for the
// zone ends up as a line in the log instead of bringing the run down.
TEST_F(JudgeTest, DestroyedRememberedZoneIsASceneFaultNotACrash) {
    GameObject& line = w.obj("/doubleline");
    judge->onTriggerEnter(line);
    w.engine().destroy(line);
    runFor(5);
    EXPECT_EQ(coins(), -20);
    bool fault = false;
    for (const auto& l : w.engine().logLines()) fault = fault || l.find("scene fault") != std::string::npos;
    EXPECT_TRUE(fault);
}

// Phase A takes 3 s and phase B 2 s, so the sequence ends at 1.5 + 3.5 = 5 s. H15 is cleared by
// phase B alone, so finding it hidden proves that the level was read again after phase A.
TEST_F(JudgeTest, ClearingPhasesReadTheLevelAgainBeforeEach) {
    MainMenuState::LevelNo2 = 1;  // phase A only ...
    w.obj("/Hints/H15").show();
    judge->startSequence("Stopplzcall2");
    runFor(1.5);
    MainMenuState::LevelNo2 = 2;  // ... but the level reads 2 when phase B is due
    runFor(3.5);
    EXPECT_FALSE(active("/Hints/H15"));
    EXPECT_EQ(judge->runningSequences("Stopplzcall2"), 0);
}

TEST_F(JudgeTest, PickUpAndInstructionZonesGoAtTheEndOfTheFrame) {
    for (const char* name : {"Coins", "pnl", "turn_left", "turn_Right", "checkpoint"}) {
        GameObject& z = w.engine().createObject(name);
        z.tag = "AnimationRight";  // a later row of the same handler still sees the zone
        z.addComponent<Animator>().setEnabled(false);
        // The reference object can still be asked after the zone is destroyed; the plain reference
        // z must not be used once the frame has run.
        ObjectRef ref(&z);
        judge->onTriggerEnter(z);
        EXPECT_TRUE(ref.valid()) << name;
        EXPECT_TRUE(z.getComponent<Animator>()->enabled()) << name;
        w.frames(1);
        EXPECT_FALSE(ref.valid()) << name << " is removed with the frame";
    }
    EXPECT_EQ(coins(), 30) << "10 for the coins, 20 for the checkpoint";
}

// Runs on level 3. The warning counter is static, so it is set to 0 by hand lest an earlier test
// leave a warning counted.
class SpeedCheckTest : public JudgeTest {
protected:
    SpeedCheckTest() : JudgeTest(3) {
        Gameplaynew::counterForSpeed = 0;
        vc->frozen = true;  // the speed reads as set while the car stands
    }
    // One frame lets the judge's check see the new speed once. The value stays set afterwards, so
    // a following runFor goes on at the same speed.
    void drive(float speed) {
        vc->speed = speed;
        w.frames(1);
    }
};

// The limit itself already counts as too fast: 49.99 passes, 50 warns. Dropping below it resets
// the counter, stops the pending failure and starts the clearing sequence, which on level 3 takes
// the warning H16 away.
TEST_F(SpeedCheckTest, WarnsOnceAtTheLimitAndCancelsBelowIt) {
    drive(49.99f);
    EXPECT_EQ(Gameplaynew::counterForSpeed, 0);
    drive(50);
    EXPECT_EQ(Gameplaynew::counterForSpeed, 1);
    EXPECT_TRUE(active("/Hints/H16"));
    EXPECT_EQ(judge->runningSequences("speedcall"), 1);
    drive(80);
    EXPECT_EQ(judge->runningSequences("speedcall"), 1) << "one warning per excursion";
    drive(49.99f);
    EXPECT_EQ(Gameplaynew::counterForSpeed, 0);
    EXPECT_EQ(judge->runningSequences("speedcall"), 0);
    EXPECT_EQ(judge->runningSequences("Stopplzcall2"), 1);
}

// Every ordered comparison with a NaN is false, so neither "at the limit" nor "below it" may
// apply. It is tried with no warning and with one running, because a plain else in place of the
// second comparison would go wrong in one of these states.
TEST_F(SpeedCheckTest, SpeedThatIsNotANumberChangesNothing) {
    drive(std::nanf(""));
    EXPECT_EQ(Gameplaynew::counterForSpeed, 0);
    drive(60);
    drive(std::nanf(""));
    EXPECT_EQ(Gameplaynew::counterForSpeed, 1);
    EXPECT_EQ(judge->runningSequences("speedcall"), 1);
}

TEST_F(SpeedCheckTest, StayingAboveTheLimitFailsWithoutAStrike) {
    // The failure is due 10 s after the warning, so it is checked just before that and again once
    // the time is up.
    drive(70);
    runFor(9.9);
    EXPECT_FALSE(active("/Panels/FailedPnl"));
    runFor(0.1);
    EXPECT_TRUE(active("/Panels/FailedPnl"));
    EXPECT_FALSE(active("/Panels/losspnl"));
    EXPECT_FLOAT_EQ(rb->drag, 5);
    // One sum stands for three checks: with no negative volume it is 0 only when all three are 0.
    EXPECT_FLOAT_EQ(vc->maxEngineVolume + vc->minEngineVolume + vc->idleEngineVolume, 0);
    EXPECT_TRUE(car->activeSelf());
    runFor(0.5);
    EXPECT_FALSE(car->activeSelf());
    EXPECT_EQ(Gameplaynew::failcount, 0);
}

TEST_F(SpeedCheckTest, WarningHiddenBeforeTheWaitFailsAtOnce) {
    drive(70);
    // Hiding the parent leaves the warning's own flag alone but takes it off the screen. No frame
    // runs after the restart, so the failure must come within startSequence itself.
    w.obj("/Hints").hide();  // the warning is no longer on screen
    judge->stopSequence("speedcall");
    judge->startSequence("speedcall");
    EXPECT_TRUE(active("/Panels/FailedPnl"));
}


// ---- rules that name a set of levels: each is checked for every level index ----

bool inSet(int level, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), level) != set.end(); }

constexpr int kLevelIndices = 16;  // the fifteen school-car levels and one index beyond them

// The base loads the scene as level 2 and the parameter replaces the level afterwards. Loading is
// therefore the same for each index, and the rules under test must read the level when they run.
class LevelSetTest : public JudgeTest, public ::testing::WithParamInterface<int> {
protected:
    LevelSetTest() { MainMenuState::LevelNo2 = GetParam(); }
    std::string level() const { return "level " + std::to_string(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelSetTest, ::testing::Range(0, kLevelIndices),
                         [](const ::testing::TestParamInfo<int>& info) { return "level" + std::to_string(info.param); });

TEST_P(LevelSetTest, HintClearingRunsThePhasesOfItsLevel) {
    const int L = GetParam();
    // The phases of a level run one after another. Level 6 has A, B and D, so it clears for 3 + 2
    // + 2 = 7 s; level 0 has none and must end at once.
    const bool a = inSet(L, {1, 4, 6, 8}), b = inSet(L, {2, 6, 9, 13}), c = inSet(L, {3, 7}), d = inSet(L, {5, 6, 9});
    const char* shown[] = {"/Panels/coinreverse", "/Panels/coinsanimation", "/Hints/H9",  "/Hints/H10",
                           "/Hints/H13",          "/Hints/H15",             "/Hints/H16", "/Hints/H22"};
    for (const char* o : shown) w.obj(o).show();
    judge->startSequence("Stopplzcall2");
    const double seconds = 3.0 * a + 2.0 * b + 2.0 * c + 2.0 * d;
    if (seconds > 0) {
        // Stops 0.05 s short of the expected end, and the 0.1 s below carries it just past, so a
        // phase too long or too short is caught.
        runFor(seconds - 0.05);
        EXPECT_EQ(judge->runningSequences("Stopplzcall2"), 1) << level() << " clears for " << seconds << " s";
    }
    runFor(0.1);
    EXPECT_EQ(judge->runningSequences("Stopplzcall2"), 0) << level();
    // An object must vanish if any phase that clears it runs, and stay otherwise. On level 3, with
    // phase C alone, H16 goes and the other seven remain.
    EXPECT_EQ(active("/Panels/coinreverse"), !(a || b || d)) << level();
    EXPECT_EQ(active("/Panels/coinsanimation"), !(b || d)) << level();
    EXPECT_EQ(active("/Hints/H9"), !(a || d)) << level();
    EXPECT_EQ(active("/Hints/H10"), !(b || d)) << level();
    EXPECT_EQ(active("/Hints/H13"), !b) << level();
    EXPECT_EQ(active("/Hints/H15"), !b) << level();
    EXPECT_EQ(active("/Hints/H16"), !c) << level();
    EXPECT_EQ(active("/Hints/H22"), !d) << level();
}

TEST_P(LevelSetTest, StandingInAStopZonePaysOnceWhereTheLevelPaysAStop) {
    const int L = GetParam();
    const bool obeyed = inSet(L, {1, 5, 6, 8, 9}), scripted = L == 4;
    GameObject& stop = w.obj("/Stopplz");
    vc->frozen = true;
    vc->speed = 0;
    // The physics reports a stay every step while the car stands in the zone and the zone is on.
    for (int step = 0; step < 15 * 50; ++step) {
        // 750 steps of 0.02 s make 15 s of standing. The judge turns the zone off when it takes
        // the stop, which ends the reports; where the level pays nothing the zone stays on and the
        // reports go on without a coin.
        if (stop.getComponent<BoxCollider>()->enabled()) judge->onTriggerStay(stop);
        runFor(0.02);
    }
    EXPECT_EQ(coins(), obeyed || scripted ? 20 : 0) << level();
    EXPECT_EQ(stop.getComponent<BoxCollider>()->enabled(), !(obeyed || scripted)) << level();
    EXPECT_EQ(judge->runningSequences("Stopplzcall"), 0) << level();
    if (scripted) {
        EXPECT_FALSE(active("/Levels/L4/c0")) << "the first scripted scene played";
        EXPECT_TRUE(active("/Levels/L4/c3"));
        EXPECT_FLOAT_EQ(rb->drag, 0.01f) << "the car is handed back";
    }
}

TEST_F(JudgeTest, LeavingTheStopZoneBeforeTheGameTakesOverLetsTheNextStopStartAgain) {
    MainMenuState::LevelNo2 = 4;  // the scripted stop leaves the zone on for 2 s
    GameObject& stop = w.obj("/Stopplz");
    vc->frozen = true;
    vc->speed = 0;
    judge->onTriggerStay(stop);
    runFor(0.5);
    judge->onTriggerStay(stop);
    EXPECT_EQ(judge->runningSequences("Stopplzcall"), 1) << "standing on is the same stop";
    judge->onTriggerExit(stop);
    EXPECT_EQ(coins(), -20);
    judge->onTriggerStay(stop);
    // The count is 2 because leaving charges 20 coins but does not stop the first sequence, which
    // is still running beside the new one.
    EXPECT_EQ(judge->runningSequences("Stopplzcall"), 2) << "back in the zone after leaving it: a stop of its own";
}

TEST_P(LevelSetTest, DrivingFailureHidesTheSignalsOfTheSignalLevels) {
    const int L = GetParam();
    w.obj("/Panels/signalsactiv").show();
    judge->startSequence("failcall");
    // No frame has run yet, so the signals must go in the first step of the failure, well before
    // its panel.
    EXPECT_EQ(active("/Panels/signalsactiv"), !inSet(L, {2, 6, 9})) << level();
    runFor(4.5);
    EXPECT_TRUE(active("/Panels/FailedPnl")) << level();
    EXPECT_FALSE(car->activeSelf()) << level();
}

TEST_P(LevelSetTest, FinishPlaysTheCelebrationOfItsGroup) {
    const int L = GetParam();
    if (L >= 15) GTEST_SKIP() << "the finish needs a target for the level";
    // With index 15 skipped, exactly one of the two groups holds, so the checks below can use one
    // flag or the negation of the other.
    const bool school = L <= 9, driving = L >= 10 && L <= 14;
    GameObject& finish = w.obj("/Finish");
    w.obj("/Panels/signalsactiv").show();
    // This child starts hidden, so it is shown first; otherwise its hiding in the driving levels
    // could not be seen.
    finish.child(5).show();
    judge->onTriggerEnter(finish);
    EXPECT_EQ(coins(), 500) << level();
    runFor(1.6);
    EXPECT_EQ(active("/Finish/z0/inner"), !school) << level();
    EXPECT_EQ(active("/Finish/z0"), driving) << level();
    EXPECT_EQ(active("/Finish/z5"), !driving) << level();
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(finish.child(c)->getComponent<Animator>()->enabled(), driving) << level() << " child " << c;
    EXPECT_EQ(active("/Car0/Cheer"), school) << level();
    EXPECT_EQ(active("/Panels/signalsactiv"), !inSet(L, {2, 6, 9})) << level();
    // 1.5 s to the congratulation, 1.5 more for the driving-mode celebration, 4 s, 2 s to the panel.
    const double panelAt = driving ? 9.0 : 7.5;
    // 1.6 s have already passed. For a school level this runs 7.5 - 0.05 - 1.6 = 5.85 s more, so
    // the panel is checked at 7.45 s and again at 7.55 s.
    runFor(panelAt - 0.05 - 1.6);
    EXPECT_FALSE(active("/Panels/Completepanel")) << level();
    runFor(0.1);
    EXPECT_TRUE(active("/Panels/Completepanel")) << level();
}

class FuelTest : public JudgeTest {};

TEST_F(FuelTest, FirstFillIsHalfAndARunDryFailsOnce) {
    GameObject& gauge = w.obj("/Gauge");
    gauge.show();
    w.frames(1);
    EXPECT_FLOAT_EQ(gauge.getComponent<Image>()->fillAmount, 0.5f);
    // The gauge counts as dry at 0.2 and loses 0.3 a second, so 0.05 is left to burn: about 0.17
    // s.
    fuelbar::health = 0.25f;  // close to dry
    int frames = 0;
    while (w.engine().time() < 30) {
        w.frames(1);
        ++frames;
        ASSERT_LE(judge->runningSequences("failcall"), 1) << "frame " << frames;
    }
    EXPECT_FALSE(car->activeSelf()) << "the driving failure ran to its end";
    EXPECT_TRUE(active("/Panels/FailedPnl"));
    int lines = 0;
    // Counting running sequences cannot show a second failure begun after the first has ended, so
    // the log of the whole run is counted as well.
    for (const auto& l : w.engine().logLines()) lines += l == "speedfunction";
    EXPECT_EQ(lines, 1);
}

TEST_F(FuelTest, FinishedLevelStopsTheGauge) {
    GameObject& gauge = w.obj("/Gauge");
    gauge.show();
    w.frames(1);
    judge->onTriggerEnter(w.obj("/Finish"));
    fuelbar::health = 0.25f;  // would run dry in a fraction of a second
    // Long enough for the gauge to run dry many times over and for the finish, 7.5 s on this
    // level, to reach its panel.
    runFor(15);
    EXPECT_EQ(judge->runningSequences("failcall"), 0);
    EXPECT_FALSE(active("/Panels/FailedPnl"));
    EXPECT_FALSE(active("/Panels/losspnl"));
    EXPECT_TRUE(active("/Panels/Completepanel"));
    EXPECT_FLOAT_EQ(fuelbar::health, 0.25f) << "the gauge holds what it had";
}

TEST_F(FuelTest, DrainIsThreeTenthsASecondFromHalfFull) {
    w.obj("/Gauge").show();
    w.frames(1);
    // The gauge is dry when the fill shown has dropped to 0.002: health 0.2 of 100.
    int frames = 1;
    // The cap ends the loop if the gauge never runs dry; the time check below then fails instead
    // of the test hanging.
    while (judge->runningSequences("failcall") == 0 && frames < 20000) {
        w.frames(1);
        ++frames;
    }
    // Goes back by all counted frames, including the one run before the loop, to the moment the
    // gauge was shown. This relies on a constant frame time. The expected span is 49.8 / 0.3 = 166
    // s.
    const double shownAt = w.engine().time() - frames * w.engine().deltaTime();
    EXPECT_NEAR(w.engine().time() - shownAt, (50.0 - 0.2) / 0.3, 0.05) << "seconds of game time from half full";
}

}  // namespace
}  // namespace stopline::testing
