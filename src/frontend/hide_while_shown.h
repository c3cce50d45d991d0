#pragma once
// Puts parts of the HUD away while a panel is on screen (the dashboard, the seatbelt panel and the
// weather buttons behind a level's completion and failure panels), and brings back those it put away
// when the panel goes.
#include <vector>

#include "platform/scene/game_object.h"

namespace stopline {

class HideWhileShown : public Component {
public:
    STOPLINE_TYPE_NAME(HideWhileShown);
    RefList<ObjectRef> hide;

    void onEnable() override;
    void onDisable() override;

private:
    std::vector<ObjectRef> hidden_;  // those that were on when the panel came
};

}  // namespace stopline
