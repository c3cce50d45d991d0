/*
 * Turns pedals and steering into a ground velocity and yaw rate, then reads the achieved speed
 * back. Each step runs drive(), the world's step, then observe(), since drive() starts from the
 * measured body velocity. A speed set by the game replaces that measurement once: its flag makes
 * observe() hold off until the next drive() consumes it. Wheel position and the last throttle
 * persist between calls.
 */
#include "platform/physics/vehicle_model.h"

#include <algorithm>
#include <cmath>

namespace stopline::phys {

namespace {

constexpr float kKmhPerMs = 3.6f;
constexpr float kTopSpeedSnap = 1e-4f;  // relative: top speed survives the drag round trip as itself
constexpr float kIdleBelowKmh = 5.0f;   // the engine sound eases from idle to driving up to this speed

// A car pointing straight up, or a NaN rotation, fails the length test and falls back to +z.
glm::vec3 heading(const glm::quat& q) {
    glm::vec3 f = q * glm::vec3(0.0f, 0.0f, 1.0f);
    glm::vec2 g{f.x, f.z};
    float len = glm::length(g);
    return len > 1e-6f ? glm::vec3(g.x / len, 0.0f, g.y / len) : glm::vec3(0.0f, 0.0f, 1.0f);
}

float towardZero(float v, float amount) {
    return v > 0.0f ? std::max(0.0f, v - amount) : std::min(0.0f, v + amount);
}

// std::clamp passes NaN through, so inputs are filtered here before they are clamped.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

VehicleCommand VehicleModel::drive(const VehicleInput& input, float dt, const VehicleBody& body) {
    const VehicleParams& p = params_;
    dt = std::max(0.0f, finiteOr(dt, 0.0f));
    glm::vec3 fwd = heading(body.rotation);
    float v = speedWritten_ ? speed_ / kKmhPerMs : glm::dot(body.velocity, fwd);
    speedWritten_ = false;
    v = finiteOr(v, 0.0f);

    float throttle = input.pressed ? 1.0f : std::clamp(finiteOr(input.throttle, 0.0f), -1.0f, 1.0f);
    float brake = std::clamp(finiteOr(input.brake, 0.0f), 0.0f, 1.0f);
    throttle_ = throttle;

    if (throttle > 0.0f) {
        // Throttle against the motion stops at 0 within the step: -0.1 m/s plus 14 * 0.02 gives 0,
        // not 0.18. Driving off begins with the next step.
        v = v < 0.0f ? std::min(0.0f, v + p.brakeDeceleration * throttle * dt)
                     : v + p.acceleration * throttle * dt;
    } else if (throttle < 0.0f) {
        v = v > 0.0f ? std::max(0.0f, v + p.brakeDeceleration * throttle * dt)
                     : v + p.acceleration * throttle * dt;
    } else {
        v = towardZero(v, p.coastDeceleration * dt);
    }
    v = towardZero(v, p.brakeDeceleration * brake * dt);

    // The world scales the velocity by the drag after this; the engine makes up for it exactly at
    // the limits, so top speed is reached and held, and never exceeded.
    float keep = std::max(0.0f, 1.0f - body.drag * dt);
    // With drag 0.5 and dt 0.02, keep is 0.99, so the limit of 23.61 m/s (85 km/h) is commanded as
    // 23.85 and the drag brings it back. When keep is 0, a scale of 1 avoids the division.
    float scale = keep > 0.0f ? 1.0f / keep : 1.0f;
    float top = std::max(0.0f, finiteOr(p.maxspeed, 0.0f)) / kKmhPerMs;
    float back = std::max(0.0f, finiteOr(p.reverseMax, 0.0f)) / kKmhPerMs;
    v = std::clamp(v, -back * scale, top * scale);

    float target = std::clamp(finiteOr(input.steer, 0.0f), -1.0f, 1.0f);
    if (input.control == ControlType::ArrowButtons) {
        float step = p.steerRate * dt;
        steer_ = std::clamp(target, steer_ - step, steer_ + step);
    } else {
        steer_ = target;
    }
    // Keys: towards the held side at a rate that falls with speed; back to the centre faster.
    const float keys = std::clamp(finiteOr(input.steerKeys, 0.0f), -1.0f, 1.0f);
    // An opposite key first brings the keys' part to 0 at the centring rate and crosses over in a
    // later step.
    const bool returning = keys == 0.0f || keys * keySteer_ < 0.0f;
    const float kmh = std::abs(v) * kKmhPerMs;
    const float rate = returning ? p.keyCentreRate
                                 : p.keySteerRate / (1.0f + kmh / std::max(1.0f, p.keySteerHalfSpeed));
    const float keyTarget = returning ? 0.0f : keys;
    keySteer_ = std::clamp(keyTarget, keySteer_ - rate * dt, keySteer_ + rate * dt);
    float wheel = std::clamp(steer_ + keySteer_, -1.0f, 1.0f);
    // At 10 m/s and full lock, 10 / 2.6 * tan(0.6) is about 2.63 rad/s, cut to 1.6. Reversing
    // flips the sign.
    float yawRate = v / std::max(0.1f, p.wheelBase) * std::tan(wheel * p.maxSteerAngle);
    yawRate = std::clamp(yawRate, -p.maxYawRate, p.maxYawRate);

    VehicleCommand out;
    out.velocity = fwd * v;
    out.velocity.y = finiteOr(body.velocity.y, 0.0f);
    out.yawRate = yawRate;
    return out;
}

void VehicleModel::observe(const VehicleBody& body) {
    if (speedWritten_) return;  // the game's value stands until the car is next driven
    float kmh = finiteOr(glm::dot(body.velocity, heading(body.rotation)), 0.0f) * kKmhPerMs;
    if (std::abs(kmh - params_.maxspeed) <= kTopSpeedSnap * params_.maxspeed) kmh = params_.maxspeed;
    if (std::abs(kmh + params_.reverseMax) <= kTopSpeedSnap * params_.reverseMax) kmh = -params_.reverseMax;
    speed_ = kmh;
}

float VehicleModel::speed() const {
    return std::abs(speed_);
}

void VehicleModel::setSpeed(float kmh) {
    speed_ = finiteOr(kmh, 0.0f);
    speedWritten_ = true;
}

// At 42.5 of 85 km/h with full throttle, load is 0.65 and the volume 0.72. At rest without
// throttle, standing is 1 and the idle volume replaces the driving one entirely.
float VehicleModel::engineVolume() const {
    const VehicleParams& p = params_;
    float top = std::max(1.0f, p.maxspeed);
    float load = std::clamp(0.7f * speed() / top + 0.3f * std::abs(throttle_), 0.0f, 1.0f);
    float driving = p.minEngineVolume + (p.maxEngineVolume - p.minEngineVolume) * load;
    float standing = std::clamp(1.0f - speed() / kIdleBelowKmh, 0.0f, 1.0f) * (1.0f - std::abs(throttle_));
    return driving + (p.idleEngineVolume - driving) * standing;
}

}  // namespace stopline::phys
