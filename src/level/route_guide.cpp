#include "level/route_guide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "level/gamemanager.h"
#include "platform/media/render_components.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

namespace {
constexpr int kDots = 48;
const Color kHidden{1, 1, 1, 0};

glm::vec2 flat(glm::vec3 p) { return {p.x, p.z}; }

GameObject* canvasOf(Engine& e) {
    for (ObjectId id : e.sceneRoots())
        if (GameObject* o = e.get(id); o && o->name == "Canvas") return o;
    return nullptr;
}

GameObject& uiBox(Engine& e, const std::string& name, GameObject* parent, glm::vec2 centre, glm::vec2 size) {
    GameObject& o = e.createObject(name, parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.anchoredPosition = centre;
    rt.sizeDelta = size;
    auto& img = o.addComponent<Image>();
    img.raycastTarget = false;  // the map never takes a press meant for the controls
    img.color = kHidden;
    return o;
}
}  // namespace

bool RouteGuide::readRoute() {
    dotsPlaced_ = false;
    arrowsPlaced_ = false;
    points_.clear();
    lengths_.clear();
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm || !MainMenuState::School_Car) return false;
    level_ = gm->levelContents[MainMenuState::LevelNo2];
    GameObject* level = level_.get();
    GameObject* route = level ? level->find("route").get() : nullptr;
    if (!route) return false;
    for (ObjectId id : route->children()) {
        GameObject* p = engine().get(id);
        if (p && p->tag != "reckless") points_.push_back(flat(p->position()));
    }
    if (points_.size() < 2) {
        points_.clear();
        return false;
    }
    float total = 0;
    ordered_ = true;
    lo_ = hi_ = points_[0];
    for (size_t i = 0; i < points_.size(); ++i) {
        if (i) total += glm::distance(points_[i - 1], points_[i]);
        lengths_.push_back(total);
        ordered_ = ordered_ && std::isfinite(total);
        lo_ = glm::min(lo_, points_[i]);
        hi_ = glm::max(hi_, points_[i]);
    }
    return true;
}

// (Inlined where it is used: the arrows ask for three points each, every frame.)
[[gnu::always_inline]] inline glm::vec2 RouteGuide::at(float s, size_t& from) const {
    s = std::clamp(s, 0.0f, lengths_.back());
    // The first point whose distance along the route is beyond s (none of those before `from` is).
    size_t i = from;
    if (ordered_ && i > 0 && i - 1 < lengths_.size() && lengths_[i - 1] <= s) {
        while (i < lengths_.size() && lengths_[i] <= s) ++i;
    } else {
        i = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), s) - lengths_.begin());
    }
    i = std::clamp<size_t>(i, 1, points_.size() - 1);
    from = i;  // the segment's start lies at or before s, so it may start the next search beyond s
    const float seg = lengths_[i] - lengths_[i - 1];
    const float f = seg > 1e-6f ? (s - lengths_[i - 1]) / seg : 0;
    return points_[i - 1] + (points_[i] - points_[i - 1]) * f;
}

glm::vec2 RouteGuide::at(float s) const {
    size_t from = 0;
    return at(s, from);
}

glm::vec2 RouteGuide::direction(float s) const {
    glm::vec2 d = at(s + 1.0f) - at(s - 1.0f);
    return glm::length(d) > 1e-6f ? glm::normalize(d) : glm::vec2(0, 1);
}

float RouteGuide::project(glm::vec2 p, float from, float to) const {
    float best = from, bestD = 1e30f;
    // The segments that reach `from` and start no later than `to`, in order.
    const size_t first =
        ordered_ ? static_cast<size_t>(std::lower_bound(lengths_.begin(), lengths_.end(), from) - lengths_.begin()) : 1;
    for (size_t i = std::max<size_t>(first, 1); i < points_.size(); ++i) {
        if (lengths_[i] < from) continue;
        if (lengths_[i - 1] > to) {
            if (ordered_) break;
            continue;
        }
        const glm::vec2 a = points_[i - 1], d = points_[i] - a;
        const float dd = glm::dot(d, d);
        float t = dd > 1e-9f ? std::clamp(glm::dot(p - a, d) / dd, 0.0f, 1.0f) : 0;
        const float s = std::clamp(lengths_[i - 1] + t * (lengths_[i] - lengths_[i - 1]), from, to);
        size_t from = i;
        const float dist = glm::distance(at(s, from), p);
        if (dist < bestD) bestD = dist, best = s;
    }
    return best;
}

glm::vec2 RouteGuide::mapPoint(glm::vec2 g) const {
    const glm::vec2 span = glm::max(hi_ - lo_, glm::vec2(1));
    const float scale = (mapSize - 40) / std::max(span.x, span.y);
    const glm::vec2 mid = (lo_ + hi_) * 0.5f;
    // Seen from above with north (+z) up, the world's +x lies to the left.
    return mapPosition + glm::vec2(-(g.x - mid.x), g.y - mid.y) * scale;
}

