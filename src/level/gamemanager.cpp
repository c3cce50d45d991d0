/*
 * When the scene starts, this builds the chosen mode from the menu's static choices: a parking
 * level, or a school-car level with a day or a snow look. The builders place the player's car,
 * swap textures on materials, and show or hide objects the scene already holds. School-car levels
 * then hand over to a sequence started by name, which carries on after the start method has
 * returned. Each frame afterwards only the coin label is refreshed. Other components reach this
 * controller through its static instance, and the scene's data reaches its members through the
 * names registered near the end.
 */
#include "level/gamemanager.h"
#include "state/car_models.h"

#include <string>

#include "ads/ad_calls.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "platform/services/prefs.h"
#include "state/progress.h"
#include "state/selection_record.h"

namespace stopline {

namespace {
using Menu = MainMenuState;

// An unbound prefab is reported under its binding name and skipped, so the rest of the level is
// still built.
void createCopy(Prefab* prefab, const char* binding) {
    if (!prefab) {
        reportSceneFault(std::string("Gamemanager.") + binding + " is not bound");
        return;
    }
    engine().instantiate(*prefab, nullptr);
}

// Changes the material object itself, so everything drawn with that material takes the new
// texture. Only the material is checked for null; the texture is passed on as it is.
void setMainTexture(Material* m, Texture* t, const char* material) {
    if (!m) {
        reportSceneFault(std::string("Gamemanager.") + material + " is not bound");
        return;
    }
    m->mainTexture = t;
}

// Copies both position and rotation, so the car also faces the way its start point does. A missing
// point leaves the car where it was; the car itself must resolve to an object, as only the point
// is tested.
void placeAt(ObjectRef car, ObjectRef point) {
    GameObject* p = point.get();
    if (!p) {
        reportSceneFault("start point of the player car is missing");
        return;
    }
    car->setPosition(p->position());
    car->setRotation(p->rotation());
}

// Top speed of each car model in school-car levels; parking levels keep the car's own.
float schoolTopSpeed(int carNo) { return carModel(carNo).schoolTopSpeed; }
}  // namespace

void Gamemanager::awake() {
    // Set at creation as well as at scene start, so that components starting before this one
    // already find the controller of their scene.
    instance = CompRef<Gamemanager>(this);
}

void Gamemanager::start() {
    // Runs the clock at normal speed from here on, whatever scale was set before this scene
    // started.
    engine().setTimeScale(1);
    instance = CompRef<Gamemanager>(this);
    if (ads::managerExists()) {
        ads::call(&AdsManager::showAdMobBannerTopRight);
        ads::call(&AdsManager::hideAdmobTopBanner);
    }
    // The two flags are tested separately: with both set, both modes would be built one after the
    // other, and with neither set no level is built.
    if (Menu::parking_mode) buildParking();
    if (Menu::School_Car) buildSchoolCar();

    // Looks at LevelNo2 in every mode, so a parking level launched after driving level 10 hides it too.
    seasonbtn.setActive(Menu::LevelNo2 != 10);

    // Each ad badge goes away once it has been earned; otherwise it stays as the scene has it.
    if (adBadgeEarned(keys::AdShownSnow)) watchAddsnow.hide();
    if (adBadgeEarned(keys::AdShownnight)) watchAddnigh.hide();

    // Only the visible switch button follows "Control"; the control type itself stays as last set.
    int control = Prefs::getInt(keys::Control);
    // The button shown is the one for the control in use: 0 shows the arrow button, 1 the steering
    // one. Any other value leaves both as the scene has them.
    if (control == 0) {
        Streeingon_btn.hide();
        Arrowon_btn.show();
    } else if (control == 1) {
        Arrowon_btn.hide();
        Streeingon_btn.show();
    }
}

// The level number counts from 0 and picks both the level's prefab and its start point, so those
// two lists must keep the same order. Unlike the day levels of the school car, parking has no
// intro, so the car and the drive camera are shown at once.
void Gamemanager::buildParking() {
    const int level = Menu::LevelNo;
    createCopy(prking_city, "prking_city");
    const float a = 0.6901961f;
    engine().renderSettings().ambientLight = Color(a, a, a, a);
    dirctional_light->shadows = false;
    // The text is the name the list is registered under, not the member's name, so a fault report
    // points at the binding in the scene's data.
    createCopy(levelPrefabs[level], "Levels");
    Music_parkngmode->play();
    ObjectRef car = playerCar();
    car.show();
    drivecamera.show();
    placeAt(car, position_parking[level]);
    if (level == 3 || level == 7) arow.show();
    // Players count levels from 1: level 3, one of the two with the arrow, reads as 4.
    Leveltext_parking->setText(std::to_string(level + 1));
    lvl_bar_parking.show();
    key_parking.show();
    day_s.show();
}

// The look shared by both groups of levels 0 to 9. The floor and tree textures are left to the
// caller.
void Gamemanager::applySetupDayLook() {
    pln_1.show();
    engine().renderSettings().skybox = sun_skybox;
    setMainTexture(ground, green, "ground");
    // An unbound ground was already reported by the call above; this test only keeps the tint from
    // being written through null.
    if (ground) {
        const float g = 0.6509804f;
        ground->color = Color(g, g, g, 1);
    }
}

void Gamemanager::buildSchoolCar() {
    const int level = Menu::LevelNo2;
    ObjectRef car = playerCar();
    // The speed limit belongs to the car model, so it is looked up by car number and not by level.
    // A car without a controller is reported, and the level is still built.
    if (auto* vc = car.getComponent<VehicleController>())
        vc->maxspeed = schoolTopSpeed(Menu::CarNo);
    else
        reportSceneFault("the player car has no VehicleController");
    // The city is created for every school-car level, before the level number is sorted into a
    // look below.
    createCopy(city, "city");
    engine().renderSettings().ambientLight = Color(1, 1, 1, 1);
    // Levels 0..9 leave the car hidden here: the intro shows it when it ends.
    placeAt(car, startpos[level]);

    // This test must come before the range below: level 4 also lies within 0 to 7, and would
    // otherwise have its content shown at once. Levels 8 and 9 are caught only here.
    if (level == 4 || level == 8 || level == 9) {
        applySetupDayLook();
        setMainTexture(floor, floor_brown, "floor");
        levelContents[level].hide();  // the intro shows it later
        setMainTexture(tree, green_tree, "tree");
        day_s.show();
        // The sequence is found by its registered name, so this text must match the one in the
        // table at the end.
        startSequence("lvlscencall");
    } else if (level >= 0 && level <= 7) {
        // Same look as the branch above, but the level's content is visible from the start.
        applySetupDayLook();
        setMainTexture(tree, green_tree, "tree");
        setMainTexture(floor, floor_brown, "floor");
        levelContents[level].show();
        day_s.show();
        startSequence("lvlscencall");
    } else if (level >= 10 && level <= 14) {
        // Snow levels run no intro: the camera, the car, the level's content and the engine button
        // are all shown right here.
        music_Driving->play();
        startSequence("snow_mode_call");
        baloon.show();
        engine().renderSettings().skybox = snow_skybox;
        lvl_bar_2.show();
        setMainTexture(floor, floor_snow, "floor");
        setMainTexture(tree, snow_tree, "tree");
        setMainTexture(ground, snow_tex, "ground");
        // The tint is darker than the 0.65 of the day look. It is written to the same ground
        // material, so each look has to set its own value and can't rely on the one found there.
        if (ground) {
            const float g = 0.29411766f;
            ground->color = Color(g, g, g, 1);
        }
        pln_2.show();
        dirctional_light->shadows = false;
        drivecamera.show();
        Snow_fall.show();
        car.show();
        levelContents[level].show();
        Start_engine_btn.show();
        snow_s.show();
    } else {
        // Reached for a level below 0 or above 14. The city has been created and the car placed by
        // then, but no look, content or sequence follows.
        reportSceneFault("school-car level " + std::to_string(level) + " does not exist");
    }
}

Sequence Gamemanager::snow_mode_call() {
    // The short wait lets the rest of the level's setup finish first. The setup shows the engine
    // button after starting this sequence, so without the wait level 12 would hide the button and
    // the setup would bring it straight back.
    co_await wait(0.001);
    // The bar's text is the level number less 10: level 10 shows text 0 and level 14 shows text 4.
    // Levels 12 and 13 have more to show besides.
    switch (Menu::LevelNo2) {
        case 10: lvl_bar_2_text[0].show(); break;
        case 11: lvl_bar_2_text[1].show(); break;
        case 12:
            // The robot tutorial; closing it brings the engine button back.
            All_Slides[0].show();
            All_Slides[1].show();
            All_pnls[8].show();
            lvl_bar_2_text[2].show();
            Start_engine_btn.hide();
            break;
        case 13:
            // The signals are switched on for level 13 alone in this sequence.
            signalsactiv.show();
            lvl_bar_2_text[3].show();
            break;
        case 14: lvl_bar_2_text[4].show(); break;
        default: break;
    }
}

// The label is looked up again each frame, so one that is bound later is picked up; the text is
// rebuilt only when the balance changes.
void Gamemanager::update() {
    if (Text* t = coinLabel.get()) {
        coinText_.show(*t);
    } else if (!coinsLabelFaultLogged_) {
        coinsLabelFaultLogged_ = true;  // once, not every frame
        reportSceneFault("Gamemanager.Coins is not bound to a text");
    }
}

// Reads the car number at each call, so a caller that asks again follows a changed choice. The
// number must be a valid index into the list of cars.
ObjectRef Gamemanager::playerCar() const { return playercars[Menu::CarNo]; }

// The quoted names are the keys and differ from some members: "Levels" is the list of prefabs for
// parking, while "levels" is the school-car content. Several pairs differ only in case, such as
// "Snowpnl" and "snowpnl", or the buttons "snow", which unlocks, and "Snow", which shows the
// offer. Changing the case of one would bind it to the other's target.
STOPLINE_COMPONENT(Gamemanager) {
    // Labels
    t.field("Coins", &Gamemanager::coinLabel)
        .field("Leveltext", &Gamemanager::Leveltext)
        .field("Leveltext_parking", &Gamemanager::Leveltext_parking);
    // Lighting, sky and materials
    t.field("dirctional_light", &Gamemanager::dirctional_light)
        .field("sun_skybox", &Gamemanager::sun_skybox)
        .field("snow_skybox", &Gamemanager::snow_skybox)
        .field("Night_skybox", &Gamemanager::Night_skybox)
        .field("floor", &Gamemanager::floor)
        .field("tree", &Gamemanager::tree)
        .field("ground", &Gamemanager::ground)
        .field("floor_brown", &Gamemanager::floor_brown)
        .field("floor_snow", &Gamemanager::floor_snow)
        .field("green_tree", &Gamemanager::green_tree)
        .field("snow_tree", &Gamemanager::snow_tree)
        .field("green", &Gamemanager::green)
        .field("snow_tex", &Gamemanager::snow_tex)
        .field("pln_1", &Gamemanager::pln_1)
        .field("pln_2", &Gamemanager::pln_2)
        .field("Snow_fall", &Gamemanager::Snow_fall);
    // City and level content
    t.field("city", &Gamemanager::city)
        .field("prking_city", &Gamemanager::prking_city)
        .field("Levels", &Gamemanager::levelPrefabs)
        .field("position_parking", &Gamemanager::position_parking)
        .required("levels", &Gamemanager::levelContents)
        .required("startpos", &Gamemanager::startpos)
        .field("signalsactiv", &Gamemanager::signalsactiv)
        .field("baloon", &Gamemanager::baloon)
        .field("arow", &Gamemanager::arow)
        .field("Targetfinish", &Gamemanager::Targetfinish)
        .field("Targetlvl5", &Gamemanager::Targetlvl5)
        .field("Targetlvl5of2", &Gamemanager::Targetlvl5of2)
        .field("signaslsfsalse", &Gamemanager::signaslsfsalse)
        .field("signaslsfsalse2", &Gamemanager::signaslsfsalse2);
    // Player car, camera and HUD
    t.required("playercars", &Gamemanager::playercars)
        .field("drivecamera", &Gamemanager::drivecamera)
        .field("playerbtn", &Gamemanager::playerbtn)
        .field("Dash_board", &Gamemanager::Dash_board)
        .field("coinsbar", &Gamemanager::coinsbar)
        .field("lvl_bar_1", &Gamemanager::lvl_bar_1)
        .field("lvl_bar_2", &Gamemanager::lvl_bar_2)
        .field("lvl_bar_2_text", &Gamemanager::lvl_bar_2_text)
        .field("lvl_bar_parking", &Gamemanager::lvl_bar_parking)
        .field("key_parking", &Gamemanager::key_parking)
        .field("Start_engine_btn", &Gamemanager::Start_engine_btn)
        .field("seasonbtn", &Gamemanager::seasonbtn)
        .field("day_s", &Gamemanager::day_s)
        .field("snow_s", &Gamemanager::snow_s)
        .field("watchAddsnow", &Gamemanager::watchAddsnow)
        .field("watchAddnigh", &Gamemanager::watchAddnigh)
        .field("Streeingon_btn", &Gamemanager::Streeingon_btn)
        .field("Arrowon_btn", &Gamemanager::Arrowon_btn)
        .field("Fuel_bar", &Gamemanager::Fuel_bar)
        .field("coinsanimation", &Gamemanager::coinsanimation)
        .field("coinreverse", &Gamemanager::coinreverse)
        .field("Coinimage", &Gamemanager::Coinimage)
        .field("coinsadd", &Gamemanager::coinsadd);
    // Intro, hints and tutorial
    t.required("startscenecpnls", &Gamemanager::startscenecpnls)
        .field("cutscenes", &Gamemanager::cutscenes)
        .field("scencscar", &Gamemanager::scencscar)
        .field("scencscarlvl2", &Gamemanager::scencscarlvl2)
        .field("scencscarlvl3", &Gamemanager::scencscarlvl3)
        .field("scencscarlvl4", &Gamemanager::scencscarlvl4)
        .field("scencscarlvl5", &Gamemanager::scencscarlvl5)
        .field("scencscarlvl6", &Gamemanager::scencscarlvl6)
        .field("scencscarlvl7", &Gamemanager::scencscarlvl7)
        .field("scencscarlvl8", &Gamemanager::scencscarlvl8)
        .field("scencscarlvl9", &Gamemanager::scencscarlvl9)
        .field("testscens", &Gamemanager::testscens)
        .field("skip", &Gamemanager::skip)
        .field("startenginepnl", &Gamemanager::startenginepnl)
        .field("All_Slides", &Gamemanager::All_Slides)
        .field("All_pnls", &Gamemanager::All_pnls)
        .field("pnlblk", &Gamemanager::pnlblk)
        .field("Alll_pnls", &Gamemanager::Alll_pnls);
    // Sound
    t.field("sound", &Gamemanager::sound)
        .field("allsounds", &Gamemanager::allsounds)
        .field("checkpointsound", &Gamemanager::checkpointsound)
        .field("failsound", &Gamemanager::failsound)
        .field("allsoundss", &Gamemanager::allsoundss)
        .field("Music_parkngmode", &Gamemanager::Music_parkngmode)
        .field("music_Driving", &Gamemanager::music_Driving)
        .field("musicSchool", &Gamemanager::musicSchool)
        .field("bgmusic", &Gamemanager::bgmusic);
    // Panels
    t.field("losspnl", &Gamemanager::losspnl)
        .field("FailedPnl", &Gamemanager::FailedPnl)
        .field("fail_parking", &Gamemanager::fail_parking)
        .field("victorypnl", &Gamemanager::victorypnl)
        .field("Completepanel", &Gamemanager::Completepanel)
        .field("Completepanel_parking", &Gamemanager::Completepanel_parking)
        .field("congrats_pnl", &Gamemanager::congratsPanel)
        .field("congtrats_pnl", &Gamemanager::schoolCongratsPanel)
        .field("mode_unlock", &Gamemanager::mode_unlock)
        .field("pnl1", &Gamemanager::pnl1)
        .field("Snowpnl", &Gamemanager::snowOffer)
        .field("Snow_of_btn", &Gamemanager::Snow_of_btn)
        .field("snowpnl", &Gamemanager::snowOfferAnimator)
        .field("Netpnl", &Gamemanager::Netpnl)
        .field("Rewardedloading", &Gamemanager::Rewardedloading);

    // Buttons
    t.op("Skip", &Gamemanager::Skip)
        .op("enginesound", &Gamemanager::enginesound)
        .op("Seatbelt", &Gamemanager::Seatbelt)
        .op("Seatbeltgreen", &Gamemanager::Seatbeltgreen)
        .op("sunny", &Gamemanager::sunny)
        .op("snow", &Gamemanager::unlockSnow)
        .op("night", &Gamemanager::night)
        .op("Snow", &Gamemanager::showSnowOffer)
        .op("ok", &Gamemanager::ok);

    // Sequences are started by these texts, so renaming one here means changing each place that
    // starts it, such as the two names used while building a school-car level.
    t.sequence("lvlscencall", &Gamemanager::lvlscencall)
        .sequence("snow_mode_call", &Gamemanager::snow_mode_call)
        .sequence("Skip_call", &Gamemanager::Skip_call)
        .sequence("enginecall", &Gamemanager::enginecall)
        .sequence("Sealtblt", &Gamemanager::Sealtblt)
        .sequence("Seatbeltgreen_Call", &Gamemanager::Seatbeltgreen_Call)
        .sequence("Net_Call", &Gamemanager::Net_Call)
        .sequence("snowcall", &Gamemanager::snowcall)
        .sequence("Weather_call", &Gamemanager::Weather_call)
        .sequence("musiccall", &Gamemanager::musiccall);
}

namespace {
// Scenarios may read the controller of the loaded scene as "Gamemanager.instance".
[[maybe_unused]] const bool instanceRegistered = [] {
    // The function returns a reference, so each read sees the instance set last and not the one at
    // registration. The constant exists only to run this code during static initialisation; its
    // value is not read.
    StaticRegistry::instance().add("Gamemanager.instance", []() -> auto& { return Gamemanager::instance; });
    return true;
}();
}  // namespace

}  // namespace stopline
