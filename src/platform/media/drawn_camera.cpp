#include "platform/media/drawn_camera.h"

#include "platform/media/render_components.h"
#include "platform/scene/engine.h"

namespace stopline {

DrawnCamera drawnCamera(const Engine& engine) {
    DrawnCamera best;
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            auto* cam = dynamic_cast<const Camera*>(c.get());
            if (cam && cam->enabled() && (!best.camera || cam->depth > best.camera->depth)) best = {cam, &o};
        }
    });
    return best;
}

}  // namespace stopline
