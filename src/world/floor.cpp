/*
 * At awake, draws a random index into FloorMaterial and puts that material on the MeshRenderer of
 * the floor object. An empty list, an unset floor or a missing renderer is reported as a scene
 * fault and leaves the material as it was.
 */
#include "world/floor.h"

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/media/render_components.h"

namespace stopline {

STOPLINE_COMPONENT(Floor) {
    t.field("FloorMaterial", &Floor::FloorMaterial).field("floor", &Floor::floor).field("randomcolor", &Floor::randomcolor);
}

void Floor::awake() {
    int n = static_cast<int>(FloorMaterial.size());
    if (n == 0) {
        reportSceneFault("Floor on " + gameObject().path() + " has no FloorMaterial to choose from");
        return;
    }
    // Needs the check above: with no materials the upper bound would be -1. The index is stored
    // before the renderer is looked up, so it is set even if that fails.
    randomcolor = engine().randomRange(0, n - 1);
    GameObject* f = floor.get();
    MeshRenderer* r = f ? f->getComponent<MeshRenderer>() : nullptr;
    if (!r) {
        reportSceneFault("Floor: " + (f ? f->path() + " has no MeshRenderer" : std::string("floor is empty")));
        return;
    }
    r->material = FloorMaterial[static_cast<size_t>(randomcolor)];
}

}  // namespace stopline
