#pragma once
#include "platform/scene/game_object.h"

namespace stopline {

// A button's plain show and hide of menu objects that no game operation covers: opening the
// settings or the quit confirmation, closing a notice, swapping the faces of a switch.
class PanelSwitch : public Component {
  public:
    STOPLINE_TYPE_NAME(PanelSwitch);
    RefList<ObjectRef> hideObjects;  // hidden first
    RefList<ObjectRef> showObjects;  // then shown

    void Switch();
};

}  // namespace stopline
