// The level scenes' front-end parts: unlock recorders, the music switch and the robot slider.
#include "frontend/audio_system_work.h"
#include "frontend/slider_control.h"
#include "level_scene.h"
#include "platform/services/prefs.h"
#include "platform/media/render_components.h"

namespace stopline::testing {
namespace {

// The panels start inactive, so a test can set the level after loading and let show() set off the
// recorder. The type strings must stay spelled as they are here.
const char* kRecorders = R"({"objects": [
  {"name": "parking", "active": false, "components": [{"type": "levelunlock"}]},
  {"name": "school", "active": false, "components": [{"type": "LevleLock"}]},
  {"name": "driving", "active": false, "components": [{"type": "levelunlock2"}]},
  {"name": "onetouch", "active": false, "components": [{"type": "levelunlock3"}]}
]})";

// One row of the table: finish a level, show the panel, look at one key. Levels count from 0 while
// the keys name the next one, so level 0 in parking gives lock1.
struct UnlockCase {
    const char* panel;
    // Points at the static counter that the panel's recorder reads, so a row can choose among
    // LevelNo, LevelNo2 and LevelNo3.
    int* record;
    int level;
    const char* key;     // written as 1 (or raised, for "levels")
    int stored;          // "levels" before, where it matters
    int expected;        // the key afterwards; 0 = absent
};

// The rows sit on both sides of the limits: parking writes for levels 0 to 19, school for 0 to 8,
// driving from 10 to 14 and onetouch from 0 to 4. School differs in keeping one number that is
// only raised: level 3 turns a stored 2 into 4 but leaves a stored 6.
TEST(UnlockRecorders, EachGroupWritesTheNextLevelsKeyWithinItsRange) {
    const UnlockCase cases[] = {
        {"parking", &MainMenuState::LevelNo, 0, "lock1", 0, 1},
        {"parking", &MainMenuState::LevelNo, 19, "lock20", 0, 1},
        {"parking", &MainMenuState::LevelNo, 20, "lock21", 0, 0},
        {"parking", &MainMenuState::LevelNo, -1, "lock0", 0, 0},
        {"school", &MainMenuState::LevelNo2, 3, "levels", 6, 6},
        {"school", &MainMenuState::LevelNo2, 3, "levels", 2, 4},
        {"school", &MainMenuState::LevelNo2, 8, "levels", 0, 9},
        {"school", &MainMenuState::LevelNo2, 9, "levels", 3, 3},
        {"school", &MainMenuState::LevelNo2, 12, "levels", 3, 3},
        {"driving", &MainMenuState::LevelNo2, 10, "unlocked11", 0, 1},
        {"driving", &MainMenuState::LevelNo2, 14, "unlocked15", 0, 1},
        {"driving", &MainMenuState::LevelNo2, 9, "unlocked10", 0, 0},
        {"onetouch", &MainMenuState::LevelNo3, 0, "unlockedT1", 0, 1},
        {"onetouch", &MainMenuState::LevelNo3, 4, "unlockedT5", 0, 1},
        {"onetouch", &MainMenuState::LevelNo3, 5, "unlockedT6", 0, 0},
    };
    for (const UnlockCase& c : cases) {
        TestWorld w({{"Panels", kRecorders}});
        w.load("Panels");
        if (c.stored) Prefs::setInt("levels", c.stored);
        *c.record = c.level;
        w.obj(std::string("/") + c.panel).show();
        const std::string what = std::string(c.panel) + " at " + std::to_string(c.level);
        // A level out of range must leave no key at all, which is why presence is tested here and
        // not a value of 0.
        if (c.expected == 0)
            EXPECT_FALSE(Prefs::has(c.key)) << what;
        else
            EXPECT_EQ(Prefs::getInt(c.key), c.expected) << what;
        // The level counters are statics and outlive this row's TestWorld, so they are reset
        // before the next row.
        StaticRegistry::instance().resetAll();
    }
}

