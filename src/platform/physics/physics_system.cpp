#include "platform/physics/physics_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"

namespace stopline {

namespace {

uint64_t pack(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }
ObjectId unpack(uint64_t v) { return ObjectId{uint32_t(v >> 32), uint32_t(v & 0xffffffffu)}; }

phys::Pose worldPose(const GameObject& o) {
    const GameObject::WorldPose w = o.worldPose();
    return {w.position, w.rotation, w.scale};
}

template <class T>
void swapRemove(std::vector<T*>& order, size_t index, auto&& setIndex) {
    if (index >= order.size()) return;
    order[index] = order.back();
    order.pop_back();
    if (index < order.size()) setIndex(order[index], index);
}

bool sameRotation(const glm::quat& a, const glm::quat& b) {
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

[[maybe_unused]] const bool registered = (registerEngineSystem(
    100, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<PhysicsSystem>(e); }), true);

}  // namespace

PhysicsSystem::PhysicsSystem(Engine& e) : engine_(e) {}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::current() {
    Engine* e = Engine::current();
    return e ? e->system<PhysicsSystem>() : nullptr;
}

// ---------------------------------------------------------------- queries

phys::ColliderId PhysicsSystem::colliderOf(const BoxCollider& c) const {
    auto it = colliders_.find(&c);
    return it == colliders_.end() ? phys::ColliderId{} : it->second.id;
}

phys::BodyId PhysicsSystem::bodyOf(const Rigidbody& rb) const {
    auto it = bodies_.find(&rb);
    return it == bodies_.end() ? phys::BodyId{} : it->second.id;
}

bool PhysicsSystem::colliderActive(const BoxCollider& c) const {
    phys::ColliderId id = colliderOf(c);
    return world_.isValid(id) && world_.enabled(id);
}

phys::VehicleModel* PhysicsSystem::vehicleModel(const VehicleController& v) {
    auto it = vehicles_.find(&v);
    return it == vehicles_.end() ? nullptr : &it->second->model;
}

// ---------------------------------------------------------------- component hooks

void PhysicsSystem::colliderWoke(BoxCollider& c) {
    if (colliders_.count(&c)) return;
    ColliderRec& r = colliders_[&c];
    c.physicsRecord = &r;
    r.system = this;
    r.comp = &c;
    r.object = c.objectId();
    r.order = colliderOrder_.size();
    colliderOrder_.push_back({&c, &r});
}

void PhysicsSystem::colliderSwitched(BoxCollider& c, bool on) {
    auto it = colliders_.find(&c);
    if (it == colliders_.end()) return;
    ColliderRec& r = it->second;
    r.on = on;
    // At once, not at the next step: a collider hidden and shown again between two steps still ends
    // its pairs and enters anew.
    if (world_.isValid(r.id))
        world_.setEnabled(r.id, on);
    else if (on)
        queueCollider(r);
}

void PhysicsSystem::bodyWoke(Rigidbody& rb) {
    if (bodies_.count(&rb)) return;
    BodyRec& r = bodies_[&rb];
    rb.physicsRecord = &r;
    r.comp = &rb;
    r.object = rb.objectId();
    r.order = bodyOrder_.size();
    bodyOrder_.push_back(&r);
}

void PhysicsSystem::bodySwitched(Rigidbody& rb) {
    if (BodyRec* r = bodyRec(&rb)) queueBody(*r);
}

void PhysicsSystem::vehicleWoke(VehicleController& v) {
    if (vehicles_.count(&v)) return;
    auto rec = std::make_unique<VehicleRec>();
    rec->comp = &v;
    rec->object = v.objectId();
    rec->lastSpeed = 0;  // a speed given by the scene is taken at the first step
    rec->order = vehicleOrder_.size();
    vehicleOrder_.push_back(rec.get());
    vehicles_[&v] = std::move(rec);
}

void PhysicsSystem::queueCollider(ColliderRec& r) {
    if (r.pending) return;
    r.pending = true;
    r.pendingIndex = pendingColliders_.size();
    pendingColliders_.push_back(r.comp);
}

void PhysicsSystem::queueBody(BodyRec& r) {
    if (r.pending) return;
    r.pending = true;
    r.pendingIndex = pendingBodies_.size();
    pendingBodies_.push_back(r.comp);
}

// Takes a queued entry out in constant time (a whole scene can be queued when another is destroyed).
void PhysicsSystem::unqueueCollider(ColliderRec& r) {
    if (!r.pending) return;
    r.pending = false;
    size_t i = r.pendingIndex;
    BoxCollider* last = pendingColliders_.back();
    pendingColliders_[i] = last;
    pendingColliders_.pop_back();
    if (i < pendingColliders_.size())
        if (auto it = colliders_.find(last); it != colliders_.end()) it->second.pendingIndex = i;
}

void PhysicsSystem::unqueueBody(BodyRec& r) {
    if (!r.pending) return;
    r.pending = false;
    size_t i = r.pendingIndex;
    Rigidbody* last = pendingBodies_.back();
    pendingBodies_[i] = last;
    pendingBodies_.pop_back();
    if (i < pendingBodies_.size())
        if (auto it = bodies_.find(last); it != bodies_.end()) it->second.pendingIndex = i;
}

PhysicsSystem::BodyRec* PhysicsSystem::bodyRec(const Rigidbody* rb) {
    return rb ? static_cast<BodyRec*>(rb->physicsRecord) : nullptr;
}

PhysicsSystem::ColliderRec* PhysicsSystem::colliderRec(const BoxCollider* c) {
    return c ? static_cast<ColliderRec*>(c->physicsRecord) : nullptr;
}

void PhysicsSystem::objectDestroyed(GameObject& o) {
    for (auto& comp : o.components()) {
        Component* c = comp.get();
        if (auto* bc = componentAs<BoxCollider>(c)) {
            auto it = colliders_.find(bc);
            if (it == colliders_.end()) continue;
            // A queued entry would name a component that is gone once its memory is reused.
            unqueueCollider(it->second);
            if (it->second.shapeWritten) std::erase(shapesWritten_, &it->second);
            dropCollider(it->second);
            if (size_t i = it->second.order; i < colliderOrder_.size()) {
                colliderOrder_[i] = colliderOrder_.back();
                colliderOrder_.pop_back();
                if (i < colliderOrder_.size()) colliderOrder_[i].rec->order = i;
            }
            bc->physicsRecord = nullptr;
            colliders_.erase(it);
        } else if (auto* rb = componentAs<Rigidbody>(c)) {
            auto it = bodies_.find(rb);
            if (it == bodies_.end()) continue;
            unqueueBody(it->second);
            destroyBody(it->second);
            swapRemove(bodyOrder_, it->second.order, [](BodyRec* m, size_t i) { m->order = i; });
            rb->physicsRecord = nullptr;
            bodies_.erase(it);
        } else if (auto* v = componentAs<VehicleController>(c)) {
            auto it = vehicles_.find(v);
            if (it == vehicles_.end()) continue;
            swapRemove(vehicleOrder_, it->second->order, [](VehicleRec* m, size_t i) { m->order = i; });
            vehicles_.erase(it);
        }
    }
}

// ---------------------------------------------------------------- building

Rigidbody* PhysicsSystem::bodyAbove(GameObject& o) const {
    for (GameObject* a = &o; a; a = a->parent()) {
        for (auto& comp : a->components()) {
            auto* rb = componentAs<Rigidbody>(comp.get());
            if (!rb) continue;
            const BodyRec* r = static_cast<const BodyRec*>(rb->physicsRecord);
            if (r && world_.isValid(r->id)) return rb;
        }
    }
    return nullptr;
}

Rigidbody* PhysicsSystem::vehicleBody(VehicleRec& rec, GameObject& o) {
    // The body above is found again only when the tree or the set of bodies in the world changed.
    const uint64_t hierarchy = engine_.hierarchyVersion();
    if (!rec.bodyKnown || rec.bodyAt != hierarchy || rec.bodiesAt != bodiesVersion_ || rec.bodyObject != o.id()) {
        rec.body = bodyAbove(o);
        rec.bodyKnown = true;
        rec.bodyAt = hierarchy;
        rec.bodiesAt = bodiesVersion_;
        rec.bodyObject = o.id();
    }
    return rec.body;
}

phys::Pose PhysicsSystem::localPose(GameObject& o, GameObject& bodyObject) const {
    const GameObject::WorldPose b = bodyObject.worldPose(), w = o.worldPose();
    glm::quat inv = glm::inverse(b.rotation);
    return {inv * (w.position - b.position), glm::normalize(inv * w.rotation), w.scale};
}

void PhysicsSystem::dropCollider(ColliderRec& r) {
    if (world_.isValid(r.id)) world_.destroyCollider(r.id);
    r.id = {};
    r.attachedTo = nullptr;
}

void PhysicsSystem::buildCollider(ColliderRec& r) {
    GameObject* o = engine_.get(r.object);
    if (!o) return;
    Rigidbody* above = bodyAbove(*o);
    if (world_.isValid(r.id) && above == r.attachedTo) return;
    dropCollider(r);
    if (!r.on) return;  // built when it is switched on
    phys::ColliderDef def;
    def.center = r.comp->center();
    def.size = r.comp->size();
    def.trigger = r.comp->isTrigger();
    def.enabled = true;
    def.user = pack(r.object);
    r.comp->seenCenter = def.center;
    r.comp->seenSize = def.size;
    r.comp->seenTrigger = def.trigger;
    if (above) {
        BodyRec* b = bodyRec(above);
        GameObject* bo = engine_.get(b->object);
        r.id = world_.createCollider(def, b->id, bo && bo != o ? localPose(*o, *bo) : phys::Pose{{0, 0, 0}, {1, 0, 0, 0}, o->lossyScale()});
        r.attachedTo = above;
    } else {
        r.id = world_.createStaticCollider(def, worldPose(*o));
    }
}

void PhysicsSystem::createBody(BodyRec& r) {
    GameObject* o = engine_.get(r.object);
    if (!o) return;
    const Rigidbody& rb = *r.comp;
    phys::BodyDef def;
    def.position = o->position();
    def.rotation = o->rotation();
    def.velocity = rb.velocity;
    def.angularVelocity = rb.angularVelocity;
    def.drag = rb.drag;
    def.kinematic = rb.isKinematic;
    def.constraints = {rb.freezePositionX, rb.freezePositionY, rb.freezePositionZ,
                       rb.freezeRotationX, rb.freezeRotationY, rb.freezeRotationZ};
    def.user = pack(r.object);
    r.id = world_.createBody(def);
    ++bodiesVersion_;
    // Colliders below now belong to this body (or to a nearer one).
    markSubtree(*o);
}

void PhysicsSystem::destroyBody(BodyRec& r) {
    if (!world_.isValid(r.id)) return;
    world_.destroyBody(r.id);  // its colliders go with it, pairs ended without exits
    ++bodiesVersion_;
    r.id = {};
    for (ColliderEntry& c : colliderOrder_) {
        ColliderRec& cr = *c.rec;
        if (cr.attachedTo != r.comp) continue;
        cr.id = {};
        cr.attachedTo = nullptr;
        if (cr.on) queueCollider(cr);
    }
}

void PhysicsSystem::markSubtree(GameObject& o) {
    for (auto& comp : o.components())
        if (auto* bc = componentAs<BoxCollider>(comp.get())) {
            auto it = colliders_.find(bc);
            if (it != colliders_.end()) queueCollider(it->second);
        }
    for (ObjectId c : o.children())
        if (GameObject* child = engine_.get(c)) markSubtree(*child);
}

void PhysicsSystem::processPending() {
    // Bodies first, so that the colliders below them attach.
    for (size_t i = 0; i < pendingBodies_.size(); ++i) {
        BodyRec* r = bodyRec(pendingBodies_[i]);
        if (!r) continue;
        r->pending = false;
        bool want = r->comp->isActiveAndEnabled();
        if (want && !world_.isValid(r->id)) createBody(*r);
        else if (!want && world_.isValid(r->id)) destroyBody(*r);
    }
    pendingBodies_.clear();
    for (size_t i = 0; i < pendingColliders_.size(); ++i) {
        auto it = colliders_.find(pendingColliders_[i]);
        if (it == colliders_.end()) continue;
        it->second.pending = false;
        buildCollider(it->second);
    }
    pendingColliders_.clear();
}

// ---------------------------------------------------------------- the step

bool PhysicsSystem::syncMovedObject(GameObject& o) {
    const uint32_t slot = o.id().index;
    if (slots_.size() <= slot) slots_.resize(slot + 1);
    SlotVisit& visit = slots_[slot];
    if (visit.stamp == stamp_) return true;  // looked at already in this step: not known to be empty
    visit.stamp = stamp_;
    // Nothing below with a collider or a body the last time the tree looked like this: nothing to move.
    if (visit.quietObject == o.id() && visit.quietAt == hierarchyAt_) return false;
    bool physics = false;
    bool aboveKnown = false;  // the body above is the same for every collider of the object
    Rigidbody* above = nullptr;
    // Its world pose, read once: nothing here moves an object.
    bool poseKnown = false;
    GameObject::WorldPose pose;
    auto here = [&]() -> const GameObject::WorldPose& {
        if (!poseKnown) {
            pose = o.worldPose();
            poseKnown = true;
        }
        return pose;
    };
    if (visit.partsObject != o.id() || visit.partsAt != hierarchyAt_) {
        if (partsAt_ != hierarchyAt_) {
            parts_.clear();  // every list in it was made with an older version
            partsAt_ = hierarchyAt_;
        }
        visit.partsObject = o.id();
        visit.partsAt = hierarchyAt_;
        visit.partsBegin = static_cast<uint32_t>(parts_.size());
        for (auto& comp : o.components()) {
            Component* c = comp.get();
            if (componentAs<BoxCollider>(c)) parts_.push_back({c, true});
            else if (componentAs<Rigidbody>(c)) parts_.push_back({c, false});
        }
        visit.partsEnd = static_cast<uint32_t>(parts_.size());
    }
    for (uint32_t k = visit.partsBegin; k < visit.partsEnd; ++k) {
        const Part part = parts_[k];
        physics = true;
        if (part.collider) {
            auto* bc = static_cast<BoxCollider*>(part.comp);
            ColliderRec* rec = colliderRec(bc);
            if (!rec) continue;
            ColliderRec& r = *rec;
            if (!aboveKnown) {
                // Found again only when the tree or the world's bodies changed since it was found.
                SlotVisit& v = slots_[slot];
                if (v.aboveObject != o.id() || v.aboveAt != hierarchyAt_ || v.aboveBodies != bodiesVersion_) {
                    v.above = bodyAbove(o);
                    v.aboveObject = o.id();
                    v.aboveAt = hierarchyAt_;
                    v.aboveBodies = bodiesVersion_;
                }
                above = v.above;
                aboveKnown = true;
            }
            if (above != r.attachedTo || !world_.isValid(r.id)) {
                if (r.on) queueCollider(r);
                continue;
            }
            if (!above) {
                const GameObject::WorldPose& w = here();
                world_.setPose(r.id, {w.position, w.rotation, w.scale});
            } else if (GameObject* bo = engine_.get(bodyRec(above)->object)) {
                world_.setPose(r.id, bo == &o ? phys::Pose{{0, 0, 0}, {1, 0, 0, 0}, here().scale} : localPose(o, *bo));
            }
        } else {
            BodyRec* r = bodyRec(static_cast<Rigidbody*>(part.comp));
            if (!r || !world_.isValid(r->id)) continue;
            const GameObject::WorldPose& w = here();
            world_.setPose(r->id, w.position, w.rotation);
        }
    }
    for (ObjectId id : o.children())
        if (GameObject* child = engine_.get(id)) physics |= syncMovedObject(*child);
    if (!physics) {
        SlotVisit& v = slots_[slot];  // (the list may have grown below)
        v.quietObject = o.id();
        v.quietAt = hierarchyAt_;
    }
    return physics;
}

void PhysicsSystem::syncMoved() {
    if (++stamp_ == 0) {
        for (SlotVisit& v : slots_) v.stamp = 0;
        stamp_ = 1;
    }
    // The tree keeps its shape and components while the step mirrors moves: a subtree found without
    // colliders and bodies stays so until the engine's hierarchy version changes.
    hierarchyAt_ = engine_.hierarchyVersion();
    // A moved object moves everything below it: a body's teleport moves its children's colliders
    // with it, and static colliders below follow their parent.
    for (ObjectId id : engine_.movedObjects())
        if (GameObject* o = engine_.get(id)) syncMovedObject(*o);
    engine_.clearMoved();
}

void PhysicsSystem::colliderShapeWritten(BoxCollider& c) {
    auto* r = static_cast<ColliderRec*>(c.physicsRecord);
    if (!r || r->shapeWritten) return;
    r->shapeWritten = true;
    r->system->shapesWritten_.push_back(r);
}

void PhysicsSystem::checkShapes() {
    if (shapesWritten_.empty()) return;
    // The colliders written, in the order of the list of all colliders, each compared with the shape
    // the world has: a write of the same shape changes nothing.
    std::vector<ColliderRec*> written;
    written.swap(shapesWritten_);
    std::sort(written.begin(), written.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->order < b->order; });
    for (ColliderRec* rp : written) {
        ColliderRec& r = *rp;
        r.shapeWritten = false;
        BoxCollider* c = r.comp;
        // Taken as it is when it is built: no collider is built without taking its shape.
        if (!world_.isValid(r.id)) continue;
        const glm::vec3 center = c->center(), size = c->size();
        if (c->isTrigger() == c->seenTrigger && center == c->seenCenter && size == c->seenSize) continue;
        if (c->isTrigger() != c->seenTrigger) {
            dropCollider(r);  // the world keeps the trigger flag for the collider's life
            queueCollider(r);
        } else {
            world_.setShape(r.id, center, size);
            c->seenCenter = center;
            c->seenSize = size;
        }
        // A shape that never equals itself (NaN) is given to the world again at every step, as a
        // look at every collider each step would.
        if (!(c->center() == c->seenCenter && c->size() == c->seenSize) && !r.shapeWritten) {
            r.shapeWritten = true;
            shapesWritten_.push_back(&r);
        }
    }
}

