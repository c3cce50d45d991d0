#include "world/scroll_material.h"

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

STOPLINE_COMPONENT(ScrollMaterial) {
    t.field("scrollSpeed", &ScrollMaterial::scrollSpeed).field("rend", &ScrollMaterial::rend);
}

void ScrollMaterial::awake() { rend = CompRef<MeshRenderer>(gameObject().getComponent<MeshRenderer>()); }

void ScrollMaterial::update() {
    MeshRenderer* r = rend.get();
    if (!r || !r->material) {
        if (!reported_) reportSceneFault("ScrollMaterial on " + gameObject().path() + " has no renderer with a material");
        reported_ = true;
        return;
    }
    // The offset is a function of game time, not a sum of frame steps: it never drifts.
    r->material->textureOffset = {static_cast<float>(engine().time()) * scrollSpeed, 0.0f};
}

}  // namespace stopline
