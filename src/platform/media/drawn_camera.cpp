#include "platform/media/drawn_camera.h"

#include <algorithm>
#include <vector>

#include "platform/media/render_components.h"

namespace stopline {

namespace {

[[maybe_unused]] const bool registered = (registerEngineSystem(
    60, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<HeldView>(e); }), true);

DrawnCamera liveCamera(const Engine& engine) {
    DrawnCamera best;
    // The cameras of the engine, not a walk of the scene: those on active objects, in hierarchy order.
    std::vector<const Camera*> on;
    if (const TypeInfo* type = typeInfoOf<Camera>())
        for (Component* c : engine.instancesOf(*type))
            if (const GameObject* o = engine.get(c->objectId()); o && o->activeInHierarchy() && c->enabled() && !c->isDestroyed())
                on.push_back(static_cast<const Camera*>(c));
    if (on.size() > 1)
        std::sort(on.begin(), on.end(), [&](const Camera* a, const Camera* b) { return engine.comesBefore(*a, *b); });
    for (const Camera* cam : on)
        if (!best.camera || cam->depth > best.camera->depth) {
            best.camera = cam;
            best.object = engine.get(cam->objectId());
        }
    if (best.camera) {
        best.position = best.object->position();
        best.rotation = best.object->rotation();
        best.fieldOfView = best.camera->fieldOfView;
        best.nearClip = best.camera->nearClip;
        best.farClip = best.camera->farClip;
        best.background = best.camera->background;
    }
    return best;
}

}  // namespace

DrawnCamera drawnCamera(const Engine& engine) {
    DrawnCamera live = liveCamera(engine);
    if (live) return live;
    if (const HeldView* h = engine.system<HeldView>()) return h->view();
    return live;
}

void HeldView::afterFrame() {
    // Following the camera seen last is cheap; the whole scene is searched when it goes, and now and
    // then in case a camera of higher depth came on.
    DrawnCamera live;
    if (GameObject* o = engine_.get(last_); o && o->activeInHierarchy() && ++sinceScan_ < kRescanFrames) {
        if (const Camera* cam = o->getComponent<Camera>(); cam && cam->enabled()) {
            live.camera = cam;
            live.object = o;
            live.position = o->position();
            live.rotation = o->rotation();
            live.fieldOfView = cam->fieldOfView;
            live.nearClip = cam->nearClip;
            live.farClip = cam->farClip;
            live.background = cam->background;
        }
    }
    if (!live) {
        live = liveCamera(engine_);
        sinceScan_ = 0;
    }
    if (!live) return;
    last_ = live.object->id();
    view_ = live;
    view_.camera = nullptr;
    view_.object = nullptr;
    view_.held = true;
}

}  // namespace stopline
