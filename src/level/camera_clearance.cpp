#include "level/camera_clearance.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/media/render_components.h"
#include "platform/scene/engine.h"

namespace stopline {

namespace {

// The first t in [0, 1] where a + t (b - a) enters the unit box [-1, 1]^3, or 2 when it never does.
float enterUnitBox(glm::vec3 a, glm::vec3 b) {
    float t0 = 0, t1 = 1;
    const glm::vec3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-9f) {
            if (a[i] < -1 || a[i] > 1) return 2;
            continue;
        }
        float lo = (-1 - a[i]) / d[i], hi = (1 - a[i]) / d[i];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
        if (t0 > t1) return 2;
    }
    return t0;
}

}  // namespace

void aimCamera(GameObject& camera, glm::vec3 target) {
    glm::vec3 dir = target - camera.position();
    if (glm::length(dir) < 1e-4f) return;
    dir = glm::normalize(dir);
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    const float pitch = glm::degrees(std::asin(std::clamp(-dir.y, -1.0f, 1.0f)));
    camera.setEulerAngles(glm::vec3(pitch, yaw, 0));
}

void CameraClearance::refresh(Engine& engine, double seconds) {
    if (engine.time() - readAt_ < seconds) return;
    readAt_ = engine.time();
    boxes_.clear();
    posts_.clear();
    // In the order they were made (a first entry point along the line does not depend on the order).
    const TypeInfo* type = typeInfoOf<MeshRenderer>();
    if (!type) return;
    for (Component* c : engine.instancesOf(*type)) {
        auto* mr = static_cast<MeshRenderer*>(c);
        GameObject* obj = c->isDestroyed() ? nullptr : engine.get(c->objectId());
        if (!obj || !obj->activeInHierarchy()) continue;
        GameObject& o = *obj;
        // Only these three meshes block the view: the rest of the scene is not even placed.
        const bool building = mr->mesh == "building", tree = !building && mr->mesh == "tree";
        if (!building && !tree && mr->mesh != "streetlight") continue;
        const glm::vec3 p = o.position();
        const glm::vec3 s = o.lossyScale();
        if (building) {
            // The building mesh: 8 x 12 x 8 m standing on its origin.
            glm::mat4 world = glm::translate(glm::mat4(1), p) * glm::mat4_cast(o.rotation()) *
                              glm::scale(glm::mat4(1), s) * glm::translate(glm::mat4(1), {0, 6, 0}) *
                              glm::scale(glm::mat4(1), {4, 6, 4});
            const glm::vec3 half = glm::abs(s) * glm::vec3(4, 6, 4);
            const float reach = glm::length(half) * 1.01f + 0.05f;
            boxes_.push_back({glm::inverse(world), glm::vec3(world * glm::vec4(0, 0, 0, 1)), reach * reach});
        } else if (tree) {
            posts_.push_back({{p.x, p.z}, 1.5f * std::max(s.x, s.z), p.y + 0.4f * s.y, p.y + 5.5f * s.y});
        } else {
            posts_.push_back({{p.x, p.z}, 0.3f * std::max(s.x, s.z), p.y, p.y + 6.2f * s.y});
        }
    }
    fileBlockers();
}

namespace {
// The square on the ground a blocker can be met in: a box's ball, a post's circle a little widened.
struct GroundSquare {
    glm::vec2 centre;
    float half;
};
GroundSquare squareOf(const CameraClearance::Box& b) { return {{b.centre.x, b.centre.z}, std::sqrt(b.reach2)}; }
GroundSquare squareOf(const CameraClearance::Post& p) { return {p.centre, p.radius * 1.01f + 0.05f}; }
}  // namespace

template <class T>
void CameraClearance::file(const std::vector<T>& items, std::vector<uint32_t>& start, std::vector<uint32_t>& filed) const {
    const size_t cells = static_cast<size_t>(gridSize_.x) * static_cast<size_t>(gridSize_.y);
    // Each one in every cell its square touches: counted, then placed.
    std::vector<uint32_t> count(cells + 1, 0);
    auto forCells = [&](const T& item, auto&& fn) {
        const GroundSquare q = squareOf(item);
        const glm::ivec2 c0 = cellOf(q.centre - q.half), c1 = cellOf(q.centre + q.half);
        for (int z = c0.y; z <= c1.y; ++z)
            for (int x = c0.x; x <= c1.x; ++x) fn(static_cast<size_t>(z) * static_cast<size_t>(gridSize_.x) + static_cast<size_t>(x));
    };
    for (const T& item : items) forCells(item, [&](size_t c) { ++count[c + 1]; });
    for (size_t c = 0; c < cells; ++c) count[c + 1] += count[c];
    start = count;
    filed.resize(count[cells]);
    for (size_t i = 0; i < items.size(); ++i) forCells(items[i], [&](size_t c) { filed[count[c]++] = static_cast<uint32_t>(i); });
}

