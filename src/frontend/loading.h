#pragma once
#include "platform/scene/game_object.h"

namespace stopline {

// A bare loading screen: "Main Menu" follows after a fixed wait.
class Loading : public Component {
  public:
    STOPLINE_TYPE_NAME(Loading);
    void start() override;
    Sequence MainMenucll();
};

}  // namespace stopline
