#include "level/dashboard_display.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "level/gamemanager.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void DashboardDisplay::lateUpdate() {
    float speed = 0;
    if (Gamemanager* gm = Gamemanager::instance.get())
        if (GameObject* car = gm->playerCar().get())
            if (auto* vc = car->getComponent<VehicleController>()) speed = std::abs(vc->speed);
    if (GameObject* n = needle.get()) {
        float k = topSpeed > 0 ? std::clamp(speed / topSpeed, 0.0f, 1.0f) : 0.0f;
        float degrees = sweep / 2 - sweep * k;  // counter-clockwise from straight up
        n->placeLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)));
    }
    if (Text* t = speedText.get()) t->setText(std::to_string(static_cast<int>(std::lround(speed))));

    // The unfasten button's own flag: the seatbelt panel may be closed while the belt stays fastened.
    bool fastened = beltFastened.get() && beltFastened->activeSelf();
    if (Image* b = beltLight.get()) b->color = fastened ? unlit : lit;
    if (Text* h = beltHint.get()) h->setText(fastened ? fastenedText : openText);

    if (Image* f = fuelLight.get()) {
        bool tank = fuelBar.get() && fuelBar->activeInHierarchy();
        float level = fuelGauge.get() ? fuelGauge->fillAmount : 1.0f;
        f->setEnabled(tank);
        f->fillAmount = std::clamp(level, 0.0f, 1.0f);
        f->color = level <= 0.2f ? lit : Color(1, 0.8f, 0.2f, 1);
    }
}

STOPLINE_COMPONENT(DashboardDisplay) {
    t.field("needle", &DashboardDisplay::needle)
        .field("speedText", &DashboardDisplay::speedText)
        .field("beltLight", &DashboardDisplay::beltLight)
        .field("beltFastened", &DashboardDisplay::beltFastened)
        .field("beltHint", &DashboardDisplay::beltHint)
        .field("openText", &DashboardDisplay::openText)
        .field("fastenedText", &DashboardDisplay::fastenedText)
        .field("fuelLight", &DashboardDisplay::fuelLight)
        .field("fuelBar", &DashboardDisplay::fuelBar)
        .field("fuelGauge", &DashboardDisplay::fuelGauge)
        .field("topSpeed", &DashboardDisplay::topSpeed)
        .field("sweep", &DashboardDisplay::sweep)
        .field("lit", &DashboardDisplay::lit)
        .field("unlit", &DashboardDisplay::unlit);
}

}  // namespace stopline
