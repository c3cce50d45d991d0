#pragma once
// The three weather looks of the gameplay scenes (day, snow, night) and the rewarded-advertisement
// gate in front of the locked ones, written once for both scenes' controllers (`Gamemanager` and
// `Gamemanager_2`), whose bindings carry the same names: the skyboxes, the snowfall, the sun, the two
// ground planes and the tree and floor materials with their textures.
#include <string>

#include "platform/scene/engine.h"
#include "state/pref_keys.h"
#include "state/progress.h"
#include "world/car_drag.h"

namespace stopline {

enum class WeatherLook { Day, Snow, Night };

// Sky, snowfall, sun, ground planes and the tree and floor textures of `look`. A missing binding is a
// scene fault named after `who`; the rest of the look is still applied.
template <class Controller>
void applyWeatherLook(Controller& c, WeatherLook look, const char* who) {
    const bool snowy = look == WeatherLook::Snow;
    Material* sky = look == WeatherLook::Day ? c.sun_skybox : snowy ? c.snow_skybox : c.Night_skybox;
    if (sky) engine().renderSettings().skybox = sky;
    else reportSceneFault(std::string(who) + " has no skybox for this look");
    c.Snow_fall.setActive(snowy);
    if (Light* sun = c.dirctional_light.get()) sun->setEnabled(look == WeatherLook::Day);
    else reportSceneFault(std::string(who) + ".dirctional_light is empty");
    c.pln_1.setActive(!snowy);
    c.pln_2.setActive(snowy);
    // The ground keeps what the level set-up gave it.
    if (c.tree) c.tree->mainTexture = snowy ? c.snow_tree : c.green_tree;
    else reportSceneFault(std::string(who) + ".tree is not bound");
    if (c.floor) c.floor->mainTexture = snowy ? c.floor_snow : c.floor_brown;
    else reportSceneFault(std::string(who) + ".floor is not bound");
}

// What the gate of a locked look did. The look and its badge are the gate's; the no-internet notice
// differs between the scenes and is the caller's to show.
enum class WeatherGate { Open, NoInternet, Unlocking };

// A locked look behind its advertisement gate. Already open: the badge goes and the look is applied.
// Opened now (the key written and saved before the advertisement is watched, so closing it early
// keeps the unlock): the badge goes, the loading overlay shows, the look is applied, the car waits
// behind the overlay (drag 5) and the controller's "Weather_call" lets it go again.
template <class Controller>
WeatherGate openWeatherLook(Controller& c, const keys::AdUnlock& gate, const ObjectRef& badge, WeatherLook look,
                            const ObjectRef& car, const char* who) {
    switch (passAdGate(gate)) {
        case GateResult::AlreadyOpen:
            badge.hide();
            applyWeatherLook(c, look, who);
            return WeatherGate::Open;
        case GateResult::NoInternet:
            return WeatherGate::NoInternet;
        case GateResult::OpenedNow:
            badge.hide();
            c.Rewardedloading.show();
            applyWeatherLook(c, look, who);
            setCarDrag(car, 5, who);
            c.startSequence("Weather_call");
            return WeatherGate::Unlocking;
    }
    return WeatherGate::NoInternet;
}

// The end of an unlock: 3 s after the gate opened, the overlay goes and the car drives again.
template <class Controller>
Sequence weatherUnlocked(Controller& c, ObjectRef car, const char* who) {
    co_await wait(3);
    c.Rewardedloading.hide();
    setCarDrag(car, kDrivingDrag, who);
}

}  // namespace stopline
