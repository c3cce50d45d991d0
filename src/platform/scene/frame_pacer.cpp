#include "platform/scene/frame_pacer.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/engine.h"

namespace stopline {

FramePacer::Plan FramePacer::advance(double seconds) {
    Plan p;
    int64_t elapsed = Engine::secondsToTicks(std::max(0.0, seconds));
    // A refresh within an eighth of a whole number of frames is that number: vsync jitter must not
    // make a 60 Hz display alternate between zero and two frames.
    const int64_t whole = (elapsed + frameTicks_ / 2) / frameTicks_;
    const bool locked = whole >= 1 && std::llabs(elapsed - whole * frameTicks_) * 8 <= frameTicks_;
    if (locked) elapsed = whole * frameTicks_;
    p.clockFrom = clock_;
    p.simulatedFrom = simulated_;
    clock_ += elapsed;
    // The frames that end by the display clock: input made up to that moment has been seen.
    int64_t frames = (clock_ - simulated_) / frameTicks_;
    if (frames > maxFrames_) {
        // A stall: catch up a bounded number of frames and let the display clock jump back to them.
        frames = maxFrames_;
        p.dropped = true;
        clock_ = simulated_ + frames * frameTicks_;
    }
    simulated_ += frames * frameTicks_;
    p.frames = static_cast<int>(frames);
    p.clockTo = clock_;
    // The picture shows the game one frame behind the display clock, between the last two frames;
    // a display locked to the frame rate shows the newest frame as it is.
    const int64_t ahead = clock_ - simulated_;
    p.blend = (locked && ahead == 0) || p.dropped ? 1.0 : static_cast<double>(ahead) / static_cast<double>(frameTicks_);
    return p;
}

int64_t FramePacer::clockAt(const Plan& plan, double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    return plan.clockFrom + static_cast<int64_t>(std::llround(fraction * static_cast<double>(plan.clockTo - plan.clockFrom)));
}

int FramePacer::frameFor(const Plan& plan, double fraction) const {
    const int64_t at = clockAt(plan, fraction);
    for (int k = 1; k <= plan.frames; ++k)
        if (frameEnd(plan, k) >= at) return k;
    return 0;
}

}  // namespace stopline
