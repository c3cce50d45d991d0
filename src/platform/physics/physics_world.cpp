#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace stopline::phys {

namespace {

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

using Shape = World::Shape;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int64_t kMaxCellsPerCollider = 64;  // bigger boxes are tested against every query instead
constexpr int64_t kMaxCellsPerQuery = 4096;   // beyond this a linear scan is cheaper than the grid
constexpr float kCellLimit = 1.0e9f;          // cell coordinates stay well inside int32

glm::vec2 xz(glm::vec3 v) {
    return {v.x, v.z};
}
bool allFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
glm::vec3 lift(glm::vec2 v) {
    return {v.x, 0.0f, v.y};
}

glm::vec3 maskAxes(glm::vec3 v, bool fx, bool fy, bool fz) {
    return {fx ? 0.0f : v.x, fy ? 0.0f : v.y, fz ? 0.0f : v.z};
}
glm::vec3 maskPosition(glm::vec3 v, const Constraints& c) {
    return maskAxes(v, c.freezePosX, c.freezePosY, c.freezePosZ);
}
glm::vec3 maskRotation(glm::vec3 v, const Constraints& c) {
    return maskAxes(v, c.freezeRotX, c.freezeRotY, c.freezeRotZ);
}

// The parts of a shape that follow from where its centre is; the axes and extents stay.
void placeShape(Shape& s, glm::vec3 center) {
    s.c = xz(center);
    s.yc = center.y;
    glm::vec2 ext{std::abs(s.ax.x) * s.h.x + std::abs(s.az.x) * s.h.y,
                  std::abs(s.ax.y) * s.h.x + std::abs(s.az.y) * s.h.y};
    s.lo = s.c - ext;
    s.hi = s.c + ext;
}

Shape makeShape(glm::vec3 center, glm::quat rot, glm::vec3 half) {
    Shape s;
    glm::vec3 fwd = rot * glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec2 f = xz(fwd);
    float len = glm::length(f);
    // A box pitched upright has no heading in the ground plane; it keeps the world's.
    s.az = len > 1e-6f ? f / len : glm::vec2(0.0f, 1.0f);
    s.ax = {s.az.y, -s.az.x};
    s.h = {half.x, half.z};
    s.hy = half.y;
    placeShape(s, center);
    return s;
}

float radius(const Shape& s, glm::vec2 u) {
    return s.h.x * std::abs(glm::dot(s.ax, u)) + s.h.y * std::abs(glm::dot(s.az, u));
}

bool boxesMeet(glm::vec2 alo, glm::vec2 ahi, glm::vec2 blo, glm::vec2 bhi) {
    return alo.x <= bhi.x && blo.x <= ahi.x && alo.y <= bhi.y && blo.y <= ahi.y;
}

// Smallest ground-plane push (along n, pointing from b to a) that separates a, shifted by off,
// from b grown by margin. Positive when they overlap.
float penetration(const Shape& a, glm::vec3 off, const Shape& b, float margin, glm::vec2* n) {
    glm::vec2 d = b.c - (a.c + xz(off));
    const glm::vec2 axes[4] = {a.ax, a.az, b.ax, b.az};
    float best = kInf;
    for (glm::vec2 u : axes) {
        float s = glm::dot(d, u);
        float depth = radius(a, u) + radius(b, u) + margin - std::abs(s);
        if (depth < best) {
            best = depth;
            if (n) *n = s > 0.0f ? -u : u;
        }
    }
    return best;
}

float heightOverlap(const Shape& a, float offY, const Shape& b) {
    return a.hy + b.hy - std::abs(b.yc - (a.yc + offY));
}

struct Sweep {
    float enter = -kInf, exit = kInf;
    glm::vec3 normal{0.0f};
};

// Narrows the interval of t in which the projections on one axis overlap, a moving by t * dd.
bool narrow(float s0, float r, float dd, glm::vec3 u, bool closed, Sweep& out) {
    if (std::abs(dd) < 1e-9f) return closed ? std::abs(s0) <= r : std::abs(s0) < r;
    float t1 = (s0 - r) / dd, t2 = (s0 + r) / dd;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > out.enter) {
        out.enter = t1;
        out.normal = dd > 0.0f ? -u : u;
    }
    out.exit = std::min(out.exit, t2);
    return out.enter <= out.exit;
}

// Separating axes under pure translation: a moved by t * d overlaps b exactly while every axis does.
bool sweepBoxes(const Shape& a, glm::vec3 off, const Shape& b, glm::vec3 d, float margin, float heightReach,
                bool closedHeight, Sweep& out) {
    glm::vec2 ca = a.c + xz(off);
    glm::vec2 dd = xz(d);
    const glm::vec2 axes[4] = {a.ax, a.az, b.ax, b.az};
    for (glm::vec2 u : axes) {
        float r = radius(a, u) + radius(b, u) + margin;
        if (!narrow(glm::dot(b.c - ca, u), r, glm::dot(dd, u), lift(u), false, out)) return false;
    }
    return narrow(b.yc - (a.yc + off.y), heightReach, d.y, {0.0f, 1.0f, 0.0f}, closedHeight, out);
}

