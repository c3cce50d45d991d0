#include "platform/ui/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "platform/services/ad_network.h"
#include "platform/ui/text_contrast.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

constexpr ScreenRect kScreen{{0, 0}, {UiLayout::kWidth, UiLayout::kHeight}};
constexpr float kSeen = 0.02f;  // alpha below which a drawing neither shows nor covers

struct Frame {
    ScreenRect rect;  // what children anchor to
    float scale = 1;
    bool canvasFrame = false;  // the canvas's own frame: stretched children of it are backdrops
};

bool isStretched(const RectTransform& rt) {
    auto near = [](glm::vec2 a, glm::vec2 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
    return near(rt.anchorMin, {0, 0}) && near(rt.anchorMax, {1, 1}) && near(rt.sizeDelta, {0, 0}) &&
           near(rt.anchoredPosition, {0, 0});
}

ScreenRect place(const GameObject& o, const RectTransform& rt, const Frame& parent) {
    glm::vec2 psize = parent.rect.size();
    glm::vec2 amin = parent.rect.min + rt.anchorMin * psize;
    glm::vec2 amax = parent.rect.min + rt.anchorMax * psize;
    glm::vec2 size = (amax - amin) + rt.sizeDelta * parent.scale;
    size *= glm::vec2(o.localScale.x, o.localScale.y);
    glm::vec2 pivotAt = amin + (amax - amin) * rt.pivot + rt.anchoredPosition * parent.scale;
    ScreenRect r;
    r.min = pivotAt - size * rt.pivot;
    r.max = r.min + size;
    if (r.max.x < r.min.x) std::swap(r.min.x, r.max.x);
    if (r.max.y < r.min.y) std::swap(r.min.y, r.max.y);
    return r;
}

bool paintsItself(const GameObject& o) {
    const InputField* field = o.getComponent<InputField>();
    if (field && field->enabled()) return true;
    if (const Slider* s = o.getComponent<Slider>(); s && s->enabled()) return true;
    if (const Image* img = o.getComponent<Image>();
        img && img->enabled() && img->color.w > kSeen && img->fillAmount > 0 && !spriteClear(img->sprite()))
        return true;
    if (const Text* t = o.getComponent<Text>(); t && t->enabled() && !field && !t->text().empty() && t->color.w > kSeen)
        return true;
    return false;
}

// What a drawn element hides beneath it: its rectangle, or for a text only where its letters go.
ScreenRect coverOf(const GameObject& o, const UiElement& e) {
    const Text* t = o.getComponent<Text>();
    if (!t || o.getComponent<Image>() || o.getComponent<Slider>() || o.getComponent<InputField>()) return e.rect;
    size_t lines = 1, longest = 0, run = 0;
    for (char c : t->text()) {
        if (c == '\n') ++lines, run = 0;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) longest = std::max(longest, ++run);
    }
    float size = t->fontSize * e.scale;
    glm::vec2 full = e.rect.size();
    float w = std::min(full.x, 0.58f * size * static_cast<float>(longest));
    float h = std::min(full.y, 1.2f * size * static_cast<float>(lines));
    ScreenRect r;
    float x0 = t->alignment == 0 ? e.rect.min.x : t->alignment == 2 ? e.rect.max.x - w : (e.rect.min.x + e.rect.max.x - w) / 2;
    float y0 = (e.rect.min.y + e.rect.max.y - h) / 2;
    r.min = {x0, y0};
    r.max = {x0 + w, y0 + h};
    return r;
}

}  // namespace

bool takesPointerEvents(const GameObject& o) {
    return o.getComponent<PointerTrigger>() || o.getComponent<Button>() || o.getComponent<DriveControl>();
}

ScreenRect UiLayout::designRect(const GameObject& o) {
    std::vector<const GameObject*> chain;
    for (const GameObject* a = &o; a; a = a->parent()) chain.push_back(a);
    Frame f{kScreen, 1, true};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->getComponent<Canvas>()) f = {kScreen, 1, true};
        else if (const RectTransform* rt = (*it)->getComponent<RectTransform>()) f = {place(**it, *rt, f), 1, false};
    }
    return f.rect;
}