void PhysicsSystem::readBodies() {
    for (BodyRec* rp : bodyOrder_) {
        BodyRec& r = *rp;
        Rigidbody* rb = r.comp;
        if (!world_.isValid(r.id)) continue;
        if (rb->stopRequested) {
            rb->stopRequested = false;
            rb->velocity = glm::vec3(0);
            rb->angularVelocity = glm::vec3(0);
        }
        world_.setMotion(r.id, rb->drag, rb->isKinematic,
                         {rb->freezePositionX, rb->freezePositionY, rb->freezePositionZ, rb->freezeRotationX,
                          rb->freezeRotationY, rb->freezeRotationZ},
                         rb->velocity, rb->angularVelocity);
    }
}

void PhysicsSystem::driveVehicles(float dt) {
    if (!inputLooked_) {
        input_ = engine_.system<Input>();  // the engine's systems last as long as it does
        inputLooked_ = true;
    }
    Input* input = input_;
    DriveInput player = input ? input->driveInput() : DriveInput{};
    float keyWheel = 0;  // where the keys have turned the wheel of the car driven
    for (VehicleRec* rp : vehicleOrder_) {
        VehicleRec& rec = *rp;
        VehicleController* v = rec.comp;
        phys::VehicleParams& p = rec.model.params();
        p.maxspeed = v->maxspeed;
        p.minEngineVolume = v->minEngineVolume;
        p.maxEngineVolume = v->maxEngineVolume;
        p.idleEngineVolume = v->idleEngineVolume;
        // A speed written by the game (the judge stops the car with 0) takes effect at once.
        if (v->speed != rec.lastSpeed) {
            rec.model.setSpeed(v->speed);
            rec.lastSpeed = v->speed;
        }
        if (!v->isActiveAndEnabled()) continue;
        GameObject* o = engine_.get(rec.object);
        Rigidbody* rb = o ? vehicleBody(rec, *o) : nullptr;
        if (!rb) continue;
        phys::BodyId body = bodyRec(rb)->id;
        if (v->frozen) {
            world_.setKinematic(body, true);  // nothing moves or pushes it
            world_.setVelocity(body, glm::vec3(0));
            world_.setAngularVelocity(body, glm::vec3(0));
            rec.model.setSpeed(v->speed);
            continue;
        }
        if (rb->isKinematic) continue;
        phys::VehicleInput in;
        in.throttle = std::clamp(v->throttle + player.throttle, -1.0f, 1.0f);
        in.brake = std::clamp(v->brake + player.brake, 0.0f, 1.0f);
        in.steer = std::clamp(v->steer + player.steer - player.steerKeys, -1.0f, 1.0f);
        in.steerKeys = player.steerKeys;
        in.pressed = v->pressed || player.pressed;
        in.control = VehicleController::controlType == VehicleController::ControlType::ArrowButtons
                         ? phys::ControlType::ArrowButtons
                         : phys::ControlType::SteeringWheel;
        phys::VehicleBody state{world_.velocity(body), world_.rotation(body), world_.drag(body)};
        phys::VehicleCommand cmd = rec.model.drive(in, dt, state);
        world_.setVelocity(body, cmd.velocity);
        world_.setAngularVelocity(body, {0, cmd.yawRate, 0});
        keyWheel = rec.model.keySteerPosition();
        v->steerPosition = rec.model.steerPosition();
    }
    if (input) input->showKeySteer(keyWheel);
}

