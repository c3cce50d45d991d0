// Front-end components on small scenes of their own: what scenarios cannot reach (the touch path of
// the orbit camera, the control type, quitting, refused addresses) and what must never crash.
#include <gtest/gtest.h>

#include "frontend/cam_rotate_around.h"
#include "frontend/main_menu.h"
#include "frontend/pnlset.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/services/pref_store.h"
#include "platform/ui/ui_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// Looks for the fault by its text in the engine's log, so it tells that one was reported, not
// which one or how many.
bool hasFault(Engine& e) {
    for (const auto& l : e.logLines())
        if (l.find("scene fault") != std::string::npos) return true;
    return false;
}

// Every operation of a component type, each with a harmless argument of its kind.
void callEveryOperation(Component& c) {
    // The list comes from the type's own table, so an operation added there is called here with no
    // change to the test. A kind that matches none of the three tests gets an empty Value.
    for (const OperationInfo& op : c.type().operations) {
        Value arg;
        if (op.arg == ArgKind::Int) arg = Value(1);
        if (op.arg == ArgKind::Float) arg = Value(1.0f);
        if (op.arg == ArgKind::String) arg = Value(std::string("https://stopline.example/"));
        op.call(&c, arg);
    }
}

// The parameter is the type name as scene data spells it.
class BareComponent : public ::testing::TestWithParam<const char*> {};

// Missing scene data is a fault of the scene: logged, never a crash, and the game goes on.
TEST_P(BareComponent, StartsRunsAndTakesEveryOperationWithoutItsBindings) {
    // The name is spliced into the scene text, giving one host with one component and no bindings.
    // The empty Main Menu scene is there for a component that moves on to it.
    std::string type = GetParam();
    TestWorld w({{"Bare", R"({"objects": [{"name": "Host", "components": [{"type": ")" + type + R"("}]}]})"},
                 {"Main Menu", R"({"objects": []})"}});
    w.load("Bare");
    Component* c = w.obj("/Host").getComponent(type);
    ASSERT_NE(c, nullptr);
    // The operations are called before the first frame is run, so they meet the component as
    // loading left it.
    callEveryOperation(*c);
    // 60 * 20 is 1200 frames, or 20 seconds at 60 frames a second. A type whose sequence lasts
    // longer would need a larger count.
    for (int i = 0; i < 60 * 20; ++i) w.engine().runFrame();  // every sequence runs out
    // These two must get through the same calls and frames, but no fault is demanded of them.
    if (type != "Loading" && type != "PanelSwitch") {
        EXPECT_TRUE(hasFault(w.engine())) << "an unbound binding in use is reported";
    }
}

// A type listed here needs only its name, since the scene is built from it; one that reports no
// fault when bare must also join the exception in the test.
INSTANTIATE_TEST_SUITE_P(Types, BareComponent,
                         ::testing::Values("Splash", "Loading", "RadialProgress", "pnlset", "MainMenu",
                                           "Cam_RotateAround", "Profile", "PanelSwitch", "TypedText"));

// L0 starts open, with its lock hidden, while L1 and L2 start locked with image and button
// disabled. With three buttons the highest index is 2.
const char* kSchoolButtons = R"({"objects": [
  {"name": "Menu", "components": [{"type": "MainMenu", "D_School_Levels": "Levels"}]},
  {"name": "Levels", "children": [
    {"name": "L0", "components": [{"type": "Image"}, {"type": "Button"}], "children": [{"name": "Lock", "active": false}]},
    {"name": "L1", "components": [{"type": "Image", "enabled": false}, {"type": "Button", "enabled": false}],
     "children": [{"name": "Lock"}]},
    {"name": "L2", "components": [{"type": "Image", "enabled": false}, {"type": "Button", "enabled": false}],
     "children": [{"name": "Lock"}]}
  ]}
]})";

