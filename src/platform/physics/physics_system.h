// Keeps the physics world in step with the scene objects.
//
// Every BoxCollider of an active object is a collider of the world: attached to the body of the
// nearest Rigidbody on its object or an ancestor, else static at its object's world pose. Each
// Rigidbody of an active object is a body. Each fixed step, in this order:
//   1. colliders and bodies that appeared, changed shape or moved under another body are rebuilt;
//   2. objects whose transform the game set since the last step (Engine::movedObjects, and their
//      descendants) move their static colliders and teleport their bodies;
//   3. body settings (drag, kinematic, constraints, velocity) are read from the components;
//   4. vehicle controllers drive their bodies through the arcade model;
//   5. the world steps; poses and velocities go back to the objects and components (these writes
//      are not taken for game moves), speeds and engine volumes to the vehicle controllers;
//   6. trigger and collision notifications go to the active, enabled components of both sides: the
//      collider's object and, when they differ, its body's object. The other side is named by its
//      body's object when it has a body (the car, not the child holding its box), else by its
//      collider's object (a zone).
// A collider switched off (component disabled or object hidden) ends its pairs at once with no
// exit; switched on again inside a trigger it enters anew. Destroyed objects take their colliders
// and bodies with them, without exits.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_model.h"

namespace stopline {

class Input;

class PhysicsSystem : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& e);
    ~PhysicsSystem() override;
    // The physics system of the current engine (nullptr when no engine runs).
    static PhysicsSystem* current();

    phys::World& world() { return world_; }
    const phys::World& world() const { return world_; }

    // The world's handles of a component (invalid when it has none at the moment).
    phys::ColliderId colliderOf(const BoxCollider& c) const;
    phys::BodyId bodyOf(const Rigidbody& rb) const;
    // Whether the collider takes part in overlap tests now (exists and is enabled).
    bool colliderActive(const BoxCollider& c) const;
    // The arcade model behind a vehicle controller (nullptr for one never woken).
    phys::VehicleModel* vehicleModel(const VehicleController& v);

    // Called by the components' lifecycle hooks.
    void colliderWoke(BoxCollider& c);
    void colliderSwitched(BoxCollider& c, bool on);
    void bodyWoke(Rigidbody& rb);
    void bodySwitched(Rigidbody& rb);
    void vehicleWoke(VehicleController& v);
    // A collider's center, size or trigger flag was written: it is looked at in the next step.
    static void colliderShapeWritten(BoxCollider& c);

    // Engine hooks.
    void fixedStep(double dt) override;
    void afterFrame() override;
    void objectDestroyed(GameObject& o) override;

private:
    struct ColliderRec {
        BoxCollider* comp = nullptr;
        ObjectId object;
        phys::ColliderId id;
        Rigidbody* attachedTo = nullptr;  // nullptr: static
        PhysicsSystem* system = nullptr;
        bool on = false;                  // component enabled and object active
        bool shapeWritten = false;        // in shapesWritten_
        bool pending = false;             // in pendingColliders_, at pendingIndex
        size_t pendingIndex = 0;
        size_t order = 0;                 // index in colliderOrder_
    };
    struct BodyRec {
        Rigidbody* comp = nullptr;
        ObjectId object;
        phys::BodyId id;
        bool pending = false;  // in pendingBodies_, at pendingIndex
        size_t pendingIndex = 0;
        size_t order = 0;
    };
    struct VehicleRec {
        VehicleController* comp = nullptr;
        ObjectId object;
        phys::VehicleModel model;
        float lastSpeed = 0;  // what the system wrote last: another value was written by the game
        size_t order = 0;
        // The body above its object as last found, with the hierarchy and bodies versions then.
        bool bodyKnown = false;
        Rigidbody* body = nullptr;
        uint64_t bodyAt = 0, bodiesAt = 0;
        ObjectId bodyObject;
    };

    void processPending();
    void unqueueCollider(ColliderRec& r);
    void unqueueBody(BodyRec& r);
    void buildCollider(ColliderRec& r);
    void dropCollider(ColliderRec& r);
    void createBody(BodyRec& r);
    void destroyBody(BodyRec& r);
    void markSubtree(GameObject& o);
    void syncMoved();
    // Mirrors a moved object and everything below it; false when nothing below has a collider or a body.
    bool syncMovedObject(GameObject& o);
    void checkShapes();
    void readBodies();
    void driveVehicles(float dt);
    void writeBack();
    void deliverEvents();
    Rigidbody* bodyAbove(GameObject& o) const;
    Rigidbody* vehicleBody(VehicleRec& rec, GameObject& o);
    BodyRec* bodyRec(const Rigidbody* rb);
    ColliderRec* colliderRec(const BoxCollider* c);
    phys::Pose localPose(GameObject& o, GameObject& bodyObject) const;
    void queueCollider(ColliderRec& r);
    void queueBody(BodyRec& r);

    Engine& engine_;
    phys::World world_;
    std::unordered_map<const BoxCollider*, ColliderRec> colliders_;
    std::unordered_map<const Rigidbody*, BodyRec> bodies_;
    std::unordered_map<const VehicleController*, std::unique_ptr<VehicleRec>> vehicles_;
    // Steps visit bodies and vehicles in the order they appeared, so runs repeat exactly.
    // Records live in the maps' nodes, which never move: the lists point at them.
    std::vector<BodyRec*> bodyOrder_;
    std::vector<VehicleRec*> vehicleOrder_;
    struct ColliderEntry {
        BoxCollider* comp;
        ColliderRec* rec;
    };
    std::vector<ColliderEntry> colliderOrder_;
    std::vector<ColliderRec*> shapesWritten_;  // colliders whose shape was written since they were looked at
    std::vector<BoxCollider*> pendingColliders_;
    std::vector<Rigidbody*> pendingBodies_;
    std::vector<phys::Event> events_;
    // Per object slot: the step that last looked at it (for de-duplicating moved objects), and the
    // object (with the hierarchy version) last found with no collider or body on it or below it,
    // whose moves are passed over while that version holds.
    // The body above the object as last found, with the hierarchy and bodies versions then.
    // Its colliders and bodies, in the order of its components, as found with the hierarchy version
    // then (components are added only with the version changing, and never taken away).
    struct SlotVisit {
        uint32_t stamp = 0;
        ObjectId quietObject;
        uint64_t quietAt = 0;
        ObjectId aboveObject;
        uint64_t aboveAt = 0, aboveBodies = 0;
        Rigidbody* above = nullptr;
        ObjectId partsObject;
        uint64_t partsAt = 0;
        uint32_t partsBegin = 0, partsEnd = 0;  // in parts_
    };
    std::vector<SlotVisit> slots_;
    // The physics components of the objects looked at since the hierarchy version partsAt_.
    struct Part {
        Component* comp;
        bool collider;  // else a Rigidbody
    };
    std::vector<Part> parts_;
    uint64_t partsAt_ = 0;
    uint32_t stamp_ = 0;
    uint64_t hierarchyAt_ = 0;
    uint64_t bodiesVersion_ = 0;  // changes whenever a body is made in the world or taken out of it
    Input* input_ = nullptr;
    bool inputLooked_ = false;
};

}  // namespace stopline
