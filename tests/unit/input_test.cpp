// Input: coordinates, UI pointer events and clicks, per-frame axes and touches, keys and the
// on-screen drive controls.
#include <gtest/gtest.h>

#include <functional>

#include "platform/scene/field_traits.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"
#include "test_world.h"

namespace stopline::testing {

// Counts what the UI sends it.
class UiProbe : public Component {
public:
    STOPLINE_TYPE_NAME(UiProbe);
    // Raised by the operations below, which the scene's events call by name; a test reads them to
    // see what was delivered and how often.
    int clicks = 0, downs = 0, ups = 0, drags = 0, begins = 0, ends = 0;
    void click() { ++clicks; }
    void down() { ++downs; }
    void up() { ++ups; }
    void drag() { ++drags; }
    void begin() { ++begins; }
    void end() { ++ends; }
};

STOPLINE_COMPONENT(UiProbe) {
    // These strings are the names used in the "op" fields of the scene text. A name changed here
    // must change there too, or the event no longer finds its counter.
    t.op("click", &UiProbe::click)
        .op("down", &UiProbe::down)
        .op("up", &UiProbe::up)
        .op("drag", &UiProbe::drag)
        .op("begin", &UiProbe::begin)
        .op("end", &UiProbe::end);
}

namespace {

// One event entry aimed at the object whose id is probe. The argument must be a string literal,
// since it is joined to its neighbours by the compiler.
#define EV(op) R"({"target": "#probe", "component": "UiProbe", "op": ")" op R"("})"
// With anchors and pivot at zero, x and y are the lower left corner and w and h the size:
// CORNER(200, 0, 200, 300) covers 200..400 x 0..300. The arguments are turned into JSON text as
// written, so they must be plain numbers, not expressions.
#define CORNER(x, y, w, h)                                                                               \
    R"({"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" #x \
    ", " #y R"(], "sizeDelta": [)" #w ", " #h "]}"

// Go: a button in the middle (860..1060 x 490..590). Pad: a pointer trigger at the bottom left
// (0..400 x 0..300) whose right half lies under the image Over. Pedal, Wheel, Left: drive controls.
const std::string kScene = std::string(R"({"objects": [
  {"name": "Probe", "id": "probe", "components": [{"type": "UiProbe"}]},
  {"name": "Car", "components": [{"type": "Rigidbody"}, {"type": "VehicleController"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                    {"type": "Image"}]},
    {"name": "Go", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]},
                                  {"type": "Button", "onClick": [)") + EV("click") + R"(]}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                    "sizeDelta": [0, 0]}, {"type": "Image"}]}]},
    {"name": "Pad", "components": [)" + CORNER(0, 0, 400, 300) + R"(, {"type": "PointerTrigger",
       "onPointerDown": [)" + EV("down") + R"(], "onPointerUp": [)" + EV("up") + R"(], "onDrag": [)" + EV("drag") +
                                R"(],
       "onBeginDrag": [)" + EV("begin") + R"(], "onEndDrag": [)" + EV("end") + R"(]}]},
    {"name": "Over", "components": [)" + CORNER(200, 0, 200, 300) + R"(, {"type": "Image"}]},
    {"name": "Pedal", "components": [)" + CORNER(1700, 0, 200, 200) +
                                R"(, {"type": "DriveControl"}, {"type": "PointerTrigger"}]},
    {"name": "Wheel", "components": [)" + CORNER(1000, 0, 300, 300) + R"(, {"type": "DriveControl", "role": "wheel"}]},
    {"name": "Left", "components": [)" + CORNER(600, 0, 100, 100) + R"(, {"type": "DriveControl", "role": "left"}]}
  ]}
]})";

