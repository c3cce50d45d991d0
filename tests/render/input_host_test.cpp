// The input host the desktop window and the web page share: what reaches Input (and so a recorded
// run) from the player's pointers, keys, typing and the pause, at the edges where the two front ends
// used to differ.
#include <gtest/gtest.h>

#include "../unit/test_world.h"
#include "platform/input/input.h"
#include "platform/ui/ui_components.h"
#include "render/input_host.h"

namespace stopline::testing {
namespace {

using desktop::HostEvent;
using desktop::InputHost;
using desktop::UiHit;

// A text field (limit 4 characters) at 100..500 x 100..200 and a slider at 1000..1400 x 400..500 on
// the reference screen; neither has an image, so the host finds them where they were drawn.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Name", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                     "anchoredPosition": [100, 100], "sizeDelta": [400, 100]},
                                    {"type": "InputField", "characterLimit": 4}]},
    {"name": "Volume", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                       "anchoredPosition": [1000, 400], "sizeDelta": [400, 100]},
                                      {"type": "Slider"}]}
  ]}
]})";

// Input pixels of a reference point: the view is the reference screen's size, y down.
glm::vec2 at(float x, float y) { return {x, 1080 - y}; }
// A point well inside the field's 100..500 x 100..200 box. at() turns it into input pixels (300,
// 930), and the recorded line reads "down 300 150" again because the host flips y back.
const glm::vec2 kField = at(300, 150);

// Pointer 0 is the mouse, which Input records without a number ("down 300 150"); other ids are
// fingers and carry theirs ("down#1 1700 100"). The points are input pixels, y down, so callers
// pass them through at().
HostEvent down(int id, glm::vec2 p) { return HostEvent::pointerDown(id, p); }
HostEvent move(int id, glm::vec2 p) { return HostEvent::pointerMove(id, p); }
HostEvent up(int id, glm::vec2 p) { return HostEvent::pointerUp(id, p); }
// With repeat set this is the repeated press of a key already held, which the host drops: it adds
// no line and cannot pause a second time.
HostEvent key(const char* name, bool isDown, bool repeat = false) { return HostEvent::key(name, isDown, repeat); }
// Typed text arrives apart from the key events, as UTF-8, so one event may carry several
// characters and one character several bytes.
HostEvent typed(const char* text) { return HostEvent::typed(text); }

// The two rule sets are opposites in both flags, so a case's outcome shows which front end's
// behaviour it pins down. Here a mouse press after a finger turns the touch-screen mode off.
constexpr InputHost::Rules kDesktop{.mousePressEndsTouch = true, .pausedDropsPresses = false};
// In the page the touch-screen mode outlasts a mouse press, and presses that arrive between focus
// lost and focus regained leave no line.
constexpr InputHost::Rules kPage{.mousePressEndsTouch = false, .pausedDropsPresses = true};

// One row of the table. Expectations left at their defaults are still checked, so a row that names
// no pauses or slider asserts that there were none and that the value stayed 0.
struct Case {
    const char* name;
    InputHost::Rules rules;
    std::vector<HostEvent> events;
    // The order matters: a slider's value is recorded before the press or move that set it, and a
    // field's text once, when typing ends, not per character. Key names come out in lower case.
    std::vector<std::string> lines;  // what Input records, in order
    int heldPointers = 0;
    // The text the field holds at the end. With the limit of 4, "aé" then "bcdef" leaves "aébc",
    // and Backspace makes it "aéb"; counting bytes would have stopped one character sooner.
    std::string fieldText = "";
    // An Escape that pauses goes to the hook and not to Input as a press, so only its lift is
    // recorded. While a field is being typed in, Escape ends the typing and this stays 0.
    int pauses = 0;       // the level's pause asked for
    float slider = 0;
    bool touchScreen = false;  // Input's touch-screen mode at the end
};

