#pragma once
// Small actions the judge performs on scene objects, with a logged scene fault wherever the scene
// lacks what the rule expects.
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/game_object.h"

namespace stopline {

class BoxCollider;

namespace rules {

// The box collider that is the zone's trigger volume; nullptr (logged) when it has none.
BoxCollider* colliderOf(GameObject& zone);
BoxCollider* colliderOf(const ObjectRef& zone);
void setColliderEnabled(BoxCollider* c, bool on);
// Enables the animator on the object (logged when it has none).
void setAnimatorEnabled(GameObject& o, bool on);
// Moves `car` to `to` over `seconds` with in-out-sine easing, by itself.
void glide(GameObject& car, const glm::vec3& to, double seconds);
// Silences the engine of `car`: its vehicle controller's maximum, minimum and idle engine-sound
// volumes to 0, in that order (logged when it has none).
void silenceEngine(GameObject& car);
// The vignette flash and its sound of a hit obstacle.
void vignetteFlash();
// What the player hit, as the run's review lists a strike: "hit a car", "hit a cone", "hit the
// roadworks", else "hit NAME".
std::string strikeCause(const GameObject& hit);
// Tells the run being recorded of strike number `count`, caused by hitting `hit`.
void noteStrike(int count, const GameObject& hit);

}  // namespace rules
}  // namespace stopline