uint64_t cellKey(int32_t x, int32_t z) {
    return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(z));
}

uint64_t pairKey(uint32_t self, uint32_t other) {
    return (uint64_t(self) << 32) | other;
}

}  // namespace

World::World(const WorldDef& def) : def_(def) {
    if (!(def_.cellSize > 0.0f)) def_.cellSize = 8.0f;
    def_.maxSlideIterations = std::max(1, def_.maxSlideIterations);
}

// ---- handles (looked up in the header) ----

// ---- bodies ----

BodyId World::createBody(const BodyDef& def) {
    uint32_t index;
    if (!freeBodies_.empty()) {
        index = freeBodies_.back();
        freeBodies_.pop_back();
    } else {
        index = uint32_t(bodies_.size());
        bodies_.emplace_back();
    }
    Body& b = bodies_[index];
    b.def = def;
    b.def.rotation = glm::normalize(def.rotation);
    b.alive = true;
    b.colliders.clear();
    b.stepStart = def.position;
    ++liveBodies_;
    ++bodyCollidersVersion_;
    return {index, b.generation};
}

void World::destroyBody(BodyId id) {
    Body* b = bodyAt(id);
    if (!b) return;
    std::vector<uint32_t> owned;
    owned.swap(b->colliders);
    for (uint32_t c : owned) destroyColliderAt(c);
    b->alive = false;
    if (++b->generation == 0) b->generation = 1;
    freeBodies_.push_back(id.index);
    --liveBodies_;
    ++bodyCollidersVersion_;
}

glm::vec3 World::position(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.position : glm::vec3(0.0f);
}
glm::quat World::rotation(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}
glm::vec3 World::velocity(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.velocity : glm::vec3(0.0f);
}
glm::vec3 World::angularVelocity(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.angularVelocity : glm::vec3(0.0f);
}
float World::drag(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.drag : 0.0f;
}
bool World::kinematic(BodyId id) const {
    const Body* b = bodyAt(id);
    return b && b->def.kinematic;
}
Constraints World::constraints(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.constraints : Constraints{};
}
uint64_t World::user(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? b->def.user : 0;
}

void World::setPosition(BodyId id, glm::vec3 p) {
    if (Body* b = bodyAt(id)) {
        b->def.position = p;
        moveBodyShapes(*b);
    }
}
void World::setRotation(BodyId id, glm::quat q) {
    if (Body* b = bodyAt(id)) {
        b->def.rotation = glm::normalize(q);
        refreshBodyShapes(*b);
    }
}
void World::setPose(BodyId id, glm::vec3 p, glm::quat q) {
    if (Body* b = bodyAt(id)) {
        const glm::quat rotation = glm::normalize(q);
        // The same pose, bit for bit: its colliders' shapes (and their cells) follow from it alone.
        const bool turned = !sameBits(b->def.rotation, rotation);
        if (!turned && sameBits(b->def.position, p)) return;
        b->def.position = p;
        b->def.rotation = rotation;
        // Once: the shapes follow from the pose alone (and only their places from a move without a turn).
        if (turned) refreshBodyShapes(*b);
        else moveBodyShapes(*b);
    }
}
void World::setVelocity(BodyId id, glm::vec3 v) {
    if (Body* b = bodyAt(id)) b->def.velocity = v;
}
void World::setAngularVelocity(BodyId id, glm::vec3 w) {
    if (Body* b = bodyAt(id)) b->def.angularVelocity = w;
}
void World::setDrag(BodyId id, float drag) {
    if (Body* b = bodyAt(id)) b->def.drag = drag;
}
void World::setKinematic(BodyId id, bool kinematic) {
    Body* b = bodyAt(id);
    if (!b) return;
    // Switching to kinematic and straight back is how the game stops a car dead.
    if (kinematic && !b->def.kinematic) {
        b->def.velocity = glm::vec3(0.0f);
        b->def.angularVelocity = glm::vec3(0.0f);
    }
    b->def.kinematic = kinematic;
}
void World::setConstraints(BodyId id, Constraints c) {
    if (Body* b = bodyAt(id)) b->def.constraints = c;
}
void World::setMotion(BodyId id, float drag, bool kinematic, Constraints c, glm::vec3 v, glm::vec3 w) {
    Body* b = bodyAt(id);
    if (!b) return;
    b->def.drag = drag;
    if (kinematic && !b->def.kinematic) {
        b->def.velocity = glm::vec3(0.0f);
        b->def.angularVelocity = glm::vec3(0.0f);
    }
    b->def.kinematic = kinematic;
    b->def.constraints = c;
    b->def.velocity = v;
    b->def.angularVelocity = w;
}
const BodyDef* World::state(BodyId id) const {
    const Body* b = bodyAt(id);
    return b ? &b->def : nullptr;
}