// Each row plays its events in order into a fresh world, so no row depends on another.
const Case kCases[] = {
    {.name = "focus loss with keys and a pointer held releases them all, once",
     .rules = kDesktop,
     .events = {key("W", true), key("Left", true), down(0, at(1000, 540)), HostEvent::focus(false),
                HostEvent::focus(false), HostEvent::focus(true)},
     .lines = {R"(key "w" 1)", R"(key "left" 1)", "down 1000 540", "release", "pause 1", "pause 0"}},
    {.name = "while the page is paused, presses and keys are dropped, and so are lifts of what the pause let go",
     .rules = kPage,
     .events = {down(1, at(1000, 540)), HostEvent::focus(false), down(2, at(600, 540)), key("a", true),
                up(2, at(600, 540)), up(1, at(1000, 540)), HostEvent::focus(true)},
     .lines = {"down#1 1000 540", "release", "pause 1", "pause 0"},
     .touchScreen = true},
    {.name = "a finger lifted or moved that was never down is dropped; the mouse moves without a press",
     .rules = kDesktop,
     .events = {move(3, at(50, 50)), up(3, at(50, 50)), move(0, at(10, 10))},
     .lines = {"move 10 10"},
     .touchScreen = true},  // a finger, even one dropped, says the screen is touched
    {.name = "two fingers are two pointers: lifting one keeps the other",
     .rules = kDesktop,
     .events = {down(1, at(1700, 100)), down(2, at(1100, 100)), move(2, at(1150, 100)), up(1, at(1700, 100))},
     .lines = {"down#1 1700 100", "down#2 1100 100", "move#2 1150 100", "up#1 1700 100"},
     .heldPointers = 1,
     .touchScreen = true},
    {.name = "on the desktop a mouse press after a finger leaves the touch-screen mode",
     .rules = kDesktop,
     .events = {down(1, at(1700, 100)), up(1, at(1700, 100)), down(0, at(1700, 100))},
     .lines = {"down#1 1700 100", "up#1 1700 100", "down 1700 100"},
     .heldPointers = 1},
    {.name = "in the page a mouse press after a finger keeps the touch-screen mode",
     .rules = kPage,
     .events = {down(1, at(1700, 100)), up(1, at(1700, 100)), down(0, at(1700, 100))},
     .lines = {"down#1 1700 100", "up#1 1700 100", "down 1700 100"},
     .heldPointers = 1,
     .touchScreen = true},
    {.name = "text while a key is held: the key still comes up, typing adds no key lines",
     .rules = kDesktop,
     .events = {key("W", true), down(0, kField), up(0, kField), key("W", true, true), typed("w"), key("W", false),
                key("a", true), typed("a"), key("a", false), key("Return", true)},
     .lines = {R"(key "w" 1)", "down 300 150", "up 300 150", R"(key "w" 0)", R"(text "/Canvas/Name" "wa")"},
     .fieldText = "wa"},
    {.name = "a field's limit counts characters, Backspace takes a whole one",
     .rules = kDesktop,
     .events = {down(0, kField), up(0, kField), typed("a\xC3\xA9"), typed("bcdef"), key("Backspace", true),
                key("Keypad Enter", true)},
     .lines = {"down 300 150", "up 300 150", "text \"/Canvas/Name\" \"a\xC3\xA9" "b\""},
     .fieldText = "a\xC3\xA9" "b"},
    {.name = "Escape drops what was typed; a press elsewhere keeps it",
     .rules = kDesktop,
     .events = {down(0, kField), up(0, kField), typed("no"), key("Escape", true), down(0, kField), up(0, kField),
                typed("yes"), down(0, at(960, 900))},
     .lines = {"down 300 150", "up 300 150", "down 300 150", "up 300 150", R"(text "/Canvas/Name" "yes")",
               "down 960 900"},
     .heldPointers = 1,
     .fieldText = "yes"},
    {.name = "Escape pauses the level once; repeats of any key are dropped",
     .rules = kDesktop,
     .events = {key("Escape", true), key("Escape", true, true), key("Escape", false), key("Left", true, true)},
     .lines = {R"(key "escape" 0)"},
     .pauses = 1},
    {.name = "a slider follows the pointer that pressed it, not the mouse passing by",
     .rules = kDesktop,
     .events = {down(1, at(1000, 450)), move(0, at(1400, 450)), move(1, at(1100, 450)), up(1, at(1100, 450)),
                move(0, at(1300, 450))},
     .lines = {R"(slider "/Canvas/Volume" 0)", "down#1 1000 450", "move 1400 450", R"(slider "/Canvas/Volume" 0.25)",
               "move#1 1100 450", "up#1 1100 450", "move 1300 450"},
     .slider = 0.25f,
     .touchScreen = true},
};