// Loads the scene above for each test and keeps pointers to the input system and the probe. Both
// belong to the world w, so they must not be used after it is gone.
class UiInput : public ::testing::Test {
protected:
    UiInput() : w({{"U", kScene}}) {
        w.load("U");
        in = w.engine().system<Input>();
        probe = w.obj("/Probe").getComponent<UiProbe>();
    }
    // The control type is static and outlives the world, so a test that switches to arrow buttons
    // would otherwise change the tests that run after it.
    ~UiInput() override { VehicleController::controlType = VehicleController::ControlType::SteeringWheel; }
    // No move and no frame come between the two calls, so what a test checks right after a tap was
    // delivered during the calls themselves.
    void tap(glm::vec2 down, glm::vec2 up) {
        in->referencePointerDown(down);
        in->referencePointerUp(up);
    }
    TestWorld w;
    Input* in = nullptr;
    UiProbe* probe = nullptr;
};

TEST(InputCoordinates, WindowPixelsMapOntoTheReferenceScreen) {
    TestWorld w({{"E", R"({"objects": []})"}});
    Input* in = w.engine().system<Input>();
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->windowToReference(0, 0), glm::vec2(0, 1080)) << "default 1920 x 1080, y flipped";
    // Half the reference size both ways, so a window pixel counts as two. For (480, 135): x is 480
    // * 2 = 960, and y is (540 - 135) * 2 = 810, because the window counts down from the top.
    in->setScreenSize(960, 540);
    EXPECT_EQ(in->windowToReference(0, 540), glm::vec2(0, 0));
    EXPECT_EQ(in->windowToReference(960, 0), glm::vec2(1920, 1080));
    EXPECT_EQ(in->windowToReference(480, 135), glm::vec2(960, 810));
    EXPECT_EQ(in->referenceToWindow({960, 810}), glm::vec2(480, 135));
    in->setScreenSize(0, -5);  // ignored
    EXPECT_EQ(in->screenSize(), glm::ivec2(960, 540));
    // Takes window pixels, while the position read back is in reference units.
    in->pointerDown(480, 135);
    EXPECT_EQ(in->pointerPosition(), glm::vec2(960, 810));
}

// What the autopilot's hands tell the run: "drive", the car's quoted path and the three values, as
// quoteText(path()) and formatFloat write them; the line performed again drives the same car so.
TEST(InputDriveLine, NamesTheCarByItsQuotedPathAndPlaysBackAsTold) {
    struct Case {
        const char* what;
        std::vector<std::string> names;  // from the root down to the car
        float throttle, brake, steer;
    };
    // The literal with \x01 is split before the d, which is itself a hex digit and would otherwise
    // become part of the escape.
    const Case cases[] = {
        {"a car at the root", {"Car"}, 1, 0, -0.25f},
        {"deep under parents", {"Level 3", "cars", "player"}, 0.125f, 0.5f, 1},
        {"names with quotes and backslashes", {"say \"go\"", "back\\slash"}, -1, 0, 0.3f},
        {"names with a tab and a control character", {"a\tb", "c\x01" "d"}, 0, 1, -1},
        {"minus zero just after a zero", {"Car"}, -0.0f, 1, 0.5f},
        {"values that need every digit", {"Car"}, 0.1f, 1e-7f, -0.33333334f},
    };
    for (const Case& k : cases) {
        // A new world for each case, so the line remembered from the previous car cannot keep this
        // one from being told.
        TestWorld w({{"E", R"({"objects": []})"}});
        Engine& e = w.engine();
        GameObject* parent = nullptr;
        // Each object is made under the one before it, so after the loop parent is the last name
        // in the list: the car itself.
        for (const std::string& n : k.names) parent = &e.createObject(n, parent);
        VehicleController& vc = parent->addComponent<VehicleController>();
        Input* in = e.system<Input>();
        std::vector<std::string> told;
        in->setTap([&](const std::string& line) { told.push_back(line); });
        in->driveController(vc, k.throttle, k.brake, k.steer);
        in->driveController(vc, k.throttle, k.brake, k.steer);  // nothing new: nothing told
        ASSERT_EQ(told.size(), 1u) << k.what;
        EXPECT_EQ(told[0], "drive " + quoteText(parent->path()) + " " + formatFloat(k.throttle) + " " +
                               formatFloat(k.brake) + " " + formatFloat(k.steer))
            << k.what;
        // Cleared so that the values checked below can come from nowhere but the line.
        vc.throttle = vc.brake = vc.steer = 0;
        std::string error;
        EXPECT_TRUE(in->apply(told[0], error)) << k.what << ": " << error;
        // Compared exactly, not nearly: the line has to carry enough digits for the same float to
        // come back, as with -0.33333334.
        EXPECT_EQ(vc.throttle, k.throttle) << k.what;
        EXPECT_EQ(vc.brake, k.brake) << k.what;
        EXPECT_EQ(vc.steer, k.steer) << k.what;
    }
}