// ---- colliders ----

// Takes a free collider slot and fills it; `body` is the owning body's index, or -1 for a static one.
uint32_t World::newCollider(const ColliderDef& def, const Pose& pose, int32_t body) {
    uint32_t index;
    if (!freeColliders_.empty()) {
        index = freeColliders_.back();
        freeColliders_.pop_back();
    } else {
        index = uint32_t(colliders_.size());
        colliders_.emplace_back();
    }
    Collider& c = colliders_[index];
    c.def = def;
    c.pose = pose;
    c.pose.rotation = glm::normalize(pose.rotation);
    c.alive = true;
    c.body = body;
    c.inGrid = c.large = false;
    c.candBegin = c.candEnd = 0;
    refreshShape(c);
    ++liveColliders_;
    return index;
}

ColliderId World::createCollider(const ColliderDef& def, BodyId bodyId, const Pose& local) {
    if (!bodyAt(bodyId)) return {};
    uint32_t index = newCollider(def, local, int32_t(bodyId.index));
    bodies_[bodyId.index].colliders.push_back(index);
    ++bodyCollidersVersion_;
    return {index, colliders_[index].generation};
}

ColliderId World::createStaticCollider(const ColliderDef& def, const Pose& world) {
    uint32_t index = newCollider(def, world, -1);
    if (colliders_[index].def.enabled) gridInsert(index);
    return {index, colliders_[index].generation};
}

void World::destroyCollider(ColliderId id) {
    Collider* c = colliderAt(id);
    if (!c) return;
    if (c->body >= 0) {
        ++bodyCollidersVersion_;
        auto& list = bodies_[c->body].colliders;
        list.erase(std::find(list.begin(), list.end(), id.index));
    }
    destroyColliderAt(id.index);
}

void World::destroyColliderAt(uint32_t index) {
    Collider& c = colliders_[index];
    dropPairs(index);
    gridRemove(index);
    c.alive = false;
    c.body = -1;
    if (++c.generation == 0) c.generation = 1;
    freeColliders_.push_back(index);
    --liveColliders_;
}

void World::setPose(ColliderId id, const Pose& pose) {
    Collider* c = colliderAt(id);
    if (!c) return;
    const glm::quat rotation = glm::normalize(pose.rotation);
    // The same pose, bit for bit: the shape (kept up to date with its body) and its cells stay as they
    // are. A large one is filed again even so, as before (its place in the list of large ones moves).
    const bool sameFrame = sameBits(c->pose.rotation, rotation) && sameBits(c->pose.scale, pose.scale);
    if ((!c->inGrid || !c->large) && sameFrame && sameBits(c->pose.position, pose.position)) return;
    // A static one moved without a turn or a new scale keeps its shape but for its place.
    const bool placeOnly = sameFrame && c->body < 0;
    c->pose = pose;
    c->pose.rotation = rotation;
    if (placeOnly) moveShape(*c);
    else refreshShape(*c);
    gridUpdate(id.index);
}

void World::setShape(ColliderId id, glm::vec3 center, glm::vec3 size) {
    Collider* c = colliderAt(id);
    if (!c) return;
    c->def.center = center;
    c->def.size = size;
    refreshShape(*c);
    gridUpdate(id.index);
}

void World::setEnabled(ColliderId id, bool enabled) {
    Collider* c = colliderAt(id);
    if (!c || c->def.enabled == enabled) return;
    c->def.enabled = enabled;
    if (!enabled) {
        dropPairs(id.index);
        gridRemove(id.index);
    } else if (c->body < 0) {
        gridInsert(id.index);
    }
}

bool World::enabled(ColliderId id) const {
    const Collider* c = colliderAt(id);
    return c && c->def.enabled;
}
bool World::isTrigger(ColliderId id) const {
    const Collider* c = colliderAt(id);
    return c && c->def.trigger;
}
BodyId World::body(ColliderId id) const {
    const Collider* c = colliderAt(id);
    if (!c || c->body < 0) return {};
    return {uint32_t(c->body), bodies_[c->body].generation};
}
uint64_t World::user(ColliderId id) const {
    const Collider* c = colliderAt(id);
    return c ? c->def.user : 0;
}

World::Shape World::worldShape(ColliderId id) const {
    const Collider* c = colliderAt(id);
    return c ? c->shape : Shape{};
}

