// The follow camera, the brake controls and the small effects of the world.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/audio_source.h"
#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"
#include "state/selection_record.h"
#include "test_world.h"
#include "world/brake.h"
#include "world/follow_camera.h"
#include "world/floor.h"
#include "world/light_animation.h"
#include "world/object_rotation.h"
#include "world/scroll_material.h"
#include "world/brake_lights.h"
#include "world/vignette.h"

namespace stopline::testing {
namespace {

// Handed to TestWorld by the tests that look assets up by name. The floor scene offers Grey, Sand
// and Moss as picks while its ground starts on Road, so an untouched ground can't be mistaken for
// a picked one.
const char* kAssets = R"({"materials": [{"name": "Grey"}, {"name": "Sand"}, {"name": "Moss"}, {"name": "Road"}],
                          "clips": [{"name": "hit"}]})";

// ---- the follow camera ----

struct CameraCase {
    float smoothSpeed;
    float expectedX;  // after one frame, target at x = 10 plus offset 2, camera from x = 0
};

class FollowCamera : public ::testing::TestWithParam<CameraCase> {};

// The fraction closed is smoothSpeed held to 0..1. The gap in x is 10 + 2 - 0 = 12, so 0.125 moves
// the camera to 1.5, 2.0 counts as 1 and lands on 12, and -0.5 counts as 0 and leaves it at 0.
TEST_P(FollowCamera, ClosesTheClampedFractionOfTheGapEachFrame) {
    CameraCase c = GetParam();
    TestWorld w({{"C", R"({"objects": [{"name": "Target", "position": [10, 0, 0]},
        {"name": "Cam", "position": [0, 3, 0], "rotation": [10, 20, 0],
         "components": [{"type": "camera", "target": "Target", "offset": [2, 3, 0]}]}]})"}});
    w.load("C");
    GameObject& cam = w.obj("/Cam");
    // The fixture class above has the same name as the component and hides it in this namespace,
    // so the component must be written with its full qualification. Setting the speed after the
    // load lets one scene text serve each case.
    cam.getComponent<stopline::FollowCamera>()->smoothSpeed = c.smoothSpeed;
    glm::quat rot = cam.rotation();
    w.frames(1);
    EXPECT_NEAR(cam.position().x, c.expectedX, 1e-4);
    EXPECT_NEAR(cam.position().y, 3, 1e-4) << "y is already where the offset puts it";
    EXPECT_EQ(cam.rotation(), rot) << "the camera never turns";
    // Frame time plays no part: a long frame closes the same fraction.
    cam.setPosition({0, 3, 0});
    // The camera is back at x = 0, so the gap is 12 again and the same expected x holds. A
    // fraction scaled by frame time would give a different result for a frame of half a second.
    w.engine().runFrame(0.5);
    EXPECT_NEAR(cam.position().x, c.expectedX, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(SmoothSpeeds, FollowCamera,
                         ::testing::Values(CameraCase{0.125f, 12 / 8.0f}, CameraCase{2.0f, 12.0f},
                                           CameraCase{1.0f, 12.0f}, CameraCase{-0.5f, 0.0f},
                                           CameraCase{0.0f, 0.0f}));

// A smoothSpeed of 2 is clamped to the whole gap, so the camera ends each frame exactly on the
// target. Three frames of 1/60 s at 60 units a second bring the target to 3; a camera that ran
// before the move would still be at 2.
TEST(FollowCameraRuns, AfterTheFramesOtherWork) {
    // The target moves in update; the camera follows it in the same frame.
    TestWorld w({{"C", R"({"objects": [{"name": "Target", "components": [{"type": "Movement", "movementVector": [60, 0, 0]}]},
        {"name": "Cam", "components": [{"type": "camera", "target": "Target", "smoothSpeed": 2}]}]})"}});
    w.load("C");
    w.frames(3);
    EXPECT_NEAR(w.obj("/Cam").position().x, 3, 1e-4);
    EXPECT_NEAR(w.obj("/Target").position().x, 3, 1e-4) << "Movement: 60 units a second in world space";
}

// ---- brake controls ----

const char* kBrakeScene = R"({"objects": [
  {"name": "Car0", "components": [{"type": "Rigidbody", "drag": 0.01}]},
  {"name": "Car1", "components": [{"type": "Rigidbody", "drag": 0.01}]},
  {"name": "L0", "active": false}, {"name": "L1", "active": false},
  {"name": "Controls", "components": [
     {"type": "Brake", "Car": ["Car0", "Car1"]},
     {"type": "Streeing", "Car": ["Car0", "Car1"], "breaklights": ["L0", "L1"]}]}
]})";