// The drive line keeps the car's quoted path while the names along it hold: every rename, move or
// other car is named anew, a path spelt alike by other objects included.
TEST(InputDriveLine, TheCarIsNamedByItsPathAsItIsNow) {
    TestWorld w({{"E", R"({"objects": []})"}});
    Engine& e = w.engine();
    GameObject& level = e.createObject("Level");
    GameObject& cars = e.createObject("cars", &level);
    GameObject& car = e.createObject("player", &cars);
    GameObject& other = e.createObject("other");
    // The slash is part of this one object's name. The path of twin is therefore spelt like that
    // of car, though they are different objects.
    GameObject& slashed = e.createObject("Level/cars");  // "/Level/cars/player" below it too
    GameObject& twin = e.createObject("player", &slashed);
    VehicleController& vc = car.addComponent<VehicleController>();
    VehicleController& otherVc = other.addComponent<VehicleController>();
    VehicleController& twinVc = twin.addComponent<VehicleController>();
    Input* in = e.system<Input>();
    std::vector<std::string> told;
    in->setTap([&](const std::string& line) { told.push_back(line); });
    // The change is made first, then the given car is driven and the line it produces is checked.
    struct Step {
        const char* what;
        std::function<void()> change;
        VehicleController* drive;
    };
    // The steps rename by assigning to name and tell the input system nothing themselves. A path
    // kept from the last drive must therefore be checked against the objects as they are at the
    // next one. Order matters, since a step builds on the names the earlier ones left.
    const Step steps[] = {
        {"first", [] {}, &vc},
        {"the same", [] {}, &vc},
        {"the car renamed", [&] { car.name = "hero"; }, &vc},
        {"a parent renamed to a longer name", [&] { cars.name = "all cars"; }, &vc},
        {"the root renamed to nothing", [&] { level.name = ""; }, &vc},
        {"another car", [] {}, &otherVc},
        {"the first again", [] {}, &vc},
        {"names back as they were", [&] { level.name = "Level", cars.name = "cars", car.name = "player"; }, &vc},
        {"a car with the same path through a slashed name", [] {}, &twinVc},
        {"the first moved to the root", [&] { car.setParent(nullptr); }, &vc},
    };
    float value = 0;
    for (const Step& step : steps) {
        step.change();
        // Emptied before each drive, so the count of one below belongs to this step alone.
        told.clear();
        // The throttle grows each time because a repeated drive tells nothing. Steps of 0.125 add
        // up exactly in a float, from 0.125 to 1.25 after the ten steps, so the text compared
        // below has no rounding in it.
        in->driveController(*step.drive, value += 0.125f, 0, 0);
        ASSERT_EQ(told.size(), 1u) << step.what;
        // The expected path is taken from the object at this moment, so the test does not have to
        // list the names by hand.
        EXPECT_EQ(told[0], "drive " + quoteText(step.drive->gameObject().path()) + " " + formatFloat(value) + " 0 0")
            << step.what;
    }
}