// Level 5 stores 6. The second showing, at level 1, would store 2 if the recorder wrote without
// comparing. The hide() in between makes the second show() a real activation.
TEST(UnlockRecorders, ShowingThePanelAgainNeverLowersLevels) {
    TestWorld w({{"Panels", kRecorders}});
    w.load("Panels");
    GameObject& panel = w.obj("/school");
    MainMenuState::LevelNo2 = 5;
    panel.show();
    MainMenuState::LevelNo2 = 1;
    panel.hide();
    panel.show();
    EXPECT_EQ(Prefs::getInt("levels"), 6);
    StaticRegistry::instance().resetAll();
}

TEST_F(SchoolScene, MusicOffSilencesTheMusicSourcesAndGivesTheFirstTheStoredVolume) {
    // The preferences and the music flag are set before the level loads, because the scene takes
    // them up as it starts.
    Prefs::setInt("MnauMusic", 4);
    Prefs::setFloat("Music", 0.7f);
    MainMenuState::musicooff = true;
    schoolLevel(2);
    auto& audio = *engine().findComponent<AudioSystemWork>();
    EXPECT_TRUE(audio.All_Misics);
    // An assertion that ends the test, since the lines below index the list and need a first
    // source and at least one other.
    ASSERT_GE(audio.SoundClipS.size(), 2);
    EXPECT_FLOAT_EQ(audio.SoundClipS[0]->volume(), 0.7f);
    // Starts at 1 because source 0 is the one that keeps the stored 0.7.
    for (int k = 1; k < audio.SoundClipS.size(); ++k) EXPECT_FLOAT_EQ(audio.SoundClipS[k]->volume(), 0) << k;
    EXPECT_TRUE(audio.M_off_School->activeSelf());
}

TEST_F(SchoolScene, MusicSwitchNeverUsedLeavesTheVolumes) {
    MainMenuState::musicooff = false;
    // Level 11 uses the driving pair of music buttons, where level 2 in the test above uses the
    // school pair.
    schoolLevel(11);
    auto& audio = *engine().findComponent<AudioSystemWork>();
    EXPECT_FALSE(audio.All_Misics);
    EXPECT_TRUE(audio.M_on_driving->activeSelf());
    EXPECT_FALSE(audio.M_off_driving->activeSelf());
    EXPECT_FLOAT_EQ(gm().music_Driving->volume(), 0.5f);
}

TEST_F(SchoolScene, RobotFollowsTheSliderAndOnlyTheEndsMoveTheTutorial) {
    schoolLevel(12);
    // Slightly more than one frame at 60 per second, so the scene has taken a step before the
    // slider moves.
    runFor(0.02);
    auto& control = *engine().findComponent<sliderControl>();
    Slider& slider = *control.slider;
    Animator& robot = *control.robot.getComponent<Animator>();
    slider.setValue(0.5f);
    EXPECT_FLOAT_EQ(robot.getFloat("PositionValus"), 0.5f);
    // Halfway, the robot has moved but the tutorial still shows panel 8. Reaching 1 brings up
    // panel 9.
    EXPECT_TRUE(gm().All_pnls[8]->activeSelf());
    slider.setValue(1);
    EXPECT_FLOAT_EQ(robot.getFloat("PositionValus"), 1);
    EXPECT_TRUE(gm().All_pnls[9]->activeSelf());
    // A second push to the end while the first waits starts its own copy.
    slider.setValue(0.99f);
    // The step back to 0.99 makes this a new arrival at the end. It must add a second running
    // sequence and not replace the first.
    slider.setValue(1);
    EXPECT_EQ(control.runningSequences("robotpositioncontoller_call"), 2);
    runFor(4.05);
    EXPECT_TRUE(gm().All_Slides[3]->activeSelf());
    slider.setValue(0.2f);
    // 0.2 moves the robot without touching the tutorial. Only the exact end, 0, brings up the
    // engine button below.
    EXPECT_FALSE(gm().Start_engine_btn->activeSelf()) << "short of the end nothing closes";
    slider.setValue(0);
    EXPECT_FLOAT_EQ(robot.getFloat("PositionValus"), 0);
    EXPECT_TRUE(gm().Start_engine_btn->activeSelf());
    EXPECT_EQ(sceneFaults(), 0);
}

}  // namespace
}  // namespace stopline::testing
