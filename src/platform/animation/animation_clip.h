#pragma once
// A clip: key-framed tracks over a length of seconds. Each track drives one property of the
// animator's own object or of an object below it (by a path of child names).
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/animation/easing.h"

namespace stopline {

enum class TrackProperty {
    Position,          // local position, 3 numbers
    Rotation,          // local rotation as Euler angles in degrees, 3 numbers (interpolated as angles)
    Scale,             // local scale, 3 numbers
    AnchoredPosition,  // RectTransform, 2 numbers
    SizeDelta,         // RectTransform, 2 numbers
    ImageColor,        // Image colour, 4 numbers
    ImageAlpha,        // Image colour's alpha, 1 number
    TextColor,         // Text colour, 4 numbers
    TextAlpha,         // Text colour's alpha, 1 number
    Active,            // the object's own active flag: true or false, never interpolated
};

const char* trackPropertyName(TrackProperty p);
int trackPropertyWidth(TrackProperty p);  // how many numbers a key holds

struct Keyframe {
    float time = 0;
    glm::vec4 value{0};  // the first trackPropertyWidth() numbers are used
    Easing easing = Easing::Linear;  // of the segment that ends at this key
};

struct AnimationTrack {
    std::string path;  // "" is the animator's own object; "a/b" a descendant by child names
    TrackProperty property = TrackProperty::Position;
    // Relative tracks add their value to what the object holds (rotations compose, scales multiply)
    // instead of replacing it, so an object another system moves (a path follower) can still be
    // animated, and a panel slides from wherever the layout put it.
    bool relative = false;
    std::vector<Keyframe> keys;  // sorted by time, at least one

    // The value at time t (seconds): held before the first key and after the last.
    glm::vec4 sample(float t) const;
};

struct AnimationClip {
    std::string name;
    float length = 0;  // seconds; at least the time of the last key
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    bool hasRelative = false;  // a relative track keeps being applied after the clip's end

    // Clip time for `seconds` played: wraps when looping, else stops at the end.
    float clipTime(double seconds) const;
};

}  // namespace stopline
