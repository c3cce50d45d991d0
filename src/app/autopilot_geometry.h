#pragma once
// Ground-plane geometry of the autopilot: the route as a polyline with arc lengths, oriented
// rectangles for the car, zones and obstacles, and where along the route a rectangle is met.
#include <algorithm>
#include <limits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace stopline {

class GameObject;
class BoxCollider;

namespace pilot {

inline glm::vec2 flat(const glm::vec3& v) { return {v.x, v.z}; }

// A rectangle in the ground plane (x, z) with unit axes; the height range is kept to tell ground
// markings from things a car can hit.
struct Rect {
    glm::vec2 c{0};
    glm::vec2 ax{1, 0}, az{0, 1};
    glm::vec2 h{0.5f};  // half extents along ax, az
    float y0 = 0, y1 = 1;
    float radius() const { return glm::length(h); }
};

bool overlaps(const Rect& a, const Rect& b);
// The rectangle a BoxCollider covers now, from its object's world pose and scale.
Rect colliderRect(const GameObject& o, const BoxCollider& box);
// The car's own rectangle at a ground point and heading (unit), grown by `grow` on every side.
Rect carRect(glm::vec2 at, glm::vec2 heading, glm::vec2 half, float grow = 0);

// The points of a route with the arc length at each one.
class RoutePath {
public:
    RoutePath() = default;
    explicit RoutePath(std::vector<glm::vec2> points);

    bool empty() const { return pts_.size() < 2; }
    float length() const { return s_.empty() ? 0 : s_.back(); }
    size_t size() const { return pts_.size(); }
    glm::vec2 point(size_t i) const { return pts_[i]; }
    float arc(size_t i) const { return s_[i]; }
    glm::vec2 at(float s) const;
    glm::vec2 direction(float s) const;  // unit tangent
    // The same two, the segment looked for from `hint` on when s lies at or beyond its start (any
    // hint gives the same answer; the segment found is left in it for a next s further along).
    glm::vec2 at(float s, size_t& hint) const;
    glm::vec2 direction(float s, size_t& hint) const;
    // Arc length of the point of the route nearest to p, looked for between `from` and `to`.
    float project(glm::vec2 p, float from, float to) const;
    // Lowest curve speed (m/s) between s0 and s1 for a lateral acceleration `lateral`, and where.
    struct Bend {
        float s = 0;
        float speed = 1e9f;
    };
    std::vector<Bend> bends(float lateral) const;  // one per sharp point, in route order
    // Whether every bend's s is a number and none comes before the one before it.
    static bool inOrder(const std::vector<Bend>& bends);
    // Calls fn with each bend whose s lies in from..to, in their order, as a look at each would; bends
    // in order are looked for from `from` on and no further than `to`.
    template <class Fn>
    static void forBendsWithin(const std::vector<Bend>& bends, bool inOrder, float from, float to, Fn&& fn) {
        auto b = bends.begin();
        if (inOrder) b = std::lower_bound(bends.begin(), bends.end(), from, [](const Bend& x, float at) { return x.s < at; });
        for (; b != bends.end(); ++b) {
            if (b->s >= from && b->s <= to) fn(*b);
            else if (inOrder && b->s > to) break;
        }
    }

    // The stretches of the route along which the car (half extents `carHalf`) overlaps `r`, sampled
    // every `step` metres, in route order: a route that comes back past a zone meets it twice.
    struct Span {
        float s0 = 0, s1 = 0;
    };
    std::vector<Span> spans(const Rect& r, glm::vec2 carHalf, float step) const;

    // The least start and the greatest end of some spans (a span that is not a number is never met
    // and is left out): a stretch from..to of the route that the hull does not meet meets none of them.
    struct SpanHull {
        float from = std::numeric_limits<float>::infinity();
        float to = -std::numeric_limits<float>::infinity();
        SpanHull() = default;
        explicit SpanHull(const std::vector<Span>& spans);
        bool meets(float s0, float s1) const { return to >= s0 && from <= s1; }
    };

private:
    size_t segmentAt(float s) const;
    size_t segmentAt(float s, size_t& hint) const;
    glm::vec2 pointOn(size_t i, float s) const;
    std::vector<glm::vec2> pts_;
    std::vector<float> s_;
    std::vector<glm::vec2> dirs_;  // each segment's unit direction
    bool ordered_ = true;          // every arc length is a number: a search may start from a hint
};

}  // namespace pilot
}  // namespace stopline