ScreenRect UiLayout::bannerRect(int position, int width, int height) {
    glm::vec2 size = glm::min(glm::vec2(width, height) * kAdUnit, glm::vec2(kWidth, kHeight));
    glm::vec2 at{0};
    switch (static_cast<AdPosition>(position)) {
        case AdPosition::Top: at = {(kWidth - size.x) / 2, kHeight - size.y}; break;
        case AdPosition::Bottom: at = {(kWidth - size.x) / 2, 0}; break;
        case AdPosition::TopLeft: at = {0, kHeight - size.y}; break;
        case AdPosition::TopRight: at = {kWidth - size.x, kHeight - size.y}; break;
        case AdPosition::BottomLeft: at = {0, 0}; break;
        case AdPosition::BottomRight: at = {kWidth - size.x, 0}; break;
        case AdPosition::Center: at = (glm::vec2(kWidth, kHeight) - size) / 2.0f; break;
    }
    return {at, at + size};
}

ScreenRect UiLayout::freeArea(const std::vector<ScreenRect>& banners, float* scale) {
    if (banners.empty()) {
        if (scale) *scale = 1;
        return kScreen;
    }
    // Every maximal free rectangle has its edges on the screen's or a banner's edges: try them all
    // (a handful of banners at most are on screen at once).
    std::vector<float> xs{0, kWidth}, ys{0, kHeight};
    for (const ScreenRect& b : banners) {
        xs.push_back(std::clamp(b.min.x, 0.0f, kWidth)), xs.push_back(std::clamp(b.max.x, 0.0f, kWidth));
        ys.push_back(std::clamp(b.min.y, 0.0f, kHeight)), ys.push_back(std::clamp(b.max.y, 0.0f, kHeight));
    }
    auto unique = [](std::vector<float>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    unique(xs), unique(ys);
    ScreenRect best{{0, 0}, {0, 0}};
    float bestScale = 0, bestArea = 0;
    for (size_t x0 = 0; x0 < xs.size(); ++x0)
        for (size_t x1 = x0 + 1; x1 < xs.size(); ++x1)
            for (size_t y0 = 0; y0 < ys.size(); ++y0)
                for (size_t y1 = y0 + 1; y1 < ys.size(); ++y1) {
                    ScreenRect r{{xs[x0], ys[y0]}, {xs[x1], ys[y1]}};
                    float s = std::min(r.size().x / kWidth, r.size().y / kHeight);
                    float area = r.size().x * r.size().y;
                    if (s < bestScale - 1e-6f || (s < bestScale + 1e-6f && area <= bestArea)) continue;
                    bool clear = std::none_of(banners.begin(), banners.end(), [&](const ScreenRect& b) { return b.overlaps(r, 0.01f); });
                    if (!clear) continue;
                    best = r, bestScale = s, bestArea = area;
                }
    if (scale) *scale = bestScale;
    return best;
}

UiLayout UiLayout::of(Engine& engine, const ScreenRect& window) {
    UiLayout L;
    AdNetwork& net = engine.adNetwork();
    for (const BannerOnScreen& b : net.bannersOnScreen())
        L.banners.push_back(bannerRect(static_cast<int>(b.position), b.width, b.height));
    L.fullScreenAd = net.showingKind().has_value();
    ScreenRect free = freeArea(L.banners, &L.safeScale);
    // The reference screen, scaled into the free area and centred in it.
    glm::vec2 size = glm::vec2(kWidth, kHeight) * L.safeScale;
    glm::vec2 at = (free.min + free.max - size) / 2.0f;
    L.safeArea = {at, at + size};

    std::vector<std::pair<int, GameObject*>> canvases;
    engine.forEachObject([&](GameObject& o) {
        const Canvas* cv = o.getComponent<Canvas>();
        if (!cv || !o.activeInHierarchy()) return;
        for (GameObject* p = o.parent(); p; p = p->parent())
            if (p->getComponent<Canvas>()) return;  // laid out with its outer canvas
        canvases.push_back({cv->sortOrder, &o});
    });
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });

    struct Walker {
        Engine& engine;
        UiLayout& L;
        const ScreenRect& window;
        int order;
        void walk(GameObject& o, const Frame& parent, int parentIndex) {
            if (!o.activeInHierarchy()) return;
            // Steering the current control type does not use is not on screen (the arrows in wheel mode).
            if (const DriveControl* dc = o.getComponent<DriveControl>(); dc && dc->enabled() && !dc->inUse()) return;
            UiElement e;
            e.object = o.id();
            e.canvasOrder = order;
            e.parent = parentIndex;
            Frame mine = parent;
            mine.canvasFrame = false;
            if (o.getComponent<Canvas>()) {
                e.rect = L.safeArea;
                mine = {L.safeArea, L.safeScale, true};
            } else if (const RectTransform* rt = o.getComponent<RectTransform>()) {
                if (parent.canvasFrame && isStretched(*rt) && !takesPointerEvents(o)) {
                    // A backdrop fills the window; what it holds stays in the safe area.
                    e.backdrop = true;
                    e.rect = window;
                    mine = parent;
                } else {
                    e.rect = place(o, *rt, parent);
                    mine.rect = e.rect;
                }
            } else {
                e.rect = parent.rect;
            }
            e.scale = mine.scale;
            e.paints = paintsItself(o);
            const Image* img = o.getComponent<Image>();
            e.takesPointer = o.getComponent<RectTransform>() &&
                             (takesPointerEvents(o) || (img && img->raycastTarget && img->isActiveAndEnabled()));
            int index = static_cast<int>(L.elements.size());
            L.elements.push_back(e);
            for (ObjectId c : o.children())
                if (GameObject* child = engine.get(c)) walk(*child, mine, index);
        }
    };
    for (auto& [order, o] : canvases) {
        Walker w{engine, L, window, order};
        w.walk(*o, Frame{L.safeArea, L.safeScale, true}, -1);
    }
    return L;
}

