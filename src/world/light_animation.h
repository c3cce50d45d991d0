#pragma once
// A light whose intensity follows a curve; at the end it loops from its default intensity, switches
// the light off, or keeps the last value.
#include "platform/scene/game_object.h"
#include "world/curve.h"

namespace stopline {

class LightAnimation : public Component {
public:
    STOPLINE_TYPE_NAME(LightAnimation);
    Curve lightIntenseCurve;
    float m_DefaultIntensity = 0;
    bool disableOnAnimEnd = false;
    bool m_LoopAnimation = false;
    float lightIntenseAnimTime = 0;  // seconds played

    void update() override;
};

}  // namespace stopline
