#include "level/cutscene_camera.h"

#include "level/camera_clearance.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void CutsceneCamera::start() {
    restPosition_ = gameObject().localPosition;
    restRotation_ = gameObject().localRotation;
}

// The demo car shown now: a sibling named demo_car_K that is active.
GameObject* CutsceneCamera::demoCar() const {
    GameObject* parent = gameObject().parent();
    if (!parent) return nullptr;
    for (ObjectId id : parent->children()) {
        GameObject* o = engine().get(id);
        if (o && o->activeInHierarchy() && o->name.rfind("demo_car_", 0) == 0) return o;
    }
    return nullptr;
}

void CutsceneCamera::lateUpdate() {
    GameObject& cam = gameObject();
    GameObject* car = demoCar();
    if (!car) {
        if (following_) {
            cam.setLocalPosition(restPosition_);
            cam.localRotation = restRotation_;
            following_ = false;
        }
        return;
    }
    glm::vec3 fwd = car->forward();
    fwd.y = 0;
    fwd = glm::length(fwd) > 1e-4f ? glm::normalize(fwd) : glm::vec3(0, 0, 1);
    const glm::vec3 left(fwd.z, 0, -fwd.x);
    const glm::vec3 desired = car->position() - fwd * behind + left * side + glm::vec3(0, height, 0);
    glm::vec3 pos = desired;
    if (following_) {
        const float k = 1.0f - std::exp(-std::max(smoothing, 0.0f) * static_cast<float>(engine().deltaTime()));
        pos = cam.position() + (desired - cam.position()) * k;
    }
    following_ = true;
    cam.setPosition(pos);
    aimCamera(cam, car->position() + fwd * lookAhead + glm::vec3(0, lookHeight, 0));
}

STOPLINE_COMPONENT(CutsceneCamera) {
    t.field("behind", &CutsceneCamera::behind)
        .field("side", &CutsceneCamera::side)
        .field("height", &CutsceneCamera::height)
        .field("lookAhead", &CutsceneCamera::lookAhead)
        .field("lookHeight", &CutsceneCamera::lookHeight)
        .field("smoothing", &CutsceneCamera::smoothing);
}

}  // namespace stopline
