/*
 * Carries out single effects on scene objects for the judge's handlers and timed sequences,
 * keeping no state of its own between calls. Components are looked up afresh at each call. Where
 * one is missing, the fault is reported and that action is skipped, so a sequence in progress
 * still runs its later steps.
 */
#include "rules/rule_effects.h"

#include <cctype>

#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"
#include "platform/motion/tween.h"
#include "platform/motion/waypoint_follower.h"
#include "platform/replay/run_recorder.h"
#include "world/vignette.h"

namespace stopline::rules {

// Components decide before the name does, so a vehicle counts as a car whatever it is called.
// Matching uses a lowercase copy, and "cone" beats "roadworks": "Roadworks_Cone" gives "hit a
// cone", "Roadworks_Barrier" gives "hit the roadworks". The fallback keeps the name's original
// case.
std::string strikeCause(const GameObject& hit) {
    if (hit.getComponent<WaypointFollower>() || hit.getComponent<VehicleController>()) return "hit a car";
    std::string name;
    for (char c : hit.name) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.find("roadworks") != std::string::npos && name.find("cone") == std::string::npos) return "hit the roadworks";
    if (name.find("cone") != std::string::npos) return "hit a cone";
    return "hit " + hit.name;
}

void noteStrike(int count, const GameObject& hit) {
    if (RunRecorder* run = RunRecorder::current()) run->note("strike", "strike " + std::to_string(count) + ": " + strikeCause(hit), 0);
}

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

// Accepts null so that a colliderOf result can be passed straight in; the lookup has already
// logged the fault.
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
