/*
 * Works out where UI objects land on the reference screen, and from that which one a press reaches
 * and why one cannot be seen. Banners are read first, because they fix the safe area and scale the
 * canvases are laid out in. A depth-first walk then appends an element per object, parents before
 * children, and later elements count as on top: hits search the list backwards, the visibility
 * test looks forwards for covers. The KeptLayouts system reuses a layout until the tree, the
 * banners or a watched value changes, relying on canvases to announce themselves.
 */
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

// What a parent hands down to its children in a walk. The scale multiplies offsets and sizes given
// in reference pixels; it is 1 on the full screen and smaller when banners shrink the safe area.
struct Frame {
    ScreenRect rect;  // what children anchor to
    float scale = 1;
    bool canvasFrame = false;  // the canvas's own frame: stretched children of it are backdrops
};

// The pivot is not compared: with full anchors, no offset and no extra size, the unscaled
// rectangle equals the parent's whatever the pivot is.
bool isStretched(const RectTransform& rt) {
    auto near = [](glm::vec2 a, glm::vec2 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f; };
    return near(rt.anchorMin, {0, 0}) && near(rt.anchorMax, {1, 1}) && near(rt.sizeDelta, {0, 0}) &&
           near(rt.anchoredPosition, {0, 0});
}

// The anchors span a box in the parent, sizeDelta grows it, and the object's own scale works
// around the pivot. With the default anchors and pivot of 0.5, a size of 100 and scale 1, a 1920 x
// 1080 parent gives x 910 to 1010 and y 490 to 590.
ScreenRect place(const GameObject& o, const RectTransform& rt, const Frame& parent) {
    glm::vec2 psize = parent.rect.size();
    glm::vec2 amin = parent.rect.min + rt.anchorMin * psize;
    glm::vec2 amax = parent.rect.min + rt.anchorMax * psize;
    glm::vec2 size = (amax - amin) + rt.sizeDelta * parent.scale;
    size *= glm::vec2(o.localScale().x, o.localScale().y);
    glm::vec2 pivotAt = amin + (amax - amin) * rt.pivot + rt.anchoredPosition * parent.scale;
    ScreenRect r;
    r.min = pivotAt - size * rt.pivot;
    r.max = r.min + size;
    // A negative local scale turns the rectangle inside out; swapping the edges keeps min below
    // max for the tests that follow.
    if (r.max.x < r.min.x) std::swap(r.min.x, r.max.x);
    if (r.max.y < r.min.y) std::swap(r.min.y, r.max.y);
    return r;
}

// Whether the object itself shows anything, children aside. An enabled input field or slider
// counts even when empty; an image or text must have something to show and an alpha above kSeen.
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
    // Only an object whose sole visual is a text gets the tighter rectangle; with an image, slider
    // or input field beside it the whole rectangle covers.
    const Text* t = o.getComponent<Text>();
    if (!t || o.getComponent<Image>() || o.getComponent<Slider>() || o.getComponent<InputField>()) return e.rect;
    size_t lines = 1, longest = 0, run = 0;
    for (char c : t->text()) {
        // UTF-8 continuation bytes (10xxxxxx) are not counted, so a character of several bytes
        // adds one to the run. A newline ends the run but longest keeps its value.
        if (c == '\n') ++lines, run = 0;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) longest = std::max(longest, ++run);
    }
    float size = t->fontSize * e.scale;
    glm::vec2 full = e.rect.size();
    // An estimate from the letter count, not a measurement, and never larger than the element. Two
    // letters on one line at size 36 and scale 1 give about 41.8 by 43.2, placed by the alignment
    // and centred vertically.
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

// Only the presence of such a component counts here, not whether it is enabled or interactable.
bool takesPointerEvents(const GameObject& o) {
    return o.getComponent<PointerTrigger>() || o.getComponent<Button>() || o.getComponent<DriveControl>();
}

// The rectangle as if no banner were on screen: the chain of parents is placed from the root down
// at scale 1. A canvas restarts from the full screen, and an object with neither canvas nor
// RectTransform passes its parent's frame on unchanged.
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
    // Capped at the screen, so the offsets below cannot become negative. The origin is bottom
    // left, which is why the top positions subtract the height; a position outside the cases stays
    // at the bottom left.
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

