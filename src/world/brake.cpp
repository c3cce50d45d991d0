#include "world/brake.h"

#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "state/selection_record.h"

namespace stopline {

STOPLINE_COMPONENT(Brake) {
    t.field("Car", &Brake::Car).op("BrakeStart", &Brake::BrakeStart).op("BrakeEnd", &Brake::BrakeEnd);
}

void setSelectedCarDrag(const RefList<ObjectRef>& cars, float drag, const char* who) {
    const ObjectRef& car = cars[MainMenuState::CarNo];
    GameObject* o = car.get();
    if (!o) {
        if (!car.id().isNull()) reportSceneFault(std::string(who) + ": the selected car is gone");
        return;  // an empty binding or index was reported by the lookup
    }
    if (auto* rb = o->getComponent<Rigidbody>()) rb->drag = drag;
    else reportSceneFault(std::string(who) + ": " + o->path() + " has no Rigidbody");
}

void Brake::BrakeStart() { setSelectedCarDrag(Car, 10.0f, "Brake"); }

void Brake::BrakeEnd() { setSelectedCarDrag(Car, 0.01f, "Brake"); }

}  // namespace stopline
