// Weather looks (day free; snow and night opened once behind the rewarded-advertisement overlay),
// the snow-offer panel and the school-driving music playlist.
#include <string>

#include "level/gamemanager.h"
#include "level/panels_functions.h"
#include "level/weather_look.h"
#include "platform/ui/ui_components.h"
#include "platform/scene/engine.h"
#include "state/progress.h"
#include "state/selection_record.h"
#include "world/car_drag.h"

namespace stopline {

void Gamemanager::sunny() {
    applyWeatherLook(*this, WeatherLook::Day, "Gamemanager");
    showLookOnScreen(WeatherLook::Day);
}

void Gamemanager::lockedWeather(const keys::AdUnlock& gate, const ObjectRef& badge, WeatherLook look) {
    if (openWeatherLook(*this, gate, badge, look, playerCar(), "Gamemanager") == WeatherGate::NoInternet)
        showNoInternet();  // nothing else changes, on screen either
    else
        showLookOnScreen(look);
}

// The weather label and the weather tip say the look the level now has (a refused unlock changes
// neither: it never reaches here).
void Gamemanager::showLookOnScreen(WeatherLook look) {
    if (day_s.get() && snow_s.get() && (day_s->activeSelf() || snow_s->activeSelf())) {
        day_s.setActive(look != WeatherLook::Snow);
        snow_s.setActive(look == WeatherLook::Snow);
        if (look != WeatherLook::Snow)
            if (Text* label = day_s->getComponentInChildren<Text>())
                label->setText(look == WeatherLook::Night ? "Night" : "Day");
    }
    if (auto* panels = engine().findComponent<panels_Functions>(); panels && panels->weatherViews.size() == 3)
        panels->showWeather(look == WeatherLook::Day ? 0 : look == WeatherLook::Snow ? 1 : 2);
}

void Gamemanager::unlockSnow() { lockedWeather(keys::AdShownSnow, watchAddsnow, WeatherLook::Snow); }

void Gamemanager::night() { lockedWeather(keys::AdShownnight, watchAddnigh, WeatherLook::Night); }

Sequence Gamemanager::Weather_call() { return weatherUnlocked(*this, playerCar(), "Gamemanager"); }

void Gamemanager::showSnowOffer() {
    snowOfferAnimator->setBool("Snowon", false);
    snowOfferAnimator->setBool("Snowonoff", true);
    startSequence("snowcall");
}

Sequence Gamemanager::snowcall() {
    co_await wait(7);
    snowOfferAnimator->setBool("Snowonoff", false);
}

void Gamemanager::ok() { setCarDrag(playerCar(), kDrivingDrag, "Gamemanager"); }

float Gamemanager::GetWaitTimeForMusic(int index) {
    switch (index) {
        case 0: return 35;
        case 1: return 45;
        case 2: return 30;
        case 3: return 36;
        case 4: return 45;
        default: return 25;
    }
}

int Gamemanager::firstMusicEntry(int levelNo2) {
    if (levelNo2 >= 0 && levelNo2 <= 9) return levelNo2 % 5;
    return 0;
}

Sequence Gamemanager::musiccall() {
    const int count = bgmusic.size();
    if (count == 0) {
        // Nothing to cycle through; a modulo by zero is no way to find out.
        reportSceneFault("Gamemanager.bgmusic has no entries");
        co_return;
    }
    int index = firstMusicEntry(MainMenuState::LevelNo2);
    for (;;) {
        for (const ObjectRef& entry : bgmusic) entry.hide();
        bgmusic[index].show();
        co_await wait(GetWaitTimeForMusic(index));
        index = (index + 1) % count;
    }
}

}  // namespace stopline
