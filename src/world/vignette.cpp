/*
 * Takes the vignette off two seconds after flash() and plays the hit sound through Soounds().
 * flash() only starts the sequence Vignettecall(); switching the effect on is left to the caller.
 * awake() publishes the instance in inst, through which others reach it.
 */
#include "world/vignette.h"

#include "platform/scene/field_traits.h"
#include "platform/media/render_components.h"

namespace stopline {

// Scene data knows flash() as "Vignette", a name the method can't have in C++ because it is the
// class's own.
STOPLINE_COMPONENT(Vignette) {
    t.field("soung0", &Vignette::soung0)
        .field("sound1", &Vignette::sound1)
        .field("cam", &Vignette::cam)
        .op("Vignette", &Vignette::flash)
        .op("Soounds", &Vignette::Soounds)
        .sequence("Vignettecall", &Vignette::Vignettecall);
}

namespace {
[[maybe_unused]] const bool staticsRegistered = [] {
    // A function rather than a plain address: inst is thread_local, so each call finds the copy of
    // the calling thread.
    StaticRegistry::instance().add("Vignate.inst", []() -> auto& { return Vignette::inst; });
    StaticRegistry::instance().add("PostEffect.vignetteOn", []() -> auto& { return PostEffect::vignetteOn; });
    return true;
}();
}  // namespace

void Vignette::awake() { inst = CompRef<Vignette>(this); }

void Vignette::flash() { startSequence("Vignettecall"); }

Sequence Vignette::Vignettecall() {
    co_await wait(2);
    // Comes before the check of cam, so the flag is cleared even if the effect component can't be
    // reached.
    PostEffect::vignetteOn = false;
    GameObject* c = cam.get();
    if (!c) {
        reportSceneFault("Vignate: cam is empty");
        co_return;
    }
    if (auto* fx = c->getComponent<PostEffect>()) fx->setEnabled(false);
    else reportSceneFault("Vignate: " + c->path() + " has no PostEffect");
}

void Vignette::Soounds() { sound1->play(); }

}  // namespace stopline
