/*
 * Moves the camera's object towards target plus offset in lateUpdate(), by position only. Without
 * a target it stays put and reports the fault once, remembered in reported_.
 */
#include "world/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/field_traits.h"

namespace stopline {

STOPLINE_COMPONENT(FollowCamera) {
    t.field("player", &FollowCamera::player)
        .field("target", &FollowCamera::target)
        .field("smoothSpeed", &FollowCamera::smoothSpeed)
        .field("offset", &FollowCamera::offset)
        .field("rotOffset", &FollowCamera::rotOffset);
}

void FollowCamera::lateUpdate() {
    GameObject* t = target.get();
    if (!t) {
        // A missing target is a fault of the scene; say so once rather than every frame.
        if (!reported_) reportSceneFault("camera on " + gameObject().path() + " has no target");
        reported_ = true;
        return;
    }
    // NaN is tested first because std::clamp would let it through into the position. 0 leaves the
    // camera still, 1 puts it on the goal at once.
    float k = std::isnan(smoothSpeed) ? 0.0f : std::clamp(smoothSpeed, 0.0f, 1.0f);
    if (k == 0.0f) return;
    GameObject& self = gameObject();
    glm::vec3 desired = t->position() + offset;
    glm::vec3 now = self.position();
    // With k = 0.125 a gap of 8 shrinks to 7, then to 6.125. The step is per frame and not scaled
    // by frame time.
    self.setPosition(now + (desired - now) * k);
}

}  // namespace stopline
