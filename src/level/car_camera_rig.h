#pragma once
#include <cmath>
#include <cstring>

#include "level/camera_clearance.h"
#include "platform/scene/game_object.h"

namespace stopline {

// An angle in degrees brought into -180 .. 180 as std::remainder(x, 360) brings it, bit for bit: an angle
// already strictly inside is its own remainder and needs no division.
float wrapDegrees(float x);

// Carries the driving camera behind the chosen car of the school-driving scene: each frame it moves to
// the car and turns smoothly with the car's heading (leading into a turn by part of the car's own
// rate of turn, so the car stays in view), so the camera (a child of the rig) looks down the road
// whichever way the level's route runs. Where a building, a tree or a lamp post stands between the
// car and the camera, the camera moves in front of it, and back once the view is clear.
class CarCameraRig : public Component {
public:
    STOPLINE_TYPE_NAME(CarCameraRig);
    float turnSpeed = 4.0f;  // how quickly the rig follows the car's heading, per second
    float lead = 0.6f;       // the share of the car's rate of turn the rig turns with at once

    void start() override;
    void lateUpdate() override;

private:
    void follow(float fraction, float dt);
    void keepInView(float dt);
    float yaw_ = 0;  // degrees
    float carYaw_ = 0;
    bool placed_ = false;
    glm::vec3 restLocal_{0};  // the camera's own place on the rig, before any blocker moved it
    bool restKnown_ = false;
    float reach_ = 1;  // the share of that place's distance the camera is at now
    CameraClearance clearance_;
    // std::exp of the last argument given, kept while the argument holds bit for bit (the frame
    // time and the speeds rarely change).
    struct KeptExp {
        bool known = false;
        float in = 0, out = 1;
        float operator()(float x) {
            if (!known || std::memcmp(&in, &x, sizeof x) != 0) {
                in = x;
                out = std::exp(x);
                known = true;
            }
            return out;
        }
    };
    KeptExp turnDecay_, reachDecay_;
};

}  // namespace stopline