// The quoting the run's lines use, as a run file reads it back.
TEST(InputDriveLine, QuotedTextEscapesWhatAWordCannotHold) {
    // Tab, newline and carriage return have short forms, and other characters below 0x20 become \x
    // with two digits, while 0x7f stays as it is. Exactly two digits must be read back: in \x01d
    // the d is text. The zero byte is added as a char because a literal would end there.
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"Car", R"("Car")"},
        {"say \"go\"", R"("say \"go\"")"},
        {"back\\slash\\", R"("back\\slash\\")"},
        {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
        {std::string("c\x01" "d\x1f\x7f") + '\0' + "e", "\"c\\x01d\\x1f\x7f\\x00e\""},
        {"caf\xc3\xa9 / Level 3", "\"caf\xc3\xa9 / Level 3\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(quoteText(text), quoted);
        std::vector<std::string> words;
        // The way back matters as much as the look: the quoted form must split into a single word,
        // spaces inside it included, and give the same bytes.
        ASSERT_TRUE(splitQuotedWords(quoted, words)) << quoted;
        ASSERT_EQ(words.size(), 1u) << quoted;
        EXPECT_EQ(words[0], text);
    }
}

TEST_F(UiInput, AClickIsAPressAndAReleaseOnTheSameButton) {
    // Press and release are ten units apart both ways but both inside the button, so a click does
    // not need the pointer to stand still.
    tap({960, 540}, {970, 550});
    EXPECT_EQ(probe->clicks, 1);
    // Neither of these two taps may count: one has its press on the button and the other its
    // release, and they must not be put together into a click.
    tap({960, 540}, {100, 900});  // slid off before letting go
    tap({100, 900}, {960, 540});  // pressed elsewhere
    EXPECT_EQ(probe->clicks, 1);
    tap({870, 500}, {1050, 580});  // on the label inside: the press goes up to the button
    EXPECT_EQ(probe->clicks, 2);
    // The button is still there to be hit but refuses the click. It is made interactable again
    // below so that hiding it is tested by itself.
    w.obj("/Canvas/Go").getComponent<Button>()->interactable = false;
    tap({960, 540}, {960, 540});
    EXPECT_EQ(probe->clicks, 2);
    w.obj("/Canvas/Go").getComponent<Button>()->interactable = true;
    w.obj("/Canvas/Go").hide();
    tap({960, 540}, {960, 540});
    EXPECT_EQ(probe->clicks, 2) << "a hidden button is not there to press";
}

TEST_F(UiInput, PointerTriggerGetsDownDragsAndUpAtTheObjectPressed) {
    auto* pad = w.obj("/Canvas/Pad").getComponent<PointerTrigger>();
    in->referencePointerDown({100, 100});
    EXPECT_EQ(probe->downs, 1);
    EXPECT_TRUE(pad->held);
    in->referencePointerMove({105, 103});  // inside the drag threshold: no drag yet
    EXPECT_EQ(probe->begins, 0);
    // 50 units from the press, well past the threshold, so this move gives both the begin and the
    // first drag. The next move gives the second drag and no new begin.
    in->referencePointerMove({150, 100});
    in->referencePointerMove({1500, 900});  // far outside: the drag stays with the pad
    EXPECT_EQ(probe->begins, 1);
    EXPECT_EQ(probe->drags, 2);
    // Let go far outside the pad, yet the end of the drag and the release still go to the object
    // that was pressed. Without that, held would stay true.
    in->referencePointerUp({1500, 900});
    EXPECT_EQ(probe->ends, 1);
    EXPECT_EQ(probe->ups, 1);
    EXPECT_FALSE(pad->held);
    EXPECT_EQ(probe->clicks, 0);
}

