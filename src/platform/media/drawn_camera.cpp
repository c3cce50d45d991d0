#include "platform/media/drawn_camera.h"

#include "platform/media/render_components.h"

namespace stopline {

namespace {

[[maybe_unused]] const bool registered = (registerEngineSystem(
    60, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<HeldView>(e); }), true);

DrawnCamera liveCamera(const Engine& engine) {
    DrawnCamera best;
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            auto* cam = dynamic_cast<const Camera*>(c.get());
            if (cam && cam->enabled() && (!best.camera || cam->depth > best.camera->depth)) {
                best.camera = cam;
                best.object = &o;
            }
        }
    });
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
    DrawnCamera live = liveCamera(engine_);
    if (!live) return;
    view_ = live;
    view_.camera = nullptr;
    view_.object = nullptr;
    view_.held = true;
}

}  // namespace stopline
