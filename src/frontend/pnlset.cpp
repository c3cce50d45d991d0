/*
 * Carries out the menu's panel moves. An operation acts at once, or starts by name a sequence that
 * takes the move through its waits. Parking, driving and one-touch go through openGuarded, which
 * asks the mode's gate and starts either a short entrance sequence or the longer one behind the
 * reward screen. No record is kept of the open panel: each step hides the panel it expects to
 * leave, so an operation fits only the panel it was written for.
 */
#include "frontend/pnlset.h"

#include "frontend/show_only.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/media/render_components.h"
#include "state/progress.h"

namespace stopline {

// An unbound panel must return early, because the code below reads its component and path. Either
// fault is only reported, and the caller carries on with its panel move.
void pnlset::setAnimator(const ObjectRef& panel, bool on) {
    if (!panel) {
        reportSceneFault("pnlset: a level list is not bound");
        return;
    }
    if (auto* a = panel.getComponent<Animator>())
        a->setEnabled(on);
    else
        reportSceneFault("pnlset: " + panel->path() + " has no Animator");
}

// Each badge is tested with the key its mode passes to openGuarded: AdShown for parking, AdShownD
// for driving, AdShownT for one-touch.
void pnlset::start() {
    // A badge hides only at the exact value its gate writes; another non-zero value opens the mode
    // but leaves the badge as the scene has it.
    if (adBadgeEarned(keys::AdShown)) watchAdParking.hide();
    if (adBadgeEarned(keys::AdShownD)) watchAdddriving.hide();
    if (adBadgeEarned(keys::AdShownT)) watchAddtouch.hide();
}

// ---- panel moves ----

void pnlset::playbtn() {
    manupnl.hide();
    loadindpnl.show();
    startSequence("playbtncall");
}

Sequence pnlset::playbtncall() {
    BG.hide();
    garagemusic.show();
    manumusic->stop();
    // The loading panel, already shown by playbtn, covers this wait; the garage music is on from
    // its beginning.
    co_await wait(2);
    loadindpnl.hide();
    garagepnl.show();
}

void pnlset::garageback() {
    startSequence("garagebackcall");
}

Sequence pnlset::garagebackcall() {
    garagepnl.hide();
    BG.show();
    manupnl.show();
    garagemusic.hide();
    manumusic->play();
    // Nothing follows this wait, but the co_await makes the function a coroutine, which its
    // Sequence result needs as there is no return statement.
    co_await wait(0);
}

void pnlset::nextgarage() {
    startSequence("nextgaragecall");
}

Sequence pnlset::nextgaragecall() {
    garagepnl.hide();
    loadindpnl.show();
    // The garage music plays on through the loading panel and gives way to the menu music once the
    // mode panel is up.
    co_await wait(2);
    loadindpnl.hide();
    modepnl.show();
    garagemusic.hide();
    manumusic->play();
}

void pnlset::carselect() {
    garagepnl.hide();
    costomisepnl.show();
    garagemusic.hide();
    manumusic->play();
}

void pnlset::costomizeback() {
    costomisepnl.hide();
    garagepnl.show();
    garagemusic.show();
    manumusic->play();
}

void pnlset::costomizselect() {
    startSequence("costomizselectcall");
}

// Leaves the music alone, since carselect has already changed from garage to menu music on the way
// in.
Sequence pnlset::costomizselectcall() {
    costomisepnl.hide();
    loadindpnl.show();
    co_await wait(2);
    loadindpnl.hide();
    modepnl.show();
}

void pnlset::modeback() {
    startSequence("modebackcall");
}

Sequence pnlset::modebackcall() {
    // No music change: the menu music goes on playing in the garage after this.
    modepnl.hide();
    // garagebackcall is the step that shows BG again, so the garage opens here without it, as it
    // does after playbtncall.
    BG.hide();
    garagepnl.show();
    co_await wait(0);
}

// One index drives both lists, so entry M of mode_s and entry M of selection_modes must belong to
// the same mode.
void pnlset::mode_selection(int M) {
    showOnly(mode_s, M);
    showOnly(selection_modes, M);
}

// ---- level lists ----

void pnlset::schooldriving() {
    // This mode has no gate. The Animator is enabled on every visit because schooldrivingcall and
    // schoolcarlvlback both leave it disabled.
    setAnimator(schoolcarlvlpnl, true);
    startSequence("schooldrivingcall");
}

Sequence pnlset::schooldrivingcall() {
    modepnl.hide();
    schoolcarlvlpnl.show();
    co_await wait(6);
    setAnimator(schoolcarlvlpnl, false);
}

// Ends the entrance of a list that openGuarded has already shown. The panel is fixed here, so the
// sequence named in a GuardedMode must match its list: drivin with lvlpnl, pcall with lvlpnl2,
// One_Touch with one_touch_lvlpnl.
Sequence pnlset::drivin() {
    co_await wait(4);
    setAnimator(lvlpnl, false);
}

Sequence pnlset::pcall() {
    co_await wait(4);
    setAnimator(lvlpnl2, false);
}

Sequence pnlset::One_Touch() {
    co_await wait(4);
    setAnimator(one_touch_lvlpnl, false);
}

void pnlset::openGuarded(const GuardedMode& m) {
    switch (passAdGate(m.gate)) {
        case GateResult::AlreadyOpen:
            (this->*m.badge).hide();
            modepnl.hide();
            (this->*m.list).show();
            // The previous visit's sequence left the Animator off; without this line the entrance
            // would not play again.
            setAnimator(this->*m.list, true);
            startSequence(m.entrance);
            if (!engine().internetReachable()) Netpnl.hide();
            break;
        // The list is not shown in this branch; the reward sequence does that after its first
        // wait, when it takes the reward screen away.
        case GateResult::OpenedNow:
            // The key is saved before the advertisement: the mode opens whatever the video does.
            if (m.hidesModePanelAtOnce) modepnl.hide();
            loadingrewrd.show();
            (this->*m.badge).hide();
            startSequence(m.reward);
            break;
        // The mode panel and the badge stay as they are, so the mode can be tried again after
        // Net_Call removes the notice.
        case GateResult::NoInternet:
            Netpnl.show();
            startSequence("Net_Call");
            break;
    }
}

void pnlset::parkingmode() {
    openGuarded(
        {keys::AdShown, &pnlset::watchAdParking, &pnlset::lvlpnl2, "pcall", "parkingmodecall", false});
}

void pnlset::drivingmode() {
    openGuarded(
        {keys::AdShownD, &pnlset::watchAdddriving, &pnlset::lvlpnl, "drivin", "drivingmodecall", true});
}

void pnlset::One_Touch_prking() {
    openGuarded({keys::AdShownT, &pnlset::watchAddtouch, &pnlset::one_touch_lvlpnl, "One_Touch",
                 "One_Touch_prking_call", true});
}

Sequence pnlset::parkingmodecall() {
    co_await wait(2);
    // Parking passes false for hidesModePanelAtOnce, so the mode panel is still showing until this
    // line; the other two modes have hidden it in openGuarded.
    modepnl.hide();
    loadingrewrd.hide();
    lvlpnl2.show();
    co_await wait(4);
    setAnimator(lvlpnl2, false);
}

Sequence pnlset::drivingmodecall() {
    co_await wait(2);
    loadingrewrd.hide();
    lvlpnl.show();
    // A first opening does not pass through the AlreadyOpen branch, so the Animator is enabled
    // here, then disabled after the entrance as in drivin.
    setAnimator(lvlpnl, true);
    co_await wait(4);
    setAnimator(lvlpnl, false);
}

Sequence pnlset::One_Touch_prking_call() {
    co_await wait(2);
    loadingrewrd.hide();
    setAnimator(one_touch_lvlpnl, true);
    one_touch_lvlpnl.show();
    co_await wait(4);
    setAnimator(one_touch_lvlpnl, false);
}

Sequence pnlset::Net_Call() {
    co_await wait(2);
    Netpnl.hide();
}

void pnlset::schoolcarlvlback() {
    // Leaving before the wait(6) of schooldrivingcall is over would otherwise hide the list with
    // its Animator still on.
    setAnimator(schoolcarlvlpnl, false);
    schoolcarlvlpnl.hide();
    modepnl.show();
}

void pnlset::drivinglvlback() {
    setAnimator(lvlpnl, false);
    lvlpnl.hide();
    modepnl.show();
}

void pnlset::prkinglvlback() {
    lvlpnl2.hide();
    modepnl.show();
}

void pnlset::one_touch_lvlback() {
    one_touch_lvlpnl.hide();
    modepnl.show();
}

// The sequence names must equal the strings given to startSequence, including the entrance and
// reward names in the three GuardedMode values. The compiler does not compare them, so rename both
// sides together.
STOPLINE_COMPONENT(pnlset) {
    t.field("manupnl", &pnlset::manupnl)
        .field("BG", &pnlset::BG)
        .field("garagepnl", &pnlset::garagepnl)
        .field("costomisepnl", &pnlset::costomisepnl)
        .field("modepnl", &pnlset::modepnl)
        .field("schoolcarlvlpnl", &pnlset::schoolcarlvlpnl)
        .field("lvlpnl", &pnlset::lvlpnl)
        .field("lvlpnl2", &pnlset::lvlpnl2)
        .field("one_touch_lvlpnl", &pnlset::one_touch_lvlpnl)
        .field("loadindpnl", &pnlset::loadindpnl)
        .field("loadingrewrd", &pnlset::loadingrewrd)
        .field("Netpnl", &pnlset::Netpnl)
        .field("watchAdParking", &pnlset::watchAdParking)
        .field("watchAdddriving", &pnlset::watchAdddriving)
        .field("watchAddtouch", &pnlset::watchAddtouch)
        .field("mode_s", &pnlset::mode_s)
        .field("selection_modes", &pnlset::selection_modes)
        .field("garagemusic", &pnlset::garagemusic)
        .field("manumusic", &pnlset::manumusic)
        .op("playbtn", &pnlset::playbtn)
        .op("garageback", &pnlset::garageback)
        .op("nextgarage", &pnlset::nextgarage)
        .op("carselect", &pnlset::carselect)
        .op("costomizeback", &pnlset::costomizeback)
        .op("costomizselect", &pnlset::costomizselect)
        .op("modeback", &pnlset::modeback)
        .op("mode_selection", &pnlset::mode_selection)
        .op("schooldriving", &pnlset::schooldriving)
        .op("drivingmode", &pnlset::drivingmode)
        .op("parkingmode", &pnlset::parkingmode)
        .op("One_Touch_prking", &pnlset::One_Touch_prking)
        .op("schoolcarlvlback", &pnlset::schoolcarlvlback)
        .op("drivinglvlback", &pnlset::drivinglvlback)
        .op("prkinglvlback", &pnlset::prkinglvlback)
        .op("one_touch_lvlback", &pnlset::one_touch_lvlback)
        .sequence("playbtncall", &pnlset::playbtncall)
        .sequence("garagebackcall", &pnlset::garagebackcall)
        .sequence("nextgaragecall", &pnlset::nextgaragecall)
        .sequence("costomizselectcall", &pnlset::costomizselectcall)
        .sequence("modebackcall", &pnlset::modebackcall)
        .sequence("schooldrivingcall", &pnlset::schooldrivingcall)
        .sequence("drivin", &pnlset::drivin)
        .sequence("pcall", &pnlset::pcall)
        .sequence("One_Touch", &pnlset::One_Touch)
        .sequence("drivingmodecall", &pnlset::drivingmodecall)
        .sequence("parkingmodecall", &pnlset::parkingmodecall)
        .sequence("One_Touch_prking_call", &pnlset::One_Touch_prking_call)
        .sequence("Net_Call", &pnlset::Net_Call);
}

}  // namespace stopline
