/*
 * Binds text names to the data members of the four physics components, one block per component.
 * The names are written by hand beside the member pointers, so renaming a member does not change
 * its text name.
 */
#include "platform/physics_components.h"

#include "platform/field_traits.h"

namespace stopline {

STOPLINE_ENGINE_COMPONENT(BoxCollider) {
    t.field("center", &BoxCollider::center).field("size", &BoxCollider::size).field("isTrigger", &BoxCollider::isTrigger);
}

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

// The per-frame input (throttle, brake, steer), the frozen flag and the process-wide controlType
// are not bound here, so they cannot be reached through these names.
STOPLINE_ENGINE_COMPONENT(VehicleController) {
    t.field("maxspeed", &VehicleController::maxspeed)
        .field("speed", &VehicleController::speed)
        .field("minEngineVolume", &VehicleController::minEngineVolume)
        .field("maxEngineVolume", &VehicleController::maxEngineVolume)
        .field("idleEngineVolume", &VehicleController::idleEngineVolume)
        .field("pressed", &VehicleController::pressed);
}

// The progress index, current, is left out; the path and its settings are bound.
STOPLINE_ENGINE_COMPONENT(WaypointFollower) {
    t.field("waypoints", &WaypointFollower::waypoints)
        .field("movementSpeed", &WaypointFollower::movementSpeed)
        .field("loop", &WaypointFollower::loop)
        .field("faceDirection", &WaypointFollower::faceDirection);
}

}  // namespace stopline
