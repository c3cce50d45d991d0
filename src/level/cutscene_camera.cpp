#include "level/cutscene_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/media/render_components.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

namespace {

struct Extent {
    glm::vec3 lo, hi;  // the mesh's box in its own frame, before the object's scale
};

// The boxes of the meshes the cut-scenes are built from (see the renderer's models): the primitives
// are unit sized (a plane 10 m square), the props stand on their origin.
Extent meshExtent(const std::string& mesh) {
    if (mesh == "plane") return {{-5, 0, -5}, {5, 0, 5}};
    if (mesh == "cylinder") return {{-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}};
    if (mesh == "sign") return {{-0.45f, 0, -0.1f}, {0.45f, 2.9f, 0.1f}};
    if (mesh == "signal") return {{-0.4f, 0, -0.3f}, {0.4f, 4.4f, 0.3f}};
    if (mesh == "pedestrian") return {{-0.3f, 0, -0.3f}, {0.3f, 1.8f, 0.3f}};
    return {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
}

void collectSubject(const Engine& engine, const GameObject& o, std::vector<glm::vec3>& out) {
    if (!o.activeInHierarchy()) return;
    if (const auto* mr = o.getComponent<MeshRenderer>(); mr && mr->enabled()) meshCorners(o, mr->mesh, out);
    for (ObjectId id : o.children())
        if (const GameObject* c = engine.get(id)) collectSubject(engine, *c, out);
}

glm::vec3 flatForward(const GameObject& o) {
    glm::vec3 f = o.forward();
    f.y = 0;
    return glm::length(f) > 1e-4f ? glm::normalize(f) : glm::vec3(0, 0, 1);
}

}  // namespace

void meshCorners(const GameObject& o, const std::string& mesh, std::vector<glm::vec3>& out) {
    const Extent e = meshExtent(mesh);
    const glm::mat4 world = o.worldMatrix();
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? e.hi.x : e.lo.x, (i & 2) ? e.hi.y : e.lo.y, (i & 4) ? e.hi.z : e.lo.z);
        out.push_back(glm::vec3(world * glm::vec4(c, 1)));
    }
}

void CutsceneCamera::start() {
    restPosition_ = gameObject().localPosition();
    restRotation_ = gameObject().localRotation();
    if (Camera* c = camera()) restFieldOfView_ = c->fieldOfView;
}

Camera* CutsceneCamera::camera() const { return gameObject().getComponent<Camera>(); }

// The demo car shown now: a sibling named demo_car_K that is active.
GameObject* CutsceneCamera::demoCar() const {
    GameObject* parent = gameObject().parent();
    if (!parent) return nullptr;
    for (ObjectId id : parent->children()) {
        GameObject* o = engine().get(id);
        if (o && o->activeInHierarchy() && o->name.rfind("demo_car_", 0) == 0) return o;
    }
    return nullptr;
}

std::vector<glm::vec3> CutsceneCamera::framedPoints() const {
    const GameObject* car = demoCar();
    if (!car) return {};
    const glm::vec3 f = flatForward(*car), s(f.z, 0, -f.x), p = car->position();
    // The subjects still ahead of the car: one it has passed (a corner it turned at) is left behind.
    std::vector<glm::vec3> points;
    for (const ObjectRef& ref : subjects) {
        const GameObject* o = ref.get();
        if (!o) continue;
        std::vector<glm::vec3> corners;
        collectSubject(engine(), *o, corners);
        if (corners.empty()) continue;
        glm::vec3 centre(0);
        for (const glm::vec3& c : corners) centre += c / static_cast<float>(corners.size());
        if (glm::dot(centre - p, f) > 0) points.insert(points.end(), corners.begin(), corners.end());
    }
    if (points.empty()) return {};
    // The front of the car: its bonnet and the road before it.
    for (float across : {-0.9f, 0.9f}) {
        points.push_back(p + f * 2.2f + s * across);
        points.push_back(p + f * 0.8f + s * across + glm::vec3(0, 1.3f, 0));
    }
    return points;
}