// Both cars start with the same drag and both lamps start hidden, so a press that reached the
// wrong index would show on Car0 or L0.
class BrakeControls : public ::testing::Test {
protected:
    BrakeControls() : w({{"B", kBrakeScene}}) {
        w.load("B");
        // Chosen only after the scene is loaded, and index 1 rather than the 0 the destructor
        // leaves behind, so the controls can't pass by sticking to the first entry of their lists.
        MainMenuState::CarNo = 1;
    }
    // CarNo is static and outlives the test world, so it is put back here; otherwise the choice of
    // car 1 would leak into whichever test runs next in the process.
    ~BrakeControls() override { MainMenuState::CarNo = 0; }
    float drag(const char* car) { return w.obj(car).getComponent<Rigidbody>()->drag; }
    // Looks at L1 alone, the lamp that shares index 1 with the selected car. L0 is checked on its
    // own where it matters.
    bool lit() { return w.obj("/L1").activeSelf(); }
    TestWorld w;
};

TEST_F(BrakeControls, BrakeBrakesTheSelectedCarOnly) {
    auto* b = w.obj("/Controls").getComponent<Brake>();
    b->BrakeStart();
    EXPECT_FLOAT_EQ(drag("/Car1"), 10);
    EXPECT_FLOAT_EQ(drag("/Car0"), 0.01f);
    b->BrakeEnd();
    EXPECT_FLOAT_EQ(drag("/Car1"), 0.01f);
}

// Each press starts its own 1.5 s timer, and neither a release nor a later press cancels one
// already running. At 60 frames a second the first timer ends at frame 90 and the second, started
// at frame 60, at frame 150. The drag, unlike the lights, follows press and release at once.
TEST_F(BrakeControls, StreeingLightsStayOneAndAHalfSecondsAfterEachPress) {
    auto* s = w.obj("/Controls").getComponent<BrakeLights>();
    s->BrakeStart();  // t = 0
    EXPECT_TRUE(lit());
    EXPECT_FLOAT_EQ(drag("/Car1"), 4);
    EXPECT_FALSE(w.obj("/L0").activeSelf());
    w.frames(6);
    s->BrakeEnd();  // a short press: the lights stay on regardless
    EXPECT_FLOAT_EQ(drag("/Car1"), 0.01f);
    EXPECT_TRUE(lit());
    w.frames(54);   // t = 1
    s->BrakeStart();  // second press
    EXPECT_TRUE(lit());
    w.frames(29);   // t = 1.483
    EXPECT_TRUE(lit());
    w.frames(1);    // t = 1.5: the first press's timer hides them, 0.5 s after the second press
    EXPECT_FALSE(lit());
    w.frames(59);   // t = 2.483: nothing shows them again
    EXPECT_FALSE(lit());
    // The sequences are counted by name. The first press's timer has finished and the second's is
    // still waiting, so exactly one is left until the next frame.
    EXPECT_EQ(w.obj("/Controls").getComponent<BrakeLights>()->runningSequences("breakcall"), 1);
    w.frames(1);    // t = 2.5: the second timer ends with the lights already off
    EXPECT_FALSE(lit());
    EXPECT_EQ(w.obj("/Controls").getComponent<BrakeLights>()->runningSequences("breakcall"), 0);
}

// ---- the vignette flash ----

