// The interface layout: the banner-free safe area, hit tests that banners and covering elements
// stop, and what counts as on screen.
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "platform/physics/physics_components.h"
#include "platform/services/ad_network.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_layout.h"
#include "test_world.h"

namespace stopline::testing {

namespace {

// Back: a backdrop. TopLeft: a button in the top left corner (0..300 x 930..1080). Panel: a centred
// panel (760..1160 x 340..740) with an OK button inside; Tip: an image over the lower part of the OK button.
const char* kScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                    {"type": "Image"}]},
    {"name": "TopLeft", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                        "sizeDelta": [300, 150]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image"}], "children": [
      {"name": "Ok", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"}, {"type": "Button"}],
       "children": [{"name": "Caption", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                                         "sizeDelta": [0, 0]}, {"type": "Text", "text": "OK"}]}]}]},
    {"name": "Tip", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [0, -30], "sizeDelta": [400, 100]},
                                                    {"type": "Image"}]}
  ]}
]})";

class UiLayoutTest : public ::testing::Test {
protected:
    UiLayoutTest() : w({{"U", kScene}}) { w.load("U"); }
    // Asks for the layout anew on each call, so a test can change an object and call again. A
    // UiLayout held in a local variable, as L is in the tests below, keeps describing the moment
    // it was taken.
    UiLayout layout() { return UiLayout::of(w.engine()); }
    std::string why(const std::string& path) { return layout().whyNotOnScreen(w.engine(), w.obj(path).id()); }
    // The view is kept in the fixture's vector, so it is still held when this helper returns and
    // lives until the test ends.
    void banner(AdSize size, AdPosition at) {
        views.push_back(w.engine().adNetwork().createBannerView("b", size, at));
        views.back()->loadAd({});
        w.frames(60);  // the load's latency
    }
    TestWorld w;
    std::vector<std::shared_ptr<BannerView>> views;
};

}  // namespace

// Banner sizes are tripled on the 1920 x 1080 screen: 320 x 50 covers 960 x 150, which leaves 1080
// - 150 = 930 below it. The scale is the smaller of the two ratios to the full screen. In the last
// case the 900 x 750 rectangle leaves a width of 1020, and 1020 / 1920 (0.53) is less than 930 /
// 1080 (0.86).
TEST(UiLayoutFreeArea, TheLargestBannerFreeRectangleByScale) {
    struct Case {
        const char* what;
        std::vector<ScreenRect> banners;
        ScreenRect area;
        float scale;
    } cases[] = {
        {"no banner", {}, {{0, 0}, {1920, 1080}}, 1},
        {"a standard banner at the top", {UiLayout::bannerRect(0, 320, 50)}, {{0, 0}, {1920, 930}}, 930.0f / 1080},
        {"a rectangle bottom left and a banner top right",
         {UiLayout::bannerRect(4, 300, 250), UiLayout::bannerRect(3, 320, 50)},
         {{900, 0}, {1920, 930}},
         1020.0f / 1920},
    };
    for (const Case& c : cases) {
        float scale = 0;
        ScreenRect r = UiLayout::freeArea(c.banners, &scale);
        EXPECT_EQ(r.min, c.area.min) << c.what;
        EXPECT_EQ(r.max, c.area.max) << c.what;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.what;
    }
}