TEST(MainMenuUnlock, ACountBeyondTheButtonsOpensThoseThereAreAndSaysSo) {
    TestWorld w({{"M", kSchoolButtons}});
    w.engine().prefs().setInt("once", 1);
    // Two billion still fits a 32-bit int but is far past the three buttons, so the unlocking has
    // to stop at the end of the list. The preferences are set before the load because the results
    // are read straight after it, with no frame run.
    w.engine().prefs().setInt("levels", 2000000000);
    w.load("M");
    EXPECT_FALSE(w.obj("/Levels/L1/Lock").activeSelf());
    EXPECT_FALSE(w.obj("/Levels/L2/Lock").activeSelf());
    EXPECT_TRUE(w.obj("/Levels/L2").getComponent<Button>()->enabled());
    EXPECT_TRUE(w.obj("/Levels/L2").getComponent<Image>()->enabled());
    // The surplus must be reported as well as survived.
    EXPECT_TRUE(hasFault(w.engine()));
}

// Each count gets a world of its own, so nothing opened by one could show in the other.
TEST(MainMenuUnlock, ZeroAndNegativeCountsOpenNothing) {
    for (int a : {0, -5}) {
        TestWorld w({{"M", kSchoolButtons}});
        w.engine().prefs().setInt("once", 1);
        w.engine().prefs().setInt("levels", a);
        w.load("M");
        EXPECT_TRUE(w.obj("/Levels/L1/Lock").activeSelf()) << a;
        EXPECT_FALSE(w.obj("/Levels/L1").getComponent<Button>()->enabled()) << a;
    }
}

TEST(MainMenuSettings, FirstRunSetsTheSteeringWheelLaterRunsLeaveTheControlTypeAlone) {
    TestWorld w({{"M", R"({"objects": [{"name": "Menu", "components": [{"type": "MainMenu"}]}]})"}});
    // The control type is static and outlives a scene, so it is first set to the other value;
    // otherwise the change to the steering wheel could not be seen.
    VehicleController::controlType = VehicleController::ControlType::ArrowButtons;
    w.load("M");
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
    // The first run sets the type in memory without storing the choice. The key appears only once
    // a control button is used.
    EXPECT_FALSE(w.engine().prefs().has("Control"));

    auto* menu = w.engine().findComponent<MainMenu>();
    menu->Buttonctrl();
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::ArrowButtons);
    EXPECT_EQ(w.engine().prefs().getInt("Control"), 1);
    // A later start only chooses the switch face; the type stays as last set.
    w.load("M");
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::ArrowButtons);
    // The menu is looked up again because the second load replaced the scene that the earlier
    // pointer came from.
    w.engine().findComponent<MainMenu>()->Streeingctrl();
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
    EXPECT_EQ(w.engine().prefs().getInt("Control"), 0);
}

TEST(MainMenuSettings, QuitAndWebAddresses) {
    TestWorld w({{"M", R"({"objects": [{"name": "Menu", "components": [{"type": "MainMenu"}]}]})"}});
    w.load("M");
    auto* menu = w.engine().findComponent<MainMenu>();
    menu->OpenUrl("https://stopline.example/privacy");
    menu->OpenUrl("file:///etc/passwd");
    menu->OpenUrl("https://x.example/; rm -rf ~");
    int opened = 0;
    // Opened addresses are counted by their trace lines. Of the three calls, the file address and
    // the one with a space and a semicolon must leave no such line.
    for (const auto& l : w.engine().trace().lines())
        if (l.find(" url ") != std::string::npos) ++opened;
    EXPECT_EQ(opened, 1) << "only the plain https address is opened";
    // Checked before Yes() too, so the request is known to come from that call and not from the
    // load.
    EXPECT_FALSE(w.engine().quitRequested());
    menu->Yes();
    EXPECT_TRUE(w.engine().quitRequested());
}

