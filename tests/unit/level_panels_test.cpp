// The in-level panels: pause and resume, the control switch, next level and home.
#include "level_scene.h"
#include "platform/services/prefs.h"

namespace stopline::testing {
namespace {

TEST_F(SchoolScene, PauseKeepsTimeRunningAndResumeRestoresTheDrivingValues) {
    schoolLevel(11);
    // The pause does not stop the engine clock. It holds the car with drag 5 and sets
    // maxEngineVolume to 0, so anything timed keeps counting behind the panel.
    panels().pause();
    EXPECT_FLOAT_EQ(engine().timeScale(), 1);
    EXPECT_FLOAT_EQ(body().drag, 5);
    EXPECT_FLOAT_EQ(vehicle().maxEngineVolume, 0);
    EXPECT_FALSE(gm().music_Driving->isPlaying());
    // runFor loops on this same clock, so the test depends on it moving during the pause. More
    // than two seconds later the panel must still be up, as only Resume ends the pause here.
    const double before = engine().time();
    runFor(2.05);
    EXPECT_GT(engine().time(), before + 2);
    EXPECT_TRUE(panels().pausepanel->activeSelf());
    panels().Resume();
    // Resume writes back all the driving values. The drag of 0.01 is the same one the car returns
    // to after a control switch.
    EXPECT_FLOAT_EQ(body().drag, 0.01f);
    EXPECT_FLOAT_EQ(vehicle().maxEngineVolume, 0.263f);
    EXPECT_FLOAT_EQ(vehicle().minEngineVolume, 0.05f);
    EXPECT_FLOAT_EQ(vehicle().idleEngineVolume, 0.5f);
    EXPECT_TRUE(gm().music_Driving->isPlaying());
}

// One scene serves both halves: first a press without a connection, which may only show the
// notice, then the same press with one.
TEST_F(SchoolScene, ControlSwitchSetsTheProcessWideTypeOnlyWithInternet) {
    schoolLevel(10);
    engine().setInternet(false);
    panels().Buttonctrl();
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
    // The steering wheel is stored as 0, so the test asks whether the key exists instead of
    // reading its value.
    EXPECT_FALSE(Prefs::has("Control"));
    EXPECT_TRUE(panels().Netpnl->activeSelf());

    engine().setInternet(true);
    panels().Buttonctrl();
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::ArrowButtons);
    EXPECT_EQ(Prefs::getInt("Control"), 1);
    // A switch also brakes the car. Drag goes to 5 with the press and is back at 0.01 after 2.05
    // seconds, with no call to Resume.
    EXPECT_FLOAT_EQ(body().drag, 5);
    runFor(2.05);
    EXPECT_FLOAT_EQ(body().drag, 0.01f);
    panels().Streeingctrl();
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
    EXPECT_EQ(Prefs::getInt("Control"), 0);
}

// One press of a "next" button: where it starts, which static record it raises, and what is loaded
// when.
struct NextCase {
    const char* name;
    bool parking;
    int level;  // LevelNo for parking, LevelNo2 otherwise; LevelNo3 for one touch
    void (panels_Functions::*press)();
    // The address does double duty: the test writes and reads the level through it, and compares
    // it to decide which set-up call gets the level.
    int* record;
    // True for the final level of a mode, where the record stays as it is, panels_Functions::mode
    // becomes true and the menu is loaded.
    bool last;
    int expected;  // the record afterwards
    const char* scene;  // loaded at the end
    double loadAfter;
};

class NextLevel : public SchoolScene, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevel, RaisesTheLevelOrReturnsHomeToTheModePanel) {
    const NextCase& c = GetParam();
    // The one-touch cases have no scene of their own here. For "onetouch3" the school scene is
    // loaded at level 0 and LevelNo3 is then set to 3 by hand, which is enough for the button.
    if (c.parking)
        parkingLevel(c.record == &MainMenuState::LevelNo ? c.level : 0);
    else
        schoolLevel(c.record == &MainMenuState::LevelNo2 ? c.level : 0);
    *c.record = c.level;
    // Counts the scene loads in the trace. The set-up has already loaded once, so only the
    // difference from loadsBefore matters.
    auto sceneLoads = [&] {
        int n = 0;
        for (const auto& l : engine().trace().lines()) n += l.find(" scene ") != std::string::npos ? 1 : 0;
        return n;
    };
    const int loadsBefore = sceneLoads();
    (panels().*c.press)();
    // Brackets the load within a tenth of a second: with loadAfter 2.9 there is none at 2.85 and
    // exactly one at 2.95.
    runFor(c.loadAfter - 0.05);
    EXPECT_EQ(sceneLoads(), loadsBefore);
    EXPECT_EQ(panels_Functions::mode, c.last);
    runFor(0.1);
    EXPECT_EQ(sceneLoads(), loadsBefore + 1);
    EXPECT_EQ(*c.record, c.expected);
    // The name alone would not show a reload, since "School_car_driving" is already active in most
    // cases. The load count above does that.
    EXPECT_EQ(engine().activeSceneName(), c.scene);
}