TEST_F(UiInput, TopmostIsLastInHierarchyAndImagesBlockWhatIsBeneath) {
    // Pad and Over both cover this point; Over wins because it comes later among the canvas's
    // children.
    EXPECT_EQ(in->hitTest({300, 100}), &w.obj("/Canvas/Over"));
    EXPECT_EQ(in->hitTest({100, 100}), &w.obj("/Canvas/Pad"));
    EXPECT_EQ(in->hitTest({1500, 900}), &w.obj("/Canvas/Back"));
    in->referencePointerDown({300, 100});
    in->referencePointerUp({300, 100});
    EXPECT_EQ(probe->downs, 0) << "the image over the pad takes the press";
    // Over stays where it is but no longer takes pointers, so the same press now reaches the pad
    // beneath.
    w.obj("/Canvas/Over").getComponent<Image>()->raycastTarget = false;
    in->referencePointerDown({300, 100});
    EXPECT_EQ(probe->downs, 1);
    in->referencePointerUp({300, 100});
    // A canvas of lower sort order is beneath even when it comes last.
    GameObject& top = w.engine().createObject("Under");
    top.addComponent<Canvas>().sortOrder = -1;
    GameObject& cover = w.engine().createObject("Cover", &top);
    // Anchored to the corners with no extra size, the cover fills the whole screen and would win
    // at whatever point is asked for, were its canvas on top.
    auto& rt = cover.addComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    cover.addComponent<Image>();
    EXPECT_EQ(in->hitTest({960, 540}), &w.obj("/Canvas/Go/Label"));
    // With the same order as the first canvas, the place in the hierarchy decides again and the
    // canvas made last is on top.
    top.getComponent<Canvas>()->sortOrder = 0;
    EXPECT_EQ(in->hitTest({960, 540}), &cover);
}

TEST_F(UiInput, MouseAxesAndTouchAreThisFramesMovement) {
    // Moves the pointer into place and lets a frame use up that movement, so the jump to (100,
    // 100) does not count towards what is measured later.
    in->referencePointerMove({100, 100});
    w.frames(1);
    in->referencePointerDown({100, 100});
    w.frames(1);
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->touch(0).phase, Touch::Phase::Began);
    // Two moves within one frame add up: (30, -20) and (20, -20) make (50, -40), which at 0.1 per
    // unit gives 5 and -4 on the axes.
    in->referencePointerMove({130, 80});
    in->referencePointerMove({150, 60});
    w.frames(1);
    EXPECT_FLOAT_EQ(in->axis("Mouse X"), 5.0f) << "0.1 per pixel";
    EXPECT_FLOAT_EQ(in->axis("Mouse Y"), -4.0f);
    EXPECT_EQ(in->touch(0).deltaPosition, glm::vec2(50, -40));
    EXPECT_EQ(in->touch(0).phase, Touch::Phase::Moved);
    EXPECT_EQ(in->touch(0).position, glm::vec2(150, 60));
    // A frame without events: the axes fall back to zero and the touch, still held, becomes
    // Stationary.
    w.frames(1);
    EXPECT_EQ(in->axis("Mouse X"), 0.0f);
    EXPECT_EQ(in->touch(0).phase, Touch::Phase::Stationary);
    in->referencePointerUp({150, 60});
    // The lifted finger is still listed for one frame with the phase Ended, so that a script can
    // see it go; the frame after that drops it.
    w.frames(1);
    EXPECT_EQ(in->touch(0).phase, Touch::Phase::Ended);
    w.frames(1);
    EXPECT_EQ(in->touchCount(), 0);
    EXPECT_EQ(in->touch(3).fingerId, 0) << "out of range reads a default touch";
    EXPECT_EQ(in->axis("Nonsense"), 0.0f);
}

TEST_F(UiInput, KeysMakeTheDesktopAxes) {
    in->key("Up", true);
    in->key("A", true);
    in->key("space", true);
    // Read with no frame in between: keys act on the axes at once, unlike the mouse axes, which
    // this fixture reads after a frame.
    EXPECT_EQ(in->axis("Vertical"), 1);
    EXPECT_EQ(in->axis("Horizontal"), -1);
    DriveInput d = in->driveInput();
    EXPECT_EQ(d.throttle, 1);
    EXPECT_EQ(d.steer, -1);
    EXPECT_EQ(d.brake, 1);
    in->key("d", true);  // both ways at once cancel
    EXPECT_EQ(in->axis("Horizontal"), 0);
    in->releaseAll();
    EXPECT_EQ(in->axis("Vertical"), 0);
    EXPECT_FALSE(in->keyHeld("space"));
}

