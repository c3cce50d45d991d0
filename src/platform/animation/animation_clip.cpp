/*
 * Computes a track's value at a moment and maps elapsed seconds onto a clip's own time, with no
 * state kept between calls. clipTime yields the time that sample takes. The name and width tables
 * also serve the JSON reader, which checks tracks and keys against them.
 */
#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace stopline {

// These texts are also the spelling in animation files, so changing one stops files that use it
// from loading.
const char* trackPropertyName(TrackProperty p) {
    switch (p) {
        case TrackProperty::Position: return "position";
        case TrackProperty::Rotation: return "rotation";
        case TrackProperty::Scale: return "scale";
        case TrackProperty::AnchoredPosition: return "anchoredPosition";
        case TrackProperty::SizeDelta: return "sizeDelta";
        case TrackProperty::ImageColor: return "image.color";
        case TrackProperty::ImageAlpha: return "image.alpha";
        case TrackProperty::TextColor: return "text.color";
        case TrackProperty::TextAlpha: return "text.alpha";
        case TrackProperty::Active: return "active";
    }
    return "?";
}

int trackPropertyWidth(TrackProperty p) {
    switch (p) {
        case TrackProperty::Position:
        case TrackProperty::Rotation:
        case TrackProperty::Scale: return 3;
        case TrackProperty::AnchoredPosition:
        case TrackProperty::SizeDelta: return 2;
        case TrackProperty::ImageColor:
        case TrackProperty::TextColor: return 4;
        case TrackProperty::ImageAlpha:
        case TrackProperty::TextAlpha:
        case TrackProperty::Active: return 1;
    }
    return 1;
}

glm::vec4 AnimationTrack::sample(float t) const {
    if (keys.empty()) return glm::vec4(0);
    // The negated test also sends a NaN time to the first key, so the search below never meets
    // one.
    if (!(t > keys.front().time)) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The segment [a, b] holding t: the first key later than t is b.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    if (property == TrackProperty::Active) return a.value;  // a flag holds until the next key
    float span = b.time - a.time;
    // Keys at 1 s and 3 s sampled at 1.5 s give u = 0.25, which the later key's easing then
    // shapes.
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    return a.value + (b.value - a.value) * ease(b.easing, u);
}

float AnimationClip::clipTime(double seconds) const {
    if (!(seconds > 0) || !(length > 0)) return 0;
    if (!loop) return static_cast<float>(std::min<double>(seconds, length));
    // A 2 s clip wraps 5 s to 1, and exactly 4 s to 0, its start.
    return static_cast<float>(std::fmod(seconds, static_cast<double>(length)));
}

}  // namespace stopline