void World::refreshShape(Collider& c) {
    glm::vec3 scaledCenter = c.pose.scale * c.def.center;
    glm::vec3 half = 0.5f * glm::abs(c.pose.scale * c.def.size);
    if (c.body < 0) {
        c.offset = c.pose.rotation * scaledCenter;
        c.shape = makeShape(c.pose.position + c.offset, c.pose.rotation, half);
        return;
    }
    const BodyDef& b = bodies_[c.body].def;
    glm::vec3 local = c.pose.position + c.pose.rotation * scaledCenter;
    c.offset = b.rotation * local;
    c.shape = makeShape(b.position + c.offset, b.rotation * c.pose.rotation, half);
}

void World::moveShape(Collider& c) {
    if (!def_.moveShapesInPlace) {
        refreshShape(c);
        return;
    }
    // The centre is the same sum as refreshShape's, of the new place and the same offset.
    placeShape(c.shape, (c.body < 0 ? c.pose.position : bodies_[c.body].def.position) + c.offset);
}

void World::refreshBodyShapes(Body& b) {
    for (uint32_t c : b.colliders) refreshShape(colliders_[c]);
}

void World::moveBodyShapes(Body& b) {
    for (uint32_t c : b.colliders) moveShape(colliders_[c]);
}

// ---- broad phase: a uniform grid over static colliders ----

World::CellRange World::cellRange(glm::vec2 lo, glm::vec2 hi, float cellSize) {
    auto cell = [&](float v) {
        return int32_t(std::floor(std::clamp(v / cellSize, -kCellLimit, kCellLimit)));
    };
    return {cell(lo.x), cell(lo.y), cell(hi.x), cell(hi.y)};
}

bool World::inCells(glm::vec2 lo, glm::vec2 hi, const CellRange& r, float cellSize) {
    // The cell of v is c exactly when c <= v / cellSize < c + 1, as cellRange works it out; c and c + 1
    // are exact as floats while |c| < 2^23 (beyond that, the floor is taken).
    auto is = [&](float v, int32_t c) {
        const float y = std::clamp(v / cellSize, -kCellLimit, kCellLimit);
        if (c <= -(1 << 23) || c >= (1 << 23)) return int32_t(std::floor(y)) == c;
        const float f = static_cast<float>(c);
        return f <= y && y < f + 1.0f;
    };
    return is(lo.x, r.x0) && is(lo.y, r.z0) && is(hi.x, r.x1) && is(hi.y, r.z1);
}