void RouteGuide::build() {
    built_ = true;
    Engine& e = engine();
    for (int i = 0; i < std::clamp(arrows, 0, 64); ++i) {
        GameObject& a = e.createObject("RouteArrow");
        auto& mr = a.addComponent<MeshRenderer>();
        mr.mesh = "arrow";
        mr.castShadows = false;
        mr.tint = kHidden;
        a.placeLocalScale(glm::vec3(1.2f, 1, 1.2f));
        arrowObjects_.push_back({ObjectRef(&a), a.getComponent<MeshRenderer>()});
    }
    GameObject* canvas = canvasOf(e);
    if (!canvas) return;
    // One layer under every other element of the HUD: a panel or an offer that opens covers the map.
    GameObject& layer = e.createObject("RouteMapLayer", canvas);
    auto& rt = layer.addComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
    layer.setSiblingIndex(0);
    auto mark = [](GameObject& o) { return Mark{ObjectRef(&o), o.getComponent<RectTransform>(), o.getComponent<Image>()}; };
    map_ = mark(uiBox(e, "RouteMap", &layer, mapPosition, {mapSize, mapSize}));
    for (int i = 0; i < kDots; ++i) dots_.push_back(mark(uiBox(e, "RouteDot", &layer, mapPosition, {9, 9})));
    finishMark_ = mark(uiBox(e, "RouteFinish", &layer, mapPosition, {22, 22}));
    carMark_ = mark(uiBox(e, "RouteCar", &layer, mapPosition, {20, 20}));
}

void RouteGuide::findOwnObjects() {
    // Nothing is destroyed without the engine's hierarchy version changing.
    const uint64_t version = engine().hierarchyVersion();
    if (version == standingAt_) return;
    standingAt_ = version;
    arrowsPlaced_ = false;  // the objects may be others now
    for (Arrow& a : arrowObjects_) a.standing = a.object.get();
    for (Mark* m : {&map_, &carMark_, &finishMark_}) {
        m->standing = m->object.get();
        m->painted = false;
    }
    for (Mark& d : dots_) {
        d.standing = d.object.get();
        d.painted = false;
    }
    dotsCurrent_ = false;
}

void RouteGuide::hideAll() {
    findOwnObjects();
    arrowsPlaced_ = false;
    for (const Arrow& a : arrowObjects_)
        if (a.standing && a.mesh) a.mesh->tint = kHidden;
    auto hide = [](Mark& m) {
        m.painted = false;
        if (m.standing && m.image) m.image->color = kHidden;
    };
    hide(map_);
    hide(carMark_);
    hide(finishMark_);
    for (Mark& d : dots_) hide(d);
    dotsCurrent_ = false;
}

