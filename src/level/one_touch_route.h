#pragma once
// One-touch driving: the player only holds the drive control (throttle) and lets go of it (brake);
// the car keeps to its level's road by itself. The road is scene data: the level object's child
// "route", whose children are the points to pass, in order. This component steers the car on which
// it sits towards the next point while the player has the car; once the game takes the car over at
// the finish (the control's pointer trigger is switched off) it lets the wheel go straight.
#include "platform/scene/game_object.h"

namespace stopline {

class DriveControl;

class OneTouchRoute : public Component {
public:
    STOPLINE_TYPE_NAME(OneTouchRoute);
    CompRef<DriveControl> control;  // the hold-to-drive control
    float arriveRadius = 4.0f;      // metres: a point this near counts as passed
    float fullLockAngle = 30.0f;    // degrees off the heading that give full steering
    ObjectRef route;                // the level's route; found from the controller when left empty
    int current = 0;                // the point the car heads for

    void update() override;
    // The route of the level being played: levels[MainMenu.LevelNo3] of the one-touch controller,
    // child "route". Empty (logged) when the scene has none.
    static ObjectRef levelRoute();
    // Steering (-1 .. 1, positive towards +x of the heading) that turns `heading` towards `target`
    // from `from`, all in the ground plane.
    static float steerTowards(glm::vec3 from, glm::vec3 heading, glm::vec3 target, float fullLockDegrees);

private:
    bool takenOver() const;
    bool searched_ = false;
};

}  // namespace stopline