// Picks the banner-free rectangle in which the reference screen fits at the largest scale. A
// banner 100 high across the bottom of 1920 x 1080 leaves 1920 x 980, so the scale is min(1, 980 /
// 1080), about 0.907. If no free rectangle is found, the result is empty and the scale 0.
ScreenRect UiLayout::freeArea(const std::vector<ScreenRect>& banners, float* scale) {
    if (banners.empty()) {
        if (scale) *scale = 1;
        return kScreen;
    }
    // Every maximal free rectangle has its edges on the screen's or a banner's edges: try them all
    // (a handful of banners at most are on screen at once).
    std::vector<float> xs{0, kWidth}, ys{0, kHeight};
    for (const ScreenRect& b : banners) {
        // Clamped so that a banner reaching past the screen adds no candidate edge outside it.
        xs.push_back(std::clamp(b.min.x, 0.0f, kWidth)), xs.push_back(std::clamp(b.max.x, 0.0f, kWidth));
        ys.push_back(std::clamp(b.min.y, 0.0f, kHeight)), ys.push_back(std::clamp(b.max.y, 0.0f, kHeight));
    }
    auto unique = [](std::vector<float>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    // Sorted edges without duplicates make every pair below a rectangle of positive width and
    // height.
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
                    // Scale decides first and area only breaks a tie: 1920 x 980 and 1800 x 980
                    // both allow about 0.907, and the wider one wins. Testing this before the
                    // banners spares the overlap checks for candidates that cannot win.
                    if (s < bestScale - 1e-6f || (s < bestScale + 1e-6f && area <= bestArea)) continue;
                    bool clear = std::none_of(banners.begin(), banners.end(), [&](const ScreenRect& b) { return b.overlaps(r, 0.01f); });
                    if (!clear) continue;
                    best = r, bestScale = s, bestArea = area;
                }
    if (scale) *scale = bestScale;
    return best;
}

namespace {

// What the layout read of one object it visited: where the object and its components are (valid while
// the tree keeps its shape) and the values that placed it or decided whether it shows.
struct Watched {
    const GameObject* object = nullptr;
    const RectTransform* rect = nullptr;
    const Image* image = nullptr;
    const Text* text = nullptr;
    const DriveControl* drive = nullptr;
    const Canvas* canvas = nullptr;
    // Compared as a whole by the defaulted operator, so a new input to the layout needs a member
    // here and a line in read(), or a kept layout will not notice its change.
    struct Values {
        glm::vec2 anchorMin{0}, anchorMax{0}, pivot{0}, anchoredPosition{0}, sizeDelta{0}, scale{0};
        float imageAlpha = 0, fill = 0, textAlpha = 0;
        const Sprite* sprite = nullptr;
        bool raycastTarget = false, textEmpty = true, driveInUse = false;
        int sortOrder = 0;
        bool operator==(const Values&) const = default;
    } values;

