/*
 * Hides Pre and plays Chksound when an object tagged "Player" enters the trigger; entries with
 * other tags change nothing.
 */
#include "world/checkpoints.h"

#include "platform/scene/field_traits.h"

namespace stopline {

STOPLINE_COMPONENT(checkpoints) {
    t.field("Pre", &checkpoints::Pre);
    t.field("Chksound", &checkpoints::Chksound);
}

void checkpoints::onTriggerEnter(GameObject& other) {
    if (other.tag != "Player") return;
    Pre.hide();
    Chksound->play();
}

}  // namespace stopline
