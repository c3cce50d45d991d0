#pragma once
// A curve of values over time given by keys, for light flicker and similar effects. Between keys it
// runs smoothly (cubic Hermite: each inner key takes the slope through its neighbours, the first and
// last keys are flat); before the first key and after the last it holds their values.
//
// In scene files: {"keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 2}]}.
#include <vector>

#include "platform/scene/field_traits.h"

namespace stopline {

struct CurveKey {
    float time = 0;
    float value = 0;
    static const char* recordName() { return "CurveKey"; }
    static void describe(RecordBuilder<CurveKey>& b) { b.field("time", &CurveKey::time).field("value", &CurveKey::value); }
};

struct Curve {
    std::vector<CurveKey> keys;  // by time; the loader's order is kept, evaluate() sorts a copy if needed

    float evaluate(float t) const;
    float endTime() const;  // time of the last key (0 without keys)

    static const char* recordName() { return "Curve"; }
    static void describe(RecordBuilder<Curve>& b) { b.field("keys", &Curve::keys); }
};

}  // namespace stopline
