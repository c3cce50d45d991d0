// The school-driving intro: its length per level, the demonstration car, the skip and the engine start.
#include "level_scene.h"
#include "platform/services/prefs.h"

namespace stopline::testing {
namespace {

// When the engine-start panel appears after the scene start: the script plus the 2 s ending, with a
// frame for each of the two 0.001 s waits.
struct IntroLength {
    // Counts from 0 and indexes cutscenes directly. The label on screen shows one more, so level 0
    // reads "1".
    int level;
    double seconds;
};

// WithParamInterface adds the parameter to the existing fixture, so SchoolScene can serve plain
// TEST_F tests and this table alike.
class IntroTimeline : public SchoolScene, public ::testing::WithParamInterface<IntroLength> {};

// Looks 0.05 s before and after the expected moment, so an intro that is too short fails the first
// half and one that is too long fails the second. The sequence count must go from one to none,
// which also catches an intro started twice.
TEST_P(IntroTimeline, EngineStartPanelAppearsWhenTheIntroEnds) {
    const IntroLength c = GetParam();
    schoolLevel(c.level);
    // runUntil takes a time on the engine's clock, whereas runFor takes a span from now.
    runUntil(c.seconds - 0.05);
    EXPECT_FALSE(gm().startenginepnl->activeSelf());
    EXPECT_EQ(gm().runningSequences("lvlscencall"), 1);
    runUntil(c.seconds + 0.05);
    EXPECT_TRUE(gm().startenginepnl->activeSelf());
    EXPECT_TRUE(gm().startscenecpnls[5]->activeSelf());
    EXPECT_TRUE(car().activeInHierarchy());
    EXPECT_FALSE(gm().cutscenes[c.level]->activeSelf());
    EXPECT_FALSE(gm().startscenecpnls[0]->activeSelf());
    EXPECT_FALSE(gm().startscenecpnls[2]->activeSelf());
    EXPECT_FALSE(gm().skip->activeSelf());
    EXPECT_EQ(gm().Leveltext->text(), std::to_string(c.level + 1));
    EXPECT_FALSE(gm().playerbtn->activeSelf()) << "only the engine start shows the controls";
    EXPECT_EQ(gm().runningSequences("lvlscencall"), 0);
    EXPECT_EQ(sceneFaults(), 0);
}

constexpr double kFrame = 1.0 / 60;
// Level 0, for example, is due at 15.2 s plus two frames, about 15.23 s, and is checked at about
// 15.18 and 15.28 s. Level 9 has no frames added. A change to any wait in an intro has to be
// carried over to its row here.
INSTANTIATE_TEST_SUITE_P(Levels, IntroTimeline,
                         ::testing::Values(IntroLength{0, 15.2 + 2 * kFrame}, IntroLength{1, 16 + 2 * kFrame},
                                           IntroLength{2, 22.3 + 2 * kFrame}, IntroLength{3, 14.2 + 2 * kFrame},
                                           IntroLength{4, 24 + 2 * kFrame}, IntroLength{5, 14.2 + 2 * kFrame},
                                           IntroLength{6, 14 + 2 * kFrame}, IntroLength{7, 16 + 2 * kFrame},
                                           IntroLength{8, 19.5 + 2 * kFrame}, IntroLength{9, 14}),
                         [](const auto& info) { return "level" + std::to_string(info.param.level); });

// The demonstration car must carry a WaypointFollower, as the result is dereferenced without a
// check.
WaypointFollower& follower(GameObject& demo) { return *demo.getComponent<WaypointFollower>(); }

// The second argument of schoolLevel picks the car model, so with 3 only entry 3 of the level's
// car list may be active. Level 5 then slows its car to 3, while level 1 brings it to 0 and sends
// it off again at 7.
TEST_F(SchoolScene, TheDemoCarIsTheChosenModelAndStopsOrSlowsAsTheLessonTeaches) {
    schoolLevel(5, 3);
    runUntil(4.1);
    GameObject& demo = *gm().scencscarlvl6[3].get();
    EXPECT_TRUE(demo.activeSelf());
    for (int k : {0, 1, 2, 4}) EXPECT_FALSE(gm().scencscarlvl6[k]->activeSelf()) << "car " << k;
    EXPECT_TRUE(gm().startscenecpnls[21].child(1)->activeSelf()) << "levels 3 and 5 show page 1 with the demo";
    runUntil(10.3);
    EXPECT_FLOAT_EQ(follower(demo).movementSpeed, 3) << "level 5 slows down and keeps moving";
    EXPECT_TRUE(demo.child(0)->activeSelf());
    EXPECT_FALSE(gm().startscenecpnls[21]->activeSelf());

    schoolLevel(1, 0);
    // The clock has already run through level 5, so the times for this second scene are counted
    // from its own start.
    const double t0 = engine().time();
    runUntil(t0 + 9.1);
    GameObject& stopper = *gm().scencscarlvl2[0].get();
    EXPECT_FLOAT_EQ(follower(stopper).movementSpeed, 0);
    // Child 0 of the car is on while it stands still and off again once it drives.
    runUntil(t0 + 10.1);
    EXPECT_TRUE(stopper.child(0)->activeSelf());
    runUntil(t0 + 12.1);
    EXPECT_FLOAT_EQ(follower(stopper).movementSpeed, 7);
    EXPECT_FALSE(stopper.child(0)->activeSelf());
}

// The signal and the walk light are separate objects whose children are the single lights. They
// must change together: by 13.4 s both have gone from child 0 to child 1. The check times lie
// shortly after the expected changes, not on them.
TEST_F(SchoolScene, LevelTwoWalksTheSignalThroughItsLights) {
    schoolLevel(2);
    GameObject& signal = *gm().cutscenes[2].child(3).get();
    GameObject& walk = *gm().cutscenes[2].child(4).get();
    runUntil(10.4);
    EXPECT_TRUE(gm().startscenecpnls[12].child(2)->activeSelf());
    runUntil(13.4);
    EXPECT_FALSE(signal.child(0)->activeSelf());
    EXPECT_TRUE(signal.child(1)->activeSelf());
    EXPECT_TRUE(walk.child(1)->activeSelf());
    EXPECT_FALSE(walk.child(0)->activeSelf());
    runUntil(16.4);
    EXPECT_TRUE(signal.child(2)->activeSelf());
    EXPECT_TRUE(gm().startscenecpnls[12].child(4)->activeSelf());
    EXPECT_TRUE(gm().startscenecpnls[12].child(1)->activeSelf());
    // signalsactiv has to stay off during the light sequence and come on by 20.4 s, before the
    // intro ends at about 22.3 s.
    EXPECT_FALSE(gm().signalsactiv->activeSelf());
    runUntil(20.4);
    EXPECT_TRUE(gm().signalsactiv->activeSelf());
}

TEST_F(SchoolScene, LevelEightStopsBrieflyAndShowsItsContentAtTheEnd) {
    schoolLevel(8);
    // Checked at the start because the content must stay hidden until the demonstration is over.
    EXPECT_FALSE(gm().levelContents[8]->activeSelf());
    GameObject& demo = *gm().scencscarlvl9[0].get();
    runUntil(8.1);
    EXPECT_FLOAT_EQ(follower(demo).movementSpeed, 0);
    runUntil(8.6);
    EXPECT_TRUE(gm().startscenecpnls[27].child(1)->activeSelf());
    runUntil(9.6);
    EXPECT_FLOAT_EQ(follower(demo).movementSpeed, 7);
    runUntil(16.6);
    EXPECT_TRUE(gm().startscenecpnls[27].child(2)->activeSelf());
    EXPECT_TRUE(demo.child(0)->activeSelf());
    // The script part ends about 17.5 s in, and the 2 s ending brings the total to the 19.5 s of
    // the table above. The content therefore appears before the engine-start panel does.
    runUntil(17.6);
    EXPECT_FALSE(gm().startscenecpnls[27]->activeSelf());
    EXPECT_TRUE(gm().levelContents[8]->activeSelf());
}

TEST_F(SchoolScene, SkipWithoutInternetLeavesTheIntroRunningToItsOwnEnd) {
    schoolLevel(3);
    runUntil(5);
    // Cut off only after the level is running, so that Skip() is the call that meets the missing
    // connection.
    engine().setInternet(false);
    gm().Skip();
    EXPECT_TRUE(gm().Netpnl->activeSelf());
    EXPECT_FALSE(gm().Rewardedloading->activeSelf());
    EXPECT_EQ(gm().runningSequences("Skip_call"), 0);
    // The normal length of level 3 with one frame to spare. Had Skip() stopped the intro, the
    // panel would not appear here.
    runUntil(14.2 + 3 * kFrame);
    EXPECT_TRUE(gm().startenginepnl->activeSelf());
}

TEST_F(SchoolScene, SkipHandsOverAfterThreeSecondsAndTheStoppedIntroNeverResumes) {
    schoolLevel(0);
    runUntil(6);
    gm().Skip();
    EXPECT_TRUE(gm().Rewardedloading->activeSelf());
    EXPECT_FALSE(gm().scencscar[0]->activeSelf());
    EXPECT_FALSE(gm().startscenecpnls[1]->activeSelf());
    EXPECT_TRUE(car().activeInHierarchy());
    EXPECT_TRUE(gm().drivecamera->activeSelf());
    runFor(2.95);
    EXPECT_FALSE(gm().startenginepnl->activeSelf());
    runFor(0.1);
    EXPECT_FALSE(gm().Rewardedloading->activeSelf());
    EXPECT_TRUE(gm().startenginepnl->activeSelf());
    // Where the intro would have gone on (the horn at 8.2 s, the fade at 13.2 s), nothing happens.
    engine().trace().clear();
    // 16 s lies beyond the usual end of level 0, at about 15.23 s.
    runUntil(16);
    for (const auto& l : engine().trace().lines()) {
        EXPECT_EQ(l.find("hint1"), std::string::npos) << l;
        EXPECT_EQ(l.find("hint2_fade"), std::string::npos) << l;
    }
}

TEST_F(SchoolScene, EngineStartPaysOnceAndHandsOverTheControlsThreeSecondsLater) {
    schoolLevel(6);
    // A known balance makes the reward visible: 5 coins plus 20 gives 25, paid at once and not
    // after the 3 s wait.
    Prefs::setInt("coins", 5);
    gm().enginesound();
    EXPECT_EQ(Prefs::getInt("coins"), 25);
    EXPECT_EQ(gm().sound->clip, gm().allsounds[1]);
    runFor(2.95);
    EXPECT_FALSE(gm().playerbtn->activeSelf());
    // The playlist sequence must not run during the engine sound. It starts together with the
    // controls.
    EXPECT_EQ(gm().runningSequences("musiccall"), 0);
    runFor(0.1);
    EXPECT_TRUE(gm().playerbtn->activeSelf());
    EXPECT_EQ(gm().runningSequences("musiccall"), 1);
    EXPECT_TRUE(gm().bgmusic[1]->activeSelf()) << "level 6 starts its playlist at entry 1";
}

// The listed arrays are empty and the other bindings are left out of the scene. Each public
// operation must then log and return, including those that start timed sequences.
TEST(GamemanagerBindings, AnEmptyControllerRunsEveryOperationAsSceneFaults) {
    // A controller whose scene forgot its bindings: every step logs, nothing crashes.
    TestWorld w({{"Bare", R"({"objects": [{"name": "gm", "components": [{"type": "Gamemanager",
        "levels": [], "startpos": [], "playercars": [], "startscenecpnls": []}]}]})"}});
    MainMenuState::School_Car = true;
    MainMenuState::LevelNo2 = 2;
    w.load("Bare");
    Gamemanager& gm = *w.obj("/gm").getComponent<Gamemanager>();
    gm.Skip();
    gm.enginesound();
    gm.Seatbelt();
    gm.Seatbeltgreen();
    gm.sunny();
    gm.unlockSnow();
    gm.night();
    gm.showSnowOffer();
    gm.ok();
    // 2400 frames are 40 s at 60 per second, longer than the longest intro of about 24 s, so
    // delayed steps also meet the empty bindings.
    w.frames(60 * 40);
    // The flags are swapped before a second load, so that the start in parking mode is tried with
    // the same bare controller.
    MainMenuState::parking_mode = true;
    MainMenuState::School_Car = false;
    w.load("Bare");
    w.frames(10);
    EXPECT_FALSE(w.engine().logLines().empty());
    // This test changed the static mode flags and the level, which would otherwise carry over into
    // later tests.
    StaticRegistry::instance().resetAll();
}

}  // namespace
}  // namespace stopline::testing
