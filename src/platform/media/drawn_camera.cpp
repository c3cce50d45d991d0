/*
 * Chooses the camera the 3D view is drawn from and remembers its view for when none is on. Cameras
 * enter and leave a list kept by the engine's HeldView, and drawnCamera searches that list anew at
 * each call. After a frame the live choice, if there is one, is copied into the held view, which
 * drawnCamera falls back on. The list and its cameras point at each other, so whichever goes first
 * must clear the link on the other side.
 */
#include "platform/media/drawn_camera.h"

#include <algorithm>
#include <vector>

#include "platform/media/render_components.h"

namespace stopline {

namespace {

[[maybe_unused]] const bool registered = (registerEngineSystem(
    60, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<HeldView>(e); }), true);

// Whether `a` comes before `b` in hierarchy order (the active scene's roots, then the persistent ones,
// each tree depth first), as Engine::forEachObject visits them.
bool visitedBefore(const Engine& engine, const GameObject& a, const GameObject& b) {
    // The key is the path of child indices from the root down, gathered from the object upwards
    // and then reversed. Vectors compare element by element, so a parent (1) sorts before its
    // child (1, 0), and that child before its sibling (1, 1).
    auto key = [&](const GameObject& o) {
        std::vector<size_t> k;
        const GameObject* at = &o;
        while (const GameObject* p = at->parent()) {
            const auto& siblings = p->children();
            k.push_back(static_cast<size_t>(std::find(siblings.begin(), siblings.end(), at->id()) - siblings.begin()));
            at = p;
        }
        const auto& scene = engine.sceneRoots();
        const auto& kept = engine.persistentRoots();
        size_t root = static_cast<size_t>(std::find(scene.begin(), scene.end(), at->id()) - scene.begin());
        // Persistent roots are numbered on from the scene's: with 3 scene roots, the second
        // persistent root gets 3 + 1 = 4.
        if (root == scene.size()) root += static_cast<size_t>(std::find(kept.begin(), kept.end(), at->id()) - kept.begin());
        k.push_back(root);
        std::reverse(k.begin(), k.end());
        return k;
    };
    return key(a) < key(b);
}

// The component's place on its object, for two cameras on one object.
size_t componentIndex(const GameObject& o, const Camera* c) {
    const auto& list = o.components();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) return i;
    return list.size();
}

DrawnCamera liveCamera(const Engine& engine, const HeldView* held) {
    DrawnCamera best;
    if (!held) return best;
    // The highest depth wins; among equals, the first in hierarchy order.
    for (const Camera* cam : held->camerasOn()) {
        const GameObject* o = engine.get(cam->objectId());
        if (!o || !o->activeInHierarchy() || !cam->enabled()) continue;
        if (best.camera) {
            if (cam->depth < best.camera->depth) continue;
            if (cam->depth == best.camera->depth) {
                // The list is in the order the cameras came on, which says nothing about the
                // hierarchy, so equal depths need this comparison.
                const bool before = o == best.object ? componentIndex(*o, cam) < componentIndex(*o, best.camera)
                                                     : visitedBefore(engine, *o, *best.object);
                if (!before) continue;
            }
        }
        best.camera = cam;
        best.object = o;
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
    const HeldView* h = engine.system<HeldView>();
    DrawnCamera live = liveCamera(engine, h);
    if (live || !h) return live;
    // Tests false until afterFrame has stored a view since the scene was loaded, so callers must
    // check the result before using it.
    return h->view();
}

HeldView::~HeldView() {
    // A camera may outlive the list; with its link cleared, its later onDisable or destructor has
    // nothing to call.
    for (Camera* c : on_) c->listedIn_ = nullptr;
}

void HeldView::cameraOn(Camera& c) {
    if (c.listedIn_ == this) return;
    // A camera is in one list at most, so it leaves the old one before joining this one.
    if (c.listedIn_) c.listedIn_->cameraOff(c);
    c.listedIn_ = this;
    on_.push_back(&c);
}

void HeldView::cameraOff(Camera& c) {
    if (c.listedIn_ != this) return;
    c.listedIn_ = nullptr;
    std::erase(on_, &c);
}

void HeldView::afterFrame() {
    DrawnCamera live = liveCamera(engine_, this);
    // With no live camera the stored view is left untouched, which is what holds the picture.
    if (!live) return;
    view_ = live;
    // The camera and its object may be destroyed before the held view is used, so only the copied
    // values are kept. The held flag then makes the view test true without a camera.
    view_.camera = nullptr;
    view_.object = nullptr;
    view_.held = true;
}

}  // namespace stopline
