#pragma once
// The brake control of the drive controls: brakes the selected car and lights its brake lights for
// 1.5 s after every press, however long the press lasts.
#include "platform/scene/game_object.h"

namespace stopline {

class BrakeLights : public Component {
public:
    STOPLINE_DATA_NAME("Streeing");
    RefList<ObjectRef> Car;          // one per car, indexed like MainMenu.CarNo
    RefList<ObjectRef> breaklights;  // one per car

    void BrakeStart();
    void BrakeEnd();
    Sequence breakcall();
};

}  // namespace stopline
