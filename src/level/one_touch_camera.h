#pragma once
// The one-touch scene's car camera rig: follows whichever car the controller put on the road
// (playercars[MainMenu.CarNo]) from behind and above, turning with it, so that one rig serves every
// car of the garage. It moves in front of a building, tree or lamp post that would hide the car.
#include "level/camera_clearance.h"
#include "platform/scene/game_object.h"

namespace stopline {

class OneTouchCamera : public Component {
public:
    STOPLINE_TYPE_NAME(OneTouchCamera);
    float distance = 9.0f;    // metres behind the car
    float height = 4.0f;      // metres above it
    float lookHeight = 1.2f;  // the point above the car the camera looks at
    float smoothing = 6.0f;   // how fast it closes the gap, per second

    void lateUpdate() override;

private:
    bool placed_ = false;  // the first frame snaps to the car instead of sweeping in from afar
    CameraClearance clearance_;
};

}  // namespace stopline