TEST_F(UiLayoutTest, WithoutBannersTheDesignLayoutStands) {
    UiLayout L = layout();
    EXPECT_FLOAT_EQ(L.safeScale, 1);
    const UiElement* tl = L.find(w.obj("/Canvas/TopLeft").id());
    ASSERT_NE(tl, nullptr);
    // Anchor and pivot are both the top left corner and y runs upwards, so the 300 x 150 button
    // spans 0..300 across and 1080 - 150 = 930..1080 in height.
    EXPECT_EQ(tl->rect.min, glm::vec2(0, 930));
    EXPECT_EQ(tl->rect.max, glm::vec2(300, 1080));
    EXPECT_EQ(L.hit(w.engine(), {100, 1000}), &w.obj("/Canvas/TopLeft"));
    // The centre of the screen lies in Panel, in Ok (860..1060 x 490..590) and in Caption, which
    // fills Ok and is drawn last. Caption has no Button of its own, so the press goes up to the
    // parent that has one.
    EXPECT_EQ(L.hit(w.engine(), {960, 540}), &w.obj("/Canvas/Panel/Ok")) << "the caption's press goes to its button";
    EXPECT_EQ(why("/Canvas/TopLeft"), "");
    EXPECT_EQ(why("/Canvas/Panel/Ok"), "");
    EXPECT_EQ(why("/Canvas/Panel"), "") << "its own children do not cover it";
}

TEST_F(UiLayoutTest, TheInterfaceKeepsClearOfBanners) {
    banner(AdSize::custom(300, 300), AdPosition::TopLeft);  // 900 x 900 over the top left corner
    UiLayout L = layout();
    ASSERT_EQ(L.banners.size(), 1u);
    EXPECT_LT(L.safeScale, 1);
    // The press on the banner is the banner's; the button moved into the free area and works there.
    bool onBanner = false;
    // This same point hit TopLeft when there was no banner. The result is null here just as it is
    // for a press on nothing, and only the flag tells the two apart.
    EXPECT_EQ(L.hit(w.engine(), {100, 1000}, &onBanner), nullptr);
    EXPECT_TRUE(onBanner);
    const UiElement* tl = L.find(w.obj("/Canvas/TopLeft").id());
    ASSERT_NE(tl, nullptr);
    EXPECT_FALSE(tl->rect.overlaps(L.banners[0]));
    // The button's new place depends on the safe scale, so the press is aimed at the centre of the
    // rectangle the layout reports and not at fixed numbers.
    EXPECT_EQ(L.hit(w.engine(), (tl->rect.min + tl->rect.max) / 2.0f), &w.obj("/Canvas/TopLeft"));
    for (const char* p : {"/Canvas/TopLeft", "/Canvas/Panel", "/Canvas/Panel/Ok"}) EXPECT_EQ(why(p), "") << p;
    // The backdrop still fills the screen behind the banner.
    EXPECT_EQ(L.find(w.obj("/Canvas/Back").id())->rect.min, glm::vec2(0, 0));
    EXPECT_EQ(L.find(w.obj("/Canvas/Back").id())->rect.max, glm::vec2(1920, 1080));
}

TEST_F(UiLayoutTest, WhatIsNotOnScreenSaysWhy) {
    // Tip covers 760..1160 x 460..560 and Ok covers 490..590 in height, so the lower 70 of Ok's
    // 100 units are hidden, its centre at 540 among them. The press at (960, 500) falls where the
    // two overlap.
    w.obj("/Canvas/Tip").show();
    EXPECT_EQ(why("/Canvas/Panel/Ok"), "covered by /Canvas/Tip");
    EXPECT_EQ(layout().hit(w.engine(), {960, 500}), nullptr) << "an image that takes rays stops the press";
    w.obj("/Canvas/Tip").getComponent<Image>()->color = Color(1, 1, 1, 0);
    EXPECT_EQ(why("/Canvas/Panel/Ok"), "") << "an invisible image covers nothing";
    // Only the parent is hidden. Ok itself stays active, yet it drops out of the layout together
    // with Panel.
    w.obj("/Canvas/Panel").hide();
    EXPECT_EQ(why("/Canvas/Panel/Ok"), "not drawn (inactive, or not under a canvas)");
    w.obj("/Canvas/Panel").show();
    // The button now spans -200..100 across. A third of it is still visible, but being partly
    // outside is enough for it not to count as on screen.
    w.obj("/Canvas/TopLeft").getComponent<RectTransform>()->anchoredPosition = {-200, 0};
    EXPECT_EQ(why("/Canvas/TopLeft"), "not inside the screen");
    w.obj("/Canvas/TopLeft").getComponent<RectTransform>()->anchoredPosition = {0, 0};
    EXPECT_EQ(why("/Canvas/TopLeft"), "");
}

