#pragma once
// Physics and vehicle state holders on scene objects. The physics system reads and writes them; their
// lifecycle hooks tell it when they appear, switch on or off, and go.
#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/motion/waypoint_follower.h"

namespace stopline {

// A box in the object's own (scaled) frame. Enabled while the component is enabled and its object
// active in the hierarchy; switching it off while it overlaps ends the pair without an exit.
class BoxCollider : public Component {
public:
    STOPLINE_TYPE_NAME(BoxCollider);
    // The shape, written only through the setters (scene data and scenarios too), which tell the
    // physics system: it looks at a collider's shape again only when it was written.
    glm::vec3 center() const { return center_; }
    glm::vec3 size() const { return size_; }
    bool isTrigger() const { return isTrigger_; }
    void setCenter(glm::vec3 c);
    void setSize(glm::vec3 s);
    void setTrigger(bool on);

    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // The shape as the physics system last took it.
    glm::vec3 seenCenter{0}, seenSize{1};
    bool seenTrigger = false;
    // The physics system's record of it, from when it wakes until its object is destroyed.
    void* physicsRecord = nullptr;

private:
    void shapeWritten();
    glm::vec3 center_{0};
    glm::vec3 size_{1};
    bool isTrigger_ = false;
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

    // Sets the kinematic flag as the physics sees it: turning it on stops the body dead even when it
    // is turned off again before the next step (plain writes to isKinematic are read once per step).
    void setKinematic(bool on);
    bool stopRequested = false;  // for the physics system: a kinematic switch since the last step
    // The physics system's record of it, from when it wakes until its object is destroyed.
    void* physicsRecord = nullptr;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
};

// The on-screen or keyboard control of the player car, with an arcade model of its motion.
class VehicleController : public Component {
public:
    STOPLINE_TYPE_NAME(VehicleController);
    enum class ControlType { SteeringWheel = 0, ArrowButtons = 1 };
    static inline thread_local ControlType controlType = ControlType::SteeringWheel;  // process-wide

    float maxspeed = 85;  // km/h
    float speed = 0;      // km/h, written by the model and by the game; a write takes effect at once
    float minEngineVolume = 0.2f;
    float maxEngineVolume = 1.0f;
    float idleEngineVolume = 0.3f;
    bool pressed = false;  // the on-screen control is held: full throttle
    // Input of this frame, from the autopilot or the game; the player's keys and on-screen controls
    // are added to it by the physics system.
    float throttle = 0, brake = 0, steer = 0;
    bool frozen = false;       // held in place while its speed still reads as set
    float engineVolume = 0;    // what the engine sound plays at, between the idle, minimum and maximum
    float steerPosition = 0;   // -1 .. 1, where the wheel is after the last step (read only)

    void awake() override;
};

// The vehicle controller's on-screen input: a control on a UI object that the player holds. Pointer
// presses on its object set `pressed` and releases clear it (the input system does this while the
// object's PointerTrigger, if it has one, is enabled). Every active vehicle controller obeys the
// active controls. Roles:
//   "throttle" (default): held = full throttle, as VehicleController.pressed
//   "brake", "reverse": held = full brake / full reverse
//   "left", "right": steering arrows, obeyed only with the arrow-button control type
//   "wheel": the steering wheel, obeyed only with the steering-wheel control type; a horizontal drag
//            of `wheelTravel` reference pixels from the press gives full lock
class DriveControl : public Component {
public:
    STOPLINE_TYPE_NAME(DriveControl);
    std::string role = "throttle";
    bool pressed = false;
    float wheelTravel = 150;
    float wheel = 0;  // -1 .. 1, the wheel's position while held

    // Whether the current control type uses it: the wheel in wheel mode, the arrows in arrow mode,
    // the pedals always. A control that is not used is neither drawn nor pressed.
    bool inUse() const;
    void awake() override;
};

}  // namespace stopline