TEST(VignateFlash, SwitchesTheEffectOffTwoSecondsAfterVignetteAndPlaysTheSound) {
    TestWorld w({{"V", R"({"objects": [
        {"name": "Cam", "components": [{"type": "PostEffect"}]},
        {"name": "Hit", "components": [{"type": "AudioSource", "clip": "hit"}]},
        {"name": "Fx", "components": [{"type": "Vignate", "sound1": "Hit", "cam": "Cam"}]}]})"}},
                kAssets);
    w.load("V");
    // The instance is static and is reached without a scene lookup, so it must be valid before the
    // calls below go through it. The next check ties it to the Fx object of this scene.
    ASSERT_TRUE(Vignette::inst.valid());
    EXPECT_EQ(&Vignette::inst->gameObject(), &w.obj("/Fx"));
    PostEffect::vignetteOn = true;  // as the judge does before the call
    Vignette::inst->flash();
    Vignette::inst->Soounds();
    EXPECT_TRUE(w.obj("/Hit").getComponent<AudioSource>()->isPlaying());
    // 119 frames are 1.983 s, one short of the two seconds, so the flag and the component must
    // both still be on. The 120th frame turns both off, which pins the delay to a single frame.
    w.frames(119);
    EXPECT_TRUE(PostEffect::vignetteOn);
    EXPECT_TRUE(w.obj("/Cam").getComponent<PostEffect>()->enabled());
    w.frames(1);
    EXPECT_FALSE(PostEffect::vignetteOn);
    EXPECT_FALSE(w.obj("/Cam").getComponent<PostEffect>()->enabled());
    // A second hit switches the flag on again; the effect component stays off.
    PostEffect::vignetteOn = true;
    // Starting the flash again runs a new two second wait that clears the flag once more, but
    // nothing in it enables the component that the first run disabled.
    Vignette::inst->flash();
    w.frames(120);
    EXPECT_FALSE(PostEffect::vignetteOn);
    EXPECT_FALSE(w.obj("/Cam").getComponent<PostEffect>()->enabled());
}

// ---- spinning ----

TEST(Spinning, TurnsAboutItsOwnAxesInTheOrderXYZ) {
    // Wheel sets the x and y flags and starts from a turned pose, so turning about world axes
    // would give another result. Still has the same speed but no axis flag, which shows that speed
    // alone turns nothing.
    TestWorld w({{"R", R"({"objects": [
        {"name": "Wheel", "rotation": [0, 30, 0], "components": [{"type": "ObjectRotation", "speed": 90, "x": true, "y": true}]},
        {"name": "Still", "rotation": [5, 6, 7], "components": [{"type": "ObjectRotation", "speed": 90}]}]})"}});
    w.load("R");
    GameObject& wheel = w.obj("/Wheel");
    glm::quat q0 = wheel.rotation();
    glm::quat still = w.obj("/Still").rotation();
    // One frame of a whole second makes each step 90 degrees, large enough for the order of the
    // two turns to matter. With small steps the two orders would nearly agree.
    w.engine().runFrame(1.0);  // 90 degrees about each
    float a = glm::radians(90.0f);
    // Multiplying on the right applies each turn about the object's own axes as they stand after
    // the turn before it: first x, then the y axis that x has already moved.
    glm::quat xThenY = q0 * glm::angleAxis(a, glm::vec3(1, 0, 0)) * glm::angleAxis(a, glm::vec3(0, 1, 0));
    glm::quat yThenX = q0 * glm::angleAxis(a, glm::vec3(0, 1, 0)) * glm::angleAxis(a, glm::vec3(1, 0, 0));
    // Rotated vectors are compared instead of quaternions, because q and -q are the same rotation.
    // The probe lies on none of the axes, so a turn about any of them moves it.
    glm::vec3 probe{0.3f, 0.5f, 0.8f};
    EXPECT_NEAR(glm::length(wheel.rotation() * probe - xThenY * probe), 0, 1e-4);
    EXPECT_GT(glm::length(wheel.rotation() * probe - yThenX * probe), 0.1) << "the order shows";
    EXPECT_EQ(w.obj("/Still").rotation(), still) << "no axis: nothing turns";
    EXPECT_EQ(&ObjectRotation::Instance->gameObject(), &w.obj("/Still")) << "the last one created";
}

// ---- scrolling texture ----