void RouteGuide::lateUpdate() {
    Gamemanager* gm = Gamemanager::instance.get();
    if (!built_) build();
    if (!gm) return;
    if (level_.get() != gm->levelContents[MainMenuState::LevelNo2].get() || points_.empty()) {
        placed_ = false;
        if (!readRoute()) {
            hideAll();
            return;
        }
    }
    GameObject* car = gm->playerCar().get();
    // Only while the player drives: not in the intro, a cut-scene or after the finish.
    GameObject* cam = gm->drivecamera.get();
    if (!car || !car->activeInHierarchy() || !cam || !cam->activeInHierarchy()) {
        hideAll();
        return;
    }
    const glm::vec2 pos = flat(car->position());
    s_ = placed_ ? project(pos, s_ - 4, s_ + 30) : project(pos, 0, lengths_.back());
    placed_ = true;
    const float end = lengths_.back();
    findOwnObjects();
    // Above the road and tipped up towards the driver, so that the camera behind the car sees each
    // one whole rather than edge-on; it points along the route, into the turn where it bends.
    static const glm::quat kTilt = glm::angleAxis(glm::radians(-60.0f), glm::vec3(1, 0, 0));
    // The arrows stand as they were placed while the car is where it was on the same route (it waits
    // at a light or a stop line), nothing moved them since and the guide did not hide them.
    const ArrowsFor arrowsFor{s_, ahead, spacing, end};
    bool arrowsStand = arrowsPlaced_ && std::memcmp(&arrowsFor_, &arrowsFor, sizeof arrowsFor) == 0;
    for (size_t i = 0; arrowsStand && i < arrowObjects_.size(); ++i)
        if (const GameObject* o = arrowObjects_[i].standing; o && o->transformVersion() != arrowObjects_[i].placedVersion)
            arrowsStand = false;
    arrowsFor_ = arrowsFor;
    arrowsPlaced_ = true;
    size_t from = 0;  // the arrows lie ever further along: each looks for its place from the last's
    for (size_t i = 0; !arrowsStand && i < arrowObjects_.size(); ++i) {
        GameObject* o = arrowObjects_[i].standing;
        if (!o) continue;
        MeshRenderer* mr = arrowObjects_[i].mesh;
        const float s = s_ + ahead + spacing * static_cast<float>(i);
        if (!mr) continue;
        if (s > end - 1) {
            mr->tint = kHidden;
            continue;
        }
        // As at(s) and direction(s), the points found in order along the route.
        const glm::vec2 behind = at(s - 1.0f, from);
        size_t next = from;
        const glm::vec2 p = at(s, next);
        const glm::vec2 across = at(s + 1.0f, next) - behind;
        const glm::vec2 d = glm::length(across) > 1e-6f ? glm::normalize(across) : glm::vec2(0, 1);
        // The turn is a function of the direction alone, kept while the direction holds bit for bit (it
        // does along a straight stretch, as the city's streets are).
        Arrow& arrow = arrowObjects_[i];
        if (!arrow.turned || std::memcmp(&arrow.turnedFor, &d, sizeof d) != 0) {
            arrow.turn = glm::angleAxis(std::atan2(d.x, d.y), glm::vec3(0, 1, 0)) * kTilt;
            arrow.turnedFor = d;
            arrow.turned = true;
        }
        // (Placed and turned at once: the same values as setPosition then setRotation give.) The arrows
        // are the guide's own marks, shown rather than moved, with nothing of physics on them: at the
        // scene's root they are placed without a record of a move.
        if (!o->parent()) {
            o->placeLocalPosition({p.x, 2.2f, p.y});
            o->placeLocalRotation(arrow.turn);
        } else {
            o->setWorldPose({p.x, 2.2f, p.y}, arrow.turn);
        }
        arrow.placedVersion = o->transformVersion();
        // Brightest just ahead, fading into the distance.
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(arrowObjects_.size());
        mr->tint = Color{1, 1, 1, 0.35f + 0.6f * fade};
    }
    // A mark painted just so last time is left as it is: the marks are the guide's own and nothing
    // else writes them (after the tree changed or the guide hid them, each is painted anew).
    auto paint = [](Mark& m, glm::vec2 centre, Color c) {
        if (!m.standing) return;
        if (m.painted && std::memcmp(&m.paintedAt, &centre, sizeof centre) == 0 &&
            std::memcmp(&m.paintedColor, &c, sizeof c) == 0)
            return;
        if (m.rect) m.rect->anchoredPosition = centre;
        if (m.image) m.image->color = c;
        m.painted = true;
        m.paintedAt = centre;
        m.paintedColor = c;
    };
    paint(map_, mapPosition, Color{0.05f, 0.07f, 0.1f, 0.7f});
    // The dots stand still on the map while the route and the map's place and size stay the same.
    // (Compared bit for bit: a -0 or a NaN there is a change too.)
    const MapPlace place{mapSize, mapPosition};
    if (!dotsPlaced_ || std::memcmp(&dotsFor_, &place, sizeof place) != 0 || dotSpots_.size() != dots_.size()) {
        dotSpots_.clear();
        for (size_t i = 0; i < dots_.size(); ++i) {
            const float s = end * static_cast<float>(i) / static_cast<float>(dots_.size() - 1);
            dotSpots_.push_back({s, mapPoint(at(s))});
        }
        finishSpot_ = mapPoint(points_.back());
        dotsFor_ = place;
        dotsPlaced_ = true;
        dotsCurrent_ = false;
    }
    // The dots lie in order along the route while every length is a number: those still to go are the
    // last dotsAhead_ of them as long as the dot before them is behind the car and the first of them
    // is not.
    const size_t behind = dotSpots_.size() - std::min(dotsAhead_, dotSpots_.size());
    const bool sameAhead = (behind == 0 || dotSpots_[behind - 1].along < s_) &&
                           (behind == dotSpots_.size() || dotSpots_[behind].along >= s_);
    if (!dotsCurrent_ || !sameAhead || !ordered_) {
        size_t ahead = 0;
        for (const DotSpot& d : dotSpots_) ahead += d.along >= s_ ? 1 : 0;
        for (size_t i = 0; i < dots_.size(); ++i) {
            // The way still to go is bright, the way behind dim.
            const DotSpot& d = dotSpots_[i];
            paint(dots_[i], d.onMap, d.along >= s_ ? Color{1, 0.85f, 0.1f, 1} : Color{0.6f, 0.6f, 0.6f, 0.6f});
        }
        dotsCurrent_ = true;
        dotsAhead_ = ahead;
    }
    paint(finishMark_, finishSpot_, Color{0.2f, 0.85f, 0.3f, 1});
    paint(carMark_, mapPoint(pos), Color{0.2f, 0.6f, 1, 1});
}

STOPLINE_COMPONENT(RouteGuide) {
    t.field("arrows", &RouteGuide::arrows)
        .field("spacing", &RouteGuide::spacing)
        .field("ahead", &RouteGuide::ahead)
        .field("mapSize", &RouteGuide::mapSize)
        .field("mapPosition", &RouteGuide::mapPosition);
}

}  // namespace stopline
