#include "platform/motion/waypoint_follower.h"

#include <cmath>
#include <cstring>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void WaypointFollower::update() {
    float d = movementSpeed * static_cast<float>(engine().deltaTime());
    if (d > 0 && std::isfinite(d)) advance(d);
}

void WaypointFollower::advance(float distance) {
    int n = static_cast<int>(waypoints.size());
    if (n == 0 || finished_ || !(distance > 0)) return;
    if (current < 0 || current >= n) current = 0;
    GameObject& self = gameObject();
    glm::vec3 pos = self.position();
    glm::vec3 heading{0};
    // Each waypoint reached hands the rest of the distance to the next; a path whose points all
    // coincide or are missing must not spin here, hence the bound.
    for (int guard = 0; guard < 2 * n + 2 && distance > 0; ++guard) {
        GameObject* target = waypoints[static_cast<size_t>(current)].get();
        if (target) {
            const glm::vec3 there = target->position();
            glm::vec3 to = there - pos;
            float len = glm::length(to);
            if (len > distance) {
                heading = to / len;
                pos += heading * distance;
                distance = 0;
                break;
            }
            if (len > 1e-6f) heading = to / len;
            pos = there;
            distance -= len;
        }
        if (current + 1 >= n && !loop) {
            finished_ = true;
            break;
        }
        current = (current + 1) % n;
    }
    glm::vec2 flat{heading.x, heading.z};
    if (faceDirection && glm::length(flat) > 1e-6f) {
        // The turn follows from the heading alone: kept while the heading holds bit for bit (along a
        // straight leg of an axis-aligned path it does).
        if (!turned_ || std::memcmp(&turnedFor_, &flat, sizeof flat) != 0) {
            turn_ = glm::angleAxis(std::atan2(flat.x, flat.y), glm::vec3(0, 1, 0));
            turnedFor_ = flat;
            turned_ = true;
        }
        self.setWorldPose(pos, turn_);
    } else
        self.setPosition(pos);
}

STOPLINE_ENGINE_COMPONENT(WaypointFollower) {
    t.field("waypoints", &WaypointFollower::waypoints)
        .field("movementSpeed", &WaypointFollower::movementSpeed)
        .field("loop", &WaypointFollower::loop)
        .field("faceDirection", &WaypointFollower::faceDirection)
        .field("current", &WaypointFollower::current);
}

}  // namespace stopline
