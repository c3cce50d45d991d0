/*
 * Measures a route of ground points by arc length and works out where along it a point, a bend or
 * a rectangle lies. The RoutePath constructor fixes the kept points, their arc lengths and the
 * segment directions once, and the queries only read them. Lookups by arc length find a segment
 * through segmentAt() and then interpolate on it or take its direction. Rectangles are compared by
 * height range, then by enclosing circles, then by their axes. spans() joins the two halves by
 * moving the car's rectangle along the route and noting where it overlaps another.
 */
#include "app/autopilot_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/physics/physics_components.h"

namespace stopline::pilot {

namespace {

// Avoids dividing by a length near zero; a vector with a NaN in it fails the comparison too and
// gives the fallback, which callers pass as a unit vector.
glm::vec2 unitOr(glm::vec2 v, glm::vec2 fallback) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

// Half the extent of `r` along the unit direction `d`.
float reach(const Rect& r, glm::vec2 d) {
    return std::abs(glm::dot(r.ax, d)) * r.h.x + std::abs(glm::dot(r.az, d)) * r.h.y;
}

// The rectangles are apart on this axis when their centres lie further from each other than both
// half extents together; just touching does not count as apart.
bool separated(const Rect& a, const Rect& b, glm::vec2 axis) {
    return std::abs(glm::dot(b.c - a.c, axis)) > reach(a, axis) + reach(b, axis);
}

}  // namespace

// Heights that only touch count as apart. The circle test rejects distant pairs cheaply, and for
// two rectangles the four side directions are enough: if none of them separates the pair, they
// overlap.
bool overlaps(const Rect& a, const Rect& b) {
    if (a.y1 <= b.y0 || b.y1 <= a.y0) return false;
    float r = a.radius() + b.radius();
    glm::vec2 d = b.c - a.c;
    if (glm::dot(d, d) > r * r) return false;
    return !separated(a, b, a.ax) && !separated(a, b, a.az) && !separated(a, b, b.ax) && !separated(a, b, b.az);
}

Rect colliderRect(const GameObject& o, const BoxCollider& box) {
    // One walk up the parents: the world matrix holds the place, the turn and the scale.
    const glm::mat4 m = o.worldMatrix();
    const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
    const glm::vec3 s(glm::length(x), glm::length(y), glm::length(z));
    const glm::vec3 centre(m * glm::vec4(box.center(), 1));
    Rect r;
    r.c = flat(centre);
    r.ax = unitOr(flat(x), {1, 0});
    // Built from ax rather than from the object's own z, so the two axes stay at right angles
    // whatever the tilt.
    r.az = {-r.ax.y, r.ax.x};
    // Keep az pointing where the object's +z points, so the halves stay with their axes.
    if (glm::dot(r.az, flat(z)) < 0) r.az = -r.az;
    r.h = glm::abs(glm::vec2(box.size().x * s.x, box.size().z * s.z)) * 0.5f;
    float hy = std::abs(box.size().y * s.y) * 0.5f;
    r.y0 = centre.y - hy;
    r.y1 = centre.y + hy;
    return r;
}

Rect carRect(glm::vec2 at, glm::vec2 heading, glm::vec2 half, float grow) {
    Rect r;
    r.c = at;
    r.az = unitOr(heading, {0, 1});
    // A heading of (0, 1) gives ax (1, 0), the same pair of axes a default Rect has.
    r.ax = {r.az.y, -r.az.x};
    r.h = half + glm::vec2(grow);
    r.y0 = 0.05f;  // a car does not hit markings painted on the road
    r.y1 = 1.5f;
    return r;
}

// Equal positions are allowed and an empty list passes. forBendsWithin() may search by halves only
// in a list that passes this.
bool RoutePath::inOrder(const std::vector<Bend>& bends) {
    for (size_t i = 0; i < bends.size(); ++i)
        if (!std::isfinite(bends[i].s) || (i > 0 && bends[i].s < bends[i - 1].s)) return false;
    return true;
}

// Comparisons with NaN are false, so such an end changes nothing. With no spans the hull stays
// inside out, from +infinity to -infinity, and meets() is false for any finite stretch.
RoutePath::SpanHull::SpanHull(const std::vector<Span>& spans) {
    for (const Span& span : spans) {
        if (span.s0 < from) from = span.s0;
        if (span.s1 > to) to = span.s1;
    }
}

// Points within a millimetre of the last kept one are dropped, so no segment has zero length for
// the later divisions.
RoutePath::RoutePath(std::vector<glm::vec2> points) {
    for (glm::vec2 p : points)
        if (pts_.empty() || glm::distance(pts_.back(), p) > 1e-3f) pts_.push_back(p);
    s_.resize(pts_.size(), 0);
    // Points (0, 0), (3, 4) and (3, 10) get the arc lengths 0, 5 and 11.
    for (size_t i = 1; i < pts_.size(); ++i) s_[i] = s_[i - 1] + glm::distance(pts_[i - 1], pts_[i]);
    for (float s : s_) ordered_ = ordered_ && std::isfinite(s);
    for (size_t i = 0; i + 1 < pts_.size(); ++i) dirs_.push_back(unitOr(pts_[i + 1] - pts_[i], {0, 1}));
}

// Walks forward when the hint's segment starts at or before s, which costs little for samples that
// move along the route; otherwise it falls back to the binary search.
size_t RoutePath::segmentAt(float s, size_t& hint) const {
    if (pts_.size() < 2) return 0;
    size_t i;
    if (ordered_ && hint + 1 < pts_.size() && s_[hint] <= s) {
        // The first point beyond s lies after the hint's start: the same one upper_bound finds.
        size_t k = hint + 1;
        while (k < s_.size() && s_[k] <= s) ++k;
        i = std::min(k - 1, pts_.size() - 2);
    } else {
        i = segmentAt(s);
    }
    hint = i;
    return i;
}

glm::vec2 RoutePath::pointOn(size_t i, float s) const {
    float len = s_[i + 1] - s_[i];
    float u = len > 0 ? (s - s_[i]) / len : 0;
    // Beyond the ends the route goes on straight, so a look-ahead past the last point stays sensible.
    return pts_[i] + (pts_[i + 1] - pts_[i]) * u;
}

glm::vec2 RoutePath::at(float s, size_t& hint) const {
    if (pts_.empty()) return glm::vec2(0);
    if (pts_.size() == 1) return pts_[0];
    return pointOn(segmentAt(s, hint), s);
}

glm::vec2 RoutePath::direction(float s, size_t& hint) const {
    if (pts_.size() < 2) return {0, 1};
    return dirs_[segmentAt(s, hint)];
}

// A position exactly on a point belongs to the segment that starts there. With arc lengths 0, 5
// and 11, s = 5 gives segment 1, s = -2 gives 0, and s = 11 or more is held to 1, the last
// segment, so that i + 1 stays a valid point.
size_t RoutePath::segmentAt(float s) const {
    if (pts_.size() < 2) return 0;
    auto it = std::upper_bound(s_.begin(), s_.end(), s);
    size_t i = it == s_.begin() ? 0 : static_cast<size_t>(it - s_.begin()) - 1;
    return std::min(i, pts_.size() - 2);
}

glm::vec2 RoutePath::at(float s) const {
    if (pts_.empty()) return glm::vec2(0);
    if (pts_.size() == 1) return pts_[0];
    return pointOn(segmentAt(s), s);
}

glm::vec2 RoutePath::direction(float s) const {
    if (pts_.size() < 2) return {0, 1};
    return dirs_[segmentAt(s)];
}

float RoutePath::project(glm::vec2 p, float from, float to) const {
    if (pts_.size() < 2) return 0;
    from = std::max(0.0f, from);
    to = std::min(length(), to);
    size_t i0 = segmentAt(from), i1 = segmentAt(to);
    float best = from, bestD = 1e30f;
    for (size_t i = i0; i <= i1; ++i) {
        glm::vec2 a = pts_[i], b = pts_[i + 1];
        glm::vec2 ab = b - a;
        float len2 = glm::dot(ab, ab);
        float u = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
        // Holding s to the range can move it off the foot of p on this segment, so the distance
        // below is measured at the final s.
        float s = std::clamp(s_[i] + u * (s_[i + 1] - s_[i]), from, to);
        // On this segment (where at(s) would look it up) its point is worked out here, as at() does.
        glm::vec2 q = s >= s_[i] && (s < s_[i + 1] || i + 2 == pts_.size())
                          ? pts_[i] + (pts_[i + 1] - pts_[i]) * ((s - s_[i]) / (s_[i + 1] - s_[i]))
                          : at(s);
        float d = glm::dot(p - q, p - q);
        // On a tie the earlier place on the route wins.
        if (d < bestD) {
            bestD = d;
            best = s;
        }
    }
    return best;
}

std::vector<RoutePath::Bend> RoutePath::bends(float lateral) const {
    std::vector<Bend> out;
    if (pts_.size() < 3) return out;
    const float w = 2.5f;  // half the window over which the heading change is measured
    for (size_t i = 1; i + 1 < pts_.size(); ++i) {
        float s = s_[i];
        float a = std::max(0.0f, s - w), b = std::min(length(), s + w);
        if (b - a < 1e-3f) continue;
        // Reading a hair before each end counts a corner exactly at the window's start as inside
        // it and one exactly at its end as outside.
        glm::vec2 d0 = direction(std::max(0.0f, a - 1e-3f)), d1 = direction(b - 1e-3f);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
        float turn = std::acos(std::clamp(glm::dot(d0, d1), -1.0f, 1.0f));
        if (turn < 0.05f) continue;
        float curvature = turn / (b - a);
        // From v * v * curvature = lateral: a turn of 0.5 rad over 5 m is a curvature of 0.1, and
        // with a lateral of 2.5 the speed is 5 m/s.
        out.push_back({s, std::sqrt(lateral / curvature)});
    }
    return out;
}

// Both ends of a span are samples, so a hit at a single sample gives s0 equal to s1. The step must
// be positive or the walk would not advance.
std::vector<RoutePath::Span> RoutePath::spans(const Rect& r, glm::vec2 carHalf, float step) const {
    std::vector<Span> out;
    if (pts_.size() < 2) return out;
    const float reachR = r.radius() + glm::length(carHalf);
    bool inside = false;
    float s = 0;
    for (size_t i = 0; i + 1 < pts_.size(); ++i) {
        // Only the stretches that pass near it are sampled.
        glm::vec2 a = pts_[i], ab = pts_[i + 1] - a;
        float len2 = glm::dot(ab, ab);
        float u = len2 > 0 ? std::clamp(glm::dot(r.c - a, ab) / len2, 0.0f, 1.0f) : 0;
        glm::vec2 d = r.c - (a + ab * u);
        if (glm::dot(d, d) > (reachR + step) * (reachR + step)) {
            // s still moves in whole steps, so the samples stay on one grid along the route
            // however many segments are skipped.
            inside = false;
            while (s < s_[i + 1]) s += step;
            continue;
        }
        // The last segment also takes a sample that falls on the route's end, with a millimetre to
        // spare for the rounding that adding steps builds up.
        for (; s < s_[i + 1] || (i + 2 == pts_.size() && s <= s_[i + 1] + 1e-3f); s += step) {
            glm::vec2 p = at(s);
            glm::vec2 q = r.c - p;
            bool hit = glm::dot(q, q) <= reachR * reachR && overlaps(carRect(p, direction(s), carHalf), r);
            if (hit && !inside) out.push_back({s, s});
            if (hit) out.back().s1 = s;
            inside = hit;
        }
    }
    return out;
}

}  // namespace stopline::pilot
