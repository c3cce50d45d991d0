#include "level/camera_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/media/render_components.h"
#include "platform/scene/engine.h"
#include "platform/scene/type_registry.h"

namespace stopline {

namespace {

using namespace std::string_view_literals;
constexpr std::string_view kBuilding = "building"sv, kTree = "tree"sv, kStreetlight = "streetlight"sv;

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

// Calls `fn` with the index of each cell of a grid (columns x rows cells of `size` from `origin`) that the
// rectangle lo..hi overlaps; a rectangle partly outside the grid is clipped to it.
template <class Fn>
void visitCells(glm::vec2 origin, float size, int columns, int rows, glm::vec2 lo, glm::vec2 hi, Fn&& fn) {
    auto cellOf = [size](float at, float from, int count) {
        const float c = (at - from) / size;
        if (!(c > 0)) return 0;  // NaN too
        return c >= static_cast<float>(count - 1) ? count - 1 : static_cast<int>(c);
    };
    const int x0 = cellOf(lo.x, origin.x, columns), x1 = cellOf(hi.x, origin.x, columns);
    const int z0 = cellOf(lo.y, origin.y, rows), z1 = cellOf(hi.y, origin.y, rows);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) fn(static_cast<size_t>(z * columns + x));
}

}  // namespace

template <class Fn>
void CameraClearance::forEachNear(glm::vec2 lo, glm::vec2 hi, Fn&& fn) const {
    if (cellStart_.empty()) return;
    if (++query_ == 0) {
        std::fill(seenAt_.begin(), seenAt_.end(), 0);
        query_ = 1;
    }
    visitCells(gridOrigin_, cellSize_, columns_, rows_, lo, hi, [&](size_t cell) {
        for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
            const uint32_t i = cellItems_[k];
            if (seenAt_[i] == query_) continue;  // a blocker over several cells is looked at once
            seenAt_[i] = query_;
            fn(i);
        }
    });
}

void aimCamera(GameObject& camera, glm::vec3 target) {
    glm::vec3 dir = target - camera.position();
    if (glm::length(dir) < 1e-4f) return;
    dir = glm::normalize(dir);
    const float yaw = glm::degrees(std::atan2(dir.x, dir.z));
    const float pitch = glm::degrees(std::asin(std::clamp(-dir.y, -1.0f, 1.0f)));
    camera.setEulerAngles(glm::vec3(pitch, yaw, 0));
}

namespace {
// What a mesh renderer stands for here.
enum BlockerKind : uint8_t { kNone, kBuildingBox, kTreePost, kLampPost };
// By length first (most meshes are none of the three), then the bytes, compared in place.
BlockerKind kindOf(const std::string& mesh) {
    auto is = [&mesh](std::string_view name) {
        return std::memcmp(mesh.data(), name.data(), name.size()) == 0;
    };
    switch (mesh.size()) {
        case kBuilding.size(): return is(kBuilding) ? kBuildingBox : kNone;
        case kTree.size(): return is(kTree) ? kTreePost : kNone;
        case kStreetlight.size(): return is(kStreetlight) ? kLampPost : kNone;
        default: return kNone;
    }
}
}  // namespace

void CameraClearance::refresh(Engine& engine, double seconds) {
    if (engine.time() - readAt_ < seconds) return;
    readAt_ = engine.time();
    // Every mesh renderer of an active object, from the engine's list of that type (the order does not
    // matter: a query takes the nearest blocker of those it meets).
    static const TypeInfo* const meshType = TypeRegistry::instance().find(MeshRenderer::kTypeName);
    std::vector<std::pair<const MeshRenderer*, GameObject*>>& found = found_;
    // While the engine's hierarchy version holds, no renderer came or went and no object turned active
    // or inactive: the renderers of active objects are the ones found last time, in the same order.
    // (Their meshes and world poses are read again below: changing those leaves the version as it is.)
    const uint64_t hierarchy = engine.hierarchyVersion();
    if (!foundKnown_ || foundAt_ != hierarchy) {
        foundKnown_ = true;
        foundAt_ = hierarchy;
        found.clear();
        if (meshType && meshType->id != 0) {
            const std::vector<Component*>& all = engine.instancesOf(*meshType);
            found.reserve(all.size());
            for (Component* c : all)
                if (GameObject* o = engine.get(c->objectId()); o && o->activeInHierarchy())
                    found.emplace_back(static_cast<const MeshRenderer*>(c), o);
        } else {
            engine.forEachObject([&](GameObject& o) {
                if (!o.activeInHierarchy()) return;
                for (const auto& c : o.components())
                    if (&c->type() == meshType) found.emplace_back(static_cast<const MeshRenderer*>(c.get()), &o);
            });
        }
    }
    // A blocker read last time from the same renderer, of the same kind, on an object whose world pose
    // was not worked out anew since, is the same blocker: it is taken over as it was.
    std::vector<Source>& lastSources = lastSources_;
    std::vector<Box>& lastBoxes = lastBoxes_;
    std::vector<Post>& lastPosts = lastPosts_;
    lastSources.swap(sources_);
    lastBoxes.swap(boxes_);
    lastPosts.swap(posts_);
    sources_.clear();
    boxes_.clear();
    posts_.clear();
    bool same = true;
    for (auto [mr, object] : found) {
        const BlockerKind kind = kindOf(mr->mesh);
        if (kind == kNone) continue;
        GameObject& o = *object;
        const uint64_t stamp = o.worldStamp();
        const size_t at = sources_.size();
        const uint32_t index = static_cast<uint32_t>(kind == kBuildingBox ? boxes_.size() : posts_.size());
        sources_.push_back({mr, stamp, kind, index});
        if (at < lastSources.size()) {
            const Source& was = lastSources[at];
            if (was.renderer == mr && was.stamp == stamp && was.kind == kind) {
                if (kind == kBuildingBox) boxes_.push_back(lastBoxes[was.index]);
                else posts_.push_back(lastPosts[was.index]);
                same = same && was.index == index;
                continue;
            }
        }
        same = false;
        const glm::vec3 p = o.position();
        const glm::vec3 s = o.lossyScale();
        if (kind == kBuildingBox) {
            // The building mesh: 8 x 12 x 8 m standing on its origin.
            glm::mat4 world = glm::translate(glm::mat4(1), p) * glm::mat4_cast(o.rotation()) *
                              glm::scale(glm::mat4(1), s) * glm::translate(glm::mat4(1), {0, 6, 0}) *
                              glm::scale(glm::mat4(1), {4, 6, 4});
            const glm::vec3 centre(world * glm::vec4(0, 0, 0, 1));
            float radius = 0;
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec4 c(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1, 1);
                radius = std::max(radius, glm::length(glm::vec3(world * c) - centre));
            }
            // Room for rounding: a box is passed over only when the segment is plainly clear of it.
            boxes_.push_back({glm::inverse(world), centre, radius * 1.001f + 0.01f});
        } else if (kind == kTreePost) {
            posts_.push_back({{p.x, p.z}, 1.5f * std::max(s.x, s.z), p.y + 0.4f * s.y, p.y + 5.5f * s.y});
        } else {
            posts_.push_back({{p.x, p.z}, 0.3f * std::max(s.x, s.z), p.y, p.y + 6.2f * s.y});
        }
    }
    // The same blockers in the same places: the cells already hold them.
    if (same && sources_.size() == lastSources.size() && columns_ > 0) return;
    sortIntoCells();
}

