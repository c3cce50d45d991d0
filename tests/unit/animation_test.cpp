// The animation system: easing, clips, the animation files, and animators playing their state
// machines in the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/animation/animation_library.h"
#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/scene/field_traits.h"
#include "platform/ui/ui_components.h"
#include "platform/core/temp_dir.h"
#include "platform/scene/engine.h"
#include "test_world.h"

namespace stopline::testing {

// Sets an animator's float in update and reads the animated rectangle in lateUpdate: where in the
// frame the animation lands.
class AnimFrameProbe : public Component {
public:
    STOPLINE_TYPE_NAME(AnimFrameProbe);
    ObjectRef target;
    // Off by default, so the probe that sits in the shared scene leaves the robot alone in the
    // tests that do not use it.
    bool setting = false;
    float setTo = 0;
    glm::vec2 seenInLateUpdate{0};
    void update() override {
        if (setting) target.getComponent<Animator>()->setFloat("T", setTo);
    }
    // Runs after update in the same frame. The value seen here is the new pose only if the
    // animation is applied between the two.
    void lateUpdate() override { seenInLateUpdate = target.getComponent<RectTransform>()->anchoredPosition; }
};
// Only the target comes from the scene; the tests set the other members directly on the component.
STOPLINE_COMPONENT(AnimFrameProbe) { t.field("target", &AnimFrameProbe::target); }

// Puts its object somewhere new every frame, as a path follower sets a heading.
class AnimPusher : public Component {
public:
    STOPLINE_TYPE_NAME(AnimPusher);
    float x = 0;
    // Writes the whole position, so y and z go back to 0 each frame and an offset that an animator
    // added in the last frame is wiped out. With one step per frame, x is also the number of
    // frames run.
    void update() override { gameObject().setLocalPosition({x += 1, 0, 0}); }
};
// Registered without fields, just so that a scene file can name it as a component type.
STOPLINE_COMPONENT(AnimPusher) {}

namespace {

// ---------------------------------------------------------------- easing and clips

TEST(AnimationEasing, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    struct Case {
        Easing e;
        float u, expected;
    };
    // Values worked out by hand: inOutCubic at 0.25 is 4 * 0.25^3 = 0.0625, and outBounce first
    // touches 1 at 1 / 2.75, the end of its first arc. Step is still 0 at 0.999, since it jumps
    // only at the end.
    const Case cases[] = {
        {Easing::Linear, 0.3f, 0.3f},     {Easing::InQuad, 0.5f, 0.25f},      {Easing::OutQuad, 0.5f, 0.75f},
        {Easing::InCubic, 0.5f, 0.125f},  {Easing::OutCubic, 0.5f, 0.875f},   {Easing::InOutCubic, 0.25f, 0.0625f},
        {Easing::InOutSine, 0.5f, 0.5f},  {Easing::Step, 0.999f, 0.0f},       {Easing::OutBounce, 1 / 2.75f, 1.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(ease(c.e, c.u), c.expected, 1e-5) << easingName(c.e) << " at " << c.u;
    // Goes through the enum by number and takes OutBounce to be the last entry. An easing added
    // after it would not be checked until this bound is moved.
    for (int i = 0; i <= static_cast<int>(Easing::OutBounce); ++i) {
        auto e = static_cast<Easing>(i);
        EXPECT_NEAR(ease(e, 0), 0, 1e-6) << easingName(e);
        EXPECT_NEAR(ease(e, 1), 1, 1e-6) << easingName(e);
        EXPECT_EQ(ease(e, 5), ease(e, 1)) << "clamped: " << easingName(e);
        // Every comparison with a NaN is false, so how the clamp is written decides where such an
        // input ends up. It has to land on the end value and must not spread into a pose.
        EXPECT_EQ(ease(e, std::nanf("")), ease(e, 1)) << "not a number counts as the end: " << easingName(e);
        EXPECT_EQ(easingFromName(easingName(e)), e);
    }
    float peak = 0;
    // The overshoot lies somewhere inside the curve, so it is looked for at 101 points instead of
    // being tested at one chosen input.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, ease(Easing::OutBack, i / 100.0f));
    EXPECT_GT(peak, 1.05f) << "outBack overshoots";
    EXPECT_LT(ease(Easing::InBack, 0.2f), 0.0f) << "inBack pulls back first";
    EXPECT_FALSE(easingFromName("bouncy"));
}

// Leaves the other members at their defaults, so the track is not relative and names no child
// path. That is enough here, because sample is called without an object.
AnimationTrack track(TrackProperty p, std::vector<Keyframe> keys) {
    AnimationTrack t;
    t.property = p;
    t.keys = std::move(keys);
    return t;
}

TEST(AnimationClipSampling, KeysHoldOutsideEaseBetweenAndFlagsStep) {
    // At 1.5 the first segment is half done and inQuad gives 0.25, so x is 25 and y is -12.5. At 3
    // the second segment is half done and linear: 100 + 200 / 2 = 200.
    AnimationTrack slide = track(TrackProperty::AnchoredPosition,
                                 {{1, {0, 0, 0, 0}}, {2, {100, -50, 0, 0}, Easing::InQuad}, {4, {300, -50, 0, 0}}});
    EXPECT_EQ(slide.sample(0).x, 0) << "before the first key it holds";
    EXPECT_NEAR(slide.sample(1.5f).x, 25, 1e-4) << "the segment's easing is that of its end key";
    EXPECT_NEAR(slide.sample(1.5f).y, -12.5, 1e-4);
    EXPECT_NEAR(slide.sample(3).x, 200, 1e-4) << "the next segment is linear";
    EXPECT_EQ(slide.sample(9).x, 300) << "after the last key it holds";

    // Half of 270 is 135. Taking the shorter way round would pass through -45 instead, so a clip
    // can ask for a long turn simply by its numbers.
    AnimationTrack spin = track(TrackProperty::Rotation, {{0, {0, 0, 0, 0}}, {1, {0, 270, 0, 0}}});
    EXPECT_NEAR(spin.sample(0.5f).y, 135, 1e-4) << "angles interpolate as numbers: three quarter turns the long way";

    AnimationTrack flag = track(TrackProperty::Active, {{0, glm::vec4(1)}, {1, glm::vec4(0)}});
    EXPECT_EQ(flag.sample(0.99f).x, 1) << "a flag is never blended";
    EXPECT_EQ(flag.sample(1).x, 0);

    // For a length of 2, time 5 stops at 2 in the clip that plays once and wraps to 5 - 2 * 2 = 1
    // in the looped one. A negative time gives the start and does not wrap backwards to 1.
    AnimationClip once{"once", 2, false, {}};
    AnimationClip looped{"loop", 2, true, {}};
    EXPECT_FLOAT_EQ(once.clipTime(5), 2);
    EXPECT_FLOAT_EQ(looped.clipTime(5), 1);
    EXPECT_FLOAT_EQ(looped.clipTime(-1), 0);
}

// ---------------------------------------------------------------- the animation files

TEST(AnimationFiles, EveryFaultNamesTheFileAndThePlaceAndChangesNothing) {
    // Loaded first in every case. It shows that the library was usable before the fault, and it
    // supplies the clip "c" that the "declared twice" case collides with.
    const std::string good = R"({"clips": [{"name": "c", "tracks": [{"property": "position", "keys": [{"t": 0, "value": [0, 0, 0]}]}]}],
        "controllers": [{"name": "k", "parameters": [{"name": "On", "type": "bool"}, {"name": "V", "type": "float"}],
                         "states": [{"name": "A", "clip": "c"}, {"name": "B"}],
                         "transitions": [{"from": "A", "to": "B", "when": ["On", "V >= 0.5"]}]}]})";
    struct Case {
        std::string json, message;
    };
    // Messages are compared whole, so a change of wording in the loader has to be made here too.
    // They run from the file through the clip or controller to the track, key, state or
    // transition, counted from 0.
    const Case cases[] = {
        {R"({"clips": [{"name": "x", "tracks": [{"property": "wobble", "keys": [{"t": 0, "value": 1}]}]}]})",
         "f.json: clip x, track 0: unknown property \"wobble\""},
        {R"({"clips": [{"name": "x", "tracks": [{"property": "scale", "keys": [{"t": 1, "value": [1, 1, 1]}, {"t": 0.5, "value": [1, 1, 1]}]}]}]})",
         "f.json: clip x, track 0, key 1: keys must be in increasing time"},
        {R"({"clips": [{"name": "x", "tracks": [{"property": "anchoredPosition", "keys": [{"t": 0, "value": [1, 2, 3]}]}]}]})",
         "f.json: clip x, track 0, key 0: a anchoredPosition key's value is 2 numbers"},
        {R"({"clips": [{"name": "x", "tracks": [{"property": "image.alpha", "keys": [{"t": 0, "value": 1, "ease": "wobbly"}]}]}]})",
         "f.json: clip x, track 0, key 0: unknown easing \"wobbly\""},
        {R"({"clips": [{"name": "x", "tracks": [{"property": "active", "relative": true, "keys": [{"t": 0, "value": true}]}]}]})",
         "f.json: clip x, track 0: a active track cannot be relative"},
        {R"({"clips": [{"name": "c", "tracks": []}]})", "f.json: clip c: declared twice"},
        {R"({"controllers": [{"name": "z", "states": [{"name": "A", "clip": "nope"}]}]})",
         "f.json: controller z, state A: no clip named \"nope\""},
        {R"({"controllers": [{"name": "z", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "when": ["Snowonof"]}]}]})",
         "f.json: controller z, transition 0: the condition \"Snowonof\" names no parameter of the controller"},
        {R"({"controllers": [{"name": "z", "parameters": [{"name": "On", "type": "bool"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "when": ["On > 1"]}]}]})",
         "f.json: controller z, transition 0: only a float parameter compares with a number: \"On > 1\""},
        {R"({"controllers": [{"name": "z", "states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]}]})",
         "f.json: controller z, transition 0: a transition needs conditions or an exit time, or it would fire at once"},
        {R"({"controllers": [{"name": "z", "states": [{"name": "A", "time": "V"}]}]})",
         "f.json: controller z, state A: \"time\" names a float parameter"},
        {R"({"controllers": [{"name": "z", "entry": "Q", "states": [{"name": "A"}]}]})", "f.json: controller z: \"entry\" names no state"},
        {R"({"clips": [], "extra": 1})", "f.json: unknown key \"extra\""},
    };
    for (const auto& c : cases) {
        // A fresh library for each case. The counts of one clip and one controller afterwards are
        // those of the good file, so a rejected file may not leave behind even the parts that were
        // read before its fault.
        AnimationLibrary lib;
        std::string error;
        ASSERT_TRUE(lib.loadJson(nlohmann::json::parse(good), "good.json", error)) << error;
        EXPECT_FALSE(lib.loadJson(nlohmann::json::parse(c.json), "f.json", error)) << c.json;
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(lib.clips().size(), 1u) << "a bad file adds nothing: " << c.json;
        EXPECT_EQ(lib.controllers().size(), 1u) << c.json;
    }
}

