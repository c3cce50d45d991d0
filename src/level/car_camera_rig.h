#pragma once
#include "platform/scene/game_object.h"

namespace stopline {

// Carries the driving camera behind the chosen car of the school-driving scene: each frame it moves to
// the car and turns smoothly with the car's heading, so the camera (a child of the rig) looks down the
// road whichever way the level's route runs.
class CarCameraRig : public Component {
public:
    STOPLINE_TYPE_NAME(CarCameraRig);
    float turnSpeed = 4.0f;  // how quickly the rig follows the car's heading, per second

    void start() override;
    void lateUpdate() override;

private:
    void follow(float fraction);
    float yaw_ = 0;  // degrees
};

}  // namespace stopline
