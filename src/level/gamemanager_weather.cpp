// Weather looks (day free; snow and night opened once behind the rewarded-advertisement overlay),
// the snow-offer panel and the school-driving music playlist.
#include <string>

#include "level/gamemanager.h"
#include "level/panels_functions.h"
#include "platform/ui/ui_components.h"
#include "platform/scene/engine.h"
#include "state/progress.h"
#include "state/selection_record.h"

namespace stopline {

void Gamemanager::applyLook(Look look) {
    const bool snowy = look == Look::Snow;
    engine().renderSettings().skybox = look == Look::Day ? sun_skybox : snowy ? snow_skybox : Night_skybox;
    Snow_fall.setActive(snowy);
    dirctional_light->setEnabled(look == Look::Day);
    pln_1.setActive(!snowy);
    pln_2.setActive(snowy);
    // The ground keeps what the level set-up gave it.
    if (tree)
        tree->mainTexture = snowy ? snow_tree : green_tree;
    else
        reportSceneFault("Gamemanager.tree is not bound");
    if (floor)
        floor->mainTexture = snowy ? floor_snow : floor_brown;
    else
        reportSceneFault("Gamemanager.floor is not bound");
    showLookOnScreen(look);
}

// The weather label and the weather tip say the look the level now has (a refused unlock changes
// neither: it never reaches here).
void Gamemanager::showLookOnScreen(Look look) {
    if (day_s.get() && snow_s.get() && (day_s->activeSelf() || snow_s->activeSelf())) {
        day_s.setActive(look != Look::Snow);
        snow_s.setActive(look == Look::Snow);
        if (look != Look::Snow)
            if (Text* label = day_s->getComponentInChildren<Text>()) label->setText(look == Look::Night ? "Night" : "Day");
    }
    if (auto* panels = engine().findComponent<panels_Functions>(); panels && panels->weatherViews.size() == 3)
        panels->showWeather(look == Look::Day ? 0 : look == Look::Snow ? 1 : 2);
}

void Gamemanager::unlockWeather(const char* key, int value, ObjectRef badge, Look look) {
    switch (passAdGate(keys::AdUnlock{key, value})) {
        case GateResult::AlreadyOpen:
            badge.hide();
            applyLook(look);
            break;
        case GateResult::NoInternet:
            showNoInternet();  // nothing else changes
            break;
        case GateResult::OpenedNow:
            // Written and saved before the advertisement is watched; closing it early keeps the unlock.
            badge.hide();
            Rewardedloading.show();
            applyLook(look);
            setCarDrag(5);  // the car waits behind the overlay
            startSequence("Weather_call");
            break;
    }
}

void Gamemanager::sunny() { applyLook(Look::Day); }

void Gamemanager::unlockSnow() {
    unlockWeather(keys::AdShownSnow.key, keys::AdShownSnow.value, watchAddsnow, Look::Snow);
}

void Gamemanager::night() {
    unlockWeather(keys::AdShownnight.key, keys::AdShownnight.value, watchAddnigh, Look::Night);
}

Sequence Gamemanager::Weather_call() {
    co_await wait(3);
    Rewardedloading.hide();
    setCarDrag(0.01f);
}

void Gamemanager::showSnowOffer() {
    snowOfferAnimator->setBool("Snowon", false);
    snowOfferAnimator->setBool("Snowonoff", true);
    startSequence("snowcall");
}

Sequence Gamemanager::snowcall() {
    co_await wait(7);
    snowOfferAnimator->setBool("Snowonoff", false);
}

void Gamemanager::ok() { setCarDrag(0.01f); }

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
