#pragma once
// The follow camera: closes a fixed fraction of the gap to the target (plus an offset) every frame,
// after all other per-frame work, and never turns.
#include "platform/scene/game_object.h"

namespace stopline {

class FollowCamera : public Component {
public:
    STOPLINE_DATA_NAME("camera");
    ObjectRef player;  // not used
    ObjectRef target;
    float smoothSpeed = 0.125f;
    glm::vec3 offset{0};
    glm::vec3 rotOffset{0};  // not used

    void lateUpdate() override;

private:
    bool reported_ = false;
};

}  // namespace stopline