const UiElement* UiLayout::find(ObjectId id) const {
    for (const UiElement& e : elements)
        if (e.object == id) return &e;
    return nullptr;
}

GameObject* UiLayout::topmost(const Engine& engine, glm::vec2 p) const {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->takesPointer && it->rect.contains(p)) return engine.get(it->object);
    return nullptr;
}

GameObject* UiLayout::hit(const Engine& engine, glm::vec2 p, bool* onBanner) const {
    if (onBanner) *onBanner = false;
    for (const ScreenRect& b : banners)
        if (b.contains(p)) {
            if (onBanner) *onBanner = true;
            return nullptr;  // the banner takes the press
        }
    for (GameObject* a = topmost(engine, p); a; a = a->parent())
        if (takesPointerEvents(*a)) return a;
    return nullptr;
}

std::string UiLayout::whyNotOnScreen(const Engine& engine, ObjectId id) const {
    int index = -1;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].object == id) index = static_cast<int>(i);
    if (index < 0) return "not drawn (inactive, or not under a canvas)";
    auto isWithin = [&](int j, int root) {
        for (int k = j; k >= 0; k = elements[static_cast<size_t>(k)].parent)
            if (k == root) return true;
        return false;
    };
    auto controlOf = [&](int j) {
        for (int k = j; k >= 0; k = elements[static_cast<size_t>(k)].parent)
            if (GameObject* g = engine.get(elements[static_cast<size_t>(k)].object); g && takesPointerEvents(*g)) return k;
        return -1;
    };
    auto rectOf = [&](int j) {
        const UiElement& e = elements[static_cast<size_t>(j)];
        GameObject* o = engine.get(e.object);
        return o ? coverOf(*o, e) : e.rect;
    };
    // What it draws: itself, or what it holds when it draws nothing itself.
    std::vector<int> drawn;
    for (int j = index; j < static_cast<int>(elements.size()) && isWithin(j, index); ++j)
        if (elements[static_cast<size_t>(j)].paints) drawn.push_back(j);
    if (elements[static_cast<size_t>(index)].paints) drawn = {index};
    if (drawn.empty()) return "draws nothing";
    for (int d : drawn) {
        ScreenRect r = rectOf(d);
        if (r.size().x <= 0.5f || r.size().y <= 0.5f) return "has no size on screen";
        if (!r.inside(kScreen)) return "not inside the screen";
        if (fullScreenAd) return "covered by a full-screen ad";
        for (const ScreenRect& b : banners)
            if (b.overlaps(r)) return "covered by a banner";
        for (int j = d + 1; j < static_cast<int>(elements.size()); ++j) {
            const UiElement& other = elements[static_cast<size_t>(j)];
            if (!other.paints || isWithin(j, index)) continue;
            // The parts of one control (a button's tile, number and caption) do not hide each other.
            if (int c = controlOf(index); c >= 0 && c == controlOf(j)) continue;
            if (rectOf(j).overlaps(r, 1.0f)) {
                GameObject* o = engine.get(other.object);
                return "covered by " + (o ? o->path() : std::string("an element"));
            }
        }
    }
    return "";
}

}  // namespace stopline
