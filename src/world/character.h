#pragma once
// A pedestrian crossing: while a pedestrian ("characterstop") is on it, the traffic cars of the
// crossing's level stand and their wheels stop turning.
#include "platform/scene/game_object.h"

namespace stopline {

class character : public Component {
public:
    STOPLINE_TYPE_NAME(character);
    ObjectRef carstop;      // the traffic car of school-driving level 5 (shown as 6)
    ObjectRef castoplvl7;   // the three traffic cars of level 6 (shown as 7)
    ObjectRef castop2lvl7;
    ObjectRef castop3lvl7;

    void onTriggerEnter(GameObject& other) override;
    void onTriggerExit(GameObject& other) override;

    // The level the crossings belong to: the school-driving level index.
    static int levelNumber();
};

}  // namespace stopline