void PhysicsSystem::writeBack() {
    for (BodyRec* rp : bodyOrder_) {
        BodyRec& r = *rp;
        Rigidbody* rb = r.comp;
        const phys::BodyDef* state = world_.state(r.id);
        if (!state) continue;
        rb->velocity = state->velocity;
        rb->angularVelocity = state->angularVelocity;
        GameObject* o = engine_.get(r.object);
        if (!o) continue;
        const glm::vec3 p = state->position;
        const glm::quat q = state->rotation;
        // (Its world rotation does not hang on its position: read once, before either is set.)
        const GameObject::WorldPose now = o->worldPose();
        if (now.position != p) o->setPosition(p);
        if (!sameRotation(now.rotation, q)) o->setRotation(q);
    }
    for (VehicleRec* rp : vehicleOrder_) {
        VehicleRec& rec = *rp;
        VehicleController* v = rec.comp;
        GameObject* o = engine_.get(rec.object);
        Rigidbody* rb = o && v->isActiveAndEnabled() ? vehicleBody(rec, *o) : nullptr;
        if (rb && !v->frozen) {
            phys::BodyId body = bodyRec(rb)->id;
            rec.model.observe({world_.velocity(body), world_.rotation(body), world_.drag(body)});
            v->speed = rec.model.speed();
        }
        rec.lastSpeed = v->speed;
        v->engineVolume = rec.model.engineVolume();
    }
    // These writes are the world's own results, not game moves to mirror into it.
    engine_.clearMoved();
}

