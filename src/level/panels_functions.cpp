/*
 * Carries out the in-level buttons: each acts on the panels, the player's car and the shared menu
 * record, and leaves whatever must happen later to a named sequence. Those sequences wait a few
 * seconds behind an overlay, then hide it, show a panel or load a scene. The level to build next
 * is passed on through the static level numbers, so they are raised before the scene is loaded.
 * pause() and Resume() are a pair: what one silences, hides or brakes, the other brings back.
 * Every frame update() also refreshes the coin balance on the result panels.
 */
#include "level/panels_functions.h"

#include <string>

#include "ads/ad_calls.h"
#include "level/gamemanager.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "platform/services/prefs.h"
#include "state/progress.h"
#include "world/car_drag.h"

namespace stopline {

namespace {
using Menu = MainMenuState;

constexpr const char* kSchoolScene = "School_car_driving";
constexpr const char* kOneTouchScene = "GamePlay_One_Touch";
constexpr const char* kMenuScene = "Main Menu";

// Both ends count: 10 and 14 are driving-mode levels, while 9 and 15 fall to the school-driving
// branch of the callers.
bool drivingModeLevel(int levelNo2) { return levelNo2 >= 10 && levelNo2 <= 14; }

// Plays or stops a music source by the menu's music switch.
void followMusicSwitch(AudioSource* music) {
    if (!music) return;
    if (Menu::musicooff)
        music->stop();
    else
        music->play();
}
}  // namespace

// Asks the school scene's controller first and searches by type name only when there is none. The
// result can be null, so callers must check it before use.
AudioSource* parkingMusicOfLevelController() {
    if (Gamemanager* gm = Gamemanager::instance.get()) return gm->Music_parkngmode.operator->();
    // Hook for the one-touch scene: should its controller ever carry parking music, it is found
    // here by name through the type registry, without this file knowing the type.
    for (Component* c : engine().componentsOfType("Gamemanager_2")) {
        const FieldInfo* f = c->type().field("Music_parkngmode");
        // The field belongs to the type, so a component without it ends the search and the fault
        // below is reported.
        if (!f) break;
        Value v = f->get(c->type().self(c));
        if (v.is<ObjectId>())
            if (GameObject* o = engine().get(v.as<ObjectId>()))
                if (auto* a = o->getComponent<AudioSource>()) return a;
    }
    reportSceneFault("no level controller with parking music in this scene");
    return nullptr;
}

void panels_Functions::start() { engine().setTimeScale(1); }

void panels_Functions::update() {
    // The whole balance, awards and penalties of this level included; there is no per-level total.
    const uint64_t version = engine().hierarchyVersion();
    // The order must stay fixed: balanceLabels_[i] is asked for the same label each frame, along
    // with the hierarchy version. A label that yields no Text is skipped, so a scene need not have
    // all four.
    const CompRef<Text>* labels[4] = {&totalrewrd, &totalrewrdfail, &totalrewrd_parking, &totalrewrdfail_p};
    for (int i = 0; i < 4; ++i)
        if (Text* t = balanceLabels_[i].of(*labels[i], version)) coinText_.show(*t);
}

// ---- pause and resume: time runs on; the car is braked and silenced ----

void panels_Functions::pause() {
    allsoundss.hide();
    ObjectRef car = playercars[Menu::CarNo];
    // The raised drag is what brakes the car; Resume() sets it back to kDrivingDrag.
    setCarDrag(car, 5, "panels_Functions");
    if (auto* vc = car.getComponent<VehicleController>()) {
        // The old volumes are not kept. Resume() writes fixed numbers instead, so a change to the
        // car's normal engine volumes has to be made there too.
        vc->minEngineVolume = 0;
        vc->maxEngineVolume = 0;
        vc->idleEngineVolume = 0;
    } else {
        reportSceneFault("the player car has no VehicleController");
    }
    Lodingpanel.show();
    playerbtn.hide();
    // Parking is tested first because LevelNo2 tells the other two modes apart only outside
    // parking. Resume() chooses in the same order.
    if (Menu::parking_mode) {
        if (AudioSource* m = parkingMusicOfLevelController()) m->stop();
    } else if (drivingModeLevel(Menu::LevelNo2)) {
        music_Driving->stop();
    } else {
        music_School_Driving->stop();
    }
    // The loading overlay covers the first two seconds; only then does the pause panel take its
    // place.
    startSequence("Pausecall");
}

Sequence panels_Functions::Pausecall() {
    co_await wait(2);
    Lodingpanel.hide();
    pausepanel.show();
}

void panels_Functions::Resume() {
    allsoundss.show();
    pausepanel.hide();
    playerbtn.show();
    // Without an ads manager both calls are left out and the rest of the resume goes on as usual.
    if (ads::managerExists()) {
        ads::call(&AdsManager::showAdMobBannerTopRight);
        ads::call(&AdsManager::hideAdmobTopBanner);
    }
    setCarDrag(playercars[Menu::CarNo], kDrivingDrag, "panels_Functions");
    if (auto* vc = playercars[Menu::CarNo].getComponent<VehicleController>()) {
        vc->maxEngineVolume = 0.263f;
        vc->minEngineVolume = 0.05f;
        vc->idleEngineVolume = 0.5f;
    } else {
        reportSceneFault("the player car has no VehicleController");
    }
    if (Menu::parking_mode) {
        // The switch is read now rather than remembered from pause(), so music turned off in the
        // meantime stays silent.
        followMusicSwitch(parkingMusicOfLevelController());
    } else if (drivingModeLevel(Menu::LevelNo2)) {
        followMusicSwitch(music_Driving.operator->());
    } else {
        musicSchool.setActive(!Menu::musicooff);
    }
}

// ---- restarts: the record is unchanged, so the same level is built again ----

void panels_Functions::Restart_school_Driving() {
    Lodingpanel.show();
    startSequence("Restart_school_Driving_call");
}

Sequence panels_Functions::Restart_school_Driving_call() {
    co_await wait(2);
    engine().loadScene(kSchoolScene);
}

// The pause panel serves every mode of the scene: its RESTART shows the overlay of the level's mode.
void panels_Functions::Restart() {
    // Both branches load the same scene after two seconds; they differ in the overlay shown
    // meanwhile.
    if (Menu::parking_mode) Restart_parking();
    else Restart_school_Driving();
}

void panels_Functions::Restart_parking() {
    Lodingpanel_parking.show();
    startSequence("Restart_parking_call");
}

Sequence panels_Functions::Restart_parking_call() {
    co_await wait(2);
    engine().loadScene(kSchoolScene);
}

void panels_Functions::Restart_One_Touch() {
    Lodingpanel.show();
    startSequence("Restart_One_Touch_call");
}

Sequence panels_Functions::Restart_One_Touch_call() {
    co_await wait(2);
    engine().loadScene(kOneTouchScene);
}

// ---- home and next level ----

void panels_Functions::Home() { startSequence("Homecall"); }

Sequence panels_Functions::Homecall() {
    Ads_Lodingpanel.show();
    co_await wait(3);
    engine().loadScene(kMenuScene);
}

// Setting the flag after starting the sequence is early enough, as Homecall waits three seconds
// before it loads the menu. The flag is static and so outlives this scene. Home() leaves it as it
// is.
void panels_Functions::goHomeToModePanel() {
    startSequence("Homecall");
    mode = true;  // the menu opens on its mode panel
}

void panels_Functions::Next() {
    // 19 is the last level of this count: 18 moves on to 19, while 19 leads to the menu with the
    // number unchanged.
    if (Menu::LevelNo == 19) {
        goHomeToModePanel();
        return;
    }
    Menu::LevelNo += 1;
    Ads_Lodingpanel.show();
    startSequence("Next_call");
}

Sequence panels_Functions::Next_call() {
    co_await wait(2);
    engine().loadScene(kSchoolScene);
}

void panels_Functions::Next_School_driving() {
    // School driving ends at 9 and does not lead into the driving-mode levels, which end at 14.
    if (Menu::LevelNo2 == 9 || Menu::LevelNo2 == 14) {
        goHomeToModePanel();
        return;
    }
    startSequence("Next_School_driving_call");
}

// The steps add up: the black panel shows at 0.3 s and goes at 0.9 s, the level number rises right
// after, and the scene loads at 2.9 s. Unlike in Next(), the number is raised here and not in the
// button's handler.
Sequence panels_Functions::Next_School_driving_call() {
    co_await wait(0.3);
    blkpnl.show();
    Ads_Lodingpanel.show();
    co_await wait(0.6);
    blkpnl.hide();
    Menu::LevelNo2 += 1;
    co_await wait(2);
    engine().loadScene(kSchoolScene);
}

void panels_Functions::Next_One_Touch() {
    // 4 is the last one-touch level. LevelNo3 also picks the level object and its route in the
    // one-touch scene, so it must not run past the levels there.
    if (Menu::LevelNo3 == 4) {
        goHomeToModePanel();
        return;
    }
    Ads_Lodingpanel.show();
    Menu::LevelNo3 += 1;
    startSequence("Next_One_Touch_call");
}

Sequence panels_Functions::Next_One_Touch_call() {
    co_await wait(2);
    engine().loadScene(kOneTouchScene);
    Menu::reverse = false;
}

// ---- control-type switch, refused without internet ----

void panels_Functions::switchControl(int control) {
    // The check comes before any change, so a refused switch leaves the control type, the saved
    // preference and the car as they were. Net_Call takes the notice away after two seconds.
    if (!engine().internetReachable()) {
        Netpnl.show();
        startSequence("Net_Call");
        return;
    }
    // 0 selects the steering wheel and any other value the arrows; the two callers pass 0 and 1.
    // The same number is stored in the preferences below.
    VehicleController::controlType =
        control == 0 ? VehicleController::ControlType::SteeringWheel : VehicleController::ControlType::ArrowButtons;
    Prefs::setInt(keys::Control, control);
    // The switch's face names the other mode, so the player can switch back within the level.
    if (Gamemanager* gm = Gamemanager::instance.get(); gm && gm->Streeingon_btn && gm->Arrowon_btn) {
        gm->Streeingon_btn.setActive(control == 1);
        gm->Arrowon_btn.setActive(control == 0);
    }
    loadingrewrd.show();
    // The car is braked while the overlay is up. adcall must run to its end, since it is what
    // restores the driving drag two seconds later.
    setCarDrag(playercars[Menu::CarNo], 5, "panels_Functions");
    startSequence("adcall");
}

void panels_Functions::Streeingctrl() { switchControl(0); }
void panels_Functions::Buttonctrl() { switchControl(1); }

Sequence panels_Functions::adcall() {
    co_await wait(2);
    loadingrewrd.hide();
    setCarDrag(playercars[Menu::CarNo], kDrivingDrag, "panels_Functions");
}

Sequence panels_Functions::Net_Call() {
    co_await wait(2);
    Netpnl.hide();
}

// All views are hidden first, so just one is left showing. w must be a valid index into
// weatherViews.
void panels_Functions::showWeather(int w) {
    for (const ObjectRef& view : weatherViews) view.hide();
    weatherViews[w].show();
}

void panels_Functions::OpenUrl(std::string url) { engine().openUrl(url); }

// The quoted names are what scene data refers to, so renaming a member must leave its string
// alone: weatherViews is still "weatherS" there.
STOPLINE_COMPONENT(panels_Functions) {
    t.field("Lodingpanel", &panels_Functions::Lodingpanel)
        .field("Lodingpanel_parking", &panels_Functions::Lodingpanel_parking)
        .field("Ads_Lodingpanel", &panels_Functions::Ads_Lodingpanel)
        .field("loadingrewrd", &panels_Functions::loadingrewrd)
        .field("pausepanel", &panels_Functions::pausepanel)
        .field("playerbtn", &panels_Functions::playerbtn)
        .field("blkpnl", &panels_Functions::blkpnl)
        .field("allsoundss", &panels_Functions::allsoundss)
        .field("Netpnl", &panels_Functions::Netpnl)
        .field("musicSchool", &panels_Functions::musicSchool)
        .required("playercars", &panels_Functions::playercars)
        .field("weatherS", &panels_Functions::weatherViews)
        .field("totalrewrd", &panels_Functions::totalrewrd)
        .field("totalrewrdfail", &panels_Functions::totalrewrdfail)
        .field("totalrewrd_parking", &panels_Functions::totalrewrd_parking)
        .field("totalrewrdfail_p", &panels_Functions::totalrewrdfail_p)
        .field("music_School_Driving", &panels_Functions::music_School_Driving)
        .field("music_Driving", &panels_Functions::music_Driving);

    // Operations are bound by name as well, and "weathers" is the one whose name differs from its
    // method, showWeather.
    t.op("pause", &panels_Functions::pause)
        .op("Resume", &panels_Functions::Resume)
        .op("Restart_school_Driving", &panels_Functions::Restart_school_Driving)
        .op("Restart_parking", &panels_Functions::Restart_parking)
        .op("Restart", &panels_Functions::Restart)
        .op("Restart_One_Touch", &panels_Functions::Restart_One_Touch)
        .op("Home", &panels_Functions::Home)
        .op("Next_School_driving", &panels_Functions::Next_School_driving)
        .op("Next", &panels_Functions::Next)
        .op("Next_One_Touch", &panels_Functions::Next_One_Touch)
        .op("Streeingctrl", &panels_Functions::Streeingctrl)
        .op("Buttonctrl", &panels_Functions::Buttonctrl)
        .op("weathers", &panels_Functions::showWeather)
        .op("OpenUrl", &panels_Functions::OpenUrl);

    // startSequence() is given these same strings, so a name changed here must change at its call
    // too; "Homecall" is started from two places.
    t.sequence("Pausecall", &panels_Functions::Pausecall)
        .sequence("adcall", &panels_Functions::adcall)
        .sequence("Net_Call", &panels_Functions::Net_Call)
        .sequence("Homecall", &panels_Functions::Homecall)
        .sequence("Restart_school_Driving_call", &panels_Functions::Restart_school_Driving_call)
        .sequence("Restart_parking_call", &panels_Functions::Restart_parking_call)
        .sequence("Restart_One_Touch_call", &panels_Functions::Restart_One_Touch_call)
        .sequence("Next_call", &panels_Functions::Next_call)
        .sequence("Next_School_driving_call", &panels_Functions::Next_School_driving_call)
        .sequence("Next_One_Touch_call", &panels_Functions::Next_One_Touch_call);
}

}  // namespace stopline