// The order is read from trace positions: the preference is set, then saved, then the reward
// screen is shown.
TEST(MenuGate, TheKeyIsSavedBeforeTheRewardScreenShows) {
    TestWorld w({{"M", R"({"objects": [
        {"name": "Panels", "components": [{"type": "pnlset", "loadingrewrd": "Reward", "lvlpnl2": "List",
                                           "modepnl": "Modes", "watchAdParking": "Badge"}]},
        {"name": "Reward", "active": false}, {"name": "Modes"}, {"name": "Badge"},
        {"name": "List", "active": false, "components": [{"type": "Animator"}]}]})"}});
    w.load("M");
    // Emptied after the load, so every line searched below comes from parkingmode().
    w.engine().trace().clear();
    w.engine().findComponent<pnlset>()->parkingmode();
    const auto& lines = w.engine().trace().lines();
    // Gives the position of the first line holding the text, or -1 when there is none.
    auto at = [&](const std::string& what) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(what) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    // This guard is needed because a missing line gives -1, which would pass as earlier than
    // anything. Once it holds, the two comparisons below also fail if the save or the show is
    // missing.
    ASSERT_GE(at("pref AdShown 1"), 0);
    EXPECT_LT(at("pref AdShown 1"), at(" save"));
    EXPECT_LT(at(" save"), at("show /Reward"));
    EXPECT_GE(at("hide /Badge"), 0);
    EXPECT_TRUE(w.obj("/Modes").activeSelf()) << "parking hides the mode panel only after the reward screen";
}

// ---------------------------------------------------------------- orbit camera

const char* kOrbitScene = R"({"objects": [
  {"name": "Focus", "position": [4, 1, 0]},
  {"name": "Cam", "rotation": [10, 30, 0], "components": [
     {"type": "Cam_RotateAround", "target": "Focus", "distance": 5}, {"type": "Rigidbody"}]},
  {"name": "Other", "active": false, "components": [{"type": "Cam_RotateAround", "target": "Focus"}]}
]})";

// The scene is loaded before each test and the pointers are taken from it, so cam is good only
// until another scene is loaded.
class Orbit : public ::testing::Test {
  protected:
    Orbit() : w({{"O", kOrbitScene}, {"Empty", R"({"objects": []})"}}) {}
    void SetUp() override {
        w.load("O");
        cam = w.obj("/Cam").getComponent<Cam_RotateAround>();
        input = Input::current();
        ASSERT_NE(input, nullptr);
    }
    // Press and move each get a frame of their own, so the camera can see the press before the
    // movement. The pointer is left down, and the caller has to release it.
    void drag(glm::vec2 from, glm::vec2 to) {
        input->referencePointerDown(from);
        w.frames(1);
        input->referencePointerMove(to);
        w.frames(1);
    }
    TestWorld w;
    Cam_RotateAround* cam = nullptr;
    Input* input = nullptr;
};

TEST_F(Orbit, StartsFromTheCameraOrientationAndPlacesItOnTheOrbit) {
    // The scene gives the rotation as [10, 30, 0]: x holds the turn about the vertical axis, 30,
    // and y holds the pitch, 10.
    EXPECT_NEAR(cam->x, 30, 1e-3);
    EXPECT_NEAR(cam->y, 10, 1e-3);
    auto* body = w.obj("/Cam").getComponent<Rigidbody>();
    EXPECT_TRUE(body->freezeRotationX && body->freezeRotationY && body->freezeRotationZ);
    // Measured from Focus at (4, 1, 0); its length must be the scene's distance of 5.
    glm::vec3 offset = w.obj("/Cam").position() - glm::vec3(4, 1, 0);
    EXPECT_NEAR(glm::length(offset), 5, 1e-3);
    // The camera looks at its target.
    EXPECT_NEAR(glm::dot(glm::normalize(-offset), w.obj("/Cam").forward()), 1, 1e-4);
}