namespace {
// The first float whose cell (as inCells sees it) is at least c: near c cell sizes, found by stepping
// from there; false when not found within a few steps.
bool firstOfCell(int32_t c, float cellSize, float& out) {
    auto cellOf = [&](float v) { return std::floor(std::clamp(v / cellSize, -kCellLimit, kCellLimit)); };
    // The neighbouring floats of a finite v, as std::nextafter gives them.
    auto step = [](float v, bool up) {
        if (v == 0.0f) return up ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        bits = (v > 0) == up ? bits + 1 : bits - 1;  // away from zero, or towards it
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    float v = static_cast<float>(c) * cellSize;
    const float want = static_cast<float>(c);
    for (int guard = 0; cellOf(v) < want; ++guard) {
        if (guard == 64 || !std::isfinite(v)) return false;
        v = step(v, true);
    }
    for (int guard = 0; cellOf(step(v, false)) >= want; ++guard) {
        if (guard == 64 || !std::isfinite(v)) return false;
        v = step(v, false);
    }
    out = v;
    return true;
}

// The last float before `first` (finite, as firstOfCell gives it).
float before(float first) {
    if (first == 0.0f) return -std::numeric_limits<float>::denorm_min();
    uint32_t bits;
    std::memcpy(&bits, &first, sizeof bits);
    bits = first > 0 ? bits - 1 : bits + 1;
    std::memcpy(&first, &bits, sizeof first);
    return first;
}
}  // namespace

World::CellSpans World::cellSpans(const CellRange& r, float cellSize) {
    return cellSpans(r, cellSize, [cellSize](int32_t c, float& out) { return firstOfCell(c, cellSize, out); });
}

template <class FirstOf>
World::CellSpans World::cellSpans(const CellRange& r, float cellSize, FirstOf&& firstOf) {
    CellSpans spans;
    if (!(cellSize > 0) || !std::isfinite(cellSize)) return spans;
    const int32_t edges[4] = {r.x0, r.z0, r.x1, r.z1};
    for (int i = 0; i < 4; ++i) {
        const int32_t c = edges[i];
        if (c < -(1 << 20) || c > (1 << 20)) return spans;  // far out: inCells answers
        float first = 0, next = 0;
        if (!firstOf(c, first) || !firstOf(c + 1, next)) return spans;
        spans.lo[i] = first;
        spans.hi[i] = before(next);  // the last float before the next cell's first
    }
    spans.known = true;
    return spans;
}

World::CellSpans World::spansOf(const CellRange& r) {
    // The first floats of the cells met lately, kept by cell (the cell size is the world's).
    return cellSpans(r, def_.cellSize, [this](int32_t c, float& out) {
        FirstOfCell& kept = firstOfCells_[static_cast<uint32_t>(c) & (kFirstOfCells - 1)];
        if (!kept.known || kept.cell != c) {
            kept.known = firstOfCell(c, def_.cellSize, kept.first);
            kept.cell = c;
        }
        out = kept.first;
        return kept.known;
    });
}

void World::gridInsert(uint32_t index) {
    Collider& c = colliders_[index];
    if (c.inGrid) return;
    c.inGrid = true;
    ++gridVersion_;
    bool finite = std::isfinite(c.shape.lo.x) && std::isfinite(c.shape.lo.y) && std::isfinite(c.shape.hi.x) &&
                  std::isfinite(c.shape.hi.y);
    c.cells = finite ? cellRange(c.shape.lo, c.shape.hi) : CellRange{};
    c.spans = spansOf(c.cells);
    int64_t count = int64_t(c.cells.x1 - c.cells.x0 + 1) * int64_t(c.cells.z1 - c.cells.z0 + 1);
    c.large = !finite || count > kMaxCellsPerCollider;
    if (c.large) {
        largeStatics_.push_back(index);
        return;
    }
    for (int32_t x = c.cells.x0; x <= c.cells.x1; ++x)
        for (int32_t z = c.cells.z0; z <= c.cells.z1; ++z) cells_[cellKey(x, z)].push_back(index);
}

void World::gridRemove(uint32_t index) {
    Collider& c = colliders_[index];
    if (!c.inGrid) return;
    c.inGrid = false;
    ++gridVersion_;
    auto unlist = [index](std::vector<uint32_t>& v) {
        auto it = std::find(v.begin(), v.end(), index);
        if (it == v.end()) return;
        *it = v.back();
        v.pop_back();
    };
    if (c.large) {
        unlist(largeStatics_);
        return;
    }
    for (int32_t x = c.cells.x0; x <= c.cells.x1; ++x) {
        for (int32_t z = c.cells.z0; z <= c.cells.z1; ++z) {
            auto it = cells_.find(cellKey(x, z));
            if (it == cells_.end()) continue;
            unlist(it->second);
            if (it->second.empty()) cells_.erase(it);
        }
    }
}

void World::gridUpdate(uint32_t index) {
    Collider& c = colliders_[index];
    if (!c.inGrid) return;
    // Most moves stay within the same cells: nothing to re-file.
    if (!c.large && std::isfinite(c.shape.lo.x) && std::isfinite(c.shape.hi.x) &&
        std::isfinite(c.shape.lo.y) && std::isfinite(c.shape.hi.y) &&
        inCells(c.shape.lo, c.shape.hi, c.cells, c.spans, def_.cellSize))
        return;
    gridRemove(index);
    gridInsert(index);
}

void World::queryStatic(glm::vec2 lo, glm::vec2 hi, std::vector<uint32_t>& out, uint32_t asker) {
    if (!(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y))) return;
    // Asked about the same cells as last time, with nothing filed or taken out since (most questions):
    // the statics found then are looked at, without working the range out anew.
    if (def_.reuseStaticQueries && asker < staticQueries_.size()) {
        const StaticQuery& q = staticQueries_[asker];
        if (q.known && q.gridVersion == gridVersion_ && inCells(lo, hi, q.cells, q.spans, def_.cellSize)) {
            for (uint32_t i : q.filed)
                if (boxesMeet(lo, hi, colliders_[i].shape.lo, colliders_[i].shape.hi)) out.push_back(i);
            return;
        }
    }
    CellRange r = cellRange(lo, hi);
    int64_t count = int64_t(r.x1 - r.x0 + 1) * int64_t(r.z1 - r.z0 + 1);
    if (def_.reuseStaticQueries && count <= kMaxCellsPerQuery) {
        // The statics filed in these cells (and the large ones), in index order, as the asker found
        // them last time: they are the same while the same cells are asked for and nothing was filed
        // or taken out since. Those whose box meets the query, in index order, are the answer.
        if (staticQueries_.size() <= asker) staticQueries_.resize(asker + 1);
        StaticQuery& q = staticQueries_[asker];
        if (!q.known || q.cells != r || q.gridVersion != gridVersion_) {
            q.known = true;
            q.cells = r;
            q.spans = spansOf(r);
            q.gridVersion = gridVersion_;
            q.filed.clear();
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                for (int32_t z = r.z0; z <= r.z1; ++z) {
                    auto it = cells_.find(cellKey(x, z));
                    if (it == cells_.end()) continue;
                    q.filed.insert(q.filed.end(), it->second.begin(), it->second.end());
                }
            }
            q.filed.insert(q.filed.end(), largeStatics_.begin(), largeStatics_.end());
            std::sort(q.filed.begin(), q.filed.end());
            q.filed.erase(std::unique(q.filed.begin(), q.filed.end()), q.filed.end());
        }
        for (uint32_t i : q.filed)
            if (boxesMeet(lo, hi, colliders_[i].shape.lo, colliders_[i].shape.hi)) out.push_back(i);
        return;
    }
    if (++queryStamp_ == 0) {
        for (Collider& c : colliders_) c.stamp = 0;
        queryStamp_ = 1;
    }
    size_t first = out.size();
    auto consider = [&](uint32_t i) {
        Collider& c = colliders_[i];
        if (c.stamp == queryStamp_) return;
        c.stamp = queryStamp_;
        if (boxesMeet(lo, hi, c.shape.lo, c.shape.hi)) out.push_back(i);
    };
    if (count > kMaxCellsPerQuery) {
        // So many cells that a look at every collider is cheaper.
        for (uint32_t i = 0; i < colliders_.size(); ++i)
            if (colliders_[i].alive && colliders_[i].inGrid) consider(i);
    } else {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            for (int32_t z = r.z0; z <= r.z1; ++z) {
                auto it = cells_.find(cellKey(x, z));
                if (it == cells_.end()) continue;
                for (uint32_t i : it->second) consider(i);
            }
        }
        for (uint32_t i : largeStatics_) consider(i);
    }
    // Index order, so that ties between equally early hits never depend on the grid's history.
    std::sort(out.begin() + ptrdiff_t(first), out.end());
}

