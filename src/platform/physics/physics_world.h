// The physics world: rigid bodies with box colliders on flat ground, triggers and collisions.
//
// It knows nothing of scene objects. The owner mirrors poses in, calls step() once per fixed step,
// then reads events() and the bodies' poses back. Every handle carries a generation, so a handle
// of something destroyed reads as invalid instead of reaching a reused slot.
//
// Geometry: boxes are oriented in the ground plane (the yaw of their rotation, heading +z) and span
// a height range along y. Bodies do not fall. A body's colliders move with it; a static collider
// has a world pose of its own.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <unordered_map>
#include <vector>

namespace stopline::phys {

struct BodyId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live body
    bool valid() const { return generation != 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
};

struct ColliderId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend bool operator==(const ColliderId&, const ColliderId&) = default;
};

struct Constraints {
    bool freezePosX = false, freezePosY = false, freezePosZ = false;
    bool freezeRotX = false, freezeRotY = false, freezeRotZ = false;
    friend bool operator==(const Constraints&, const Constraints&) = default;
};

struct BodyDef {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};         // m/s, world
    glm::vec3 angularVelocity{0.0f};  // rad/s, world; +y turns heading +z towards +x
    float drag = 0.0f;                // each step velocity *= max(0, 1 - drag * dt)
    bool kinematic = false;           // moved only by its owner; never pushed
    Constraints constraints;
    uint64_t user = 0;
};

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

struct ColliderDef {
    glm::vec3 center{0.0f};  // in the collider's own (scaled) frame
    glm::vec3 size{1.0f};
    bool trigger = false;
    bool enabled = true;  // the owner folds the object's active state into this
    uint64_t user = 0;
};

struct Event {
    enum Kind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };
    Kind kind = TriggerEnter;
    // self is always a body's collider: the non-trigger side of a trigger pair, the lower index of
    // two body colliders. other is the trigger, the solid, or the other body's collider.
    ColliderId self, other;
    uint64_t userSelf = 0, userOther = 0;
};

struct WorldDef {
    float cellSize = 8.0f;      // broad-phase grid cell, metres
    float linearSlop = 0.005f;  // gap kept between a stopped body and the solid it hit
    float verticalSlop =
        0.02f;  // solids must overlap this much in height to touch (ground contact is not a hit)
    int maxSlideIterations = 4;  // hits handled per body per step before the rest of the motion is dropped
    // A body's collider keeps the list of statics filed in the grid cells it asked about and takes it
    // again while it asks about the same cells and nothing was filed or taken out; off, every question
    // looks in the cells afresh (the same answers, for comparison).
    bool reuseStaticQueries = true;
    // A collider whose frame only moved (a body or a static collider moved without a turn or a new
    // scale) keeps its shape's axes and extents and has only its place set anew; off, every move works
    // the whole shape out again (the same shapes, for comparison).
    bool moveShapesInPlace = true;
};

class World {
  public:
    explicit World(const WorldDef& def = {});

    // Bodies. Getters of an invalid id return defaults; setters of one do nothing.
    BodyId createBody(const BodyDef& def);
    void destroyBody(BodyId id);  // destroys its colliders too: their pairs end with no exit
    bool isValid(BodyId id) const { return bodyAt(id) != nullptr; }

    glm::vec3 position(BodyId id) const;
    glm::quat rotation(BodyId id) const;
    glm::vec3 velocity(BodyId id) const;
    glm::vec3 angularVelocity(BodyId id) const;
    float drag(BodyId id) const;
    bool kinematic(BodyId id) const;
    Constraints constraints(BodyId id) const;
    uint64_t user(BodyId id) const;

    void setPosition(BodyId id, glm::vec3 p);  // a teleport: no sweep from the old place
    void setRotation(BodyId id, glm::quat q);
    void setPose(BodyId id, glm::vec3 p, glm::quat q);  // both, as setPosition then setRotation do
    void setVelocity(BodyId id, glm::vec3 v);
    void setAngularVelocity(BodyId id, glm::vec3 w);
    void setDrag(BodyId id, float drag);
    void setKinematic(BodyId id, bool kinematic);  // becoming kinematic clears both velocities
    void setConstraints(BodyId id, Constraints c);
    // setDrag, setKinematic, setConstraints, setVelocity and setAngularVelocity, in that order, with
    // one look-up of the body.
    void setMotion(BodyId id, float drag, bool kinematic, Constraints c, glm::vec3 v, glm::vec3 w);
    // The body's state as the getters above give it; nullptr for an invalid id.
    const BodyDef* state(BodyId id) const;

