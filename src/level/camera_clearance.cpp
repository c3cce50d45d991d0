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
        const glm::vec3 p = o.position();
        const glm::vec3 s = o.lossyScale();
        if (mr->mesh == "building") {
            // The building mesh: 8 x 12 x 8 m standing on its origin.
            glm::mat4 world = glm::translate(glm::mat4(1), p) * glm::mat4_cast(o.rotation()) *
                              glm::scale(glm::mat4(1), s) * glm::translate(glm::mat4(1), {0, 6, 0}) *
                              glm::scale(glm::mat4(1), {4, 6, 4});
            const glm::vec3 half = glm::abs(s) * glm::vec3(4, 6, 4);
            const float reach = glm::length(half) * 1.01f + 0.05f;
            boxes_.push_back({glm::inverse(world), glm::vec3(world * glm::vec4(0, 0, 0, 1)), reach * reach});
        } else if (mr->mesh == "tree") {
            posts_.push_back({{p.x, p.z}, 1.5f * std::max(s.x, s.z), p.y + 0.4f * s.y, p.y + 5.5f * s.y});
        } else if (mr->mesh == "streetlight") {
            posts_.push_back({{p.x, p.z}, 0.3f * std::max(s.x, s.z), p.y, p.y + 6.2f * s.y});
        }
    }
}

float CameraClearance::clearFraction(glm::vec3 focus, glm::vec3 eye, float margin) const {
    const float length = glm::length(eye - focus);
    if (length < 1e-4f) return 1;
    float first = 2;
    const glm::vec3 way = eye - focus;
    const float way2 = glm::dot(way, way);
    for (const Box& b : boxes_) {
        // Most of the city is far from the line: the nearest point of the line to the ball's centre.
        const float along = std::clamp(glm::dot(b.centre - focus, way) / way2, 0.0f, 1.0f);
        const glm::vec3 off = b.centre - (focus + way * along);
        if (glm::dot(off, off) > b.reach2) continue;
        const glm::vec3 a = glm::vec3(b.toLocal * glm::vec4(focus, 1));
        const glm::vec3 e = glm::vec3(b.toLocal * glm::vec4(eye, 1));
        if (std::max({std::abs(a.x), std::abs(a.y), std::abs(a.z)}) <= 1) continue;  // the car is inside?
        first = std::min(first, enterUnitBox(a, e));
    }
    const glm::vec2 a2(focus.x, focus.z), d2 = glm::vec2(eye.x, eye.z) - a2;
    const float dd = glm::dot(d2, d2);
    for (const Post& p : posts_) {
        if (dd < 1e-8f) break;
        // Where the segment's ground track enters the post's circle, and whether it is within the
        // post's height there.
        const glm::vec2 m = a2 - p.centre;
        const float bq = glm::dot(m, d2), c = glm::dot(m, m) - p.radius * p.radius;
        if (c <= 0) continue;  // the car stands by the trunk: it does not block its own view
        const float disc = bq * bq - dd * c;
        if (disc < 0) continue;
        const float t = (-bq - std::sqrt(disc)) / dd;
        if (t < 0 || t > 1) continue;
        const float y = focus.y + (eye.y - focus.y) * t;
        if (y >= p.bottom && y <= p.top) first = std::min(first, t);
    }
    if (first > 1) return 1;
    return std::clamp(first - margin / length, 0.0f, 1.0f);
}

}  // namespace stopline
