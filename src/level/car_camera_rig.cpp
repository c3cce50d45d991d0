#include "level/car_camera_rig.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "level/gamemanager.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

namespace {
float headingOf(const GameObject& car) {
    glm::vec3 f = car.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}
}  // namespace

void CarCameraRig::start() { follow(1.0f); }

void CarCameraRig::lateUpdate() {
    float k = 1.0f - std::exp(-std::max(turnSpeed, 0.0f) * static_cast<float>(engine().deltaTime()));
    follow(k);
}

void CarCameraRig::follow(float fraction) {
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm) return;
    GameObject* car = gm->playerCar().get();
    if (!car) return;
    float target = headingOf(*car);
    float diff = std::remainder(target - yaw_, 360.0f);
    yaw_ += diff * fraction;
    GameObject& rig = gameObject();
    rig.setPosition(car->position());
    rig.setRotation(glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0)));
}

STOPLINE_COMPONENT(CarCameraRig) { t.field("turnSpeed", &CarCameraRig::turnSpeed); }

}  // namespace stopline