TEST_F(UiInput, EachAxisFollowsItsKeysDownAndUpInAnyCase) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> keys;
        // The axis values expected after all the keys of the case have been played in order.
        float horizontal, vertical, brake;
    };
    // Right and D steer the same way, so letting go of one leaves the axis at 1 while the other is
    // down. A key pressed as RIGHT is let go as Right, so the name must be matched without regard
    // to case.
    const std::vector<Case> cases = {
        {"one of two keys of a way let go", {{"Right", true}, {"D", true}, {"right", false}}, 1, 0, 0},
        {"both let go", {{"RIGHT", true}, {"d", true}, {"Right", false}, {"D", false}}, 0, 0, 0},
        {"down and back", {{"S", true}, {"w", true}, {"W", false}}, 0, -1, 0},
        {"brake up again", {{"Space", true}, {"space", false}, {"Left", true}}, -1, 0, 0},
        {"a repeat of the same state", {{"Up", true}, {"Up", true}, {"Space", true}}, 0, 1, 1},
        {"keys the axes do not read", {{"Q", true}, {"Return", true}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Lets go of what the previous case left down, so that a case starts from no keys at all.
        in->releaseAll();
        for (const auto& [name, down] : c.keys) in->key(name, down);
        EXPECT_EQ(in->axis("Horizontal"), c.horizontal) << c.what;
        EXPECT_EQ(in->axis("Vertical"), c.vertical) << c.what;
        EXPECT_EQ(in->axis("Brake"), c.brake) << c.what;
        const DriveInput d = in->driveInput();
        // No pointer is down here, so what the drive input reports must be exactly what the keys
        // give.
        EXPECT_EQ(d.steerKeys, c.horizontal) << c.what;
        EXPECT_EQ(d.throttle, c.vertical) << c.what;
        EXPECT_EQ(d.brake, c.brake) << c.what;
    }
}

TEST_F(UiInput, DriveControlsFollowTheControlType) {
    // Steering the control type does not use is neither drawn nor pressed: a touch there falls
    // through to what lies beneath.
    auto* arrow = w.obj("/Canvas/Left").getComponent<DriveControl>();
    auto* wheel = w.obj("/Canvas/Wheel").getComponent<DriveControl>();
    in->referencePointerDown({650, 50});  // where the left arrow is
    EXPECT_FALSE(arrow->pressed) << "arrows are not there with the steering wheel";
    EXPECT_EQ(in->driveInput().steer, 0);
    in->referencePointerUp({650, 50});
    // The type is switched between presses. The same point that was dead a moment ago must now
    // press the arrow, with no new scene and no frame needed.
    VehicleController::controlType = VehicleController::ControlType::ArrowButtons;
    in->referencePointerDown({650, 50});
    EXPECT_TRUE(arrow->pressed);
    EXPECT_EQ(in->driveInput().steer, -1);
    in->referencePointerUp({650, 50});
    EXPECT_EQ(in->driveInput().steer, 0);

    in->referencePointerDown({1100, 100});  // where the wheel is
    EXPECT_FALSE(wheel->pressed) << "the wheel is not there with arrow buttons";
    in->referencePointerUp({1100, 100});
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
    in->referencePointerDown({1100, 100});
    // 75 units to the right give half a turn of the range, so the wheel as the scene sets it needs
    // 150 for full steer. What counts is the distance from the press, not the place on the wheel.
    in->referencePointerMove({1175, 100});  // turned by a drag to the right
    EXPECT_FLOAT_EQ(in->driveInput().steer, 0.5f);
    in->referencePointerUp({1175, 100});
    EXPECT_EQ(in->driveInput().steer, 0);
}

TEST_F(UiInput, HeldPedalDrivesTheCarUntilReleased) {
    auto* vc = w.obj("/Car").getComponent<VehicleController>();
    in->referencePointerDown({1800, 100});
    EXPECT_TRUE(w.obj("/Canvas/Pedal").getComponent<DriveControl>()->pressed);
    // The press is made once and no more events follow. The pedal must go on driving the car frame
    // after frame for as long as it is held.
    w.frames(60);
    EXPECT_GT(vc->speed, 15);
    in->referencePointerUp({1800, 100});
    w.frames(60);
    float rolling = vc->speed;
    // An upper bound, not a standstill: the car may roll on after the release, but it must not
    // keep gaining speed as it did with the pedal down.
    EXPECT_LT(rolling, 22);
    // With its pointer trigger off the pedal no longer hears the player.
    w.obj("/Canvas/Pedal").getComponent<PointerTrigger>()->setEnabled(false);
    in->referencePointerDown({1800, 100});
    EXPECT_FALSE(w.obj("/Canvas/Pedal").getComponent<DriveControl>()->pressed);
    in->referencePointerUp({1800, 100});
}

TEST_F(UiInput, SimulatedPointerDownReachesTheObjectWithoutARelease) {
    GameObject& pad = w.obj("/Canvas/Pad");
    // Given the object itself, not a position, so whatever lies over it does not matter. No
    // release follows, which is why the trigger is still held below.
    Input::simulatePointerDown(pad);
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->ups, 0);
    EXPECT_TRUE(pad.getComponent<PointerTrigger>()->held);
    Input::simulatePointerDown(w.obj("/Canvas/Go"));
    EXPECT_EQ(probe->clicks, 0) << "a pointer-down alone clicks nothing";
    pad.hide();
    Input::simulatePointerDown(pad);
    EXPECT_EQ(probe->downs, 1) << "inactive objects hear nothing";
}

