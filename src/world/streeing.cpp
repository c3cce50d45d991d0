/*
 * Handles the brake of the selected car: BrakeStart() raises its drag and lights its brake lights,
 * BrakeEnd() lowers the drag. MainMenuState::CarNo must be a valid index into breaklights.
 */
#include "world/streeing.h"

#include "platform/field_traits.h"
#include "state/selection_record.h"
#include "world/brake.h"

namespace stopline {

STOPLINE_COMPONENT(Streeing) {
    t.field("Car", &Streeing::Car)
        .field("breaklights", &Streeing::breaklights)
        .op("BrakeStart", &Streeing::BrakeStart)
        .op("BrakeEnd", &Streeing::BrakeEnd)
        .sequence("breakcall", &Streeing::breakcall);
}

void Streeing::BrakeStart() {
    setSelectedCarDrag(Car, 4.0f, "Streeing");
    breaklights[MainMenuState::CarNo].show();
    startSequence("breakcall");
}

// Hides the lights 1.5 s after braking starts, whether or not BrakeEnd() has run. CarNo is read
// afresh after the wait.
Sequence Streeing::breakcall() {
    co_await wait(1.5);
    breaklights[MainMenuState::CarNo].hide();
}

void Streeing::BrakeEnd() { setSelectedCarDrag(Car, 0.01f, "Streeing"); }

}  // namespace stopline