    static Watched of(const GameObject& o) {
        Watched w;
        w.object = &o;
        w.rect = o.getComponent<RectTransform>();
        w.image = o.getComponent<Image>();
        w.text = o.getComponent<Text>();
        w.drive = o.getComponent<DriveControl>();
        w.canvas = o.getComponent<Canvas>();
        w.values = w.read();
        return w;
    }
    // Reads the live components again through the stored pointers, so it may run only while those
    // are valid. A missing component leaves its defaults, which then compare equal each time.
    Values read() const {
        Values v;
        v.scale = {object->localScale().x, object->localScale().y};
        if (rect) {
            v.anchorMin = rect->anchorMin, v.anchorMax = rect->anchorMax, v.pivot = rect->pivot;
            v.anchoredPosition = rect->anchoredPosition, v.sizeDelta = rect->sizeDelta;
        }
        if (image) {
            v.imageAlpha = image->color.w, v.fill = image->fillAmount, v.sprite = image->sprite();
            v.raycastTarget = image->raycastTarget;
        }
        if (text) v.textAlpha = text->color.w, v.textEmpty = text->text().empty();
        if (drive) v.driveInUse = drive->inUse();
        if (canvas) v.sortOrder = canvas->sortOrder;
        return v;
    }
};

// Appends one canvas's tree to the layout. The safe area and scale in L must be set before a walk
// starts.
struct Walker {
    Engine& engine;
    UiLayout& L;
    const ScreenRect& window;
    int order;
    std::vector<Watched>* watched;  // null: nothing kept
    void walk(GameObject& o, const Frame& parent, int parentIndex) {
        if (!o.activeInHierarchy()) return;
        // Kept before the steering test below, so a control that is skipped now is still watched
        // and its coming into use rebuilds the layout.
        if (watched) watched->push_back(Watched::of(o));
        // Steering the current control type does not use is not on screen (the arrows in wheel mode).
        if (const DriveControl* dc = o.getComponent<DriveControl>(); dc && dc->enabled() && !dc->inUse()) return;
        UiElement e;
        e.object = o.id();
        e.canvasOrder = order;
        e.parent = parentIndex;
        Frame mine = parent;
        mine.canvasFrame = false;
        // An inner canvas starts again from the safe area but keeps the order of the outer canvas
        // it is walked with.
        if (o.getComponent<Canvas>()) {
            e.rect = L.safeArea;
            mine = {L.safeArea, L.safeScale, true};
        } else if (const RectTransform* rt = o.getComponent<RectTransform>()) {
            // Something that takes presses is never treated as a backdrop, so a stretched button
            // stays in the safe area, clear of the banners.
            if (parent.canvasFrame && isStretched(*rt) && !takesPointerEvents(o)) {
                // A backdrop fills the window; what it holds stays in the safe area.
                e.backdrop = true;
                e.rect = window;
                // Restores the canvasFrame flag cleared above, so a stretched child of a backdrop
                // is a backdrop too.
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
        // An index and not a pointer, because the children's push_back calls may move the
        // elements.
        int index = static_cast<int>(L.elements.size());
        L.elements.push_back(e);
        for (ObjectId c : o.children())
            if (GameObject* child = engine.get(c)) walk(*child, mine, index);
    }
};

// The banners, the full-screen ad and the safe area: read afresh for every query (a handful of values).
void placeBanners(Engine& engine, UiLayout& L) {
    // Fills in everything the walk depends on. With a free area of 1920 x 980 the scale is about
    // 0.907, so the safe area is about 1742 x 980 with some 89 left free on either side.
    AdNetwork& net = engine.adNetwork();
    for (const BannerOnScreen& b : net.bannersOnScreen())
        L.banners.push_back(UiLayout::bannerRect(static_cast<int>(b.position), b.width, b.height));
    L.fullScreenAd = net.showingKind().has_value();
    ScreenRect free = UiLayout::freeArea(L.banners, &L.safeScale);
    // The reference screen, scaled into the free area and centred in it.
    glm::vec2 size = glm::vec2(UiLayout::kWidth, UiLayout::kHeight) * L.safeScale;
    glm::vec2 at = (free.min + free.max - size) / 2.0f;
    L.safeArea = {at, at + size};
}

// Lays out root canvases given in hierarchy order.
void layOut(Engine& engine, UiLayout& L, const ScreenRect& window, std::vector<std::pair<int, GameObject*>>& canvases,
            std::vector<Watched>* watched) {
    // The sort must be stable: canvases of equal sort order keep their hierarchy order, and the
    // later one lies on top.
    std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, o] : canvases) {
        Walker w{engine, L, window, order, watched};
        w.walk(*o, Frame{L.safeArea, L.safeScale, true}, -1);
    }
}

// Starts at the parent, so an object's own canvas does not count.
bool underCanvas(const GameObject& o) {
    for (GameObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return true;
    return false;
}

bool sameRect(const ScreenRect& a, const ScreenRect& b) { return a.min == b.min && a.max == b.max; }

// The layouts an engine keeps, one per window asked about (the renderer's, the input's), with the
// canvases that are awake in it.
class KeptLayouts : public EngineSystem {
public:
    explicit KeptLayouts(Engine& e) : engine_(e) {}
    std::vector<const Canvas*> canvases;

    // Returns the kept layout for this window if it still holds, or rebuilds it in place. The
    // reference points into an entry that a later call may rewrite, so it should not be held
    // across queries.
    const UiLayout& get(const ScreenRect& window) {
        UiLayout fresh;
        placeBanners(engine_, fresh);
        Entry* entry = nullptr;
        for (Entry& e : entries_)
            if (e.used && sameRect(e.window, window)) entry = &e;
        if (!entry) {
            // The one used longest ago makes room.
            entry = &entries_[0];
            // An unused entry is taken before any used one is given up.
            for (Entry& e : entries_)
                if (!e.used || e.lastUse < entry->lastUse) entry = &e;
            // The entry still describes another window, so it must fail the reuse test below even
            // if its version and banners match.
            entry->used = false;
        }
        entry->lastUse = ++uses_;
        // The order matters: the version is compared before the watched values are read, because
        // their pointers may dangle once the tree has changed.
        if (entry->used && entry->version == engine_.hierarchyVersion() && sameBanners(entry->layout, fresh) &&
            std::all_of(entry->watched.begin(), entry->watched.end(), [](const Watched& w) { return w.read() == w.values; }))
            return entry->layout;
        ++rebuilds_;
        entry->used = true;
        entry->window = window;
        entry->version = engine_.hierarchyVersion();
        entry->watched.clear();
        // Brings the banners, safe area and scale along with an empty element list, so layOut can
        // start at once.
        entry->layout = std::move(fresh);
        std::vector<std::pair<int, GameObject*>> roots = rootCanvases();
        layOut(engine_, entry->layout, window, roots, &entry->watched);
        return entry->layout;
    }
    uint64_t rebuilds() const { return rebuilds_; }

private:
    struct Entry {
        bool used = false;
        ScreenRect window;
        uint64_t version = 0, lastUse = 0;
        std::vector<Watched> watched;
        UiLayout layout;
    };
    static bool sameBanners(const UiLayout& a, const UiLayout& b) {
        return a.fullScreenAd == b.fullScreenAd && a.banners.size() == b.banners.size() &&
               std::equal(a.banners.begin(), a.banners.end(), b.banners.begin(), sameRect);
    }
    // The awake canvases that are active and not inside another, in hierarchy order (as a walk of the
    // whole tree would meet them), with their sort order.
    std::vector<std::pair<int, GameObject*>> rootCanvases() const {
        std::vector<std::pair<std::vector<size_t>, GameObject*>> keyed;
        const std::vector<ObjectId>& scene = engine_.sceneRoots();
        const std::vector<ObjectId>& persistent = engine_.persistentRoots();
        for (const Canvas* cv : canvases) {
            GameObject* o = engine_.get(cv->objectId());
            if (!o || !o->activeInHierarchy() || underCanvas(*o)) continue;
            // Where it is in a walk: the root's place among the roots, then each step's place among siblings.
            std::vector<size_t> key;
            // Climbs to the root noting each step's place, so the key comes out leaf first and is
            // reversed below. A canvas that is the second child of the third scene root gets 1,
            // then 2, and ends as 2, 1.
            const GameObject* a = o;
            for (const GameObject* p = a->parent(); p; a = p, p = p->parent()) {
                const auto& kids = p->children();
                key.push_back(static_cast<size_t>(std::find(kids.begin(), kids.end(), a->id()) - kids.begin()));
            }
            if (auto it = std::find(scene.begin(), scene.end(), a->id()); it != scene.end())
                key.push_back(static_cast<size_t>(it - scene.begin()));
            else if (auto jt = std::find(persistent.begin(), persistent.end(), a->id()); jt != persistent.end())
                key.push_back(scene.size() + static_cast<size_t>(jt - persistent.begin()));
            else
                continue;  // not in the world
            std::reverse(key.begin(), key.end());
            keyed.push_back({std::move(key), o});
        }
        // Keys compare element by element, which gives the order of a depth-first walk.
        std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::pair<int, GameObject*>> out;
        for (auto& [key, o] : keyed) out.push_back({o->getComponent<Canvas>()->sortOrder, o});
        return out;
    }

    Engine& engine_;
    Entry entries_[3];
    uint64_t uses_ = 0, rebuilds_ = 0;
};

// The initialiser is there for its side effect, registering the factory that makes a KeptLayouts
// for an engine; the comma expression only supplies the value true.
[[maybe_unused]] const bool registered = (registerEngineSystem(
                                              5, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<KeptLayouts>(e); }),
                                          true);

KeptLayouts* keptLayouts() {
    Engine* e = Engine::current();
    return e ? e->system<KeptLayouts>() : nullptr;
}

}  // namespace