// ---------------------------------------------------------------- animators in the frame

const char* kAnimations = R"({
  "clips": [
    {"name": "open", "tracks": [{"path": "leaf", "property": "position",
       "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [2, 0, 0]}]}]},
    {"name": "close", "tracks": [{"path": "leaf", "property": "position",
       "keys": [{"t": 0, "value": [2, 0, 0]}, {"t": 0.5, "value": [0, 0, 0]}]}]},
    {"name": "run", "loop": true, "length": 1, "tracks": [{"property": "scale",
       "keys": [{"t": 0, "value": [1, 1, 1]}, {"t": 0.5, "value": [2, 2, 2]}, {"t": 1, "value": [1, 1, 1]}]}]},
    {"name": "track", "length": 1, "tracks": [{"property": "anchoredPosition", "relative": true,
       "keys": [{"t": 0, "value": [0, 0]}, {"t": 1, "value": [100, 0]}]}]},
    {"name": "bob", "tracks": [{"property": "position", "relative": true,
       "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [0, 3, 0]}]}]},
    {"name": "fade_and_go", "tracks": [
       {"property": "image.alpha", "keys": [{"t": 0, "value": 1}, {"t": 1, "value": 0}]},
       {"path": "label", "property": "text.color", "keys": [{"t": 0, "value": [1, 1, 1, 1]}, {"t": 1, "value": [1, 0, 0, 1]}]},
       {"property": "active", "keys": [{"t": 0, "value": true}, {"t": 1, "value": false}]}]},
    {"name": "lost", "tracks": [{"path": "nobody", "property": "position", "keys": [{"t": 0, "value": [0, 0, 0]}]}]}
  ],
  "controllers": [
    {"name": "door", "parameters": [{"name": "Open", "type": "bool"}], "entry": "Shut",
     "states": [{"name": "Shut"}, {"name": "Opening", "clip": "open"}, {"name": "Closing", "clip": "close"}],
     "transitions": [{"from": "Shut", "to": "Opening", "when": ["Open"]},
                     {"from": "Opening", "to": "Closing", "when": ["!Open"]},
                     {"from": "Closing", "to": "Shut", "exitTime": 1}]},
    {"name": "runner", "parameters": [{"name": "Speed", "type": "float", "default": 0}],
     "states": [{"name": "Idle"}, {"name": "Run", "clip": "run", "speed": 2}],
     "transitions": [{"from": "any", "to": "Run", "when": ["Speed > 0.5"]}, {"from": "Run", "to": "Idle", "when": ["Speed <= 0.5"]}]},
    {"name": "slider", "parameters": [{"name": "T", "type": "float"}],
     "states": [{"name": "Follow", "clip": "track", "time": "T"}]},
    {"name": "bobber", "states": [{"name": "Up", "clip": "bob"}]},
    {"name": "fader", "states": [{"name": "Go", "clip": "fade_and_go"}]},
    {"name": "lost", "states": [{"name": "L", "clip": "lost"}]},
    {"name": "stranger", "parameters": [{"name": "Later", "type": "bool"}, {"name": "Never", "type": "bool"},
                                        {"name": "Dist", "type": "float", "default": 0.5}],
     "states": [{"name": "Idle"}, {"name": "Lit"}, {"name": "Far"}],
     "transitions": [{"from": "Idle", "to": "Lit", "when": ["Later", "!Never"]},
                     {"from": "Lit", "to": "Far", "when": ["Dist > 1"]},
                     {"from": "Far", "to": "Idle", "when": ["!Never", "Dist < 0", "Later"]}]}
  ]})";

// The animators of Badge, Balloon and Pushed start disabled, so a test can choose when they begin.
// Those of Door, Runner and Robot play from the load on, which the expected playing count and the
// 0.000 trace times rely on.
const char* kScene = R"({"objects": [
  {"name": "Door", "components": [{"type": "Animator", "controller": "door"}], "children": [{"name": "leaf"}]},
  {"name": "Runner", "components": [{"type": "Animator", "controller": "runner"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Robot", "components": [{"type": "RectTransform", "anchoredPosition": [10, 5]},
                                     {"type": "Animator", "controller": "slider"}]},
    {"name": "Badge", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Animator", "controller": "fader", "enabled": false}],
     "children": [{"name": "label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]},
  {"name": "Balloon", "position": [0, 1, 0], "components": [{"type": "Animator", "controller": "bobber", "enabled": false}]},
  {"name": "Pushed", "components": [{"type": "AnimPusher"}, {"type": "Animator", "controller": "bobber", "enabled": false}]},
  {"name": "Probe", "components": [{"type": "AnimFrameProbe", "target": "Canvas/Robot"}]}
]})";

class Animators : public ::testing::Test {
protected:
    Animators() : w({{"T", kScene}}) {
        // The file has to be in place before the scene is loaded, because the enabled animators
        // enter their first state during the load and need their controllers then.
        w.assetsDir().write("animations/test.json", kAnimations);
        w.load("T");
    }
    Animator& anim(const std::string& path) { return *w.obj(path).getComponent<Animator>(); }
    std::vector<std::string> animLines() {
        std::vector<std::string> out;
        // The word is matched with a space on either side, so names that merely contain "anim" are
        // not picked up.
        for (const auto& l : w.engine().trace().lines())
            if (l.find(" anim ") != std::string::npos) out.push_back(l);
        return out;
    }
    // Frames are a sixtieth of a second. Rounding instead of truncating keeps a product such as
    // 0.3 * 60 from losing a frame when it comes out just under 18.
    void seconds(double s) { w.frames(static_cast<int>(std::lround(s * 60))); }
    TestWorld w;
};

TEST_F(Animators, BoolParametersDriveTheStateMachineAndTheTraceShowsIt) {
    Animator& door = anim("/Door");
    GameObject& leaf = w.obj("/Door/leaf");
    EXPECT_EQ(door.getState(), "Shut");
    w.frames(3);
    EXPECT_EQ(leaf.localPosition().x, 0) << "a state without a clip writes nothing";
    door.setBool("Open", true);
    seconds(0.5);  // Opening began in the first of these frames
    EXPECT_EQ(door.getState(), "Opening");
    // Of the 30 frames the first one makes the transition and shows the clip at time 0, so 29
    // frames of playing remain. The leaf moves 2 units a second, which gives 2 * 29 / 60.
    EXPECT_NEAR(leaf.localPosition().x, 2 * (29.0 / 60), 1e-4);
    seconds(1);
    EXPECT_EQ(leaf.localPosition().x, 2) << "a finished clip holds its last frame";
    door.setBool("Open", false);
    w.frames(1);
    EXPECT_EQ(door.getState(), "Closing");
    // Closing was entered at time 0 in the single frame before, so these 15 frames are exactly
    // 0.25 s, half of the 0.5 s clip, and the leaf is halfway back from 2 to 0.
    seconds(0.25);
    EXPECT_NEAR(leaf.localPosition().x, 1, 1e-4);
    EXPECT_EQ(door.getState(), "Closing") << "the exit-time transition waits for the clip's end";
    // 18 more frames make 33 in all, or 0.55 s. That is past the clip's 0.5 s, and an exitTime of
    // 1 means the end of the clip, so the door has returned to Shut.
    seconds(0.3);
    EXPECT_NEAR(leaf.localPosition().x, 0, 1e-4);
    EXPECT_EQ(door.getState(), "Shut");
    // The times follow from the frame counts: after 3 frames the change to Opening falls in frame
    // 4, 4 / 60 = 0.067. After 90 more the change to Closing falls in frame 94, 94 / 60 = 1.567.
    std::vector<std::string> want = {"0.000 anim /Door enter Shut", "0.067 anim /Door enter Opening",
                                     "1.567 anim /Door enter Closing"};
    std::vector<std::string> got;
    for (const auto& l : animLines())
        if (l.find("/Door") != std::string::npos) got.push_back(l);
    // Has to stop the test on a mismatch, because the lines below index into the list. The fourth
    // line is matched by its ending alone, which leaves its time open.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), want);
    EXPECT_TRUE(got[3].ends_with(" anim /Door enter Shut")) << got[3];
}

// A parameter set by a delayed call (step 4 of the frame) is acted on in the same frame.
TEST_F(Animators, AParameterSetByADelayedCallActsInThatFrame) {
    Animator& door = anim("/Door");
    // The call comes due in the last of the 30 frames run below. State and trace must already show
    // the change at 0.500, so transitions have to be evaluated after the delayed calls of the
    // frame.
    w.engine().scheduler().post(0.5, [&] { door.setBool("Open", true); });
    seconds(0.5);
    EXPECT_EQ(door.getState(), "Opening");
    EXPECT_TRUE(animLines().back().starts_with("0.500 anim /Door enter Opening")) << animLines().back();
}

TEST_F(Animators, FloatConditionsChooseTheStateAndSpeedAndLoopingTimeTheClip) {
    Animator& runner = anim("/Runner");
    GameObject& o = w.obj("/Runner");
    // The two conditions of this controller are exact opposites, > 0.5 and <= 0.5, so one of them
    // holds for any ordinary number and the runner cannot flicker between states at the limit
    // itself.
    runner.setFloat("Speed", 0.5f);
    w.frames(1);
    EXPECT_EQ(runner.getState(), "Idle") << "0.5 is not above 0.5";
    runner.setFloat("Speed", 0.51f);
    w.frames(1);
    EXPECT_EQ(runner.getState(), "Run");
    // The frame before entered Run at clip time 0. 15 frames at speed 2 are 0.5 s of clip, where
    // the scale peaks at 2; the 30 after that are one whole loop and come back to the same peak.
    w.frames(15);  // 0.25 s at speed 2: half the loop, the peak
    EXPECT_NEAR(o.localScale().x, 2, 1e-4);
    w.frames(30);  // another full loop
    EXPECT_NEAR(o.localScale().x, 2, 1e-4) << "the clip loops";
    // The condition of the transition from any state is still true here. If it fired again, the
    // clip would go back to its start on every frame and never move.
    runner.setFloat("Speed", 0.9f);
    w.frames(1);
    EXPECT_EQ(runner.getState(), "Run") << "a transition from any state never restarts the state it leads to";
    runner.setFloat("Speed", 0);
    w.frames(1);
    EXPECT_EQ(runner.getState(), "Idle");
}

TEST_F(Animators, AFloatDrivesTheClipTimeWithinTheFrameThatSetsIt) {
    GameObject& robot = w.obj("/Canvas/Robot");
    auto& rt = *robot.getComponent<RectTransform>();
    auto& probe = *w.obj("/Probe").getComponent<AnimFrameProbe>();
    struct Case {
        float value, x;
    };
    // The rectangle rests at x = 10 and the track adds 100 times the parameter, held between 0 and
    // 1: 0.25 gives 35, 7 gives 110 and -3 gives 10. The values go up and down, so an offset that
    // piled up from one frame to the next would show.
    for (const Case& c : {Case{0.25f, 35}, Case{1, 110}, Case{0, 10}, Case{7, 110}, Case{-3, 10}, Case{0.5f, 60}}) {
        probe.setting = true;
        probe.setTo = c.value;
        w.frames(1);
        EXPECT_NEAR(rt.anchoredPosition.x, c.x, 1e-3) << c.value;
        EXPECT_NEAR(probe.seenInLateUpdate.x, c.x, 1e-3) << "lateUpdate sees the pose of this frame";
        EXPECT_EQ(rt.anchoredPosition.y, 5) << "relative to where the layout put it";
        EXPECT_NEAR(anim("/Canvas/Robot").normalizedTime(), std::clamp(c.value, 0.0f, 1.0f), 1e-6);
    }
    // The probe stops writing, but the parameter keeps its last value of 0.5. After 100 more
    // frames x must still be 10 + 50 = 60.
    probe.setting = false;
    w.frames(100);
    EXPECT_NEAR(rt.anchoredPosition.x, 60, 1e-3) << "time does not move a parameter-driven clip";
}

TEST_F(Animators, DisablingMidClipStopsWhereItIsAndEnablingStartsOverWithoutDrift) {
    Animator& bob = anim("/Balloon");
    GameObject& b = w.obj("/Balloon");
    EXPECT_FALSE(bob.playing());
    // Enabling enters the state and applies the first frame inside this call, without waiting for
    // the next engine frame. That is why the 30 frames that follow count in full: 1 + 3 * 0.5 =
    // 2.5.
    bob.setEnabled(true);
    EXPECT_EQ(bob.getState(), "Up");
    EXPECT_EQ(b.localPosition().y, 1) << "applied at once at its first frame";
    seconds(0.5);
    EXPECT_NEAR(b.localPosition().y, 2.5, 1e-4);
    bob.setEnabled(false);
    seconds(1);
    EXPECT_NEAR(b.localPosition().y, 2.5, 1e-4) << "disabled, it stays where it was";
    EXPECT_EQ(bob.getState(), "");
    // The offset of 1.5 left by the stopped run must be taken off before the new run starts.
    // Otherwise the balloon would begin at 2.5 and climb higher with each restart.
    bob.setEnabled(true);
    EXPECT_NEAR(b.localPosition().y, 1, 1e-4) << "started again from the rest pose, not from where it stopped";
    seconds(2);
    EXPECT_NEAR(b.localPosition().y, 4, 1e-4);
    // Hiding the object stops it just the same; showing it plays from the start.
    b.hide();
    b.show();
    EXPECT_NEAR(b.localPosition().y, 1, 1e-4);
    // Hiding and showing happen between two frames, so the last stop and the last enter carry the
    // same time. 3.5 is the sum of the waits: 0.5 playing, 1 disabled and 2 playing again.
    std::vector<std::string> want = {"0.000 anim /Balloon enter Up", "0.500 anim /Balloon stop", "1.500 anim /Balloon enter Up",
                                     "3.500 anim /Balloon stop", "3.500 anim /Balloon enter Up"};
    std::vector<std::string> got;
    for (const auto& l : animLines())
        if (l.find("/Balloon") != std::string::npos) got.push_back(l);
    EXPECT_EQ(got, want);
}

TEST_F(Animators, RelativeTracksRideOnAnotherWritersValue) {
    GameObject& o = w.obj("/Pushed");
    // The opposite of the balloon, whose position nobody else writes. Here y is put back to 0
    // every frame, so taking last frame's offset off again without noticing that would leave y at
    // 0 instead of 3.
    anim("/Pushed").setEnabled(true);
    seconds(2);  // the clip has ended: its offset stays on whatever the pusher does
    EXPECT_NEAR(o.localPosition().x, 120, 1e-3);
    EXPECT_NEAR(o.localPosition().y, 3, 1e-4) << "the offset is added once, never piled up";
    w.frames(10);
    EXPECT_NEAR(o.localPosition().y, 3, 1e-4);
}

TEST_F(Animators, ColourAlphaAndActiveTracksAndTheClipHidingItsOwnObject) {
    Animator& fader = anim("/Canvas/Badge");
    GameObject& badge = w.obj("/Canvas/Badge");
    fader.setEnabled(true);
    // These 30 frames are half of the one-second clip: alpha goes from 1 to 0 and is at 0.5, green
    // likewise, while the label's own alpha is 1 in both keys and must stay exactly 1.
    seconds(0.5);
    EXPECT_NEAR(badge.getComponent<Image>()->color.w, 0.5, 1e-4);
    glm::vec4 c = w.obj("/Canvas/Badge/label").getComponent<Text>()->color;
    EXPECT_NEAR(c.y, 0.5, 1e-4);
    EXPECT_EQ(c.w, 1);
    // 66 frames in all, so the active track has passed its key at 1 s. Hiding the object takes its
    // own animator out of the playing set while animations are being applied, and the system has
    // to survive that.
    seconds(0.6);
    EXPECT_FALSE(badge.activeSelf()) << "the active track hid it";
    EXPECT_FALSE(fader.playing()) << "and with it the animator stopped";
    // An animator counts as playing even in a state without a clip, like the door in Shut. The
    // disabled ones of Balloon and Pushed are not counted.
    EXPECT_EQ(w.engine().system<AnimationSystem>()->playingCount(), 3u) << "only the door, the runner and the robot play";
}

TEST_F(Animators, SceneFaultsAreLoggedOnceNeverEachFrame) {
    GameObject& lost = w.engine().createObject("Lost");
    Animator& a = lost.addComponent<Animator>();
    a.controller = "lost";
    // The controller is assigned after the component was added, so the animator is switched off
    // and on to make it start with that controller.
    a.setEnabled(false);
    a.setEnabled(true);
    GameObject& unknown = w.engine().createObject("Unknown");
    unknown.addComponent<Animator>().controller = "nothing";
    unknown.getComponent<Animator>()->setEnabled(false);
    unknown.getComponent<Animator>()->setEnabled(true);
    // Thirty frames give a fault that is reported on each evaluation plenty of chances to repeat.
    // The counts below must still be one each.
    w.frames(30);
    int missingPath = 0, missingController = 0;
    for (const auto& l : w.engine().logLines()) {
        missingPath += l.find("scene fault: Animator on /Lost: no object at \"nobody\"") != std::string::npos;
        missingController += l.find("scene fault: Animator on /Unknown: no animator controller named \"nothing\"") != std::string::npos;
    }
    EXPECT_EQ(missingPath, 1);
    EXPECT_EQ(missingController, 1);
}

// Transitions of several conditions each read the parameters as they are in the frame, from the
// controller's defaults on; a float of a bool's name is another parameter.
TEST_F(Animators, EachConditionReadsItsOwnParameterAsItIsNow) {
    GameObject& o = w.engine().createObject("Stranger");
    Animator& a = o.addComponent<Animator>();
    a.controller = "stranger";
    a.setEnabled(false);
    a.setEnabled(true);
    struct Step {
        const char* set;  // "bool NAME VALUE" or "float NAME VALUE", or "" for none
        const char* state;
    };
    // "float Later" leaves the bool Later false, so the state stays Idle. Lit waits for Dist above
    // 1: the default 0.5 and then 1 fail, 2 passes. Far needs three conditions together, so Dist
    // -1 does nothing until Later is true again. The empty step after that goes straight on to
    // Lit, one transition per frame. Never comes too late to matter, since it only guards leaving
    // Idle and Far.
    const Step steps[] = {
        {"", "Idle"},           {"float Later 1", "Idle"}, {"bool Later 1", "Lit"},  {"", "Lit"},
        {"float Dist 1", "Lit"}, {"float Dist 2", "Far"},  {"bool Later 0", "Far"}, {"float Dist -1", "Far"},
        {"bool Later 1", "Idle"}, {"", "Lit"},             {"bool Never 1", "Lit"},
    };
    for (const Step& step : steps) {
        char kind[8] = "", name[16] = "";
        float value = 0;
        // An empty step converts nothing, so no parameter is set and just the frame runs. The
        // widths 7 and 15 leave room for the terminating zero in the two buffers.
        if (std::sscanf(step.set, "%7s %15s %f", kind, name, &value) == 3) {
            if (std::string(kind) == "bool") a.setBool(name, value != 0);
            else a.setFloat(name, value);
        }
        w.frames(1);
        EXPECT_EQ(a.getState(), step.state) << "after \"" << step.set << "\"";
    }
    // Setting a float that the controller did not declare created one beside the bool of the same
    // name, so the two kinds are kept apart.
    EXPECT_TRUE(a.hasBool("Later") && a.hasFloat("Later") && !a.hasBool("Dist"));
}

// The same run twice: the same trace, the same poses, bit for bit.
TEST(AnimatorDeterminism, TheSameRunGivesTheSameTraceAndPoses) {
    // Everything is built anew inside the lambda, so the two runs can share only what lives for
    // the whole process.
    auto run = [] {
        TestWorld w({{"T", kScene}});
        w.assetsDir().write("animations/test.json", kAnimations);
        w.load("T");
        auto* door = w.obj("/Door").getComponent<Animator>();
        auto* runner = w.obj("/Runner").getComponent<Animator>();
        std::string poses;
        for (int f = 0; f < 240; ++f) {
            if (f == 10) door->setBool("Open", true);
            if (f == 70) door->setBool("Open", false);
            // Switches every 30 frames: 0 for frames 0 to 29, 1 for 30 to 59, then 0 again, so the
            // runner keeps changing state while the door and the balloon do other things.
            runner->setFloat("Speed", (f / 30) % 2 ? 1.0f : 0.0f);
            if (f == 100) w.obj("/Balloon").getComponent<Animator>()->setEnabled(true);
            w.frames(1);
            char buf[96];
            glm::vec3 p = w.obj("/Door/leaf").localPosition(), s = w.obj("/Runner").localScale();
            // %a writes a float exactly in hexadecimal, so equal text means equal values down to
            // the last bit. A rounded decimal could hide a small drift.
            std::snprintf(buf, sizeof buf, "%a %a %a|", p.x, s.x, w.obj("/Balloon").localPosition().y);
            poses += buf;
        }
        std::string trace;
        for (const auto& l : w.engine().trace().lines()) trace += l + "\n";
        return std::pair{trace, poses};
    };
    auto a = run(), b = run();
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    // Two empty traces would also be equal, so this makes sure that the run really animated
    // something.
    EXPECT_NE(a.first.find("anim /Runner enter Run"), std::string::npos);
}

// ---------------------------------------------------------------- the game's own animations

TEST(GameAnimations, EveryAnimatorInTheScenesHasItsControllerWithTheParametersTheGameSets) {
    namespace fs = std::filesystem;
    AnimationLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.loadDirectory(std::string(STOPLINE_ASSET_DIR) + "/animations", error)) << error;
    std::set<std::string> named;
    // A std::function and not auto, because the lambda calls itself by name to reach components
    // nested in children at any depth.
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (j.value("type", "") == "Animator" && j.contains("controller")) named.insert(j["controller"].get<std::string>());
            for (auto& [k, v] : j.items()) collect(v);
        } else if (j.is_array()) {
            for (auto& v : j) collect(v);
        }
    };
    // Files directly inside a folder named animations are left out: they define controllers, while
    // this walk looks for the scenes and other data that use them.
    for (auto& e : fs::recursive_directory_iterator(STOPLINE_ASSET_DIR))
        if (e.path().extension() == ".json" && e.path().parent_path().filename() != "animations") {
            std::ifstream in(e.path());
            // Parsing without exceptions turns a broken file into a discarded value, which is
            // neither object nor array, so collect passes over it.
            collect(nlohmann::json::parse(in, nullptr, false));
        }
    // Guards against a walk that finds nothing, for example after the assets moved. The loop below
    // would then pass without checking a single name.
    EXPECT_GE(named.size(), 7u);
    for (const auto& n : named) EXPECT_NE(lib.controller(n), nullptr) << "no controller " << n;
    // The parameters the game's code sets, on the controllers of the objects it sets them on.
    struct Need {
        const char* controller;
        const char* parameter;
        AnimatorParameter::Kind kind;
    };
    // The spelling has to match the controller files letter for letter, odd names included.
    // Renaming a parameter means changing the game code, the animation file and this table
    // together.
    for (const Need& n : {Need{"snow_offer", "Snowon", AnimatorParameter::Kind::Bool},
                          Need{"snow_offer", "Snowonoff", AnimatorParameter::Kind::Bool},
                          Need{"pedestrian", "Down", AnimatorParameter::Kind::Bool},
                          Need{"robot", "PositionValus", AnimatorParameter::Kind::Float}}) {
        const AnimatorController* c = lib.controller(n.controller);
        // Stops here on a missing controller, because the pointer is used on the next line; the
        // same goes for the parameter below.
        ASSERT_NE(c, nullptr) << n.controller;
        const AnimatorParameter* p = c->parameter(n.parameter);
        ASSERT_NE(p, nullptr) << n.controller << " lacks " << n.parameter;
        EXPECT_EQ(p->kind, n.kind) << n.parameter;
    }
}

}  // namespace
}  // namespace stopline::testing

