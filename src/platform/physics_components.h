#pragma once
// Physics and vehicle state holders on scene objects. The physics system reads and writes them.
#include <vector>

#include "platform/game_object.h"

namespace stopline {

class BoxCollider : public Component {
public:
    STOPLINE_TYPE_NAME(BoxCollider);
    glm::vec3 center{0};
    glm::vec3 size{1};
    bool isTrigger = false;
};

class Rigidbody : public Component {
public:
    STOPLINE_TYPE_NAME(Rigidbody);
    float drag = 0;
    float angularDrag = 0.05f;
    float mass = 1;
    bool isKinematic = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    glm::vec3 velocity{0};
    glm::vec3 angularVelocity{0};
};

// The on-screen or keyboard control of the player car, with an arcade model of its motion.
class VehicleController : public Component {
public:
    STOPLINE_TYPE_NAME(VehicleController);
    enum class ControlType { SteeringWheel = 0, ArrowButtons = 1 };
    static inline ControlType controlType = ControlType::SteeringWheel;  // process-wide

    float maxspeed = 85;  // km/h
    float speed = 0;      // km/h, written by the model and by the game
    float minEngineVolume = 0.2f;
    float maxEngineVolume = 1.0f;
    float idleEngineVolume = 0.3f;
    bool pressed = false;  // the on-screen control is held: full throttle
    // Input of this frame, from the player or the autopilot.
    float throttle = 0, brake = 0, steer = 0;
    bool frozen = false;  // held in place while its speed still reads as set
};

// Moves its object along a path at a movement speed while enabled; disabled, the object stands.
class WaypointFollower : public Component {
public:
    STOPLINE_TYPE_NAME(WaypointFollower);
    std::vector<ObjectRef> waypoints;
    float movementSpeed = 5;  // m/s
    bool loop = true;
    bool faceDirection = true;
    int current = 0;
};

}  // namespace stopline
