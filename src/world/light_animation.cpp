/*
 * Plays lightIntenseCurve on the Light of its own object, one step per update(), with
 * lightIntenseAnimTime as the playing position. Without a Light nothing happens and the time
 * stands still.
 */
#include "world/light_animation.h"

#include "platform/scene/engine.h"
#include "platform/media/render_components.h"

namespace stopline {

STOPLINE_COMPONENT(LightAnimation) {
    t.field("lightIntenseCurve", &LightAnimation::lightIntenseCurve)
        .field("m_DefaultIntensity", &LightAnimation::m_DefaultIntensity)
        .field("disableOnAnimEnd", &LightAnimation::disableOnAnimEnd)
        .field("m_LoopAnimation", &LightAnimation::m_LoopAnimation)
        .field("lightIntenseAnimTime", &LightAnimation::lightIntenseAnimTime);
}

void LightAnimation::update() {
    Light* light = gameObject().getComponent<Light>();
    if (!light) return;
    float end = lightIntenseCurve.endTime();
    if (lightIntenseAnimTime <= end) {
        // Evaluated before the time advances, so the first frame shows the curve at its starting
        // time. With an end of 1 and frames of 0.4 s it samples 0, 0.4 and 0.8; at 1.2 a branch
        // below takes over.
        light->intensity = lightIntenseCurve.evaluate(lightIntenseAnimTime);
        lightIntenseAnimTime += static_cast<float>(engine().deltaTime());
    } else if (m_LoopAnimation) {
        // This frame shows the default intensity; the curve resumes from 0 on the next update.
        // Looping wins over disableOnAnimEnd when both are set.
        light->intensity = m_DefaultIntensity;
        lightIntenseAnimTime = 0;
    } else if (disableOnAnimEnd) {
        light->setEnabled(false);
    }
}

}  // namespace stopline
