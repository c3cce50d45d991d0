/*
 * Runs the main menu and the garage: start() rebuilds the screens from the stored preferences, and
 * the handlers that follow change those preferences or the selection. A level launch records the
 * chosen level and mode first, then starts a sequence that shows a loading panel and loads the
 * scene, which reads that record. In the garage CarNo is the shared state: SelectCar() brings
 * displays and buttons in line with it, and has to run after each change. Coins are not passed to
 * the labels; update() reads the balance anew each frame.
 */
#include "frontend/main_menu.h"

#include <algorithm>

#include "ads/ad_calls.h"
#include "frontend/show_only.h"
#include "platform/scene/engine.h"
#include "platform/services/ad_network.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "platform/services/prefs.h"
#include "state/pref_keys.h"
#include "state/progress.h"

namespace stopline {

namespace {

// Reports a missing component or an unbound entry and returns, so one bad binding does not keep
// the caller from opening the other buttons.
template <class T>
void enableOn(const ObjectRef& o) {
    if (T* c = o.getComponent<T>())
        c->setEnabled(true);
    else
        reportSceneFault(std::string("MainMenu: no ") + T::kTypeName + " on " +
                         (o ? o->path() : "an unbound entry"));
}

// Sets only the flag for accepting input; unlike enableOn() it does not enable the component.
template <class T>
void makeInteractable(const ObjectRef& o) {
    if (T* c = o.getComponent<T>())
        c->interactable = true;
    else
        reportSceneFault(std::string("MainMenu: no ") + T::kTypeName + " on " +
                         (o ? o->path() : "an unbound binding"));
}

const Color kWhite{1, 1, 1, 1};

}  // namespace

// Car 0 and numbers outside 1 to 4 cost 0, which adbtn2() takes as nothing to credit.
int MainMenu::carPrice(int car) {
    switch (car) {
        case 1:
            return 3000;
        case 2:
            return 5000;
        case 3:
            return 7000;
        case 4:
            return 9000;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------- start-up

void MainMenu::start() {
    engine().setTimeScale(1);
    engine().setKeepAwake(true);

    if (garage)
        engine().instantiate(*garage);
    else
        reportSceneFault("MainMenu: no garage template bound");
    SelectCar();

    // "once" reads as 0 until the first run stores 1.
    if (Prefs::getInt(keys::once) != 0) {
        manu_pnl.show();
        settng_pnl.hide();
        setting_slection.show();
        setting_s[1].hide();
        setting_s[0].show();
        makeInteractable<Button>(slect_profile);
        makeInteractable<InputField>(nemebarbtn);
    } else {
        // First run: the profile screen, with the tab strip hidden so that it is filled in first.
        profile_pnl.show();
        settng_pnl.show();
        setting_slection.hide();
        setting_s[1].show();
        setting_s[0].hide();
        // Stored as soon as the profile screen is shown, so the next start takes the other branch
        // even if the profile was never filled in.
        Prefs::setInt(keys::once, 1);
        VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
    }

    // A request to open on the mode panel. It must come after the branch above, which may have
    // shown manu_pnl, and it is cleared so that it works for one start only.
    if (panels_FunctionsState::mode) {
        manu_pnl.hide();
        mode_pnl.show();
        panels_FunctionsState::mode = false;
    }

    // The four groups keep separate keys: "levels" is a count, the others hold one key for each
    // level.
    unlock(Prefs::getInt(keys::levels));
    unlock_Levels();
    unlock_Parking_mode();
    unlock_one_touch();

    // A stored value other than 4 or 5 (or none) leaves the scene's audio as it is.
    if (Prefs::getInt(keys::MnauMusic) == 4) applyMusicOff();
    // Each apply method stores the same value that selected it, so at most one of the two runs.
    if (Prefs::getInt(keys::MnauMusic) == 5) applyMusicOn();

    // SelectCar() above sets the displays and buttons but no camera, so the camera for CarNo is
    // chosen here.
    showForwardCamera(CarNo);

    // Only the switch face is chosen here; the control type itself is set by the first run,
    // Streeingctrl() and Buttonctrl().
    int control = Prefs::getInt(keys::Control);
    if (control == 0) {
        Streeingon_btn.show();
        Arrowon_btn.hide();
    } else if (control == 1) {
        Arrowon_btn.show();
        Streeingon_btn.hide();
    }

    if (ads::managerExists()) {
        ads::call(&AdsManager::showAdmobAdpativeBannerTop);
        ads::call(&AdsManager::hideAdmobTopRightBanner);
        ads::call(&AdsManager::hideAdmobBottomLeftBanner);
    }

    // Reported once here, because update() passes over an unbound label silently in each frame.
    if (!coinLabel || !gragecoins) reportSceneFault("MainMenu: a coin label is not bound");
}

void MainMenu::update() {
    // Read from the store each frame, so a purchase or a credit shows without telling the labels.
    std::string balance = std::to_string(Prefs::getInt(keys::coins));
    if (Text* t = coinLabel.get()) t->setText(balance);
    if (Text* t = gragecoins.get()) t->setText(balance);
}

// ---------------------------------------------------------------- level launch

void MainMenu::Levels(int Lvl) {
    // The record is written before the sequence starts. Parking and school driving load the same
    // scene, and parking_mode and School_Car are what tells it which one was chosen.
    LevelNo = Lvl;
    parking_mode = true;
    School_Car = false;
    startSequence("LoadingCll");
}

void MainMenu::scholcarmode(int Lvl) {
    // Serves two groups through one number: AudioSystemWork treats LevelNo2 below 10 as school
    // driving and 10 to 14 as driving mode.
    LevelNo2 = Lvl;
    parking_mode = false;
    School_Car = true;
    startSequence("LoadingCll3");
}

void MainMenu::Levels_one_Touch(int Lvl) {
    LevelNo3 = Lvl;
    // Both flags are cleared, or a value from an earlier parking or school launch would still
    // stand.
    parking_mode = false;
    School_Car = false;
    startSequence("LoadingCll4");
}

Sequence MainMenu::LoadingCll() {
    Loding_panel_parking.show();
    co_await wait(2);
    engine().loadScene("School_car_driving");
}

Sequence MainMenu::LoadingCll3() {
    // Differs from LoadingCll() in the loading panel only; the scene is the same.
    Loding_panel.show();
    co_await wait(2);
    engine().loadScene("School_car_driving");
}

Sequence MainMenu::LoadingCll4() {
    Loding_panel_parking.show();
    co_await wait(2);
    engine().loadScene("GamePlay_One_Touch");
}

// ---------------------------------------------------------------- lock displays

void MainMenu::unlock(int a) {
    // `a` is the highest child to open, not a number of buttons: 3 opens children 1, 2 and 3.
    // Child 0 is never touched, and with 0 or less nothing changes.
    if (a <= 0) return;
    GameObject* levels = D_School_Levels.get();
    if (!levels) {
        reportSceneFault("MainMenu: D_School_Levels is not bound");
        return;
    }
    // A stored count beyond the buttons is a data fault; the buttons that exist still open.
    int last = std::min(a, levels->childCount() - 1);
    if (last < a)
        reportSceneFault("MainMenu: \"levels\" is " + std::to_string(a) + " but D_School_Levels has " +
                         std::to_string(levels->childCount()) + " buttons");
    // `last` is at most childCount() - 1, so child(k) stays in range; with no children it is -1
    // and the loop does not run.
    for (int k = 1; k <= last; ++k) {
        ObjectRef button = levels->child(k);
        // The button's first child is hidden, then its image and its button are enabled; the
        // button object itself is not shown or hidden.
        button.child(0).hide();
        enableOn<Image>(button);
        enableOn<Button>(button);
    }
}

void MainMenu::unlock_Levels() {
    // "unlocked11".."unlocked14" open the next driving level: the lock and the button share an index.
    for (int n = 11; n <= 14; ++n) {
        if (Prefs::getInt(keys::unlocked(n)) != 1) continue;
        // One list holds two kinds of entries: for n = 11, lock 0 and entry 4 are hidden and the
        // button on entry 0 is enabled; for n = 14 these are 3, 7 and 3.
        lockbuttonsM3[n - 11].hide();
        plyedlevelsM3[n - 7].hide();
        enableOn<Button>(plyedlevelsM3[n - 11]);
    }
    // 15 is stored after the last driving level, so no button is left to open and only entry 8 is
    // hidden.
    if (Prefs::getInt(keys::unlocked(15)) == 1) plyedlevelsM3[8].hide();
}

void MainMenu::unlock_Parking_mode() {
    // Finishing level L stores "lock" + (L + 1), so "lock1" hides lockbuttons[0] and enables
    // plaerbuttons[1]. The first button, at 0, needs no key.
    for (int k = 1; k <= 19; ++k) {
        if (Prefs::getInt(keys::lock(k)) != 1) continue;
        lockbuttons[k - 1].hide();
        enableOn<Button>(plaerbuttons[k]);
    }
    // Key 20 comes from the last level, 19, which has no successor; it shows that level's own
    // entry.
    if (Prefs::getInt(keys::lock(20)) == 1) plaerbuttons[19].show();
}

void MainMenu::unlock_one_touch() {
    // Unlike the driving list, the button opened sits one place after the lock icon hidden.
    for (int n = 1; n <= 4; ++n) {
        if (Prefs::getInt(keys::unlockedT(n)) != 1) continue;
        // For n = 1, lvltouchL entries 0 and 4 are hidden and lvltouchA[1] is enabled; for n = 4
        // these are 3, 7 and 4. The list therefore needs nine entries, the last one for key 5.
        lvltouchL[n - 1].hide();
        lvltouchL[n + 3].hide();
        enableOn<Button>(lvltouchA[n]);
    }
    if (Prefs::getInt(keys::unlockedT(5)) == 1) lvltouchL[8].hide();
}

// ---------------------------------------------------------------- settings

void MainMenu::setTrackVolumes(float all) {
    // Track `i` gets the stored "Music" volume instead of `all`, so its line must follow the loop.
    // `i` has to be a valid index.
    for (auto& track : MusicsClipS) track->setVolume(all);
    MusicsClipS[i]->setVolume(Prefs::getFloat(keys::Music));
}

void MainMenu::applyMusicOff() {
    // musicooff and the stored 4 go together: AudioSystemWork silences a level only when it finds
    // the 4, and takes the switch face from the flag.
    musicooff = true;
    setTrackVolumes(0);
    Music->setVolume(0);
    btnsoundd->setVolume(0);
    MusicOff_btn.show();
    Musicnon_btn.hide();
    Prefs::setInt(keys::MnauMusic, 4);
}

void MainMenu::applyMusicOn() {
    musicooff = false;
    setTrackVolumes(1);
    Music->setVolume(1);
    btnsoundd->setVolume(1);
    MusicOff_btn.hide();
    Musicnon_btn.show();
    Prefs::setInt(keys::MnauMusic, 5);
}

// The switch faces and the button sound follow only at the next start of the menu.
void MainMenu::music_onn() {
    // Goes by effect, not by name: this one turns the music off, storing the 4 that start() reads
    // as off.
    musicooff = true;
    setTrackVolumes(0);
    Prefs::setInt(keys::MnauMusic, 4);
}

void MainMenu::music_off() {
    // The counterpart, which turns the music on and stores 5.
    musicooff = false;
    setTrackVolumes(1);
    Music->setVolume(1);
    Prefs::setInt(keys::MnauMusic, 5);
}

void MainMenu::Streeingctrl() {
    // Takes effect at once through the shared control type; the stored 0 only selects the switch
    // face at the next start.
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
    Prefs::setInt(keys::Control, 0);
}

void MainMenu::Buttonctrl() {
    VehicleController::controlType = VehicleController::ControlType::ArrowButtons;
    Prefs::setInt(keys::Control, 1);
}

void MainMenu::reversewprk() {
    reverse = true;
}

void MainMenu::Yes() {
    engine().quit();
}

// The engine opens http and https addresses only, without a shell.
void MainMenu::OpenUrl(std::string url) {
    engine().openUrl(url);
}

// The settings' "Privacy options": the consent form again; the new answer applies to later requests.
void MainMenu::PrivacyOptions() {
    engine().adNetwork().showPrivacyOptionsForm([](std::optional<AdError> error) {
        if (error) engine().logError(error->message);
    });
}

void MainMenu::setting_selection(int S) {
    // S picks the same position in both lists, so a tab and its panel must stand at the same
    // index.
    showOnly(setting_s, S);
    showOnly(selection_panls, S);
}

void MainMenu::profile() {
    // The loading panel covers the change; profileCll() takes it away after the wait and shows the
    // menu.
    settng_pnl.hide();
    Loding_panel.show();
    startSequence("profileCll");
}

Sequence MainMenu::profileCll() {
    co_await wait(2);
    Loding_panel.hide();
    manu_pnl.show();
}

// ---------------------------------------------------------------- garage

void MainMenu::showOwnedControls() {
    // Undoes each switch of showPurchaseControls(), so either method can follow the other in any
    // order.
    SelectBtn.show();
    nextbn.show();
    Buy.hide();
    Buy2.hide();
    busprice->setText("Free Now");
}

void MainMenu::showPurchaseControls(int car) {
    SelectBtn.hide();
    nextbn.hide();
    Buy.show();
    Buy2.show();
    busprice->setText(std::to_string(carPrice(car)) + "$");
}

void MainMenu::SelectCar() {
    // The three lists are indexed by car number, so each must keep its entries in the order of the
    // cars.
    for (RefList<ObjectRef>* displays : {&costomiizecar, &cartextures, &garagrmusic})
        showOnly(*displays, CarNo);
    // Car 0 is owned without any stored key. A CarNo outside 0 to 4 leaves the buttons as they
    // were.
    if (CarNo == 0)
        showOwnedControls();
    else if (CarNo >= 1 && CarNo <= 4) {
        if (Prefs::getInt(keys::car(CarNo)) == 1)
            showOwnedControls();
        else
            showPurchaseControls(CarNo);
    }
}

// Each car has its own garage camera; which entry depends on the direction it was reached from.
void MainMenu::showForwardCamera(int car) {
    // Cars 1, 2, 3, 4 and 0 use cameras 0 to 4. Each case hides the camera of the car before it,
    // which matters to a caller that has not hidden them all, as start() has not.
    switch (car) {
        case 1:
            maincam.hide();
            cameras[0].show();
            break;
        case 2:
            cameras[0].hide();
            cameras[1].show();
            break;
        case 3:
            cameras[1].hide();
            cameras[2].show();
            break;
        case 4:
            cameras[2].hide();
            cameras[3].show();
            break;
        case 0:
            cameras[3].hide();
            cameras[4].show();
            break;
        default:
            break;
    }
}

void MainMenu::Nextvehicle() {
    // The forward cameras are entries 0 to 4 and the backward ones 5 to 9; hiding all ten first
    // keeps one from the other direction from staying on. The list must hold ten entries.
    for (int k = 0; k < 10; ++k) cameras[k].hide();
    // Wraps round: 3 goes to 4, and 4 back to 0. SelectCar() and the camera follow, because both
    // read the new number.
    if (CarNo >= 0 && CarNo <= 3)
        ++CarNo;
    else if (CarNo == 4)
        CarNo = 0;
    SelectCar();
    showForwardCamera(CarNo);
}

void MainMenu::Previousvehicle() {
    for (int k = 0; k < 10; ++k) cameras[k].hide();
    if (CarNo >= 1 && CarNo <= 4)
        --CarNo;
    else if (CarNo == 0)
        CarNo = 4;
    SelectCar();
    // Going backward, cars 3, 2, 1, 0 and 4 use cameras 9, 5, 6, 7 and 8, so the same car has
    // another camera than in showForwardCamera().
    switch (CarNo) {
        case 3:
            cameras[3].hide();
            cameras[9].show();
            break;
        case 2:
            cameras[4].hide();
            cameras[5].show();
            break;
        case 1:
            cameras[5].hide();
            cameras[6].show();
            break;
        case 4:
            cameras[7].hide();
            cameras[8].show();
            break;
        case 0:
            cameras[6].hide();
            cameras[7].show();
            break;
        default:
            break;
    }
}

void MainMenu::BuyMethod() {
    int car = CarNo;
    // Car 0 is free and has no key to store, so there is nothing to buy.
    if (car < 1 || car > 4) return;
    int price = carPrice(car);
    // Ownership is not tested: the buttons that lead here are hidden for an owned car.
    if (coinBalance() < price) {
        NoCoinsPanel.show();
        return;
    }
    // Reached only when the balance covers the price; an exact match is enough: with 3000 coins
    // car 1 is bought and 0 remain.
    Prefs::setInt(keys::car(car), 1);
    changeCoins(-price);
    Buy.hide();
    Buy2.hide();
    busprice->setText("Free Now");
    SelectBtn.show();
    nextbn.show();
}

void MainMenu::adbtn2() {
    // Without a connection nothing is credited or bought; the notice goes away by itself through
    // net_call().
    if (!engine().internetReachable()) {
        Netpnl.show();
        startSequence("net_call");
        return;
    }
    // The reward is granted at the request: the price is credited, the video asked for, and the
    // purchase takes the same price back, whether or not a video plays.
    int price = carPrice(CarNo);
    // The credit must come before BuyMethod(), which tests the balance: for car 2 and 100 coins it
    // rises to 5100, and the purchase brings it back to 100. For car 0 the price is 0 and nothing
    // is credited.
    if (price > 0) changeCoins(price);
    ads::call(&AdsManager::ShowAdmobRewardedVideoAd);
    BuyMethod();
}

Sequence MainMenu::net_call() {
    co_await wait(2);
    Netpnl.hide();
}

void MainMenu::paint(int t1, int t2, int t3, int t4, int t5, const Color& car4Colour) {
    // An unbound material is reported and the other cars are still painted. `t` indexes
    // car1textures, which needs 25 entries for the sets below.
    auto apply = [this](Material* m, const char* field, int t) {
        if (m)
            m->mainTexture = car1textures[t];
        else
            reportSceneFault(std::string("MainMenu: material ") + field + " is not bound");
    };
    apply(car1, "car1", t1);
    apply(car2, "car2", t2);
    apply(car3, "car3", t3);
    apply(car4, "car4", t4);
    // Written for every set, so the colour of set 1 does not stay on car 4 when another set is
    // chosen.
    if (car4) car4->color = car4Colour;
    apply(car5, "car5", t5);
}

// Paint sets 1 to 4 step through the textures in fours; set 5 takes the last five in a row.
void MainMenu::tex1car1() {
    // In sets 1 to 4 the texture is 4 * (car - 1) + (set - 1): car 3 in set 2 gets 4 * 2 + 1 = 9.
    paint(0, 4, 8, 12, 16, Color(103.f / 255.f, 21.f / 255.f, 128.f / 255.f, 1));
}
void MainMenu::tex2car1() {
    paint(1, 5, 9, 13, 17, kWhite);
}
void MainMenu::tex3car1() {
    paint(2, 6, 10, 14, 18, kWhite);
}
void MainMenu::tex4car1() {
    paint(3, 7, 11, 15, 19, kWhite);
}
void MainMenu::tex5car1() {
    paint(20, 21, 22, 23, 24, kWhite);
}

// startSequence() names its sequence by the strings given here, so a string and its call must
// change together. "Coins" is the one field string that differs from its member, coinLabel.
STOPLINE_COMPONENT(MainMenu) {
    t.field("Coins", &MainMenu::coinLabel)
        .field("gragecoins", &MainMenu::gragecoins)
        .field("Music", &MainMenu::Music)
        .field("btnsoundd", &MainMenu::btnsoundd)
        .field("MusicsClipS", &MainMenu::MusicsClipS)
        .field("MusicOff_btn", &MainMenu::MusicOff_btn)
        .field("Musicnon_btn", &MainMenu::Musicnon_btn)
        .field("Streeingon_btn", &MainMenu::Streeingon_btn)
        .field("Arrowon_btn", &MainMenu::Arrowon_btn)
        .field("D_School_Levels", &MainMenu::D_School_Levels)
        .field("lockbuttons", &MainMenu::lockbuttons)
        .field("plaerbuttons", &MainMenu::plaerbuttons)
        .field("lockbuttonsM3", &MainMenu::lockbuttonsM3)
        .field("plyedlevelsM3", &MainMenu::plyedlevelsM3)
        .field("lvltouchL", &MainMenu::lvltouchL)
        .field("lvltouchA", &MainMenu::lvltouchA)
        .field("setting_s", &MainMenu::setting_s)
        .field("selection_panls", &MainMenu::selection_panls)
        .field("settng_pnl", &MainMenu::settng_pnl)
        .field("setting_slection", &MainMenu::setting_slection)
        .field("profile_pnl", &MainMenu::profile_pnl)
        .field("manu_pnl", &MainMenu::manu_pnl)
        .field("mode_pnl", &MainMenu::mode_pnl)
        .field("Loding_panel", &MainMenu::Loding_panel)
        .field("Loding_panel_parking", &MainMenu::Loding_panel_parking)
        .field("slect_profile", &MainMenu::slect_profile)
        .field("nemebarbtn", &MainMenu::nemebarbtn)
        .field("garage", &MainMenu::garage)
        .field("busprice", &MainMenu::busprice)
        .field("SelectBtn", &MainMenu::SelectBtn)
        .field("nextbn", &MainMenu::nextbn)
        .field("Buy", &MainMenu::Buy)
        .field("Buy2", &MainMenu::Buy2)
        .field("NoCoinsPanel", &MainMenu::NoCoinsPanel)
        .field("Netpnl", &MainMenu::Netpnl)
        .field("costomiizecar", &MainMenu::costomiizecar)
        .field("cartextures", &MainMenu::cartextures)
        .field("garagrmusic", &MainMenu::garagrmusic)
        .field("cameras", &MainMenu::cameras)
        .field("maincam", &MainMenu::maincam)
        .field("car1", &MainMenu::car1)
        .field("car2", &MainMenu::car2)
        .field("car3", &MainMenu::car3)
        .field("car4", &MainMenu::car4)
        .field("car5", &MainMenu::car5)
        .field("car1textures", &MainMenu::car1textures)
        .op("Levels", &MainMenu::Levels)
        .op("scholcarmode", &MainMenu::scholcarmode)
        .op("Levels_one_Touch", &MainMenu::Levels_one_Touch)
        .op("unlock", &MainMenu::unlock)
        .op("unlock_Levels", &MainMenu::unlock_Levels)
        .op("unlock_Parking_mode", &MainMenu::unlock_Parking_mode)
        .op("unlock_one_touch", &MainMenu::unlock_one_touch)
        .op("Streeingctrl", &MainMenu::Streeingctrl)
        .op("Buttonctrl", &MainMenu::Buttonctrl)
        .op("music_onn", &MainMenu::music_onn)
        .op("music_off", &MainMenu::music_off)
        .op("reversewprk", &MainMenu::reversewprk)
        .op("Yes", &MainMenu::Yes)
        .op("OpenUrl", &MainMenu::OpenUrl)
        .op("PrivacyOptions", &MainMenu::PrivacyOptions)
        .op("setting_selection", &MainMenu::setting_selection)
        .op("profile", &MainMenu::profile)
        .op("SelectCar", &MainMenu::SelectCar)
        .op("Nextvehicle", &MainMenu::Nextvehicle)
        .op("Previousvehicle", &MainMenu::Previousvehicle)
        .op("BuyMethod", &MainMenu::BuyMethod)
        .op("adbtn2", &MainMenu::adbtn2)
        .op("tex1car1", &MainMenu::tex1car1)
        .op("tex2car1", &MainMenu::tex2car1)
        .op("tex3car1", &MainMenu::tex3car1)
        .op("tex4car1", &MainMenu::tex4car1)
        .op("tex5car1", &MainMenu::tex5car1)
        .sequence("LoadingCll", &MainMenu::LoadingCll)
        .sequence("LoadingCll3", &MainMenu::LoadingCll3)
        .sequence("LoadingCll4", &MainMenu::LoadingCll4)
        .sequence("profileCll", &MainMenu::profileCll)
        .sequence("net_call", &MainMenu::net_call);
}

}  // namespace stopline
