/*
 * Follows the chosen one-touch car from behind and above: lateUpdate() eases towards that place,
 * moves in front of anything blocking the view and aims at a point over the car.
 */
#include "level/one_touch_camera.h"

#include <algorithm>
#include <cmath>

#include "level/gamemanager_2.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void OneTouchCamera::lateUpdate() {
    Gamemanager_2* gm = Gamemanager_2::inst.get();
    GameObject* car = gm ? gm->chosenCar().get() : nullptr;
    if (!car) return;
    glm::vec3 fwd = car->forward();
    fwd.y = 0;
    // A car pointing straight up or down leaves almost no level heading, and a zero vector cannot
    // be normalised.
    if (glm::length(fwd) < 1e-4f) fwd = glm::vec3(0, 0, 1);
    fwd = glm::normalize(fwd);
    const glm::vec3 carAt = car->position();
    const glm::vec3 desired = carAt - fwd * distance + glm::vec3(0, height, 0);
    glm::vec3 pos = desired;
    if (placed_) {
        // Frame-rate independent easing towards the place behind the car.
        float t = 1.0f - std::exp(-std::max(smoothing, 0.0f) * static_cast<float>(engine().deltaTime()));
        const glm::vec3 was = gameObject().position();
        // With smoothing 5 and a 0.1 second frame, t is about 0.39.
        pos = was + (desired - was) * t;
    }
    placed_ = true;
    // Nothing between the car and the camera: in front of the first blocker.
    clearance_.refresh(engine());
    const glm::vec3 focus = carAt + glm::vec3(0, lookHeight, 0);
    // Keeps at least 0.15 of the distance, so a blocker close to the car cannot put the camera on
    // the focus.
    pos = focus + (pos - focus) * std::max(0.15f, clearance_.clearFraction(focus, pos));
    gameObject().setPosition(pos);
    aimCamera(gameObject(), focus);
}

STOPLINE_COMPONENT(OneTouchCamera) {
    t.field("distance", &OneTouchCamera::distance)
        .field("height", &OneTouchCamera::height)
        .field("lookHeight", &OneTouchCamera::lookHeight)
        .field("smoothing", &OneTouchCamera::smoothing);
}

}  // namespace stopline
