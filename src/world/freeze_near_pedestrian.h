#pragma once
// An object that holds still (kinematic) while a character is near it, so that it is not pushed away.
#include "platform/scene/game_object.h"

namespace stopline {

class FreezeNearPedestrian : public Component {
public:
    STOPLINE_DATA_NAME("freeaze");

    void onTriggerEnter(GameObject& other) override;
    void onTriggerExit(GameObject& other) override;
};

}  // namespace stopline