TEST(InputHost, WhatReachesInputFromEachEvent) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case: held pointers, field text, slider value and touch-screen mode
        // would otherwise carry over into the next.
        TestWorld w({{"U", kScene}});
        w.load("U");
        Engine& e = w.engine();
        Input* in = e.system<Input>();
        ASSERT_NE(in, nullptr);
        std::vector<std::string> lines;
        // The tap sees each line as Input records it, which is what a recorded run would hold.
        in->setTap([&](const std::string& line) { lines.push_back(line); });
        // The boxes repeat the scene's rectangles as corners, y up: position 100, 100 plus size
        // 400 x 100 gives 500, 200. They must change together with kScene.
        const std::vector<UiHit> drawn = {
            {w.obj("/Canvas/Name").id(), {100, 100}, {500, 200}, UiHit::Kind::InputField},
            {w.obj("/Canvas/Volume").id(), {1000, 400}, {1400, 500}, UiHit::Kind::Slider},
        };
        InputHost host(c.rules);
        int pauses = 0;
        // Only the pause hook is set. With no platform editor to open, a pressed field is typed
        // into through the typed events.
        host.setHooks({[&](Engine&) { ++pauses; }, nullptr, nullptr});
        // Passed by address, so the list is declared before the host and outlives it.
        host.setDrawnControls(&drawn);
        // The same size as the reference screen, so one input pixel is one reference unit and the
        // expected lines can be written in scene coordinates.
        host.setViewSize(e, 1920, 1080);
        for (const HostEvent& ev : c.events) host.handle(e, ev);

        // The whole list is compared, so an extra, missing or reordered line fails the case.
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(in->heldCount(), c.heldPointers);
        // Holds for every row: those that press W also let it go, by its own lift or by the
        // release on focus loss.
        EXPECT_FALSE(in->keyHeld("w"));
        EXPECT_EQ(w.obj("/Canvas/Name").getComponent<InputField>()->text(), c.fieldText);
        EXPECT_EQ(pauses, c.pauses);
        // The slider spans 1000..1400, so a finger at 1100 gives (1100 - 1000) / 400 = 0.25.
        EXPECT_FLOAT_EQ(w.obj("/Canvas/Volume").getComponent<Slider>()->value(), c.slider);
        EXPECT_EQ(in->mobilePlatform(), c.touchScreen);
    }
}

// The phone's keyboard: its whole text replaces the field's (within the limit), the page's key events
// do not type meanwhile, and its end keeps the text.
TEST(InputHost, APlatformEditorTypesAFieldAFingerPressed) {
    TestWorld w({{"U", kScene}});
    w.load("U");
    Engine& e = w.engine();
    const std::vector<UiHit> drawn = {{w.obj("/Canvas/Name").id(), {100, 100}, {500, 200}, UiHit::Kind::InputField}};
    InputHost host(kPage);
    std::vector<int> opened;
    int closed = 0;
    // The second hook is asked to open an editor and answers whether it did: yes for a finger, no
    // for the mouse (pointer 0). The third counts only endings of typing that took place in that
    // editor.
    host.setHooks({nullptr,
                   [&](const InputField&, int pointer) {
                       opened.push_back(pointer);
                       return pointer != 0;
                   },
                   [&](bool inEditor) { closed += inEditor ? 1 : 0; }});
    host.setDrawnControls(&drawn);
    host.setViewSize(e, 1920, 1080);
    host.handle(e, down(2, kField));
    host.handle(e, up(2, kField));
    // The checks below mean something only if the editor took the field, so the test stops here
    // otherwise.
    ASSERT_TRUE(host.typingInEditor());
    // False means the host did not take the event; the text comes from the editor, and taking the
    // key as well would type it twice.
    EXPECT_FALSE(host.handle(e, key("x", true)));
    EXPECT_FALSE(host.handle(e, typed("x")));
    host.editorText(e, "hello");
    // The new text is cut to the limit of 4 while still being edited, "hello" to "hell"; the field
    // itself is read only after typing ends.
    EXPECT_EQ(host.interaction().editText, "hell");
    host.endTyping(e, true);
    // Opened once for the whole press and lift, and with the finger's own id.
    EXPECT_EQ(opened, std::vector<int>{2});
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(host.typing());
    EXPECT_EQ(w.obj("/Canvas/Name").getComponent<InputField>()->text(), "hell");
    EXPECT_TRUE(e.system<Input>()->mobilePlatform());
}

}  // namespace
}  // namespace stopline::testing
