/*
 * Blends each moved object's local position and rotation between the pose capture() recorded and
 * the newest one. The calls go capture, apply, restore: apply keeps the newest poses in saved_ and
 * restore puts them back, so a second apply without a restore would take blended poses for the
 * newest.
 */
#include "platform/scene/pose_blend.h"

#include <cmath>

#include "platform/scene/engine.h"

namespace stopline {

void PoseBlend::capture(const Engine& engine) {
    before_.clear();
    engine.forEachObject([&](GameObject& o) { before_.push_back({o.id(), o.localPosition(), o.localRotation()}); });
}

void PoseBlend::apply(Engine& engine, double blend) {
    saved_.clear();
    const float t = static_cast<float>(blend);
    for (const Pose& p : before_) {
        GameObject* o = engine.get(p.id);
        if (!o || (o->localPosition() == p.position && o->localRotation() == p.rotation)) continue;
        if (glm::length(o->localPosition() - p.position) > kJumpMetres) continue;
        // q and -q are the same turn, hence abs; rounding may lift the dot above 1, where acos
        // gives NaN, hence fmin.
        const float dot = std::abs(glm::dot(o->localRotation(), p.rotation));
        if (2.0f * std::acos(std::fmin(1.0f, dot)) > kJumpRadians) continue;
        saved_.push_back({p.id, o->localPosition(), o->localRotation()});
        // Placed, not set: drawing is no move the physics should hear of.
        o->placeLocalPosition(glm::mix(p.position, o->localPosition(), t));
        o->placeLocalRotation(glm::slerp(p.rotation, o->localRotation(), t));
    }
}

void PoseBlend::restore(Engine& engine) {
    for (const Pose& p : saved_)
        if (GameObject* o = engine.get(p.id)) {
            o->placeLocalPosition(p.position);
            o->placeLocalRotation(p.rotation);
        }
    saved_.clear();
}

}  // namespace stopline