TEST(Scrolling, OffsetIsGameTimeTimesSpeed) {
    TestWorld w({{"S", R"({"objects": [{"name": "Belt", "components": [
        {"type": "MeshRenderer", "material": "Road"}, {"type": "ScrollMaterial", "scrollSpeed": 0.5}]}]})"}},
                kAssets);
    w.load("S");
    // The offset is read from the material in the asset store, not through the renderer, so the
    // scrolling has to reach the shared material itself.
    Material* road = w.engine().assets().material("Road");
    w.frames(90);
    EXPECT_NEAR(road->textureOffset.x, 1.5f * 0.5f, 1e-5);
    EXPECT_EQ(road->textureOffset.y, 0);
    // Time scale 2 makes the next 30 frames, half a second of real time, count as 1.0 s of game
    // time. The total is 2.5 s and the offset 1.25; with unscaled time it would be 1.0.
    w.engine().setTimeScale(2);
    w.frames(30);  // game time 1.5 + 1.0
    EXPECT_NEAR(road->textureOffset.x, 2.5f * 0.5f, 1e-5);
}

// ---- light curve ----

struct LightCase {
    const char* name;
    bool loop, disable;
    // Compared only in the branch for curves that don't loop. The loop branch checks the default
    // intensity of 0.25 as a literal.
    float after;        // intensity once the curve has ended and one more frame ran
    bool enabledAfter;
};

class LightCurve : public ::testing::TestWithParam<LightCase> {};

// Each frame evaluates the curve at the time played so far and then adds 0.25, so frames one to
// five see 0, 0.25, 0.5, 0.75 and 1.0. The sixth sees 1.25, past the last key, and there the
// ending is chosen.
TEST_P(LightCurve, PlaysTheCurveThenLoopsDisablesOrHolds) {
    const LightCase& c = GetParam();
    // The light starts at intensity 9, a value found neither on the curve nor among the expected
    // endings, so each intensity checked below must have been written by the animation.
    std::string scene = std::string(R"({"objects": [{"name": "Lamp", "components": [{"type": "Light", "intensity": 9},
        {"type": "LightAnimation", "m_DefaultIntensity": 0.25, "m_LoopAnimation": )") +
                        (c.loop ? "true" : "false") + R"(, "disableOnAnimEnd": )" + (c.disable ? "true" : "false") +
                        R"(, "lightIntenseCurve": {"keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 2},
                                                            {"time": 1, "value": 1}]}}]}]})";
    TestWorld w({{"L", scene}});
    w.load("L");
    Light* light = w.obj("/Lamp").getComponent<Light>();
    auto* anim = w.obj("/Lamp").getComponent<LightAnimation>();
    auto frame = [&] { w.engine().runFrame(0.25); };  // exact in binary: no drift in the played time
    frame();
    EXPECT_FLOAT_EQ(light->intensity, 0) << "the value at time 0, then time moves on";
    EXPECT_FLOAT_EQ(anim->lightIntenseAnimTime, 0.25f);
    frame();
    frame();  // evaluated at 0.5: the key's value
    EXPECT_NEAR(light->intensity, 2, 1e-4);
    frame();
    frame();  // evaluated at 1.0, the last key: still played
    EXPECT_NEAR(light->intensity, 1, 1e-4);
    EXPECT_TRUE(light->enabled());
    frame();  // past the end
    if (c.loop) {
        EXPECT_FLOAT_EQ(light->intensity, 0.25f);
        EXPECT_EQ(anim->lightIntenseAnimTime, 0);
        frame();
        EXPECT_FLOAT_EQ(light->intensity, 0) << "starts over";
    } else {
        EXPECT_NEAR(light->intensity, c.after, 1e-4);
    }
    EXPECT_EQ(light->enabled(), c.enabledAfter) << c.name;
    // Six more frames take a looping light through the rest of its second round, past the end and
    // into a third, so a light disabled at a later end would be caught. Without a loop they show
    // that the ending lasts.
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(light->enabled(), c.enabledAfter) << c.name;
    if (!c.loop) {
        EXPECT_NEAR(light->intensity, 1, 1e-4) << "nothing evaluates after the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, LightCurve,
                         ::testing::Values(LightCase{"loop", true, false, 0.25f, true},
                                           LightCase{"disable", false, true, 1.0f, false},
                                           LightCase{"neither keeps the last value", false, false, 1.0f, true},
                                           LightCase{"loop wins over disable", true, true, 0.25f, true}));