void CameraClearance::sortIntoCells() {
    cellStart_.clear();
    cellItems_.clear();
    columns_ = rows_ = 0;
    seenAt_.assign(boxes_.size() + posts_.size(), 0);
    query_ = 0;
    if (seenAt_.empty()) return;
    // The ground each blocker covers: a box's bounding sphere, a post's circle.
    std::vector<std::pair<glm::vec2, glm::vec2>> spans;
    spans.reserve(seenAt_.size());
    for (const Box& b : boxes_)
        spans.push_back({glm::vec2(b.centre.x, b.centre.z) - b.radius, glm::vec2(b.centre.x, b.centre.z) + b.radius});
    for (const Post& p : posts_) spans.push_back({p.centre - p.radius, p.centre + p.radius});
    glm::vec2 lo = spans[0].first, hi = spans[0].second;
    for (const auto& [a, b] : spans) {
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
    }
    // At most 128 cells a side, so that a city spread wide still takes little memory.
    constexpr int kMaxSide = 128;
    cellSize_ = std::max({16.0f, (hi.x - lo.x) / kMaxSide, (hi.y - lo.y) / kMaxSide});
    gridOrigin_ = lo;
    columns_ = std::min(kMaxSide, static_cast<int>((hi.x - lo.x) / cellSize_) + 1);
    rows_ = std::min(kMaxSide, static_cast<int>((hi.y - lo.y) / cellSize_) + 1);
    // Counted first, then laid out cell after cell in one list.
    const size_t cells = static_cast<size_t>(columns_ * rows_);
    cellStart_.assign(cells + 1, 0);
    for (const auto& [a, b] : spans)
        visitCells(gridOrigin_, cellSize_, columns_, rows_, a, b, [&](size_t cell) { ++cellStart_[cell + 1]; });
    for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    cellItems_.resize(cellStart_[cells]);
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < spans.size(); ++i)
        visitCells(gridOrigin_, cellSize_, columns_, rows_, spans[i].first, spans[i].second,
                   [&](size_t cell) { cellItems_[next[cell]++] = static_cast<uint32_t>(i); });
}

float CameraClearance::clearFraction(glm::vec3 focus, glm::vec3 eye, float margin) const {
    const float length = glm::length(eye - focus);
    if (length < 1e-4f) return 1;
    float first = 2;
    const glm::vec3 along = eye - focus;
    const float alongSq = glm::dot(along, along);
    const glm::vec2 a2(focus.x, focus.z), d2 = glm::vec2(eye.x, eye.z) - a2;
    const float dd = glm::dot(d2, d2);
    const size_t boxes = boxes_.size();
    // Only blockers in the cells under the segment can stand in its way; the smallest entry is the
    // same whichever order they are looked at in.
    forEachNear(glm::min(a2, a2 + d2), glm::max(a2, a2 + d2), [&](uint32_t index) {
        if (index < boxes) {
            const Box& b = boxes_[index];
            // The segment's nearest point to the box's sphere: when it lies outside, so does the whole
            // segment (the car included), and the box cannot block.
            const float t = std::clamp(glm::dot(b.centre - focus, along) / alongSq, 0.0f, 1.0f);
            const glm::vec3 gap = focus + along * t - b.centre;
            if (glm::dot(gap, gap) > b.radius * b.radius) return;
            const glm::vec3 a = glm::vec3(b.toLocal * glm::vec4(focus, 1));
            const glm::vec3 e = glm::vec3(b.toLocal * glm::vec4(eye, 1));
            if (std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}) <= 1) return;  // the car is inside?
            first = std::min(first, enterUnitBox(a, e));
            return;
        }
        if (dd < 1e-8f) return;
        const Post& p = posts_[index - boxes];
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
    });
    if (first > 1) return 1;
    return std::clamp(first - margin / length, 0.0f, 1.0f);
}

}  // namespace stopline