    // Colliders. An attached collider's pose is relative to its body; a static one's is in the world.
    ColliderId createCollider(const ColliderDef& def, BodyId body, const Pose& local = {});
    ColliderId createStaticCollider(const ColliderDef& def, const Pose& world);
    void destroyCollider(ColliderId id);  // ends its pairs with no exit
    bool isValid(ColliderId id) const { return colliderAt(id) != nullptr; }

    void setPose(ColliderId id, const Pose& pose);
    void setShape(ColliderId id, glm::vec3 center, glm::vec3 size);
    // Disabling ends the collider's pairs with no exit; once enabled again an overlap enters anew.
    void setEnabled(ColliderId id, bool enabled);
    bool enabled(ColliderId id) const;
    bool isTrigger(ColliderId id) const;
    BodyId body(ColliderId id) const;  // invalid for a static collider
    uint64_t user(ColliderId id) const;

    // One fixed step: drag, integration, contacts, then the step's events.
    void step(float dt);
    // The events of the last step, ordered by (self, other) collider index.
    const std::vector<Event>& events() const { return events_; }

    size_t bodyCount() const { return liveBodies_; }
    size_t colliderCount() const { return liveColliders_; }

    // A box in world space, as the world tests it: a ground-plane rectangle and a height range.
    struct Shape {
        glm::vec2 c{0.0f};                         // centre (x, z)
        glm::vec2 ax{1.0f, 0.0f}, az{0.0f, 1.0f};  // unit axes of the rectangle
        glm::vec2 h{0.5f};                         // half extents along ax, az
        float yc = 0.0f, hy = 0.5f;                // height centre and half height
        glm::vec2 lo{0.0f}, hi{0.0f};              // bounding rectangle
    };
    Shape worldShape(ColliderId id) const;  // for debug drawing; a default box for an invalid id

    // The broad phase's grid: the cells (cellSize a side, cell c spanning [c, c + 1) cell sizes) that a
    // finite rectangle lo..hi covers, and whether it covers exactly `r` (worked out without floors).
    struct CellRange {
        int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
        bool operator==(const CellRange&) const = default;
    };
    static CellRange cellRange(glm::vec2 lo, glm::vec2 hi, float cellSize);
    static bool inCells(glm::vec2 lo, glm::vec2 hi, const CellRange& r, float cellSize);
    // The same question answered by comparisons alone: per edge of the range, the floats whose cell is
    // that edge's cell, as cellRange works cells out (an interval: the cell only grows with the value).
    // Not known for cells far from the origin or an odd cell size: inCells is asked then.
    struct CellSpans {
        bool known = false;
        float lo[4] = {0, 0, 0, 0}, hi[4] = {0, 0, 0, 0};  // for x0, z0, x1, z1
    };
    static CellSpans cellSpans(const CellRange& r, float cellSize);
    static bool inCells(glm::vec2 lo, glm::vec2 hi, const CellRange& r, const CellSpans& spans, float cellSize) {
        if (!spans.known) return inCells(lo, hi, r, cellSize);
        return spans.lo[0] <= lo.x && lo.x <= spans.hi[0] && spans.lo[1] <= lo.y && lo.y <= spans.hi[1] &&
               spans.lo[2] <= hi.x && hi.x <= spans.hi[2] && spans.lo[3] <= hi.y && hi.y <= spans.hi[3];
    }

  private:
    uint32_t newCollider(const ColliderDef& def, const Pose& pose, int32_t body);
    struct Body {
        BodyDef def;
        uint32_t generation = 1;
        bool alive = false;
        std::vector<uint32_t> colliders;
        glm::vec3 stepStart{0.0f};  // where this step's motion began (for triggers crossed in one step)
    };

    struct Collider {
        ColliderDef def;
        Pose pose;
        uint32_t generation = 1;
        bool alive = false;
        int32_t body = -1;  // -1: static
        Shape shape;        // world shape, current
        // The shape's centre from its frame's origin (its body's place, or its own for a static one),
        // as last worked out: a frame moved without a turn moves the shape by as much.
        glm::vec3 offset{0.0f};
        bool inGrid = false;
        bool large = false;  // spans too many cells: kept in largeStatics_ instead
        CellRange cells;
        CellSpans spans;                      // of cells
        uint32_t stamp = 0;                   // last query that listed it (de-duplication)
        uint32_t candBegin = 0, candEnd = 0;  // this step's static candidates in candidates_
    };

    struct Pair {
        uint64_t key = 0;  // self index << 32 | other index
        ColliderId self, other;
        bool trigger = false;
        bool operator<(const Pair& o) const { return key < o.key; }
    };

