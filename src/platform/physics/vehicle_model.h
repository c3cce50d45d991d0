// The arcade car: throttle, brake and steering in; the body's next velocity and yaw rate out.
//
// It owns no body. Each fixed step the owner calls drive() with the body's state, writes the result
// into the physics body, steps the world (which applies the body's drag and contacts), then calls
// observe() with the body's new state. Speeds the game sees are km/h, the unit of `maxspeed`.
// Heading is +z of the body's rotation; positive steering turns it towards +x.
#pragma once
#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace stopline::phys {

// How the player steers. The process-wide choice lives in the engine; the input layer honours it.
enum class ControlType { SteeringWheel, ArrowButtons };

struct VehicleInput {
    float throttle = 0.0f;                             // -1 (reverse) .. 1
    float brake = 0.0f;                                // 0 .. 1
    float steer = 0.0f;                                // -1 .. 1, proportional (wheel, stick, autopilot)
    // Keys and arrow buttons: -1, 0 or 1 held. They turn the wheel gradually (keySteerRate, slower at
    // speed) and it centres back when they are let go, so a tap corrects and a held key turns fully.
    float steerKeys = 0.0f;
    bool pressed = false;                              // the on-screen drive control is held: full throttle
    ControlType control = ControlType::SteeringWheel;  // arrow buttons swing the wheel at steerRate
};

struct VehicleParams {
    float maxspeed = 85.0f;           // km/h
    float reverseMax = 20.0f;         // km/h
    float acceleration = 6.0f;        // m/s^2 at full throttle
    float brakeDeceleration = 14.0f;  // m/s^2 at full brake, or throttle against the motion
    float coastDeceleration = 0.3f;   // m/s^2 with no pedal: the car rolls on freely
    float maxSteerAngle = 0.6f;       // rad of front-wheel lock
    float steerRate = 3.0f;           // wheel travel per second with arrow buttons (full lock in 1/3 s)
    float keySteerRate = 3.0f;        // wheel travel per second from keys at a standstill
    float keySteerHalfSpeed = 40.0f;  // km/h at which keys turn the wheel half as fast
    float keyCentreRate = 4.0f;       // wheel travel per second back to the centre when let go
    float wheelBase = 2.6f;           // m
    float maxYawRate = 1.6f;          // rad/s, so high speed does not spin the car
    float minEngineVolume = 0.2f, maxEngineVolume = 1.0f, idleEngineVolume = 0.3f;
};

struct VehicleBody {
    glm::vec3 velocity{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float drag = 0.0f;  // the body's linear drag, which the world applies after drive()
};

struct VehicleCommand {
    glm::vec3 velocity{0.0f};  // write to the body before the step
    float yawRate = 0.0f;      // rad/s about +y, the body's angular velocity
};

class VehicleModel {
  public:
    explicit VehicleModel(const VehicleParams& params = {}) : params_(params) {}

    VehicleParams& params() { return params_; }
    const VehicleParams& params() const { return params_; }

    VehicleCommand drive(const VehicleInput& input, float dt, const VehicleBody& body);
    void observe(const VehicleBody& body);  // after the world step: drag and contacts become the speed

    // km/h, never negative: how fast the car goes along its heading, forwards or in reverse.
    float speed() const;
    float forwardSpeed() const { return speed_; }  // km/h, negative in reverse
    // Takes effect at once: speed() reads it now and the next drive() starts from it.
    void setSpeed(float kmh);

    // -1 .. 1, the wheel after smoothing: the proportional part and the keys' part together.
    float steerPosition() const { return std::clamp(steer_ + keySteer_, -1.0f, 1.0f); }
    float keySteerPosition() const { return keySteer_; }
    float engineVolume() const;

  private:
    VehicleParams params_;
    float speed_ = 0.0f;  // km/h along the heading, signed
    bool speedWritten_ = false;
    float steer_ = 0.0f;
    float keySteer_ = 0.0f;
    float throttle_ = 0.0f;  // last effective throttle, for the engine sound
};

}  // namespace stopline::phys
