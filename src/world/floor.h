#pragma once
// Gives the floor one of its materials at random when the scene starts.
#include <vector>

#include "platform/scene/game_object.h"

namespace stopline {

class Floor : public Component {
public:
    STOPLINE_TYPE_NAME(Floor);
    std::vector<Material*> FloorMaterial;
    ObjectRef floor;
    int randomcolor = 0;  // the index chosen

    void awake() override;
};

}  // namespace stopline
