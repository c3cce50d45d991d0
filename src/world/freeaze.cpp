/*
 * Makes its own Rigidbody kinematic when an object tagged "Charctr" enters the trigger and dynamic
 * again when one leaves. Both handlers go through setHeld(), which reports a scene fault if there
 * is no Rigidbody.
 */
#include "world/freeaze.h"

#include "platform/field_traits.h"
#include "platform/physics_components.h"

namespace stopline {

STOPLINE_COMPONENT(freeaze) {}

namespace {
void setHeld(GameObject& self, bool on) {
    if (auto* rb = self.getComponent<Rigidbody>()) rb->setKinematic(on);
    else reportSceneFault("freeaze: " + self.path() + " has no Rigidbody");
}
}  // namespace

void freeaze::onTriggerEnter(GameObject& other) {
    if (other.tag == "Charctr") setHeld(gameObject(), true);
}

void freeaze::onTriggerExit(GameObject& other) {
    if (other.tag == "Charctr") setHeld(gameObject(), false);
}

}  // namespace stopline
