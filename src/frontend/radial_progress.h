#pragma once
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"

namespace stopline {

// Counts a percentage label up on a loading screen. It follows the clock, not any real loading, and
// reads "Done" from 50 on.
class RadialProgress : public Component {
  public:
    STOPLINE_TYPE_NAME(RadialProgress);
    CompRef<Text> ProgressIndicator;
    float currentValue = 0;
    float speed = 0;  // units per second

    void update() override;
};

}  // namespace stopline