// Uses the current engine; without one, or without the system in it, the canvas is not noted.
void canvasAwoke(Canvas& canvas) {
    if (KeptLayouts* k = keptLayouts()) k->canvases.push_back(&canvas);
}

void canvasDestroyed(Canvas& canvas) {
    if (KeptLayouts* k = keptLayouts()) std::erase(k->canvases, &canvas);
}

// Lays everything out from scratch and watches nothing. It finds canvases by visiting the engine's
// objects, so it does not depend on the list that awake fills.
UiLayout UiLayout::build(Engine& engine, const ScreenRect& window) {
    UiLayout L;
    placeBanners(engine, L);
    std::vector<std::pair<int, GameObject*>> canvases;
    engine.forEachObject([&](GameObject& o) {
        const Canvas* cv = o.getComponent<Canvas>();
        if (!cv || !o.activeInHierarchy() || underCanvas(o)) return;  // an inner one is laid out with its outer canvas
        canvases.push_back({cv->sortOrder, &o});
    });
    layOut(engine, L, window, canvases, nullptr);
    return L;
}

const UiLayout& UiLayout::of(Engine& engine, const ScreenRect& window) {
    if (KeptLayouts* k = engine.system<KeptLayouts>()) return k->get(window);
    // Without the system, the result lives in one scratch layout per thread, and the next call on
    // that thread overwrites it.
    static thread_local UiLayout scratch;
    scratch = build(engine, window);
    return scratch;
}

