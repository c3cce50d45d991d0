/*
 * Steers the car along a chain of route points by writing the vehicle controller's steer value.
 * Each frame update() makes sure it has a route, checks that the player still drives, moves
 * `current` past the points already reached and hands the next one to steerTowards(). Nothing here
 * lowers `current`, so the car does not turn back for a point it has passed. Without a route or a
 * point left, the wheel is set straight.
 */
#include "level/one_touch_route.h"

#include <algorithm>
#include <cmath>

#include "level/gamemanager_2.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

ObjectRef OneTouchRoute::levelRoute() {
    Gamemanager_2* gm = Gamemanager_2::inst.get();
    if (!gm) {
        reportSceneFault("OneTouchRoute: no one-touch controller in this scene");
        return {};
    }
    GameObject* level = gm->levelContents[MainMenuState::LevelNo3].get();
    if (!level) return {};
    ObjectRef r = level->find("route");
    if (!r) reportSceneFault(level->path() + " has no child \"route\"");
    return r;
}

float OneTouchRoute::steerTowards(glm::vec3 from, glm::vec3 heading, glm::vec3 target, float fullLockDegrees) {
    glm::vec2 h(heading.x, heading.z), d(target.x - from.x, target.z - from.z);
    // A vertical heading, or a target right above or below the car, has no direction on the
    // ground: the wheel stays straight.
    if (glm::length(h) < 1e-6f || glm::length(d) < 1e-6f) return 0;
    // Positive when the target lies towards +x of the heading: the model's sense of steering.
    float angle = std::atan2(h.y * d.x - h.x * d.y, h.x * d.x + h.y * d.y);
    // The floor of one degree keeps the division below away from zero. With 30 degrees, a target
    // 15 degrees towards +x gives 0.5; one at 45 degrees gives 1.5, clamped to 1.
    float lock = glm::radians(std::max(fullLockDegrees, 1.0f));
    return std::clamp(angle / lock, -1.0f, 1.0f);
}

// A missing control or trigger counts as the player still driving.
bool OneTouchRoute::takenOver() const {
    GameObject* c = control.object().get();
    if (!c) return false;
    auto* trigger = c->getComponent<PointerTrigger>();
    return trigger && !trigger->enabled();
}

void OneTouchRoute::update() {
    auto* vc = gameObject().getComponent<VehicleController>();
    if (!vc) return;
    if (!route && !searched_) {
        searched_ = true;  // look once: a scene without a route is reported once, not every frame
        route = levelRoute();
    }
    GameObject* path = route.get();
    if (!path || takenOver()) {
        vc->steer = 0;
        return;
    }
    const glm::vec3 pos = gameObject().position();
    const glm::vec3 heading = gameObject().forward();
    // One frame can pass several points. With a radius of 4, a point 10 m behind is passed, while
    // one 10 m ahead ends the loop and becomes the target.
    while (current < path->childCount()) {
        GameObject* p = path->child(current).get();
        if (!p) {
            ++current;
            continue;
        }
        glm::vec3 to = p->position() - pos;
        float dist = std::hypot(to.x, to.z);
        bool behind = heading.x * to.x + heading.z * to.z < 0;
        // A point passed close by but not quite reached still counts, or the car would turn back.
        if (dist < arriveRadius || (behind && dist < 3 * arriveRadius)) {
            ++current;
            continue;
        }
        break;
    }
    if (current >= path->childCount()) {
        vc->steer = 0;
        return;
    }
    vc->steer = steerTowards(pos, heading, path->child(current)->position(), fullLockAngle);
}

STOPLINE_COMPONENT(OneTouchRoute) {
    t.required("control", &OneTouchRoute::control)
        .field("arriveRadius", &OneTouchRoute::arriveRadius)
        .field("fullLockAngle", &OneTouchRoute::fullLockAngle)
        .field("route", &OneTouchRoute::route)
        .field("current", &OneTouchRoute::current);
}

}  // namespace stopline