    struct Hit {
        float t = 2.0f;
        glm::vec3 normal{0.0f};
        uint32_t self = 0, other = 0;
    };

    Body* bodyAt(BodyId id) {
        if (id.index >= bodies_.size()) return nullptr;
        Body& b = bodies_[id.index];
        return b.alive && b.generation == id.generation ? &b : nullptr;
    }
    const Body* bodyAt(BodyId id) const { return const_cast<World*>(this)->bodyAt(id); }
    Collider* colliderAt(ColliderId id) {
        if (id.index >= colliders_.size()) return nullptr;
        Collider& c = colliders_[id.index];
        return c.alive && c.generation == id.generation ? &c : nullptr;
    }
    const Collider* colliderAt(ColliderId id) const { return const_cast<World*>(this)->colliderAt(id); }
    ColliderId colliderId(uint32_t index) const { return {index, colliders_[index].generation}; }

    // The shape worked out whole, or only moved with its frame (nothing but the frame's place changed
    // since it was last worked out whole).
    void refreshShape(Collider& c);
    void refreshBodyShapes(Body& b);
    void moveShape(Collider& c);
    void moveBodyShapes(Body& b);
    template <class FirstOf>
    static CellSpans cellSpans(const CellRange& r, float cellSize, FirstOf&& firstOf);
    CellSpans spansOf(const CellRange& r);  // cellSpans at the world's cell size, from firstOfCells_
    void gridInsert(uint32_t index);
    void gridRemove(uint32_t index);
    void gridUpdate(uint32_t index);
    CellRange cellRange(glm::vec2 lo, glm::vec2 hi) const { return cellRange(lo, hi, def_.cellSize); }
    bool inCells(glm::vec2 lo, glm::vec2 hi, const CellRange& r) const { return inCells(lo, hi, r, def_.cellSize); }
    // Appends the static colliders whose bounding rectangle meets lo..hi, in index order; `asker` is
    // the collider asking (its last answer's cells are kept for the next question).
    void queryStatic(glm::vec2 lo, glm::vec2 hi, std::vector<uint32_t>& out, uint32_t asker);
    void dropPairs(uint32_t colliderIndex);
    void destroyColliderAt(uint32_t index);

    void gatherCandidates(Body& b, float reach);
    bool depenetrate(uint32_t bodyIndex);
    void sweep(uint32_t bodyIndex, glm::vec3 d);
    void findHit(uint32_t bodyIndex, glm::vec3 offset, glm::vec3 d, Hit& best) const;
    void detect(uint32_t bodyIndex);
    void addPair(uint32_t self, uint32_t other, bool trigger);
    bool wasPaired(uint32_t self, uint32_t other) const;
    void emitEvents();

    WorldDef def_;
    std::vector<Body> bodies_;
    std::vector<Collider> colliders_;
    std::vector<uint32_t> freeBodies_, freeColliders_;
    size_t liveBodies_ = 0, liveColliders_ = 0;

    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;  // looked up only, never iterated
    std::vector<uint32_t> largeStatics_;
    uint32_t queryStamp_ = 0;
    uint64_t gridVersion_ = 0;  // changes whenever a collider is filed into or taken out of the grid
    // Per body collider: the statics filed in the cells it last asked about, sorted, without repeats.
    struct StaticQuery {
        bool known = false;
        CellRange cells;
        CellSpans spans;  // of cells
        uint64_t gridVersion = 0;
        std::vector<uint32_t> filed;
    };
    std::vector<StaticQuery> staticQueries_;
    // The first float of a cell coordinate (along either axis), for the cells met lately.
    struct FirstOfCell {
        bool known = false;
        int32_t cell = 0;
        float first = 0;
    };
    static constexpr uint32_t kFirstOfCells = 64;
    FirstOfCell firstOfCells_[kFirstOfCells];

    std::vector<uint32_t> candidates_;    // static candidates of every body collider this step
    struct BodyCollider {
        uint32_t index, body;
        glm::vec2 lo, hi;  // its shape's bounding rectangle once the bodies have moved
    };
    std::vector<BodyCollider> bodyColliders_;  // as they stood at bodyCollidersAt_
    uint64_t bodyCollidersVersion_ = 0;         // changes whenever a body or a body's collider comes or goes
    uint64_t bodyCollidersAt_ = ~uint64_t(0);
    std::vector<Pair> pairs_, newPairs_;  // sorted by key: last step's and this step's
    std::vector<Event> events_;
};

}  // namespace stopline::phys