// ---- pairs ----

void World::dropPairs(uint32_t colliderIndex) {
    std::erase_if(pairs_, [colliderIndex](const Pair& p) {
        return p.self.index == colliderIndex || p.other.index == colliderIndex;
    });
}

void World::addPair(uint32_t self, uint32_t other, bool trigger) {
    newPairs_.push_back({pairKey(self, other), colliderId(self), colliderId(other), trigger});
}

bool World::wasPaired(uint32_t self, uint32_t other) const {
    Pair probe;
    probe.key = pairKey(self, other);
    return std::binary_search(pairs_.begin(), pairs_.end(), probe);
}

void World::emitEvents() {
    std::sort(newPairs_.begin(), newPairs_.end());
    newPairs_.erase(std::unique(newPairs_.begin(), newPairs_.end(),
                                [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                    newPairs_.end());
    auto emit = [this](Event::Kind kind, const Pair& p) {
        events_.push_back(
            {kind, p.self, p.other, colliders_[p.self.index].def.user, colliders_[p.other.index].def.user});
    };
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < newPairs_.size()) {
        if (j == newPairs_.size() || (i < pairs_.size() && pairs_[i].key < newPairs_[j].key)) {
            // A trigger pair reports its exit; a touching contact simply ends.
            if (pairs_[i].trigger) emit(Event::TriggerExit, pairs_[i]);
            ++i;
        } else if (i == pairs_.size() || newPairs_[j].key < pairs_[i].key) {
            emit(newPairs_[j].trigger ? Event::TriggerEnter : Event::CollisionEnter, newPairs_[j]);
            ++j;
        } else {
            if (newPairs_[j].trigger) emit(Event::TriggerStay, newPairs_[j]);
            ++i;
            ++j;
        }
    }
    pairs_.swap(newPairs_);
}

// ---- the step ----

void World::gatherCandidates(Body& b, float reach) {
    for (uint32_t ci : b.colliders) {
        Collider& c = colliders_[ci];
        c.candBegin = uint32_t(candidates_.size());
        if (c.def.enabled) queryStatic(c.shape.lo - reach, c.shape.hi + reach, candidates_, ci);
        c.candEnd = uint32_t(candidates_.size());
    }
}

bool World::depenetrate(uint32_t bodyIndex) {
    Body& b = bodies_[bodyIndex];
    const float push = 1.5f * def_.linearSlop;
    glm::vec3 offset{0.0f};
    bool moved = false;
    auto resolve = [&](uint32_t ai, uint32_t oi) {
        const Collider& a = colliders_[ai];
        const Collider& o = colliders_[oi];
        if (o.def.trigger || !o.def.enabled) return false;
        glm::vec2 shift = xz(offset);
        if (!boxesMeet(a.shape.lo + shift, a.shape.hi + shift, o.shape.lo, o.shape.hi)) return false;
        if (heightOverlap(a.shape, offset.y, o.shape) <= def_.verticalSlop) return false;
        glm::vec2 n2;
        float depth = penetration(a.shape, offset, o.shape, 0.0f, &n2);
        if (depth <= 0.0f) return false;
        glm::vec3 n = lift(n2);
        offset += maskPosition(n * (depth + push), b.def.constraints);
        float into = glm::dot(b.def.velocity, n);
        if (into < 0.0f) b.def.velocity = maskPosition(b.def.velocity - into * n, b.def.constraints);
        bool otherFirst = o.body >= 0 && oi < ai;
        addPair(otherFirst ? oi : ai, otherFirst ? ai : oi, false);
        return true;
    };
    for (int pass = 0; pass < def_.maxSlideIterations; ++pass) {
        bool any = false;
        for (uint32_t ai : b.colliders) {
            const Collider& a = colliders_[ai];
            if (!a.def.enabled || a.def.trigger) continue;
            for (uint32_t k = a.candBegin; k < a.candEnd; ++k) any |= resolve(ai, candidates_[k]);
            for (const BodyCollider& o : bodyColliders_)
                if (o.body != bodyIndex) any |= resolve(ai, o.index);
        }
        if (!any) break;
        moved = true;
    }
    if (moved) {
        b.def.position += offset;
        moveBodyShapes(b);
    }
    return moved;
}

void World::findHit(uint32_t bodyIndex, glm::vec3 offset, glm::vec3 d, Hit& best) const {
    const Body& b = bodies_[bodyIndex];
    float dLen = glm::length(d);
    auto test = [&](uint32_t ai, uint32_t oi) {
        const Collider& a = colliders_[ai];
        const Collider& o = colliders_[oi];
        if (o.def.trigger || !o.def.enabled) return;
        Sweep s;
        float reach = a.shape.hy + o.shape.hy - def_.verticalSlop;
        if (!sweepBoxes(a.shape, offset, o.shape, d, def_.linearSlop, reach, false, s)) return;
        if (s.exit <= 0.0f || s.enter > 1.0f) return;
        float t = s.enter;
        glm::vec3 n = s.normal;
        if (t < 0.0f) {
            // Already within the slop of it: only motion into it is stopped; sliding along goes on.
            glm::vec2 n2;
            penetration(a.shape, offset, o.shape, def_.linearSlop, &n2);
            n = lift(n2);
            if (glm::dot(d, n) >= -1e-5f * dLen) return;
            t = 0.0f;
        }
        if (t < best.t) best = {t, n, ai, oi};
    };
    for (uint32_t ai : b.colliders) {
        const Collider& a = colliders_[ai];
        if (!a.def.enabled || a.def.trigger) continue;
        glm::vec2 lo = glm::min(a.shape.lo, a.shape.lo + xz(d)) + xz(offset) - def_.linearSlop;
        glm::vec2 hi = glm::max(a.shape.hi, a.shape.hi + xz(d)) + xz(offset) + def_.linearSlop;
        auto nearby = [&](uint32_t oi) {
            return boxesMeet(lo, hi, colliders_[oi].shape.lo, colliders_[oi].shape.hi);
        };
        for (uint32_t k = a.candBegin; k < a.candEnd; ++k)
            if (nearby(candidates_[k])) test(ai, candidates_[k]);
        for (const BodyCollider& o : bodyColliders_)
            if (o.body != bodyIndex && nearby(o.index)) test(ai, o.index);
    }
}

void World::sweep(uint32_t bodyIndex, glm::vec3 d) {
    Body& b = bodies_[bodyIndex];
    const Constraints& k = b.def.constraints;
    glm::vec3 offset{0.0f};
    for (int iter = 0; iter < def_.maxSlideIterations; ++iter) {
        if (glm::dot(d, d) == 0.0f) break;
        Hit hit;
        findHit(bodyIndex, offset, d, hit);
        if (hit.t > 1.0f) {
            offset += d;
            d = glm::vec3(0.0f);
            break;
        }
        // Stop a little short of the slop, so that sliding along a row of boxes does not catch on seams.
        offset += d * hit.t + maskPosition(hit.normal * (0.5f * def_.linearSlop), k);
        const Collider& o = colliders_[hit.other];
        bool otherFirst = o.body >= 0 && hit.other < hit.self;
        addPair(otherFirst ? hit.other : hit.self, otherFirst ? hit.self : hit.other, false);
        d *= 1.0f - hit.t;
        float into = glm::dot(d, hit.normal);
        if (into < 0.0f) d = maskPosition(d - into * hit.normal, k);
        float vin = glm::dot(b.def.velocity, hit.normal);
        if (vin < 0.0f) b.def.velocity = maskPosition(b.def.velocity - vin * hit.normal, k);
    }
    // Whatever motion is left after the last allowed hit is dropped: the body stays where it stopped.
    if (offset != glm::vec3(0.0f)) {
        b.def.position += offset;
        moveBodyShapes(b);
    }
}

void World::detect(uint32_t bodyIndex) {
    const Body& b = bodies_[bodyIndex];
    const glm::vec3 moved = b.def.position - b.stepStart;
    const float margin = 2.0f * def_.linearSlop;
    for (uint32_t ai : b.colliders) {
        const Collider& a = colliders_[ai];
        if (!a.def.enabled) continue;
        const Shape& end = a.shape;
        auto classify = [&](uint32_t oi) {
            const Collider& o = colliders_[oi];
            if (!o.def.enabled || (a.def.trigger && o.def.trigger)) return;
            if (a.def.trigger || o.def.trigger) {
                // Reported once, from the solid side when that is a body, else from the trigger's body.
                if (a.def.trigger && o.body >= 0) return;
                bool inside = heightOverlap(end, 0.0f, o.shape) >= 0.0f &&
                              penetration(end, glm::vec3(0.0f), o.shape, 0.0f, nullptr) > 0.0f;
                if (!inside && moved != glm::vec3(0.0f) && !wasPaired(ai, oi)) {
                    // Crossed completely within this step: it still counts as entered.
                    Sweep s;
                    inside = sweepBoxes(end, -moved, o.shape, moved, 0.0f, end.hy + o.shape.hy, true, s) &&
                             s.enter <= 1.0f && s.exit >= 0.0f;
                }
                if (inside) addPair(ai, oi, true);
                return;
            }
            if (o.body >= 0 && oi < ai) return;  // the lower index reports a pair of two bodies
            if (heightOverlap(end, 0.0f, o.shape) > def_.verticalSlop &&
                penetration(end, glm::vec3(0.0f), o.shape, margin, nullptr) > 0.0f)
                addPair(ai, oi, false);
        };
        glm::vec2 lo = glm::min(end.lo, end.lo - xz(moved)) - margin;
        glm::vec2 hi = glm::max(end.hi, end.hi - xz(moved)) + margin;
        for (uint32_t k = a.candBegin; k < a.candEnd; ++k) {
            uint32_t oi = candidates_[k];
            if (boxesMeet(lo, hi, colliders_[oi].shape.lo, colliders_[oi].shape.hi)) classify(oi);
        }
        for (const BodyCollider& o : bodyColliders_)
            if (o.body != bodyIndex && boxesMeet(lo, hi, o.lo, o.hi)) classify(o.index);
    }
}

void World::step(float dt) {
    events_.clear();
    newPairs_.clear();
    candidates_.clear();
    if (!(dt > 0.0f)) dt = 0.0f;
    // The bodies' colliders, in the order of the bodies and their colliders (none comes or goes in a
    // step): the other bodies' ones a body meets are looked for among them. Listed again only after a
    // body or a body's collider came or went.
    if (bodyCollidersAt_ != bodyCollidersVersion_) {
        bodyColliders_.clear();
        for (uint32_t j = 0; j < bodies_.size(); ++j)
            if (bodies_[j].alive)
                for (uint32_t oi : bodies_[j].colliders) bodyColliders_.push_back({oi, j, {}, {}});
        bodyCollidersAt_ = bodyCollidersVersion_;
    }
    for (uint32_t i = 0; i < bodies_.size(); ++i) {
        Body& b = bodies_[i];
        if (!b.alive) continue;
        b.stepStart = b.def.position;
        glm::vec3 d{0.0f};
        if (!b.def.kinematic) {
            const Constraints& k = b.def.constraints;
            // A broken value from outside stops the body rather than poisoning its pose.
            if (!allFinite(b.def.velocity)) b.def.velocity = glm::vec3(0.0f);
            if (!allFinite(b.def.angularVelocity)) b.def.angularVelocity = glm::vec3(0.0f);
            b.def.velocity = maskPosition(b.def.velocity * std::max(0.0f, 1.0f - b.def.drag * dt), k);
            b.def.angularVelocity = maskRotation(b.def.angularVelocity, k);
            float w = glm::length(b.def.angularVelocity);
            if (w * dt > 0.0f) {
                glm::quat turn = glm::angleAxis(w * dt, b.def.angularVelocity / w);
                b.def.rotation = glm::normalize(turn * b.def.rotation);
                refreshBodyShapes(b);
            }
            d = b.def.velocity * dt;
        }
        // Reach covers every path the slide can take within the step, plus the pushes and margins.
        float reach = glm::length(d) + 8.0f * def_.linearSlop;
        gatherCandidates(b, reach);
        if (b.def.kinematic) continue;
        if (depenetrate(i)) {
            candidates_.resize(b.colliders.empty() ? candidates_.size()
                                                   : colliders_[b.colliders.front()].candBegin);
            gatherCandidates(b, reach);
        }
        b.stepStart = b.def.position;
        sweep(i, b.def.velocity * dt);
    }
    // Their boxes where the bodies have come to: what each body's contacts are looked for among
    // (nothing moves while they are).
    for (BodyCollider& o : bodyColliders_) {
        o.lo = colliders_[o.index].shape.lo;
        o.hi = colliders_[o.index].shape.hi;
    }
    for (uint32_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i].alive) detect(i);
    emitEvents();
}

}  // namespace stopline::phys
