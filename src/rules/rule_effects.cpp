#include "rules/rule_effects.h"

#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"
#include "platform/motion/tween.h"
#include "world/vignette.h"

namespace stopline::rules {

BoxCollider* colliderOf(GameObject& zone) {
    auto* c = zone.getComponent<BoxCollider>();
    if (!c) reportSceneFault("zone " + zone.path() + " has no BoxCollider");
    return c;
}

BoxCollider* colliderOf(const ObjectRef& zone) {
    GameObject* z = zone.get();
    if (!z) {
        reportSceneFault("the zone the rule remembered is gone");
        return nullptr;
    }
    return colliderOf(*z);
}

void setColliderEnabled(BoxCollider* c, bool on) {
    if (c) c->setEnabled(on);
}

void setAnimatorEnabled(GameObject& o, bool on) {
    if (auto* a = o.getComponent<Animator>()) a->setEnabled(on);
    else reportSceneFault(o.path() + " has no Animator");
}

void silenceEngine(GameObject& car) {
    auto* vc = car.getComponent<VehicleController>();
    if (!vc) {
        reportSceneFault("the player car " + car.path() + " has no VehicleController");
        return;
    }
    vc->maxEngineVolume = 0;
    vc->minEngineVolume = 0;
    vc->idleEngineVolume = 0;
}

void glide(GameObject& car, const glm::vec3& to, double seconds) {
    Tween::moveTo(car, to, static_cast<float>(seconds), Ease::InOutSine);
}

void vignetteFlash() {
    Vignette* v = Vignette::inst.get();
    if (!v) {
        reportSceneFault("the scene has no Vignate for the flash of a hit obstacle");
        return;
    }
    v->flash();
    v->Soounds();
}

}  // namespace stopline::rules
