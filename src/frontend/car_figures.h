#pragma once
// On a text of the garage: shows the figures of one car model (top speed, time to 50 km/h, turning
// circle) as the vehicle model drives it.
#include "platform/scene/game_object.h"

namespace stopline {

class CarFigures : public Component {
public:
    STOPLINE_TYPE_NAME(CarFigures);
    int car = 0;  // MainMenu.CarNo of the model

    void onEnable() override;
};

}  // namespace stopline
