/*
 * Switches its own Rigidbody to kinematic when an object tagged "Charctr" enters the trigger, and
 * back when one leaves; other tags are ignored.
 */
#include "world/freeze_near_pedestrian.h"

#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"

namespace stopline {

STOPLINE_COMPONENT(FreezeNearPedestrian) {}

namespace {
// Shared by both handlers. The fault text says "freeaze" because that is the component's name in
// scene data.
void setHeld(GameObject& self, bool on) {
    if (auto* rb = self.getComponent<Rigidbody>()) rb->setKinematic(on);
    else reportSceneFault("freeaze: " + self.path() + " has no Rigidbody");
}
}  // namespace

void FreezeNearPedestrian::onTriggerEnter(GameObject& other) {
    if (other.tag == "Charctr") setHeld(gameObject(), true);
}

void FreezeNearPedestrian::onTriggerExit(GameObject& other) {
    if (other.tag == "Charctr") setHeld(gameObject(), false);
}

}  // namespace stopline
