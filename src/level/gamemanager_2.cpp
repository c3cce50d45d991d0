/*
 * Builds the chosen one-touch level when its scene starts, then answers the engine and weather
 * buttons. start() takes the level and car from MainMenuState, creates the city, places the car at
 * the level's start point and picks the engine button. The delayed steps are sequences started by
 * name, so a name passed to startSequence() has to match one registered in the component block.
 * Other code reaches the bindings through the shared handle inst, which awake() sets and
 * onDestroy() clears.
 */
#include "level/gamemanager_2.h"

#include <string>

#include "ads/ad_calls.h"
#include "level/weather_look.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "state/progress.h"
#include "state/selection_record.h"
#include "world/car_drag.h"

namespace stopline {

void Gamemanager_2::awake() {
    // Set at creation as well, so that components created in the same load already find it.
    inst = CompRef<Gamemanager_2>(this);
}

void Gamemanager_2::start() {
    const int level = MainMenuState::LevelNo3;
    const int car = MainMenuState::CarNo;

    // 1.
    inst = CompRef<Gamemanager_2>(this);
    // 2.
    if (city) {
        // A city that fails to load is reported but does not end start(): the car, the label and
        // the buttons are still set up.
        if (!engine().instantiate(*city)) reportSceneFault("Gamemanager_2: the city template could not be created");
    } else {
        reportSceneFault("Gamemanager_2.city is empty");
    }
    // 3.
    ObjectRef carRef = playercars[car];
    carRef.show();
    drivecam.show();
    levelContents[level].show();
    // 4.
    Leveltext->setText(std::to_string(level + 1));
    // 5. One-touch levels always drive with the steering wheel, whatever the menu's setting.
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
    // 6.
    if (GameObject* c = carRef.get()) {
        // The car takes both place and heading from the level's start point. Without one it keeps
        // the pose it already has, and the fault names the level.
        if (GameObject* s = startpos[level].get()) {
            c->setPosition(s->position());
            c->setRotation(s->rotation());
        } else {
            reportSceneFault("Gamemanager_2.startpos has no start point for level " + std::to_string(level));
        }
    }
    // 7.
    if (ads::managerExists()) {
        ads::call(&AdsManager::showAdMobBannerTopRight);
        ads::call(&AdsManager::hideAdmobTopBanner);
    }
    // 8.
    if (level != 0) {
        // Level 0 has its own engine button together with a start panel that call() hides after
        // two seconds; the other levels get only enginebn2.
        enginebn2.show();
    } else {
        enginebn.show();
        startpnl.show();
        startSequence("call");
    }
    // 9.
    if (adBadgeEarned(keys::AdShownSnoww)) watchAddsnow.hide();
    if (adBadgeEarned(keys::AdShownDay)) watchAddDay.hide();
}

void Gamemanager_2::onDestroy() {
    // Clears the handle only while it still points here. If the next controller has run awake()
    // before this one is destroyed, its handle must survive.
    if (inst.get() == this) inst = {};
}

// Reads CarNo on each call, so it matches the car placed by start() only as long as the menu's
// choice does not change during the level.
ObjectRef Gamemanager_2::chosenCar() const { return playercars[MainMenuState::CarNo]; }

// The sound answers the press at once; enginecall() shows playerbtndummy two seconds later.
void Gamemanager_2::startengine() {
    startenginee->play();
    startSequence("enginecall");
}

Sequence Gamemanager_2::enginecall() {
    co_await wait(2);
    playerbtndummy.show();
}

Sequence Gamemanager_2::call() {
    co_await wait(2);
    startpnl.hide();
}

// Night is applied directly, while snow and day go through lockedWeather() with a key and badge of
// their own.
void Gamemanager_2::night() { applyWeatherLook(*this, WeatherLook::Night, "Gamemanager_2"); }
void Gamemanager_2::unlockSnow() { lockedWeather(keys::AdShownSnoww, watchAddsnow, WeatherLook::Snow); }
void Gamemanager_2::sunny() { lockedWeather(keys::AdShownDay, watchAddDay, WeatherLook::Day); }

// The key, the badge and the look must belong to the same weather. Only the NoInternet result
// needs work here: Netpnl appears and Net_Call() hides it after two seconds.
void Gamemanager_2::lockedWeather(const keys::AdUnlock& gate, const ObjectRef& badge, WeatherLook look) {
    if (openWeatherLook(*this, gate, badge, look, chosenCar(), "Gamemanager_2") == WeatherGate::NoInternet) {
        Netpnl.show();
        startSequence("Net_Call");
    }
}

// The car is looked up when this is called, not at the later steps of the returned sequence.
Sequence Gamemanager_2::Weather_call() { return weatherUnlocked(*this, chosenCar(), "Gamemanager_2"); }

Sequence Gamemanager_2::Net_Call() {
    co_await wait(2);
    Netpnl.hide();
}

// The strings are the names used by scene data, buttons and startSequence(). Some differ from the
// members, such as "levels" for levelContents and "snow" for unlockSnow(), so a member can be
// renamed freely but a string cannot.
STOPLINE_COMPONENT(Gamemanager_2) {
    t.field("playercars", &Gamemanager_2::playercars)
        .field("startpos", &Gamemanager_2::startpos)
        .field("levels", &Gamemanager_2::levelContents)
        .field("speed_car_pos", &Gamemanager_2::speed_car_pos)
        .required("city", &Gamemanager_2::city)
        .required("drivecam", &Gamemanager_2::drivecam)
        .required("Leveltext", &Gamemanager_2::Leveltext)
        .required("enginebn", &Gamemanager_2::enginebn)
        .required("enginebn2", &Gamemanager_2::enginebn2)
        .required("startpnl", &Gamemanager_2::startpnl)
        .required("startenginee", &Gamemanager_2::startenginee)
        .required("playerbtn", &Gamemanager_2::playerbtn)
        .required("playerbtndummy", &Gamemanager_2::playerbtndummy)
        .required("Button", &Gamemanager_2::Button)
        .required("greenArrow", &Gamemanager_2::greenArrow)
        .required("reversrinstrtion", &Gamemanager_2::reversrinstrtion)
        .required("losspnl", &Gamemanager_2::losspnl)
        .required("FailedPnl", &Gamemanager_2::FailedPnl)
        .required("victorypnl", &Gamemanager_2::victorypnl)
        .required("Completepanel", &Gamemanager_2::Completepanel)
        .required("congrats_pnl", &Gamemanager_2::congratsPanel)
        .required("allsoundss", &Gamemanager_2::allsoundss)
        .required("checkpoint", &Gamemanager_2::checkpoint)
        .required("musicgameplay", &Gamemanager_2::musicgameplay)
        .required("dirctional_light", &Gamemanager_2::dirctional_light)
        .required("sun_skybox", &Gamemanager_2::sun_skybox)
        .required("snow_skybox", &Gamemanager_2::snow_skybox)
        .required("Night_skybox", &Gamemanager_2::Night_skybox)
        .required("floor", &Gamemanager_2::floor)
        .required("tree", &Gamemanager_2::tree)
        .required("floor_brown", &Gamemanager_2::floor_brown)
        .required("floor_snow", &Gamemanager_2::floor_snow)
        .required("green_tree", &Gamemanager_2::green_tree)
        .required("snow_tree", &Gamemanager_2::snow_tree)
        .required("pln_1", &Gamemanager_2::pln_1)
        .required("pln_2", &Gamemanager_2::pln_2)
        .required("Snow_fall", &Gamemanager_2::Snow_fall)
        .required("watchAddsnow", &Gamemanager_2::watchAddsnow)
        .required("watchAddDay", &Gamemanager_2::watchAddDay)
        .required("Rewardedloading", &Gamemanager_2::Rewardedloading)
        .required("Netpnl", &Gamemanager_2::Netpnl)
        .op("startengine", &Gamemanager_2::startengine)
        .op("snow", &Gamemanager_2::unlockSnow)
        .op("sunny", &Gamemanager_2::sunny)
        .op("night", &Gamemanager_2::night)
        .sequence("enginecall", &Gamemanager_2::enginecall)
        .sequence("call", &Gamemanager_2::call)
        .sequence("Weather_call", &Gamemanager_2::Weather_call)
        .sequence("Net_Call", &Gamemanager_2::Net_Call);
}

namespace {
// The lambda runs during static initialisation and registers inst; the constant exists only to
// give it a place to run.
[[maybe_unused]] const bool staticsRegistered = [] {
    StaticRegistry::instance().add("Gamemanager_2.inst", &Gamemanager_2::inst);
    return true;
}();
}  // namespace

}  // namespace stopline
