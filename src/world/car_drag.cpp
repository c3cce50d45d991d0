/*
 * Resolves the reference, then writes the drag on its Rigidbody; if either is missing, no drag
 * changes.
 */
#include "world/car_drag.h"

#include <string>

#include "platform/physics/physics_components.h"

namespace stopline {

void setCarDrag(const ObjectRef& car, float drag, std::string_view who) {
    GameObject* o = car.get();
    if (!o) {
        // A null id returns quietly; a set id that resolves to nothing is reported.
        if (!car.id().isNull()) reportSceneFault(std::string(who) + ": the player car is gone");
        return;
    }
    if (auto* rb = o->getComponent<Rigidbody>()) rb->drag = drag;
    else reportSceneFault(std::string(who) + ": the player car " + o->path() + " has no Rigidbody");
}

}  // namespace stopline
