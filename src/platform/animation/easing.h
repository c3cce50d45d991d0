#pragma once
// Easing curves of key-frame segments: the fraction of a segment's change reached at normalised time u.
#include <optional>
#include <string>

namespace stopline {

enum class Easing {
    Linear,
    Step,  // holds the segment's first value until its end
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InBack, OutBack,  // overshoot a little (past 0 at the start, past 1 before the end)
    OutBounce,
};

// u is clamped to 0..1; a value that is not a number counts as the end. Every curve gives 0 at 0
// and 1 at 1.
float ease(Easing e, float u);

// "linear", "step", "inSine" ... "outBounce"; nullopt for an unknown name.
std::optional<Easing> easingFromName(const std::string& name);
const char* easingName(Easing e);

}  // namespace stopline
