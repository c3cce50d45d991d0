#include "world/object_rotation.h"

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

STOPLINE_COMPONENT(ObjectRotation) {
    t.field("speed", &ObjectRotation::speed)
        .field("x", &ObjectRotation::x)
        .field("y", &ObjectRotation::y)
        .field("z", &ObjectRotation::z);
}

namespace {
[[maybe_unused]] const bool staticsRegistered = [] {
    StaticRegistry::instance().add("ObjectRotation.Instance", []() -> auto& { return ObjectRotation::Instance; });
    return true;
}();
}  // namespace

void ObjectRotation::awake() { Instance = CompRef<ObjectRotation>(this); }

void ObjectRotation::update() {
    if (!x && !y && !z) return;
    float angle = glm::radians(speed * static_cast<float>(engine().deltaTime()));
    GameObject& o = gameObject();
    // Each turn is about the object's own axis as the previous turn left it: X, then Y, then Z.
    glm::quat q = o.localRotation();
    if (x) q = q * glm::angleAxis(angle, glm::vec3(1, 0, 0));
    if (y) q = q * glm::angleAxis(angle, glm::vec3(0, 1, 0));
    if (z) q = q * glm::angleAxis(angle, glm::vec3(0, 0, 1));
    o.setLocalRotation(glm::normalize(q));
}

}  // namespace stopline
