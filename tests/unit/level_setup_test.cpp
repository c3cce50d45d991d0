// Level set-up of the school-driving scene: scenery, lighting, car placement and top speed per mode.
#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "level_scene.h"
#include "platform/services/prefs.h"
#include "platform/media/render_components.h"

namespace stopline::testing {
namespace {

// Positions count as equal when they are less than 0.001 scene units apart.
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::length(a - b) < 1e-3f; }
// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between them, so the limit lets through about half a degree.
bool sameRotation(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

TEST_F(SchoolScene, ParkingLightsTheAreaAndPlacesTheCarOnItsParkingStart) {
    // Level 11 and car 3 are both non-zero and differ, so a mix-up of the two indices would show.
    parkingLevel(11, 3);
    const Color ambient = engine().renderSettings().ambientLight;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ambient[i], 0.6901961f) << "channel " << i;
    EXPECT_FALSE(gm().dirctional_light->shadows);
    GameObject& start = *gm().position_parking[11].get();
    EXPECT_TRUE(near(car().position(), start.position()));
    EXPECT_TRUE(sameRotation(car().rotation(), start.rotation()));
    EXPECT_TRUE(car().activeInHierarchy());
    // The school-driving test below expects 65 instead, which is the value that mode sets.
    EXPECT_FLOAT_EQ(vehicle().maxspeed, 45) << "parking keeps the car's own top speed";
    EXPECT_EQ(sceneFaults(), 0);
}

TEST_F(SchoolScene, SchoolDrivingKeepsShadowsAndWaitsWithTheCarHidden) {
    schoolLevel(6, 1);
    EXPECT_EQ(engine().renderSettings().ambientLight, Color(1, 1, 1, 1));
    EXPECT_EQ(engine().renderSettings().skybox, gm().sun_skybox);
    EXPECT_TRUE(gm().dirctional_light->shadows);
    EXPECT_FALSE(car().activeSelf()) << "the intro shows the car";
    // The car is already on its start point while still hidden, so the intro only has to show it.
    GameObject& start = *gm().startpos[6].get();
    EXPECT_TRUE(near(car().position(), start.position()));
    EXPECT_FLOAT_EQ(vehicle().maxspeed, 65);
}

TEST_F(SchoolScene, DrivingModeStartsInSnowWithoutShadowsAndWithoutIntro) {
    schoolLevel(13);
    EXPECT_EQ(engine().renderSettings().skybox, gm().snow_skybox);
    EXPECT_FALSE(gm().dirctional_light->shadows);
    EXPECT_TRUE(car().activeInHierarchy());
    // The intro sequence must not be running at all: driving levels go straight to the visible
    // car.
    EXPECT_EQ(gm().runningSequences("lvlscencall"), 0);
    EXPECT_FALSE(gm().signalsactiv->activeSelf()) << "snow_mode_call begins with its wait";
    // The signals come on only after the sequence has waited, so at least one frame has to run
    // before they can be seen.
    runFor(0.02);
    EXPECT_TRUE(gm().signalsactiv->activeSelf());
    // Driving levels start at 10, so level 13 uses label 13 - 10 = 3.
    EXPECT_TRUE(gm().lvl_bar_2_text[3]->activeSelf());
}

TEST_F(SchoolScene, SnowOfADrivingLevelDoesNotLeakIntoTheNextSchoolLevel) {
    // Materials are shared for the run: the next set-up must put the day textures back.
    schoolLevel(14);
    // Fatal, because without snow on the shared material first, the checks after the reload would
    // prove nothing.
    ASSERT_EQ(gm().floor->mainTexture, gm().floor_snow);
    schoolLevel(2);
    EXPECT_EQ(gm().floor->mainTexture, gm().floor_brown);
    EXPECT_EQ(gm().tree->mainTexture, gm().green_tree);
    EXPECT_EQ(gm().ground->mainTexture, gm().green);
    EXPECT_FLOAT_EQ(gm().ground->color[0], 0.6509804f);
}

TEST_F(SchoolScene, IntroOpeningRunsInsideTheSetUpBeforeTheSwitchButtons) {
    schoolLevel(0);
    const auto& lines = engine().trace().lines();
    // Gives the index of the first trace line containing the text, or -1 if there is none.
    auto at = [&](const std::string& what) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos) return static_cast<long>(i);
        return -1L;
    };
    // Both lines must exist before they are compared, as a missing one gives -1 and could pass as
    // the earlier. No frame has run since the load, so both were written during the set-up.
    ASSERT_GE(at("show /Canvas/Hints/hint0_intro"), 0);
    ASSERT_GE(at("hide /Canvas/pausepanel/Streeingon_btn"), 0);
    EXPECT_LT(at("show /Canvas/Hints/hint0_intro"), at("hide /Canvas/pausepanel/Streeingon_btn"));
}