void CameraClearance::fileBlockers() {
    cellStart_.clear();
    cellBoxes_.clear();
    postStart_.clear();
    cellPosts_.clear();
    if (boxes_.empty() && posts_.empty()) return;
    glm::vec2 lo(1e30f), hi(-1e30f);
    auto widen = [&](const GroundSquare& q) {
        lo = glm::min(lo, q.centre - q.half);
        hi = glm::max(hi, q.centre + q.half);
    };
    for (const Box& b : boxes_) widen(squareOf(b));
    for (const Post& p : posts_) widen(squareOf(p));
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y)) return;
    gridLo_ = lo;
    gridSize_ = glm::ivec2(glm::clamp(glm::ceil((hi - lo) / kCell), glm::vec2(1), glm::vec2(kMaxCells)));
    file(boxes_, cellStart_, cellBoxes_);
    file(posts_, postStart_, cellPosts_);
}

glm::ivec2 CameraClearance::cellOf(glm::vec2 p) const {
    const glm::vec2 f = glm::floor((p - gridLo_) / kCell);
    return glm::clamp(glm::ivec2(glm::clamp(f, glm::vec2(-1), glm::vec2(kMaxCells))), glm::ivec2(0), gridSize_ - 1);
}

float CameraClearance::clearFraction(glm::vec3 focus, glm::vec3 eye, float margin) const {
    const float length = glm::length(eye - focus);
    if (length < 1e-4f) return 1;
    float first = 2;
    const glm::vec3 way = eye - focus;
    const float way2 = glm::dot(way, way);
    auto tryBox = [&](const Box& b) {
        // Most of the city is far from the line: the nearest point of the line to the ball's centre.
        const float along = std::clamp(glm::dot(b.centre - focus, way) / way2, 0.0f, 1.0f);
        const glm::vec3 off = b.centre - (focus + way * along);
        if (glm::dot(off, off) > b.reach2) return;
        const glm::vec3 a = glm::vec3(b.toLocal * glm::vec4(focus, 1));
        const glm::vec3 e = glm::vec3(b.toLocal * glm::vec4(eye, 1));
        if (std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}) <= 1) return;  // the car is inside?
        first = std::min(first, enterUnitBox(a, e));
    };
    const glm::vec2 a2(focus.x, focus.z), d2 = glm::vec2(eye.x, eye.z) - a2;
    const float dd = glm::dot(d2, d2);
    auto tryPost = [&](const Post& p) {
        // Where the segment's ground track enters the post's circle, and whether it is within the
        // post's height there.
        const glm::vec2 m = a2 - p.centre;
        const float bq = glm::dot(m, d2), c = glm::dot(m, m) - p.radius * p.radius;
        if (c <= 0) return;  // the car stands by the trunk: it does not block its own view
        const float disc = bq * bq - dd * c;
        if (disc < 0) return;
        const float t = (-bq - std::sqrt(disc)) / dd;
        if (t < 0 || t > 1) return;
        const float y = focus.y + (eye.y - focus.y) * t;
        if (y >= p.bottom && y <= p.top) first = std::min(first, t);
    };
    const bool posts = dd >= 1e-8f;  // a line straight up passes every post
    const bool finite = std::isfinite(focus.x) && std::isfinite(focus.z) && std::isfinite(eye.x) && std::isfinite(eye.z);
    if (cellStart_.empty() || !finite) {
        for (const Box& b : boxes_) tryBox(b);
        if (posts)
            for (const Post& p : posts_) tryPost(p);
    } else {
        // Only what is filed in the cells the line's square crosses (one may be tried twice).
        const glm::ivec2 c0 = cellOf(glm::min(a2, a2 + d2)), c1 = cellOf(glm::max(a2, a2 + d2));
        for (int z = c0.y; z <= c1.y; ++z)
            for (int x = c0.x; x <= c1.x; ++x) {
                const size_t c = static_cast<size_t>(z) * static_cast<size_t>(gridSize_.x) + static_cast<size_t>(x);
                for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) tryBox(boxes_[cellBoxes_[k]]);
                if (posts)
                    for (uint32_t k = postStart_[c]; k < postStart_[c + 1]; ++k) tryPost(posts_[cellPosts_[k]]);
            }
    }
    if (first > 1) return 1;
    return std::clamp(first - margin / length, 0.0f, 1.0f);
}

}  // namespace stopline
