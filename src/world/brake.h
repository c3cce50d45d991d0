#pragma once
// A brake control: held, the selected player car brakes hard; released, it rolls on.
#include "platform/scene/game_object.h"

namespace stopline {

class Brake : public Component {
public:
    STOPLINE_TYPE_NAME(Brake);
    RefList<ObjectRef> Car;  // one per car, indexed like MainMenu.CarNo

    void BrakeStart();
    void BrakeEnd();
};

}  // namespace stopline
