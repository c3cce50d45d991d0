/*
 * Each update() adds speed times the frame's duration to currentValue and rewrites the label from
 * it.
 */
#include "frontend/radial_progress.h"

#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

namespace {
// The integer part, truncated; a speed from the scene data that overshoots the int range saturates.
long long integerPart(float v) {
    // Below 2^53, so a double holds it exactly and the cast to long long stays defined.
    constexpr double kLimit = 9.0e15;
    double d = std::trunc(static_cast<double>(v));
    // Written as a negation so that NaN lands here too.
    if (!(d > -kLimit)) return static_cast<long long>(-kLimit);
    if (d > kLimit) return static_cast<long long>(kLimit);
    return static_cast<long long>(d);
}
}  // namespace

void RadialProgress::update() {
    // Tested before adding, so 49.8 plus 0.4 still shows "50%" and "Done" follows on the next
    // update.
    if (currentValue < 50) {
        currentValue += speed * static_cast<float>(engine().deltaTime());
        ProgressIndicator->setText(std::to_string(integerPart(currentValue)) + "%");
    } else {
        ProgressIndicator->setText("Done");
    }
}

STOPLINE_COMPONENT(RadialProgress) {
    t.field("ProgressIndicator", &RadialProgress::ProgressIndicator)
        .field("currentValue", &RadialProgress::currentValue)
        .field("speed", &RadialProgress::speed);
}

}  // namespace stopline