void CutsceneCamera::lateUpdate() {
    GameObject& cam = gameObject();
    Camera* lens = camera();
    GameObject* car = demoCar();
    if (!car) {
        if (following_) {
            cam.setLocalPosition(restPosition_);
            cam.placeLocalRotation(restRotation_);
            if (lens) lens->fieldOfView = restFieldOfView_;
            following_ = false;
        }
        return;
    }
    const glm::vec3 fwd = flatForward(*car);
    const glm::vec3 across(fwd.z, 0, -fwd.x);  // the side the camera rides on
    const glm::vec3 desired = car->position() - fwd * behind + across * side + glm::vec3(0, height, 0);
    const float k = following_ ? 1.0f - std::exp(-std::max(smoothing, 0.0f) * static_cast<float>(engine().deltaTime())) : 1.0f;
    const glm::vec3 eye = cam.position() + (desired - cam.position()) * k;
    cam.setPosition(eye);

    // The wanted framing: towards the middle of what is framed, wide enough to hold it.
    const float heading = std::atan2(fwd.x, fwd.z);
    float yaw = 0, pitch = 0, fov = restFieldOfView_;
    const std::vector<glm::vec3> points = framedPoints();
    if (points.empty()) {
        const glm::vec3 d = car->position() + fwd * lookAhead + glm::vec3(0, lookHeight, 0) - eye;
        yaw = std::atan2(glm::dot(d, across), glm::dot(d, fwd));
        pitch = std::atan2(d.y, glm::length(glm::vec2(d.x, d.z)));
    } else {
        float aLo = 10, aHi = -10, bLo = 10, bHi = -10;
        for (const glm::vec3& p : points) {
            const glm::vec3 d = p - eye;
            const float a = std::atan2(glm::dot(d, across), glm::dot(d, fwd));
            const float b = std::atan2(d.y, glm::length(glm::vec2(d.x, d.z)));
            aLo = std::min(aLo, a), aHi = std::max(aHi, a), bLo = std::min(bLo, b), bHi = std::max(bHi, b);
        }
        yaw = (aLo + aHi) / 2;
        // The pitch that puts the highest point at the window's top and the lowest at its bottom
        // (a bisection: the two edges move apart monotonically as the view tilts).
        const float top = 1 - 2 * std::clamp(frameTop, 0.0f, 0.49f);
        const float bottom = 1 - 2 * std::clamp(frameBottom, 0.51f, 1.0f);
        float lo = bLo, hi = bHi;
        for (int i = 0; i < 40; ++i) {
            const float p = (lo + hi) / 2;
            (std::tan(bHi - p) * bottom - std::tan(bLo - p) * top < 0 ? lo : hi) = p;
        }
        pitch = (lo + hi) / 2;
        const float vertical = std::tan(std::max(bHi - pitch, 0.0f)) / top;
        const float halfAcross = std::min((aHi - aLo) / 2, 1.45f);
        const float horizontal = std::tan(halfAcross) / std::max(aspect, 0.1f);
        const float t = std::max(vertical, horizontal) * std::max(margin, 1.0f);
        fov = std::clamp(glm::degrees(2 * std::atan(t)), std::min(minFieldOfView, restFieldOfView_), restFieldOfView_);
    }
    if (!following_) {
        yaw_ = yaw, pitch_ = pitch, fov_ = fov;
    } else {
        yaw_ += (yaw - yaw_) * k, pitch_ += (pitch - pitch_) * k, fov_ += (fov - fov_) * k;
    }
    following_ = true;
    cam.setEulerAngles(glm::vec3(-glm::degrees(pitch_), glm::degrees(heading + yaw_), 0));
    if (lens) lens->fieldOfView = fov_;
}

STOPLINE_COMPONENT(CutsceneCamera) {
    t.field("behind", &CutsceneCamera::behind)
        .field("side", &CutsceneCamera::side)
        .field("height", &CutsceneCamera::height)
        .field("lookAhead", &CutsceneCamera::lookAhead)
        .field("lookHeight", &CutsceneCamera::lookHeight)
        .field("smoothing", &CutsceneCamera::smoothing)
        .field("subjects", &CutsceneCamera::subjects)
        .field("minFieldOfView", &CutsceneCamera::minFieldOfView)
        .field("margin", &CutsceneCamera::margin)
        .field("aspect", &CutsceneCamera::aspect)
        .field("frameTop", &CutsceneCamera::frameTop)
        .field("frameBottom", &CutsceneCamera::frameBottom);
}

}  // namespace stopline
