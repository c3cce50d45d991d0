#pragma once
// Spins its object (a wheel, a sign) about its own axes at a fixed rate.
#include "platform/scene/game_object.h"

namespace stopline {

class ObjectRotation : public Component {
public:
    STOPLINE_TYPE_NAME(ObjectRotation);
    static inline thread_local CompRef<ObjectRotation> Instance;  // the instance created last

    float speed = 0;  // degrees per second
    bool x = false, y = false, z = false;

    void awake() override;
    void update() override;
};

}  // namespace stopline
