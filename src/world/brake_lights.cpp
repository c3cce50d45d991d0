#include "world/brake_lights.h"

#include "platform/scene/field_traits.h"
#include "state/selection_record.h"
#include "world/brake.h"

namespace stopline {

STOPLINE_COMPONENT(BrakeLights) {
    t.field("Car", &BrakeLights::Car)
        .field("breaklights", &BrakeLights::breaklights)
        .op("BrakeStart", &BrakeLights::BrakeStart)
        .op("BrakeEnd", &BrakeLights::BrakeEnd)
        .sequence("breakcall", &BrakeLights::breakcall);
}

void BrakeLights::BrakeStart() {
    setSelectedCarDrag(Car, 4.0f, "Streeing");
    breaklights[MainMenuState::CarNo].show();
    startSequence("breakcall");
}

Sequence BrakeLights::breakcall() {
    co_await wait(1.5);
    breaklights[MainMenuState::CarNo].hide();
}

void BrakeLights::BrakeEnd() { setSelectedCarDrag(Car, 0.01f, "Streeing"); }

}  // namespace stopline
