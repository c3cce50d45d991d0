/*
 * Turns a list of time/value keys into a smooth function of time. evaluate() orders the keys if
 * needed, finds the two around t and blends them with tangents from slopeAt().
 */
#include "world/curve.h"

#include <algorithm>
#include <cmath>

namespace stopline {

namespace {
// Slope at an inner key is the line through its two neighbours: for keys (0,0), (1,2), (4,8) the
// middle one gets 8 / 4 = 2. Neighbours at the same time give 0, which avoids a division by zero.
float slopeAt(const std::vector<CurveKey>& k, size_t i) {
    if (i == 0 || i + 1 >= k.size()) return 0.0f;
    float dt = k[i + 1].time - k[i - 1].time;
    return dt > 0 ? (k[i + 1].value - k[i - 1].value) / dt : 0.0f;
}
}  // namespace

float Curve::endTime() const {
    // Looks at each key rather than the last one, since the list may be out of order.
    float end = 0;
    for (const CurveKey& k : keys) end = std::max(end, k.time);
    return keys.empty() ? 0.0f : end;
}

float Curve::evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    const std::vector<CurveKey>* k = &keys;
    std::vector<CurveKey> sorted;
    if (!std::is_sorted(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.time < b.time; })) {
        sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.time < b.time; });
        k = &sorted;
    }
    const std::vector<CurveKey>& v = *k;
    if (!(t > v.front().time)) return v.front().value;  // also NaN
    if (t >= v.back().time) return v.back().value;
    // The two returns above leave t strictly between the first and last times, so a later key
    // exists and i stays in range.
    size_t i = 1;
    while (i < v.size() && v[i].time <= t) ++i;
    const CurveKey& a = v[i - 1];
    const CurveKey& b = v[i];
    float span = b.time - a.time;
    if (!(span > 0)) return b.value;
    float s = (t - a.time) / span;
    float s2 = s * s, s3 = s2 * s;
    // Slopes are per unit of time but s runs from 0 to 1, hence the factor span. With keys (0,0)
    // and (0.5,2), t = 0.25 gives s = 0.5, both tangents 0 and the value 1.
    float m0 = slopeAt(v, i - 1) * span, m1 = slopeAt(v, i) * span;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * m1;
}

}  // namespace stopline
