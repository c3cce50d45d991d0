#include "level/car_camera_rig.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "level/gamemanager.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

namespace {
// The heading (degrees) of a world rotation, as of the object's forward().
float headingOf(const glm::quat& rotation) {
    const glm::vec3 f = rotation * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

float wrapDegrees(float x) { return std::abs(x) < 180.0f ? x : std::remainder(x, 360.0f); }

void CarCameraRig::start() { follow(1.0f, 0.0f); }

void CarCameraRig::lateUpdate() {
    const float dt = static_cast<float>(engine().deltaTime());
    float k = 1.0f - turnDecay_(-std::max(turnSpeed, 0.0f) * dt);
    follow(k, dt);
    keepInView(dt);
}

void CarCameraRig::follow(float fraction, float dt) {
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm) return;
    GameObject* car = gm->playerCar().get();
    if (!car) return;
    // Its place and turn from one look at its parents.
    const GameObject::WorldPose carPose = car->worldPose();
    float target = headingOf(carPose.rotation);
    // Turn with part of the car's own turn at once, then close the rest of the gap smoothly: the
    // lag stays small in a long bend, and the car's small jitters are still smoothed.
    if (placed_ && dt > 0) {
        float turned = wrapDegrees(target - carYaw_);
        if (std::abs(turned) < 45.0f) yaw_ += turned * std::clamp(lead, 0.0f, 1.0f);  // not a teleport
    }
    carYaw_ = target;
    placed_ = true;
    float diff = wrapDegrees(target - yaw_);
    yaw_ += diff * fraction;
    GameObject& rig = gameObject();
    rig.setWorldPose(carPose.position, glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0)));
}

void CarCameraRig::keepInView(float dt) {
    GameObject& rig = gameObject();
    if (rig.childCount() == 0) return;
    GameObject* cam = rig.child(0).get();
    if (!cam) return;
    if (!restKnown_) {
        restLocal_ = cam->localPosition();
        restKnown_ = true;
    }
    clearance_.refresh(engine());
    const glm::vec3 focusLocal(0, 1.2f, 0);  // above the car, which the rig stands on
    const GameObject::WorldPose at = rig.worldPose();
    const glm::vec3 focus = at.position + focusLocal;
    const glm::vec3 eye = at.position + at.rotation * restLocal_;
    const float clear = clearance_.clearFraction(focus, eye);
    // In front of a blocker at once; back out smoothly once the view is clear again.
    if (clear < reach_) reach_ = clear;
    else reach_ += (clear - reach_) * (1.0f - reachDecay_(-2.0f * dt));
    reach_ = std::clamp(reach_, 0.15f, 1.0f);
    cam->setLocalPosition(focusLocal + (restLocal_ - focusLocal) * reach_);
}

STOPLINE_COMPONENT(CarCameraRig) {
    t.field("turnSpeed", &CarCameraRig::turnSpeed).field("lead", &CarCameraRig::lead);
}

}  // namespace stopline