TEST_F(UiInput, ListenersHearEveryPointerEvent) {
    std::vector<PointerEventKind> heard;
    // The number returned is what removeListener needs later. The callback refers to the local
    // heard, so it has to be removed before that goes away.
    int h = in->addListener([&](const PointerEvent& e) { heard.push_back(e.kind); });
    // This point is on the background image, which has no handler of its own; the listener must
    // hear the events all the same.
    in->referencePointerDown({1500, 900});
    in->referencePointerMove({1560, 900});
    in->referencePointerUp({1560, 900});
    in->removeListener(h);
    // Pressed after the listener was removed: were it still called, a second Down would stand at
    // the end of heard.
    in->referencePointerDown({1500, 900});
    // One move past the threshold gives two events, BeginDrag and then Drag, and on release the
    // drag ends before the Up is sent.
    std::vector<PointerEventKind> want{PointerEventKind::Down, PointerEventKind::BeginDrag, PointerEventKind::Drag,
                                       PointerEventKind::EndDrag, PointerEventKind::Up};
    EXPECT_EQ(heard, want);
}

// ---- several pointers at once (two thumbs on a phone)

TEST_F(UiInput, TwoFingersHoldThePedalAndTurnTheWheelTogether) {
    auto* pedal = w.obj("/Canvas/Pedal").getComponent<DriveControl>();
    auto* wheel = w.obj("/Canvas/Wheel").getComponent<DriveControl>();
    // Set to 100 so that the 50 units moved below give 0.5.
    wheel->wheelTravel = 100;
    in->referencePointerDown(1, {1800, 100});  // right thumb on the pedal
    in->referencePointerDown(2, {1150, 150});  // left thumb on the wheel
    in->referencePointerMove(2, {1200, 150});
    EXPECT_TRUE(pedal->pressed);
    EXPECT_TRUE(wheel->pressed);
    EXPECT_FLOAT_EQ(wheel->wheel, 0.5f);
    DriveInput d = in->driveInput();
    EXPECT_TRUE(d.pressed);
    EXPECT_FLOAT_EQ(d.steer, 0.5f);
    // The list of touches is brought up to date by a frame, while the controls checked above
    // answered straight away.
    w.frames(1);
    ASSERT_EQ(in->touchCount(), 2);
    EXPECT_EQ(in->touch(0).fingerId, 1);
    EXPECT_EQ(in->touch(1).fingerId, 2);
    EXPECT_EQ(in->touch(1).deltaPosition, glm::vec2(50, 0)) << "a finger lands with no movement";
    EXPECT_EQ(in->heldCount(), 2);
    // Lifting the wheel's finger leaves the pedal held, and the other way round.
    in->referencePointerUp(2, {1200, 150});
    EXPECT_FALSE(wheel->pressed);
    // The wheel springs back to the middle when its finger lifts, although the other finger is
    // still down.
    EXPECT_EQ(wheel->wheel, 0.0f);
    EXPECT_TRUE(pedal->pressed);
    // Two frames, because the lifted finger is still listed in the first one as Ended.
    w.frames(2);
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->touch(0).fingerId, 1);
    // A new finger takes the wheel before the first leaves the pedal, so after the next frames
    // finger 3 is alone and moves up from second place to touch 0.
    in->referencePointerDown(3, {1100, 100});
    in->referencePointerUp(1, {1800, 100});
    EXPECT_FALSE(pedal->pressed);
    EXPECT_TRUE(wheel->pressed);
    w.frames(2);
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->touch(0).fingerId, 3) << "the finger down longest is touch 0";
}

