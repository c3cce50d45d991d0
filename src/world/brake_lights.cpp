/*
 * A press sets the selected car's drag to 4, shows its lights and starts the sequence that hides
 * them. Release restores only the drag.
 */
#include "world/brake_lights.h"

#include "platform/scene/field_traits.h"
#include "state/selection_record.h"
#include "world/car_drag.h"

namespace stopline {

STOPLINE_COMPONENT(BrakeLights) {
    t.field("Car", &BrakeLights::Car)
        .field("breaklights", &BrakeLights::breaklights)
        .op("BrakeStart", &BrakeLights::BrakeStart)
        .op("BrakeEnd", &BrakeLights::BrakeEnd)
        .sequence("breakcall", &BrakeLights::breakcall);
}

void BrakeLights::BrakeStart() {
    setCarDrag(Car[MainMenuState::CarNo], 4.0f, "Streeing");
    breaklights[MainMenuState::CarNo].show();
    startSequence("breakcall");
}

Sequence BrakeLights::breakcall() {
    // Runs apart from BrakeEnd: after a 0.5 s tap the lights stay on about another second.
    co_await wait(1.5);
    breaklights[MainMenuState::CarNo].hide();
}

void BrakeLights::BrakeEnd() { setCarDrag(Car[MainMenuState::CarNo], kDrivingDrag, "Streeing"); }

}  // namespace stopline
