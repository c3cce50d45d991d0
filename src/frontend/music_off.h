#pragma once
#include "platform/scene/game_object.h"

namespace stopline {

// Hides one scene object whenever its own object is activated (e.g. the other face of a switch).
class musicOff : public Component {
public:
    STOPLINE_TYPE_NAME(musicOff);
    ObjectRef M;
    void onEnable() override { M.hide(); }
};

}  // namespace stopline
