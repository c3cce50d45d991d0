#pragma once
// Constant drift in world space (clouds, floating signs).
#include "platform/scene/game_object.h"

namespace stopline {

class Movement : public Component {
public:
    STOPLINE_TYPE_NAME(Movement);
    glm::vec3 movementVector{0};  // world units per second

    void update() override;
};

}  // namespace stopline