TEST_F(SchoolScene, ControlSwitchButtonsFollowTheStoredChoiceButNotTheControlType) {
    Prefs::setInt("Control", 1);
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;  // as a one-touch level left it
    schoolLevel(3);
    // With the arrows stored as 1, the button on offer is the one that switches back to the wheel.
    EXPECT_TRUE(gm().Streeingon_btn->activeSelf());
    EXPECT_FALSE(gm().Arrowon_btn->activeSelf());
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
}

TEST_F(SchoolScene, NeitherModeRunsOnlyTheCommonSteps) {
    // Neither helper leaves both flags false, so the record is set by hand before load().
    MainMenuState::School_Car = false;
    MainMenuState::parking_mode = false;
    load();
    EXPECT_EQ(&gm(), Gamemanager::instance.get());
    EXPECT_FALSE(car().activeSelf());
    EXPECT_EQ(gm().runningSequences("lvlscencall"), 0);
    EXPECT_TRUE(gm().seasonbtn->activeSelf());
    EXPECT_EQ(sceneFaults(), 0);
}

TEST_F(SchoolScene, CoinLabelShowsTheBalanceEveryFrame) {
    schoolLevel(5);
    Prefs::setInt("coins", -10);
    engine().runFrame();
    EXPECT_EQ(gm().coinLabel->text(), "-10");
    EXPECT_EQ(panels().totalrewrd->text(), "-10");
    EXPECT_EQ(panels().totalrewrdfail_p->text(), "-10");

    // Later frames follow every change of the balance, and put back a label text written over.
    struct Step {
        const char* what;
        int coins;
        const char* overwrite;  // written into the labels before the frame, or null
        const char* shown;
    };
    // The order matters, as each step starts from the labels the last one left. The second keeps
    // the balance at 40 but spoils the text, so comparing balances alone would miss it. The third
    // returns to a value shown earlier.
    const Step steps[] = {
        {"a new balance", 40, nullptr, "40"},
        {"the same balance, the labels written over", 40, "x", "40"},
        {"back to the balance shown before", -10, nullptr, "-10"},
        {"zero", 0, nullptr, "0"},
        {"the int limit", 2147483647, "", "2147483647"},
    };
    for (const Step& s : steps) {
        Prefs::setInt("coins", s.coins);
        if (s.overwrite)
            for (Text* t : {gm().coinLabel.get(), panels().totalrewrd.get(), panels().totalrewrdfail_p.get()})
                t->setText(s.overwrite);
        engine().runFrame();
        EXPECT_EQ(gm().coinLabel->text(), s.shown) << s.what;
        EXPECT_EQ(panels().totalrewrd->text(), s.shown) << s.what;
        EXPECT_EQ(panels().totalrewrdfail_p->text(), s.shown) << s.what;
    }
}

TEST_F(SchoolScene, ARecordIndexOutsideTheSceneIsAFaultNotACrash) {
    // Each index is past its list: 15 school levels end at 14, 20 parking levels at 19 and five
    // cars at 4. The helpers car(), body() and vehicle() would use the bad car index themselves,
    // so this test leaves them alone.
    schoolLevel(15);
    parkingLevel(25);
    MainMenuState::CarNo = 7;
    schoolLevel(3, 7);
    // Long enough for delayed steps to meet the bad index too. Getting past this line is as much
    // the point as the fault count.
    runFor(30);
    EXPECT_GT(sceneFaults(), 0);
}

}  // namespace
}  // namespace stopline::testing