// Coverage is judged by the area and not just the centre. In the first case the panel spans
// 460..1460, which misses the slider's centre at 420 but hides its right end. In the third it ends
// at x = 60, short of the slider's edge at 70, yet covers the handle from 15 to 60. In the second
// its top is at 719 + 120 = 839, one below the handle's lower edge.
TEST(UiLayoutCovering, APanelShownOverASliderOrItsHandleCoversIt) {
    // A slider along the top left (70..770 x 850..940) with a handle at its left end (15..125 x 840..950),
    // and a panel drawn after it that the case places.
    struct Case {
        const char* what;
        glm::vec2 panelAt;  // the panel's centre; it is 1000 x 240
        const char* slider;
        const char* handle;
    } cases[] = {
        {"over the slider's right half", {960, 842}, "covered by /Canvas/Panel", ""},
        {"below both, a pixel apart", {400, 719}, "", ""},
        {"over the handle only", {-440, 842}, "", "covered by /Canvas/Panel"},
        {"along the bottom", {960, 150}, "", ""},
    };
    for (const Case& c : cases) {
        char panel[160];
        std::snprintf(panel, sizeof panel, R"([%g, %g])", c.panelAt.x, c.panelAt.y);
        const std::string scene = std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "Slider", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
             "anchoredPosition": [420, 895], "sizeDelta": [700, 90]}, {"type": "Slider"}],
           "children": [{"name": "Handle", "components": [{"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5],
             "sizeDelta": [110, 110]}, {"type": "Image"}]}]},
          {"name": "Panel", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
             "anchoredPosition": )") + panel + R"(, "sizeDelta": [1000, 240]}, {"type": "Image"}]}]}]})";
        // Each case loads a world of its own, because the panel's position is written into the
        // scene text. Panel comes after Slider in that text, which puts it on top.
        TestWorld t({{"S", scene}});
        t.load("S");
        UiLayout L = UiLayout::of(t.engine());
        EXPECT_EQ(L.whyNotOnScreen(t.engine(), t.obj("/Canvas/Slider").id()), c.slider) << c.what;
        EXPECT_EQ(L.whyNotOnScreen(t.engine(), t.obj("/Canvas/Slider/Handle").id()), c.handle) << c.what;
    }
}

// Each mode is tried with a steering control it uses, one it does not use and a pedal. The wheel
// and the arrows exclude each other, while throttle and brake are shown whichever way the car is
// steered.
TEST(UiLayoutControls, SteeringTheControlTypeDoesNotUseIsNotLaidOut) {
    using CT = VehicleController::ControlType;
    struct Case {
        const char* role;
        CT type;
        bool shown;
    } cases[] = {
        {"wheel", CT::SteeringWheel, true}, {"left", CT::SteeringWheel, false}, {"throttle", CT::SteeringWheel, true},
        {"wheel", CT::ArrowButtons, false}, {"right", CT::ArrowButtons, true},  {"brake", CT::ArrowButtons, true},
    };
    for (const Case& c : cases) {
        std::string scene = std::string(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"name": "C", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "DriveControl", "role": ")") +
                            c.role + R"("}]}]}]})";
        TestWorld t({{"D", scene}});
        t.load("D");
        // The control type is static, so it belongs to the class and not to this world. The layout
        // reads it when it is worked out, which is why it has to be set before the call below.
        VehicleController::controlType = c.type;
        UiLayout L = UiLayout::of(t.engine());
        EXPECT_EQ(L.whyNotOnScreen(t.engine(), t.obj("/Canvas/C").id()).empty(), c.shown) << c.role;
        // C has no position or anchors in the data and so sits at the centre of the screen. It is
        // the only element with an image, so a hit there can only be C.
        EXPECT_EQ(L.hit(t.engine(), {960, 540}) != nullptr, c.shown) << c.role;
    }
    // The setting outlives the test's worlds, so the wheel is put back for the tests that run
    // afterwards in the same process.
    VehicleController::controlType = CT::SteeringWheel;
}

}  // namespace stopline::testing