const UiElement* UiLayout::find(ObjectId id) const {
    for (const UiElement& e : elements)
        if (e.object == id) return &e;
    return nullptr;
}

// Searches from the end because later elements lie on top. An image that is a raycast target can
// be the answer, even with no control on it.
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
    // Only the topmost element is asked, then its parents: a caption on a button leads to the
    // button, while a plain panel in front stops the press from reaching a control behind it.
    for (GameObject* a = topmost(engine, p); a; a = a->parent())
        if (takesPointerEvents(*a)) return a;
    return nullptr;
}

// Returns an empty string when everything the object draws can be seen, otherwise the first reason
// found. One hidden or cut-off part is enough to fail the whole object.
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
    // The nearest control at or above an element, or -1 when there is none; the caller must rule
    // out -1, or two elements without a control would pass as parts of the same one.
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
    // The walk puts an object's descendants directly after it, so the first element outside the
    // subtree ends the loop.
    for (int j = index; j < static_cast<int>(elements.size()) && isWithin(j, index); ++j)
        if (elements[static_cast<size_t>(j)].paints) drawn.push_back(j);
    // If the object paints, only its own drawing is tested and its children's are left out.
    if (elements[static_cast<size_t>(index)].paints) drawn = {index};
    if (drawn.empty()) return "draws nothing";
    for (int d : drawn) {
        ScreenRect r = rectOf(d);
        if (r.size().x <= 0.5f || r.size().y <= 0.5f) return "has no size on screen";
        if (!r.inside(kScreen)) return "not inside the screen";
        if (fullScreenAd) return "covered by a full-screen ad";
        for (const ScreenRect& b : banners)
            if (b.overlaps(r)) return "covered by a banner";
        // Only elements after d can lie over it; those within the object itself are skipped.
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
