/*
 * Shapes the change between two values: ease maps normalised time to the fraction reached, and the
 * name table translates between curves and their text names. Both name lookups scan the same
 * table, so a new curve needs an enum value, a table entry and a case in ease. Nothing but
 * constants is shared between calls.
 */
#include "platform/animation/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stopline {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // the usual overshoot: about 10 %

struct Named {
    const char* name;
    Easing easing;
};
constexpr Named kNames[] = {
    {"linear", Easing::Linear},       {"step", Easing::Step},           {"inSine", Easing::InSine},
    {"outSine", Easing::OutSine},     {"inOutSine", Easing::InOutSine}, {"inQuad", Easing::InQuad},
    {"outQuad", Easing::OutQuad},     {"inOutQuad", Easing::InOutQuad}, {"inCubic", Easing::InCubic},
    {"outCubic", Easing::OutCubic},   {"inOutCubic", Easing::InOutCubic}, {"inBack", Easing::InBack},
    {"outBack", Easing::OutBack},     {"outBounce", Easing::OutBounce},
};

// Four parabolas of equal curvature, joined at 1, 2 and 2.5 parts of 2.75. The later branches
// shift u to their own centre before squaring: at u = 1 the last one gets 0.0455, whose square
// times 7.5625 is 0.0156, and adding 0.984375 makes 1.
float bounceOut(float u) {
    const float n = 7.5625f, d = 2.75f;
    if (u < 1 / d) return n * u * u;
    if (u < 2 / d) return u -= 1.5f / d, n * u * u + 0.75f;
    if (u < 2.5f / d) return u -= 2.25f / d, n * u * u + 0.9375f;
    return u -= 2.625f / d, n * u * u + 0.984375f;
}
}  // namespace

float ease(Easing e, float u) {
    u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 1.0f;
    switch (e) {
        case Easing::Linear: return u;
        case Easing::Step: return u >= 1.0f ? 1.0f : 0.0f;
        case Easing::InSine: return 1.0f - std::cos(u * kPi / 2);
        case Easing::OutSine: return std::sin(u * kPi / 2);
        case Easing::InOutSine: return (1.0f - std::cos(kPi * u)) / 2;
        case Easing::InQuad: return u * u;
        case Easing::OutQuad: return 1.0f - (1.0f - u) * (1.0f - u);
        case Easing::InOutQuad: return u < 0.5f ? 2 * u * u : 1.0f - 2 * (1.0f - u) * (1.0f - u);
        case Easing::InCubic: return u * u * u;
        case Easing::OutCubic: return 1.0f - (1.0f - u) * (1.0f - u) * (1.0f - u);
        case Easing::InOutCubic: return u < 0.5f ? 4 * u * u * u : 1.0f - std::pow(-2 * u + 2, 3.0f) / 2;
        case Easing::InBack: return u * u * ((kBack + 1) * u - kBack);
        case Easing::OutBack: {
            // At u = 0.5, v is -0.5 and the result is 1 + 0.25 x (1.70158 - 1.35079), about 1.088,
            // already past the target.
            float v = u - 1;
            return 1.0f + v * v * ((kBack + 1) * v + kBack);
        }
        case Easing::OutBounce: return bounceOut(u);
    }
    return u;
}

std::optional<Easing> easingFromName(const std::string& name) {
    for (const auto& n : kNames)
        if (name == n.name) return n.easing;
    return std::nullopt;
}

const char* easingName(Easing e) {
    for (const auto& n : kNames)
        if (n.easing == e) return n.name;
    return "?";
}

}  // namespace stopline