namespace stopline::testing {

namespace {

// Compares with exact equality, floats included: both layouts come from the same inputs, so even a
// tiny difference means that the kept one is out of date. The text in what names the change that
// caused it.
void expectSameLayout(const UiLayout& kept, const UiLayout& fresh, const std::string& what) {
    EXPECT_EQ(kept.safeArea.min, fresh.safeArea.min) << what;
    EXPECT_EQ(kept.safeArea.max, fresh.safeArea.max) << what;
    EXPECT_EQ(kept.banners.size(), fresh.banners.size()) << what;
    // The loop indexes both lists, so a different count has to stop here. ASSERT leaves only this
    // helper, and the calling test goes on with its next case.
    ASSERT_EQ(kept.elements.size(), fresh.elements.size()) << what;
    for (size_t i = 0; i < kept.elements.size(); ++i) {
        const UiElement &a = kept.elements[i], &b = fresh.elements[i];
        EXPECT_EQ(a.object, b.object) << what << ", element " << i;
        EXPECT_EQ(a.rect.min, b.rect.min) << what << ", element " << i;
        EXPECT_EQ(a.rect.max, b.rect.max) << what << ", element " << i;
        EXPECT_EQ(a.scale, b.scale) << what << ", element " << i;
        EXPECT_EQ(a.canvasOrder, b.canvasOrder) << what << ", element " << i;
        EXPECT_EQ(a.paints, b.paints) << what << ", element " << i;
        EXPECT_EQ(a.takesPointer, b.takesPointer) << what << ", element " << i;
        EXPECT_EQ(a.backdrop, b.backdrop) << what << ", element " << i;
        EXPECT_EQ(a.parent, b.parent) << what << ", element " << i;
    }
}

}  // namespace

// The kept layout is asked before each change and again after it, with no frame between, and must
// equal one worked out afresh: every input it depends on invalidates it.
TEST_F(UiLayoutTest, TheKeptLayoutFollowsEveryChange) {
    Engine& e = w.engine();
    // Components are looked up by path at the moment of each change, not once at the start,
    // because the cases move objects: Tip is /Canvas/Tip at first and /Canvas/Panel/Tip once it
    // has been put under the panel.
    auto image = [&](const char* path) { return w.obj(path).getComponent<Image>(); };
    auto rect = [&](const char* path) { return w.obj(path).getComponent<RectTransform>(); };
    // Returns the canvas object so that later cases can reorder and hide it. Its 500 x 500 image
    // gives the new canvas an element, without which its order would not show in the layout.
    auto newCanvas = [&](int order) {
        GameObject& c = e.createObject("Second");
        c.addComponent<Canvas>().sortOrder = order;
        GameObject& cover = e.createObject("Cover", &c);
        cover.addComponent<RectTransform>().sizeDelta = {500, 500};
        cover.addComponent<Image>();
        return &c;
    };
    GameObject* second = nullptr;
    // The cases run in order on one scene and each builds on the last. Inserting or moving one can
    // break the paths and the second pointer that later ones use.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a panel moved", [&] { rect("/Canvas/Panel")->anchoredPosition = {100, 50}; }},
        {"a button resized", [&] { rect("/Canvas/Panel/Ok")->sizeDelta = {260, 90}; }},
        {"an anchor moved", [&] { rect("/Canvas/TopLeft")->anchorMin = {0.1f, 0.9f}; }},
        {"a pivot moved", [&] { rect("/Canvas/TopLeft")->pivot = {0.5f, 0.5f}; }},
        {"a panel scaled", [&] { w.obj("/Canvas/Panel").placeLocalScale({2, 1, 1}); }},
        {"a hidden image shown", [&] { w.obj("/Canvas/Tip").show(); }},
        {"a panel hidden", [&] { w.obj("/Canvas/Panel").hide(); }},
        {"the panel shown again", [&] { w.obj("/Canvas/Panel").show(); }},
        {"an image moved under the panel", [&] { w.obj("/Canvas/Tip").setParent(&w.obj("/Canvas/Panel")); }},
        {"an image put first", [&] { w.obj("/Canvas/Panel/Tip").setSiblingIndex(0); }},
        {"an image made see-through", [&] { image("/Canvas/Back")->color.w = 0; }},
        {"an image emptied", [&] { image("/Canvas/Panel")->fillAmount = 0; }},
        {"an image no longer takes rays", [&] { image("/Canvas/Panel")->raycastTarget = false; }},
        {"an image disabled", [&] { image("/Canvas/Panel/Ok")->setEnabled(false); }},
        {"a caption emptied", [&] { w.obj("/Canvas/Panel/Ok/Caption").getComponent<Text>()->setText(""); }},
        {"a caption written", [&] { w.obj("/Canvas/Panel/Ok/Caption").getComponent<Text>()->setText("Go"); }},
        {"a caption made see-through", [&] { w.obj("/Canvas/Panel/Ok/Caption").getComponent<Text>()->color.w = 0; }},
        {"a backdrop becomes a button", [&] { w.obj("/Canvas/Back").addComponent<Button>(); }},
        {"a canvas added under the first", [&] { second = newCanvas(-1); }},
        {"the canvases reordered", [&] { second->getComponent<Canvas>()->sortOrder = 5; }},
        {"a canvas hidden", [&] { second->hide(); }},
        {"an arrow added in wheel mode", [&] {
             // While the wheel is in use a "left" arrow is not laid out, so adding it should leave
             // the elements as they were. It is there for the next two cases, where switching to
             // arrows brings it in and switching back takes it out.
             GameObject& arrow = e.createObject("Arrow", &w.obj("/Canvas"));
             arrow.addComponent<RectTransform>();
             arrow.addComponent<Image>();
             arrow.addComponent<DriveControl>().role = "left";
         }},
        {"the control type switched to arrows",
         [&] { VehicleController::controlType = VehicleController::ControlType::ArrowButtons; }},
        {"the control type switched back",
         [&] { VehicleController::controlType = VehicleController::ControlType::SteeringWheel; }},
        {"a button destroyed", [&] {
             e.destroy(w.obj("/Canvas/TopLeft"));
             // The object goes only at the end of the frame, so this case needs one to run. The
             // banner case runs frames as well, for its load.
             w.frames(1);
         }},
        {"a banner shown", [&] { banner(AdSize::banner(), AdPosition::Top); }},
    };
    for (const Case& c : cases) {
        // The result is dropped on purpose: the call makes sure a layout from before the change is
        // being kept. Without it the call after the change might simply work out a new one, and a
        // missed invalidation would pass.
        UiLayout::of(e);  // kept from before the change
        c.change();
        expectSameLayout(UiLayout::of(e), UiLayout::build(e), c.what);
    }
    // Two windows asked about in turn each keep their own layout: the backdrop fills each.
    const ScreenRect wide{{-240, 0}, {2160, 1080}};
    // The second round returns to each window after the other has been asked about, which would
    // catch one window being given the layout kept for the other.
    for (int round = 0; round < 2; ++round) {
        expectSameLayout(UiLayout::of(e, wide), UiLayout::build(e, wide), "the wide window");
        expectSameLayout(UiLayout::of(e), UiLayout::build(e), "the reference window");
    }
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
}

}  // namespace stopline::testing
