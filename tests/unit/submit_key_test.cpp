// Return and Space press the topmost on-screen button marked as the hint's OK, once per press;
// hidden or non-interactable ones are passed over.
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/ui/ui_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// Each button's click hides its own mark object, so the mark that goes inactive tells which button
// was pressed. Later siblings are drawn above earlier ones: Plain is the topmost of the three but
// has no submitKey, and Top lies above Under.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "RectTransform"}], "children": [
    {"name": "Under", "id": "under", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "submitKey": true, "onClick": [{"target": "#under", "component": "PanelSwitch", "op": "Switch"}]},
      {"type": "PanelSwitch", "hideObjects": ["#marku"]}]},
    {"name": "Top", "id": "top", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "submitKey": true, "onClick": [{"target": "#top", "component": "PanelSwitch", "op": "Switch"}]},
      {"type": "PanelSwitch", "hideObjects": ["#markt"]}]},
    {"name": "Plain", "id": "plain", "components": [{"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "#plain", "component": "PanelSwitch", "op": "Switch"}]},
      {"type": "PanelSwitch", "hideObjects": ["#markp"]}]}
  ]},
  {"name": "MarkU", "id": "marku"}, {"name": "MarkT", "id": "markt"}, {"name": "MarkP", "id": "markp"}
]})";

TEST(SubmitKey, ReturnAndSpacePressTheTopmostHintButtonOncePerPress) {
    TestWorld w({{"S", kScene}});
    w.load("S");
    Input& in = *w.engine().system<Input>();
    // No frame is run anywhere in this test: the press has taken effect by the time key() returns.
    in.key("Return", true);
    EXPECT_FALSE(w.obj("/MarkT").activeSelf()) << "the topmost marked button";
    EXPECT_TRUE(w.obj("/MarkU").activeSelf());
    EXPECT_TRUE(w.obj("/MarkP").activeSelf()) << "a button not marked is never pressed by a key";
    // The mark is shown again so that a second press would be visible as a second hide.
    w.obj("/MarkT").show();
    in.key("Return", true);  // held: no second press
    EXPECT_TRUE(w.obj("/MarkT").activeSelf());
    in.key("Return", false);

    // Hidden, the top one is passed over; Space does the same.
    w.obj("/Canvas/Top").hide();
    in.key("Space", true);
    EXPECT_FALSE(w.obj("/MarkU").activeSelf());
    in.key("Space", false);
    w.obj("/MarkU").show();
    // Top is still hidden, Under now refuses presses and Plain is unmarked, so Space finds no
    // candidate. MarkU was shown again just before, so it would reveal a press.
    w.obj("/Canvas/Under").getComponent<Button>()->interactable = false;
    in.key("Space", true);
    EXPECT_TRUE(w.obj("/MarkU").activeSelf()) << "nothing marked is pressable";
}

}  // namespace
}  // namespace stopline::testing