TEST(LightCurveShape, SmoothBetweenKeysAndHeldOutside) {
    Curve c;
    c.keys = {{0, 0}, {1, 2}, {2, 0}};
    EXPECT_EQ(c.evaluate(-1), 0);
    EXPECT_EQ(c.evaluate(5), 0);
    EXPECT_EQ(c.evaluate(1), 2);
    // The keys are given only time and value, and the curve is level at both of them, so by
    // symmetry the middle of the climb from 0 to 2 is exactly 1.
    EXPECT_NEAR(c.evaluate(0.5f), 1, 1e-5) << "flat first key, flat peak: half way up";
    // Smooth: no jump in value across a key, and values stay between neighbours here.
    EXPECT_NEAR(c.evaluate(0.999f), c.evaluate(1.001f), 1e-2);
    // Steps across both segments to show that the smoothing doesn't overshoot the keys' range of 0
    // to 2. The margin of 1e-5 allows for rounding.
    for (float t = 0; t <= 2; t += 0.05f) {
        EXPECT_GE(c.evaluate(t), -1e-5);
        EXPECT_LE(c.evaluate(t), 2 + 1e-5);
    }
    // A curve with no keys has no first or last value to hold, so both calls must answer 0 instead
    // of reaching into an empty list.
    EXPECT_EQ(Curve{}.evaluate(1), 0);
    EXPECT_EQ(Curve{}.endTime(), 0);
}

// ---- random floor ----

const char* kFloorScene = R"({"objects": [{"name": "Ground", "components": [{"type": "MeshRenderer", "material": "Road"}]},
  {"name": "Picker", "components": [{"type": "Floor", "floor": "Ground", "FloorMaterial": ["Grey", "Sand", "Moss"]}]}]})";

TEST(RandomFloor, PicksThroughTheSeededSource) {
    TestWorld w({{"F", kFloorScene}}, kAssets);
    // Queued before the load because the pick is made during it; no frame runs before the checks.
    // Index 2 selects the third entry, Moss.
    w.engine().queueRandom(2);
    w.load("F");
    EXPECT_EQ(w.obj("/Picker").getComponent<Floor>()->randomcolor, 2);
    EXPECT_EQ(w.obj("/Ground").getComponent<MeshRenderer>()->material, w.engine().assets().material("Moss"));

    // Unqueued, the pick comes from the seeded source: the same seed, the same floor, always in range.
    auto pickWithSeed = [] {
        TestWorld fresh({{"F", kFloorScene}}, kAssets);
        fresh.load("F");
        int pick = fresh.obj("/Picker").getComponent<Floor>()->randomcolor;
        EXPECT_GE(pick, 0);
        EXPECT_LE(pick, 2);
        return pick;
    };
    // Each call builds a fresh world, whose random source starts over from its seed. Two loads in
    // one world would draw successive numbers and needn't agree.
    EXPECT_EQ(pickWithSeed(), pickWithSeed());
}

TEST(RandomFloor, NoMaterialsIsASceneFaultNotACrash) {
    TestWorld w({{"F", R"({"objects": [{"name": "Ground", "components": [{"type": "MeshRenderer", "material": "Road"}]},
        {"name": "Picker", "components": [{"type": "Floor", "floor": "Ground"}]}]})"}},
                kAssets);
    w.load("F");
    EXPECT_EQ(w.obj("/Ground").getComponent<MeshRenderer>()->material, w.engine().assets().material("Road"));
    // Fatal on purpose: back() on an empty list is undefined, so the test must stop here if
    // nothing was logged. The message has to name the missing field, and the ground keeps its Road
    // material.
    ASSERT_FALSE(w.engine().logLines().empty());
    EXPECT_NE(w.engine().logLines().back().find("FloorMaterial"), std::string::npos);
}

}  // namespace
}  // namespace stopline::testing