TEST_F(UiInput, AControlHeldByTwoFingersStaysHeldUntilTheLastLifts) {
    auto* pedal = w.obj("/Canvas/Pedal").getComponent<DriveControl>();
    // Both points lie on the pedal, which spans 1700..1900. If a release simply cleared the
    // pressed state, the first finger to lift would let go of the pedal under the second.
    in->referencePointerDown(1, {1750, 100});
    in->referencePointerDown(2, {1850, 100});
    in->referencePointerUp(1, {1750, 100});
    EXPECT_TRUE(pedal->pressed);
    in->referencePointerUp(2, {1850, 100});
    EXPECT_FALSE(pedal->pressed);
    // Losing focus lifts every finger.
    in->referencePointerDown(1, {1750, 100});
    // A second finger away from the pedal, so that releaseAll has to deal with more than the one
    // holding a control.
    in->referencePointerDown(4, {600, 50});
    in->releaseAll();
    EXPECT_FALSE(pedal->pressed);
    EXPECT_FALSE(in->pointerHeld());
}

TEST_F(UiInput, EachPointerClicksAndDragsOnItsOwn) {
    std::vector<std::pair<int, PointerEventKind>> heard;
    // The pointer's id is kept with the kind, as the kinds alone would not show which finger an
    // event belongs to.
    int h = in->addListener([&](const PointerEvent& e) { heard.emplace_back(e.pointerId, e.kind); });
    in->referencePointerDown(1, {100, 100});  // on the pad
    in->referencePointerDown(2, {960, 540});  // on the button
    in->referencePointerMove(1, {160, 100});  // the pad is dragged ...
    in->referencePointerUp(2, {960, 540});    // ... while the other finger clicks the button
    in->referencePointerUp(1, {160, 100});
    in->removeListener(h);
    EXPECT_EQ(probe->clicks, 1);
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->begins, 1);
    EXPECT_EQ(probe->ups, 1);
    EXPECT_EQ(probe->ends, 1);
    using K = PointerEventKind;
    // The events stand in the order the calls were made: finger 2 lifts between the drag of finger
    // 1 and its end. The click itself is not in the list; it shows in the probe's count.
    std::vector<std::pair<int, K>> want{{1, K::Down}, {2, K::Down}, {1, K::BeginDrag}, {1, K::Drag},
                                        {2, K::Up},   {1, K::EndDrag}, {1, K::Up}};
    EXPECT_EQ(heard, want);
}

}  // namespace
}  // namespace stopline::testing
