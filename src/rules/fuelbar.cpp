#include "rules/fuelbar.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "rules/gameplaynew.h"

namespace stopline {

void describeFuelbar(TypeBuilder<fuelbar>& t) {
    t.field("healthBar", &fuelbar::healthBar)
        .field("maxhealth", &fuelbar::maxhealth)
        .field("halfhealth", &fuelbar::halfhealth);
}

STOPLINE_COMPONENT(fuelbar) { describeFuelbar(t); }

void fuelbar::awake() {
    health = halfhealth;
    healthBar = CompRef<Image>(object());
    if (!healthBar) reportSceneFault("fuelbar: " + gameObject().path() + " has no Image");
}

void fuelbar::update() {
    if (stopped_) return;
    if (Gameplaynew* judge = Gameplaynew::intnc.get(); judge && judge->levelDecided()) {
        stopped_ = true;  // finished or failed: nothing is left to run dry for
        return;
    }
    // The image shows 0..1, as the engine clamps a fill amount.
    float fill = std::clamp(health / maxhealth, 0.0f, 1.0f);
    healthBar->fillAmount = fill;
    health -= kDrainPerSecond * static_cast<float>(engine().deltaTime());
    if (static_cast<double>(fill) <= kDryFill && !ranDry_) {
        // One failure per empty tank: a copy per frame would replay the panels without end.
        ranDry_ = true;
        if (Gameplaynew* judge = Gameplaynew::intnc.get()) judge->startSequence("failcall");
        else reportSceneFault("fuelbar: the tank ran dry but the scene has no Gameplaynew judge");
    }
}

}  // namespace stopline