namespace stopline {
namespace {

// The animation files are made into one library per process, shared by the engines that read them,
// and made again when a file changes.
TEST(AnimationFiles, EnginesShareOneLibraryMadeAgainWhenAFileChanges) {
    TempDir dir("stopline-anim");
    dir.write("animations/a.json", R"({"clips": [{"name": "Wave", "length": 1, "tracks": []}]})");
    EngineConfig config;
    config.assetsDir = dir.path().string();
    // Hands out the address, so the checks can tell one shared library from two with equal
    // contents.
    auto libraryOf = [&](Engine& e) { return &e.system<AnimationSystem>()->library(); };
    Engine first(config), second(config);
    const AnimationLibrary* one = libraryOf(first);
    // The lookup comes first because the later comparisons rest on this library having really been
    // read from the file.
    ASSERT_NE(one->clip("Wave"), nullptr);
    EXPECT_EQ(libraryOf(second), one) << "read once for both engines";

    dir.write("animations/a.json", R"({"clips": [{"name": "Wave", "length": 2, "tracks": []}, {"name": "Nod", "tracks": []}]})");
    // The file is rewritten while two engines still use the old library. The new engine has to
    // notice the change and read it again, without touching the object that the others hold.
    Engine third(config);
    const AnimationLibrary* changed = libraryOf(third);
    ASSERT_NE(changed->clip("Nod"), nullptr);
    EXPECT_FLOAT_EQ(changed->clip("Wave")->length, 2.0f);
    // The old pointer stays usable because the first two engines are still alive; nothing in this
    // test relies on it beyond their lifetime.
    EXPECT_FLOAT_EQ(one->clip("Wave")->length, 1.0f) << "an engine keeps the library it read";

    // A faulty file: the engine's library is empty and the fault is named.
    dir.write("animations/b.json", R"({"clips": [{"name": "Wave", "tracks": []}]})");
    std::string error;
    // Clip names are unique across the whole folder, not just within a file: Wave is already in
    // a.json, so the second file is refused and there is no library at all, only the message.
    EXPECT_EQ(AnimationLibrary::shared((dir.path() / "animations").string(), error), nullptr);
    EXPECT_NE(error.find("b.json: clip Wave: declared twice"), std::string::npos) << error;
    // An engine can still be made over the faulty folder. Nod is missing although a.json itself is
    // good, so one bad file costs the engine every animation and not just its own.
    Engine fourth(config);
    EXPECT_EQ(libraryOf(fourth)->clip("Nod"), nullptr);
}

}  // namespace
}  // namespace stopline