// The cases come in pairs around the end of a group: 8 goes to 9 but 9 stays, 13 goes to 14 but 14
// stays. LevelNo2 carries two groups, 0 to 9 and 10 to 14, so level 9 must not run on into 10.
INSTANTIATE_TEST_SUITE_P(
    Modes, NextLevel,
    ::testing::Values(
        NextCase{"school8", false, 8, &panels_Functions::Next_School_driving, &MainMenuState::LevelNo2, false, 9,
                 "School_car_driving", 2.9},
        NextCase{"school9", false, 9, &panels_Functions::Next_School_driving, &MainMenuState::LevelNo2, true, 9,
                 "Main Menu", 3},
        NextCase{"driving13", false, 13, &panels_Functions::Next_School_driving, &MainMenuState::LevelNo2, false, 14,
                 "School_car_driving", 2.9},
        NextCase{"driving14", false, 14, &panels_Functions::Next_School_driving, &MainMenuState::LevelNo2, true, 14,
                 "Main Menu", 3},
        NextCase{"parking18", true, 18, &panels_Functions::Next, &MainMenuState::LevelNo, false, 19,
                 "School_car_driving", 2},
        NextCase{"parking19", true, 19, &panels_Functions::Next, &MainMenuState::LevelNo, true, 19, "Main Menu", 3},
        NextCase{"onetouch3", false, 3, &panels_Functions::Next_One_Touch, &MainMenuState::LevelNo3, false, 4,
                 "GamePlay_One_Touch", 2},
        NextCase{"onetouch4", false, 4, &panels_Functions::Next_One_Touch, &MainMenuState::LevelNo3, true, 4,
                 "Main Menu", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchoolScene, SchoolNextRaisesTheIndexOnlyAfterTheBlackTransition) {
    schoolLevel(4);
    panels().Next_School_driving();
    // At 0.85 seconds the black panel covers the screen and the index is still 4. By 0.95 the
    // panel is gone and the index is 5.
    runFor(0.85);
    EXPECT_TRUE(panels().blkpnl->activeSelf());
    EXPECT_EQ(MainMenuState::LevelNo2, 4);
    runFor(0.1);
    EXPECT_FALSE(panels().blkpnl->activeSelf());
    EXPECT_EQ(MainMenuState::LevelNo2, 5);
}

TEST_F(SchoolScene, ParkingMusicIsFoundThroughTheSceneController) {
    parkingLevel(2);
    ASSERT_TRUE(gm().Music_parkngmode->isPlaying());
    EXPECT_EQ(parkingMusicOfLevelController(), gm().Music_parkngmode.get());
    // From here on gm() must not be used, because it dereferences this reference.
    Gamemanager::instance = CompRef<Gamemanager>();  // a scene without the school-driving controller
    EXPECT_EQ(parkingMusicOfLevelController(), nullptr);
    // The count covers the engine's log, so exactly one also means that the parking set-up logged
    // no fault.
    EXPECT_EQ(sceneFaults(), 1);
}

}  // namespace
}  // namespace stopline::testing
