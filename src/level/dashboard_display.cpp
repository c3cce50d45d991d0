/*
 * Once per frame, after the normal updates, this copies game state onto the dashboard: the chosen
 * car's speed to the needle and the text, the belt object's active flag to the light and the hint,
 * and the gauge's fill to the fuel light. One hierarchy version is read first and handed to all
 * the component caches, so a changed tree makes them look again. A widget whose reference finds
 * nothing skips its own part.
 */
#include "level/dashboard_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "level/gamemanager.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void DashboardDisplay::lateUpdate() {
    const uint64_t version = engine().hierarchyVersion();
    float speed = 0;
    if (Gamemanager* gm = Gamemanager::instance.get())
        if (GameObject* car = gm->playerCar().get()) {
            // Its controller found again only when the car or the tree changed.
            if (car->id() != carSeen_ || version != carSeenAt_) {
                // A null result is kept too, so a car without a controller is not searched again
                // until the car or the tree changes.
                carController_ = car->getComponent<VehicleController>();
                carSeen_ = car->id();
                carSeenAt_ = version;
            }
            // The sign is dropped, so a negative speed moves the needle like a positive one.
            // Without a car or controller the speed stays 0.
            if (carController_) speed = std::abs(carController_->speed);
        }
    if (GameObject* n = needle.get()) {
        // With a top speed of 180 and a sweep of 240, a speed of 90 gives k = 0.5 and 120 - 120 =
        // 0 degrees, straight up; 180 or more gives -120. A top speed of zero or less rests the
        // needle at the start instead of dividing by it.
        float k = topSpeed > 0 ? std::clamp(speed / topSpeed, 0.0f, 1.0f) : 0.0f;
        float degrees = sweep / 2 - sweep * k;  // counter-clockwise from straight up
        if (!needleKnown_ || std::memcmp(&degrees, &needleDegrees_, sizeof degrees) != 0) {
            needleTurn_ = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
            needleDegrees_ = degrees;
            needleKnown_ = true;
        }
        n->placeLocalRotation(needleTurn_);
    }
    // Texts compared before they are handed over: most frames show what the last one showed.
    if (Text* t = speedText_.of(speedText, version)) {
        char digits[16];
        // Halves round away from zero, so 49.5 shows as 50. The buffer gets no terminator, hence
        // the view built from the written length.
        const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int>(std::lround(speed)));
        const std::string_view shown(digits, static_cast<size_t>(written.ptr - digits));
        if (t->text() != shown) t->setText(std::string(shown));
    }

    // The unfasten button's own flag: the seatbelt panel may be closed while the belt stays fastened.
    bool fastened = beltFastened.get() && beltFastened->activeSelf();
    if (Image* b = beltLight_.of(beltLight, version)) b->color = fastened ? unlit : lit;
    if (Text* h = beltHint_.of(beltHint, version))
        if (const std::string& said = fastened ? fastenedText : openText; h->text() != said) h->setText(said);

    if (Image* f = fuelLight_.of(fuelLight, version)) {
        bool tank = fuelBar.get() && fuelBar->activeInHierarchy();
        const Image* gauge = fuelGauge_.of(fuelGauge, version);
        // Without a gauge the tank counts as full, so the light doesn't turn to its low colour at
        // 0.2 or below.
        float level = gauge ? gauge->fillAmount : 1.0f;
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
