/*
 * Ends the vignette effect after a delay and plays the sound that goes with it. Vignette() starts
 * the sequence Vignettecall(), which waits, clears the shared flag and disables the PostEffect on
 * cam; Soounds() is independent of it.
 */
#include "world/vignate.h"

#include "platform/field_traits.h"
#include "platform/render_components.h"

namespace stopline {

STOPLINE_COMPONENT(Vignate) {
    t.field("soung0", &Vignate::soung0)
        .field("sound1", &Vignate::sound1)
        .field("cam", &Vignate::cam)
        .op("Vignette", &Vignate::Vignette)
        .op("Soounds", &Vignate::Soounds)
        .sequence("Vignettecall", &Vignate::Vignettecall);
}

namespace {
// Exists for its initializer, which registers the two statics by name when the program starts.
[[maybe_unused]] const bool staticsRegistered = [] {
    StaticRegistry::instance().add("Vignate.inst", &Vignate::inst);
    StaticRegistry::instance().add("PostEffect.vignetteOn", &PostEffect::vignetteOn);
    return true;
}();
}  // namespace

// The instance that woke last replaces any earlier one in inst.
void Vignate::awake() { inst = CompRef<Vignate>(this); }

// The string must match the name given to .sequence() above.
void Vignate::Vignette() { startSequence("Vignettecall"); }

Sequence Vignate::Vignettecall() {
    co_await wait(2);
    // Cleared before cam is checked, so the flag goes off even when the camera or its effect is
    // missing.
    PostEffect::vignetteOn = false;
    GameObject* c = cam.get();
    if (!c) {
        reportSceneFault("Vignate: cam is empty");
        co_return;
    }
    if (auto* fx = c->getComponent<PostEffect>()) fx->setEnabled(false);
    else reportSceneFault("Vignate: " + c->path() + " has no PostEffect");
}

void Vignate::Soounds() { sound1->play(); }

}  // namespace stopline
