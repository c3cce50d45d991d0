/*
 * Switches the linear drag of the car at index CarNo to 10 on press and back to the driving 0.01
 * on release.
 */
#include "world/brake.h"

#include "platform/scene/field_traits.h"
#include "world/car_drag.h"
#include "state/selection_record.h"

namespace stopline {

STOPLINE_COMPONENT(Brake) {
    t.field("Car", &Brake::Car).op("BrakeStart", &Brake::BrakeStart).op("BrakeEnd", &Brake::BrakeEnd);
}

void Brake::BrakeStart() { setCarDrag(Car[MainMenuState::CarNo], 10.0f, "Brake"); }

void Brake::BrakeEnd() { setCarDrag(Car[MainMenuState::CarNo], kDrivingDrag, "Brake"); }

}  // namespace stopline