// The same drag is tried before CamStart, after it, and after CamEndt, and only the middle one may
// count.
TEST_F(Orbit, DragsTurnOnlyWhileAcceptedAndOnlyTheActiveCamera) {
    drag({500, 500}, {600, 500});
    EXPECT_FALSE(Cam_RotateAround::isDrag) << "no CamStart yet";
    input->referencePointerUp({600, 500});
    cam->CamStart();
    w.obj("/Other").getComponent<Cam_RotateAround>()->CamStart();
    float x0 = cam->x;
    drag({500, 500}, {600, 500});
    EXPECT_TRUE(Cam_RotateAround::isDrag);
    // The pointer moves 100 px, so the turn is 100 * 0.1 * 250 * 0.02 = 50 degrees.
    EXPECT_NEAR(cam->x - x0, 100 * 0.1f * 250 * 0.02f, 1e-3);
    EXPECT_EQ(w.obj("/Other").getComponent<Cam_RotateAround>()->mouseDownPosition, glm::vec3(0))
        << "an inactive camera hears nothing";
    // The release is 100 px from the press in x but only 3 in y, and isDrag must still drop, so
    // the distance in x does not count here.
    input->referencePointerUp({600, 503});
    EXPECT_FALSE(Cam_RotateAround::isDrag) << "3 px in y is short of a drag";
    cam->CamEndt();
    // This drag covers 200 px on both axes, so its length cannot be why it is ignored.
    drag({500, 500}, {700, 700});
    EXPECT_FALSE(Cam_RotateAround::isDrag);
    input->referencePointerUp({700, 700});
}

TEST_F(Orbit, OnATouchScreenTheFingerMovementTurnsIt) {
    input->setMobilePlatform(true);
    cam->CamStart();
    float x0 = cam->x, y0 = cam->y;
    drag({500, 500}, {600, 480});
    // The touch path has its own factors: 100 * 250 * 0.008 = 200 degrees of turn.
    EXPECT_NEAR(cam->x - x0, 100 * 250 * 0.008f, 1e-3);
    // The finger goes from 500 to 480, and 20 * 120 * 0.008 = 19.2 takes the pitch from 10 to
    // 29.2.
    EXPECT_NEAR(cam->y - y0, 20 * 120 * 0.008f, 1e-3) << "dragging down raises the pitch";
    input->referencePointerUp({600, 480});
    input->setMobilePlatform(false);
}

TEST_F(Orbit, TheCameraStopsListeningWhenItsSceneGoes) {
    cam->CamStart();
    ASSERT_EQ(input->listenerCount(), 1u) << "the active camera listens; the hidden one has not woken";
    w.load("Empty");
    // From here on cam belongs to a scene that is gone and must not be used; the checks below read
    // only the static isDrag.
    EXPECT_EQ(input->listenerCount(), 0u) << "the old scene's camera took its listener along";
    // Pointer events reach nothing of the old camera.
    input->referencePointerDown({100, 100});
    w.frames(1);
    input->referencePointerMove({400, 400});
    w.frames(1);
    EXPECT_FALSE(Cam_RotateAround::isDrag);
    input->referencePointerUp({400, 400});
    w.frames(1);
}

// One full turn at most is added or taken away, and then the limits apply. So -361 becomes -1,
// while -730 becomes only -370. The wide limits of 1000 keep the second step from hiding the
// first, and exactly 360 is left as it is.
TEST(OrbitClamp, PitchWrapsOnceThenLimits) {
    struct Case {
        float in, min, max, out;
    };
    for (Case c : {Case{100, -20, 80, 80}, Case{-30, -20, 80, -20}, Case{45, -20, 80, 45},
                   Case{-361, -20, 80, -1}, Case{365, -20, 80, 5}, Case{-730, -1000, 1000, -370},
                   Case{730, -1000, 1000, 370}, Case{360, -400, 400, 360}})
        EXPECT_FLOAT_EQ(Cam_RotateAround::ClampAngle(c.in, c.min, c.max), c.out) << c.in;
}

}  // namespace
}  // namespace stopline::testing