void PhysicsSystem::deliverEvents() {
    events_ = world_.events();
    auto bodyObjectOf = [&](phys::ColliderId c) -> GameObject* {
        phys::BodyId b = world_.body(c);
        return b.valid() ? engine_.get(unpack(world_.user(b))) : nullptr;
    };
    auto deliver = [&](phys::Event::Kind kind, ObjectId target, ObjectId otherId) {
        GameObject* t = engine_.get(target);
        if (!t) return;
        // Handlers may add components: walk by index and look the object up again each time.
        for (size_t i = 0;; ++i) {
            t = engine_.get(target);
            GameObject* other = engine_.get(otherId);
            if (!t || !other || i >= t->components().size()) return;
            Component* c = t->components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            switch (kind) {
                case phys::Event::TriggerEnter: c->onTriggerEnter(*other); break;
                case phys::Event::TriggerStay: c->onTriggerStay(*other); break;
                case phys::Event::TriggerExit: c->onTriggerExit(*other); break;
                case phys::Event::CollisionEnter: c->onCollisionEnter(*other); break;
            }
        }
    };
    for (const phys::Event& e : events_) {
        // An earlier handler may have switched off or removed one side: its pairs are over.
        if (!world_.isValid(e.self) || !world_.isValid(e.other)) continue;
        if (!world_.enabled(e.self) || !world_.enabled(e.other)) continue;
        GameObject* selfObj = engine_.get(unpack(e.userSelf));
        GameObject* otherObj = engine_.get(unpack(e.userOther));
        if (!selfObj || !otherObj) continue;
        GameObject* selfBody = bodyObjectOf(e.self);
        GameObject* otherBody = bodyObjectOf(e.other);
        // The other side is named by its body's object when it has one (the car, not the child
        // holding its box), else by its collider's object (the zone).
        ObjectId argForSelf = (otherBody ? otherBody : otherObj)->id();
        ObjectId argForOther = (selfBody ? selfBody : selfObj)->id();
        ObjectId selfId = selfObj->id(), otherId = otherObj->id();
        ObjectId selfBodyId = selfBody ? selfBody->id() : ObjectId{};
        ObjectId otherBodyId = otherBody ? otherBody->id() : ObjectId{};
        deliver(e.kind, selfId, argForSelf);
        if (selfBody && selfBodyId != selfId) deliver(e.kind, selfBodyId, argForSelf);
        deliver(e.kind, otherId, argForOther);
        if (otherBody && otherBodyId != otherId) deliver(e.kind, otherBodyId, argForOther);
    }
}

void PhysicsSystem::afterFrame() {
    // With time stopped no step runs; mirror the game's moves now and then so that the list of
    // moved objects stays bounded (mirroring early changes nothing the next step would see).
    if (engine_.movedObjects().size() > 4096) syncMoved();
}

void PhysicsSystem::fixedStep(double dt) {
    processPending();
    syncMoved();
    processPending();
    checkShapes();
    processPending();
    readBodies();
    driveVehicles(static_cast<float>(dt));
    world_.step(static_cast<float>(dt));
    writeBack();
    deliverEvents();
}

}  // namespace stopline
