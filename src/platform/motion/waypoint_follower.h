#pragma once
// Moves its object along a path of waypoint objects at a movement speed while enabled; disabled (or
// at speed 0) the object stands where it is. Used for traffic cars, pedestrians and the intro's
// demonstration cars.
#include <vector>

#include "platform/scene/game_object.h"

namespace stopline {

class WaypointFollower : public Component {
public:
    STOPLINE_TYPE_NAME(WaypointFollower);
    std::vector<ObjectRef> waypoints;
    float movementSpeed = 5;  // m/s
    bool loop = true;         // after the last waypoint, head for the first again; else stop there
    bool faceDirection = true;  // turn (about the vertical) to face the way it moves
    int current = 0;          // the waypoint it heads for

    void update() override;
    // Moves the object `distance` metres along the path (what update() does with speed x frame time).
    void advance(float distance);
    bool finished() const { return finished_; }

private:
    bool finished_ = false;
    // The turn last worked out and the heading it was worked out for.
    bool turned_ = false;
    glm::vec2 turnedFor_{0};
    glm::quat turn_{1, 0, 0, 0};
};

}  // namespace stopline
