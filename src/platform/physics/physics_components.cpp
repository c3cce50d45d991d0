/*
 * Connects the physics components to the physics system, and the drive controls to the input
 * system. The lifecycle hooks look up the current system and do nothing when there is none.
 * Collider shapes go through setters that report the write, while a rigidbody's fields are plain
 * values that the system reads at each step. Most of the effect therefore comes at the next fixed
 * step, not in the call itself.
 */
#include "platform/physics/physics_components.h"

#include "platform/scene/field_traits.h"
#include "platform/input/input.h"
#include "platform/physics/physics_system.h"

namespace stopline {

namespace {
// Scenarios read the process-wide control type as "VehicleController.controlType" (0 wheel, 1 arrows).
[[maybe_unused]] const bool staticsRegistered = [] {
    // Returns a reference, so the caller reaches the variable itself; as that is thread_local, it
    // is the copy of the calling thread.
    StaticRegistry::instance().add("VehicleController.controlType", []() -> auto& { return VehicleController::controlType; });
    return true;
}();
}  // namespace

// The components only report their lifecycle; the physics system does the rest at its next step.

void BoxCollider::setCenter(glm::vec3 c) {
    center_ = c;
    shapeWritten();
}
void BoxCollider::setSize(glm::vec3 s) {
    size_ = s;
    shapeWritten();
}
void BoxCollider::setTrigger(bool on) {
    // Costs more than a new centre or size: the world keeps the flag for a collider's life, so
    // checkShapes drops the collider and queues it to be built again.
    isTrigger_ = on;
    shapeWritten();
}
// Goes through the collider's own record, not the current engine, so the write reaches the system
// that owns it. Several writes between two steps queue it once. Before awake there is no record
// and nothing is queued; the shape is read when the collider is built.
void BoxCollider::shapeWritten() { PhysicsSystem::colliderShapeWritten(*this); }

void BoxCollider::awake() {
    // Must come before the first switch, because colliderSwitched ignores a collider that has no
    // record yet.
    if (auto* p = PhysicsSystem::current()) p->colliderWoke(*this);
}
void BoxCollider::onEnable() {
    // A collider already in the world is switched at once; one not yet built is queued for the
    // next step.
    if (auto* p = PhysicsSystem::current()) p->colliderSwitched(*this, true);
}
void BoxCollider::onDisable() {
    if (auto* p = PhysicsSystem::current()) p->colliderSwitched(*this, false);
}

void Rigidbody::setKinematic(bool on) {
    // Only the change from off to on asks for a stop. The next step's readBodies zeroes both
    // velocities and clears the request.
    if (on && !isKinematic) stopRequested = true;
    isKinematic = on;
}
void Rigidbody::awake() {
    if (auto* p = PhysicsSystem::current()) p->bodyWoke(*this);
}
void Rigidbody::onEnable() {
    // Enabling and disabling make the same call: the body is only queued, and processPending asks
    // for its state at the step. Switched off and on again in between, it stays in the world as it
    // was.
    if (auto* p = PhysicsSystem::current()) p->bodySwitched(*this);
}
void Rigidbody::onDisable() {
    if (auto* p = PhysicsSystem::current()) p->bodySwitched(*this);
}

void VehicleController::awake() {
    // Waking is all that is reported; whether the vehicle is active is asked at each step by
    // driveVehicles.
    if (auto* p = PhysicsSystem::current()) p->vehicleWoke(*this);
}

bool DriveControl::inUse() const {
    bool arrows = VehicleController::controlType == VehicleController::ControlType::ArrowButtons;
    if (role == "left" || role == "right") return arrows;
    if (role == "wheel") return !arrows;
    // The pedals end up here, and so does a role with an unknown name: in use under both control
    // types.
    return true;
}

void DriveControl::awake() {
    if (auto* in = Input::current()) in->controlWoke(*this);
}

STOPLINE_ENGINE_COMPONENT(BoxCollider) {
    t.property("center", &BoxCollider::center, &BoxCollider::setCenter)
        .property("size", &BoxCollider::size, &BoxCollider::setSize)
        .property("isTrigger", &BoxCollider::isTrigger, &BoxCollider::setTrigger);
}

// For a body in the world the velocities travel both ways: readBodies hands them over before the
// step and writeBack stores the results after it, so a value written between steps is where the
// next step begins.
STOPLINE_ENGINE_COMPONENT(Rigidbody) {
    t.field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("mass", &Rigidbody::mass)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezePositionX", &Rigidbody::freezePositionX)
        .field("freezePositionY", &Rigidbody::freezePositionY)
        .field("freezePositionZ", &Rigidbody::freezePositionZ)
        .field("freezeRotationX", &Rigidbody::freezeRotationX)
        .field("freezeRotationY", &Rigidbody::freezeRotationY)
        .field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .field("velocity", &Rigidbody::velocity)
        .field("angularVelocity", &Rigidbody::angularVelocity);
}

// A written speed is noticed because it differs from the one last seen, and then replaces the
// model's own; the limits and volumes are copied to the model at each step.
STOPLINE_ENGINE_COMPONENT(VehicleController) {
    t.field("maxspeed", &VehicleController::maxspeed)
        .field("speed", &VehicleController::speed)
        .field("minEngineVolume", &VehicleController::minEngineVolume)
        .field("maxEngineVolume", &VehicleController::maxEngineVolume)
        .field("idleEngineVolume", &VehicleController::idleEngineVolume)
        .field("pressed", &VehicleController::pressed)
        .field("throttle", &VehicleController::throttle)
        .field("brake", &VehicleController::brake)
        .field("steer", &VehicleController::steer)
        .field("frozen", &VehicleController::frozen)
        .field("engineVolume", &VehicleController::engineVolume);
}

STOPLINE_ENGINE_COMPONENT(DriveControl) {
    t.field("role", &DriveControl::role)
        .field("pressed", &DriveControl::pressed)
        .field("wheelTravel", &DriveControl::wheelTravel)
        .field("wheel", &DriveControl::wheel);
}

}  // namespace stopline
