#pragma once
// Where the interface is on screen this frame: every drawn UI element in paint order with its
// rectangle, the advertising banners on top of it, and the safe area the game's own interface is laid
// out in. The renderer draws from this list, the input system hit-tests with it, and scenarios ask it
// what is on screen, so all three agree, with or without a window.
//
// The safe area. Banners stay where the advertising network anchors them; the game's interface keeps
// clear of them. Each root canvas, designed for the 1920 x 1080 reference screen, is shown uniformly
// scaled into the largest banner-free rectangle of the screen (as mobile games keep their interface
// inside the display's safe area), so no banner ever lies over a control. A backdrop (an element
// stretched over its whole canvas that takes no presses itself, such as a panel's dimming or the
// menu's background) still fills the whole window behind; its children are laid out in the safe area.
//
// Steering that the current control type does not use (the arrows in wheel mode, the wheel in arrow
// mode) is not laid out: neither drawn nor pressed.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object_id.h"

namespace stopline {

class Engine;
class GameObject;

// A rectangle on the reference screen (origin bottom left, y up).
struct ScreenRect {
    glm::vec2 min{0}, max{0};
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool overlaps(const ScreenRect& o, float margin = 0.5f) const {
        return min.x + margin < o.max.x && o.min.x + margin < max.x && min.y + margin < o.max.y && o.min.y + margin < max.y;
    }
    bool inside(const ScreenRect& o, float margin = 0.5f) const {
        return min.x >= o.min.x - margin && min.y >= o.min.y - margin && max.x <= o.max.x + margin && max.y <= o.max.y + margin;
    }
    glm::vec2 size() const { return max - min; }
};

struct UiElement {
    ObjectId object;
    ScreenRect rect;        // where it is drawn
    float scale = 1;        // how much the design is scaled on screen (fonts and borders follow it)
    int canvasOrder = 0;
    bool paints = false;    // draws something that can be seen (an image, a text, a slider, a field)
    bool takesPointer = false;  // a press here stops here (a handler, or an image that takes rays)
    bool backdrop = false;
    int parent = -1;        // index of the nearest drawn ancestor in `elements`, -1 at a canvas root
};

class UiLayout {
public:
    static constexpr float kWidth = 1920.0f, kHeight = 1080.0f;
    // Reference pixels per unit of the advertising network's screen (640 x 360 units by default).
    static constexpr float kAdUnit = kHeight / 360.0f;

    // `window`: the whole drawable area in reference pixels (wider or taller than the reference screen
    // when the window is not 16:9); backdrops fill it. Headless it is the reference screen.
    //
    // The layout is kept per engine and window and worked out again only when something it depends on
    // changed: the tree's shape (objects joining, leaving, moving, turning active or inactive, components
    // enabled or disabled), a laid-out object's rectangle or scale, an image's or text's visibility, the
    // control type, a canvas's order, the banners or the window. The reference holds until the next call.
    static const UiLayout& of(Engine& engine, const ScreenRect& window = {{0, 0}, {kWidth, kHeight}});
    // The same, worked out afresh.
    static UiLayout build(Engine& engine, const ScreenRect& window = {{0, 0}, {kWidth, kHeight}});

    std::vector<UiElement> elements;   // in paint order: root canvases by sort order, then hierarchy order
    std::vector<ScreenRect> banners;   // drawn over the interface, in creation order
    ScreenRect safeArea{{0, 0}, {kWidth, kHeight}};
    float safeScale = 1;               // the interface's scale inside the safe area
    bool fullScreenAd = false;         // a full-screen ad covers everything

    const UiElement* find(ObjectId id) const;
    // The object a press at `p` goes to (the first with a handler from the topmost element that takes
    // the pointer, upwards), or nullptr. `onBanner` tells a press that lands on a banner.
    GameObject* hit(const Engine& engine, glm::vec2 p, bool* onBanner = nullptr) const;
    // The topmost element that takes the pointer at `p`, before looking for a handler above it.
    GameObject* topmost(const Engine& engine, glm::vec2 p) const;
    // Empty when the object is drawn, inside the screen and covered by nothing; else why not.
    std::string whyNotOnScreen(const Engine& engine, ObjectId id) const;

    // Where an object sits by design: on the bare reference screen, without banners, whether it is
    // active or not.
    static ScreenRect designRect(const GameObject& o);
    // Where a banner of that size in ad units sits at an anchor (an AdPosition as int).
    static ScreenRect bannerRect(int position, int width, int height);
    // The largest banner-free rectangle, by the uniform scale the reference screen gets in it.
    static ScreenRect freeArea(const std::vector<ScreenRect>& banners, float* scale);
};

// Whether the component takes pointer events on its own (a pointer trigger, a button, a drive control).
bool takesPointerEvents(const GameObject& o);

class Canvas;
// Canvases tell the engine's kept layout that they exist (when they wake) and when they are gone, so
// that finding the interface's roots never walks the whole scene.
void canvasAwoke(Canvas& canvas);
void canvasDestroyed(Canvas& canvas);

}  // namespace stopline
