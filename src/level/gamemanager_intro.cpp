// The school-driving intro: the narrated hint, the cut-scene with its demonstration car, the review
// of level 9, the ending that hands over to the player; the skip, the engine start and the seatbelt.
#include <array>
#include <string>

#include "level/gamemanager.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "state/progress.h"
#include "state/selection_record.h"

namespace stopline {

namespace {
using Menu = MainMenuState;

// Levels 1..8 share their first five steps; these are what differs.
struct IntroOpening {
    // Index into startscenecpnls; Skip_call() uses it as well, to hide the panel.
    int hint;           // the level's hint panel
    // Index into allsounds, played one second after the hint appears.
    int sound;          // narration of step 2
    // False only for level 7, whose own steps never return to the hint, so the whole panel can go
    // early.
    bool keepHint;      // step 3 hides only page 0 (else the whole hint)
    // In seconds. On levels that then set the speed to 0, this wait decides where the car stops,
    // so it has to suit the car's path and speed.
    double demoSeconds; // wait after the demonstration starts
};
// The row number is the level, so the order matters. Level 2, for example, shows hint 12, plays
// sound 6, hides only page 0 and lets the car drive for 6.3 seconds. Level 9 has no row, so users
// check the range before indexing.
constexpr std::array<IntroOpening, 9> kOpenings{{
    {1, 8, true, 4.2},  // level 0 has a script of its own; the skip still looks up its hint here
    {7, 9, true, 5},
    {12, 6, true, 6.3},
    {14, 7, true, 6.2},
    {17, 10, true, 5},
    {21, 11, true, 6.2},
    {24, 13, true, 5},
    {26, 14, false, 10},
    {27, 15, true, 4},
}};

// The review of level 9 walks through the hints of levels 0..5.
constexpr std::array<int, 6> kReviewHints{1, 7, 12, 14, 17, 21};
}  // namespace

// Gives child c of hint panel n, or a reported fault and an empty reference when the panel is
// missing.
ObjectRef Gamemanager::page(int n, int c) const {
    GameObject* h = hint(n).get();
    if (!h) {
        reportSceneFault("hint " + std::to_string(n) + " is missing");
        return {};
    }
    return h->child(c);
}

ObjectRef Gamemanager::part(int level, int c) const {
    GameObject* cs = cutscene(level).get();
    if (!cs) {
        reportSceneFault("the cut-scene of level " + std::to_string(level) + " is missing");
        return {};
    }
    return cs->child(c);
}

// A missing cut-scene is reported by the two-argument overload; a missing child c gives an empty
// reference with no further report from here.
ObjectRef Gamemanager::part(int level, int c, int d) const {
    GameObject* p = part(level, c).get();
    return p ? p->child(d) : ObjectRef{};
}

// Member pointers turn the nine separately named lists into one table, so their order must follow
// the levels. CarNo then picks the entry within the list. Level 9 has no list.
ObjectRef Gamemanager::demoCar(int level) const {
    static constexpr RefList<ObjectRef> Gamemanager::*kCars[] = {
        &Gamemanager::scencscar,     &Gamemanager::scencscarlvl2, &Gamemanager::scencscarlvl3,
        &Gamemanager::scencscarlvl4, &Gamemanager::scencscarlvl5, &Gamemanager::scencscarlvl6,
        &Gamemanager::scencscarlvl7, &Gamemanager::scencscarlvl8, &Gamemanager::scencscarlvl9,
    };
    if (level < 0 || level > 8) {
        reportSceneFault("level " + std::to_string(level) + " has no demonstration car");
        return {};
    }
    return (this->*kCars[level])[Menu::CarNo];
}

// The scripts pass 0 to stop the car, 7 to send it on and 3 for the slow drive of level 5.
void Gamemanager::demoSpeed(int level, float v) const {
    if (auto* f = demoCar(level).getComponent<WaypointFollower>())
        f->movementSpeed = v;
    else
        reportSceneFault("the demonstration car of level " + std::to_string(level) + " has no WaypointFollower");
}

// The intro and the engine start share this one source, so a new clip replaces the last one, and a
// single stop() in Skip_call() silences the narration.
void Gamemanager::playSound(int k) const {
    AudioSource* s = sound.operator->();
    s->clip = allsounds[k];
    s->play();
}

// Both the intro's ending and Skip_call() come through here, so the player gets the same HUD and
// car either way. The label counts from one: level 0 reads "1".
void Gamemanager::showDrivingHud(int level) {
    drivecamera.show();
    Dash_board.show();
    coinsbar.show();
    Leveltext->setText(std::to_string(level + 1));
    lvl_bar_1.show();
    playerCar().show();
}

// Runs in three stages: an opening, the level's own steps and an ending shared by all valid
// levels. Skip() can stop it at a wait, so anything a level's steps leave on for play must also be
// turned on in Skip_call().
Sequence Gamemanager::lvlscencall() {
    // Read once, so steps after a wait still act on the level the intro began with.
    const int L = Menu::LevelNo2;
    if (L < 0 || L > 9) {
        reportSceneFault("level " + std::to_string(L) + " has no intro");
        co_return;
    }
    // Opening
    cutscene(L).show();
    hint(0).show();

    if (L == 0) {
        hint(1).show();
        co_await wait(1);
        playSound(8);
        co_await wait(3);
        // Skipping becomes possible four seconds in (1 + 3), as on levels 1 to 8.
        skip.show();
        hint(2).show();
        page(1, 0).hide();
        // Hint 2 stays on across both tiny waits, so the car and the cut-scene parts are swapped
        // while it is shown.
        co_await wait(0.001);
        demoCar(0).show();
        part(0, 1).hide();
        co_await wait(0.001);
        hint(2).hide();
        part(0, 2).show();
        co_await wait(4.2);
        page(1, 1).show();
        playSound(0);
        co_await wait(3);
        page(1, 1).hide();
        page(1, 2).show();
        co_await wait(2);
        hint(1).hide();
    } else if (L <= 8) {
        const IntroOpening& o = kOpenings[static_cast<size_t>(L)];
        const int H = o.hint;
        hint(H).show();
        co_await wait(1);
        playSound(o.sound);
        co_await wait(3);
        skip.show();
        hint(2).show();
        if (o.keepHint)
            page(H, 0).hide();
        else
            hint(H).hide();
        co_await wait(0.001);
        // Child 0 is hidden here, where level 0 hides child 1, so the two openings cannot simply
        // be merged.
        part(L, 0).hide();
        demoCar(L).show();
        co_await wait(0.001);
        hint(2).hide();
        part(L, 2).show();
        // The later steps of levels 3 and 5 hide the hint whole and turn no pages, so their second
        // page has to appear before the drive.
        if (L == 3 || L == 5) page(H, 1).show();
        co_await wait(o.demoSeconds);

        // Child 0 of the demonstration car; the check avoids asking a missing car for its child.
        ObjectRef light = demoCar(L).get() ? demoCar(L).child(0) : ObjectRef{};
        switch (L) {
            // The car stands for three seconds (1 + 2), the last two with its light on, before it
            // drives again.
            case 1:
                demoSpeed(L, 0);
                co_await wait(1);
                playSound(4);
                light.show();
                page(7, 1).show();  // the car stands behind the line: say so on the level's own hint
                co_await wait(2);
                demoSpeed(L, 7);
                light.hide();
                co_await wait(2);
                hint(7).hide();
                break;
            // The car stands for six seconds (3 + 3). Meanwhile child 3 of the cut-scene steps
            // through its own children 0, 1 and 2, and child 4 changes from 0 to 1, in time with
            // the hint pages.
            case 2:
                demoSpeed(L, 0);
                page(12, 2).show();
                co_await wait(3);
                page(12, 2).hide();
                page(12, 3).show();
                part(L, 3, 0).hide();
                part(L, 3, 1).show();
                part(L, 4, 1).show();
                part(L, 4, 0).hide();
                playSound(2);
                light.show();
                co_await wait(3);
                part(L, 3, 1).hide();
                part(L, 3, 2).show();
                page(12, 3).hide();
                page(12, 4).show();
                page(12, 1).show();
                playSound(4);
                demoSpeed(L, 7);
                light.hide();
                co_await wait(2);
                hint(12).hide();
                co_await wait(2);
                signalsactiv.show();
                break;
            // The car is not sent on again; it stands until the ending takes over.
            case 3:
                demoSpeed(L, 0);
                light.show();
                playSound(4);
                hint(14).hide();
                co_await wait(2);
                break;
            // The car stands for ten seconds (8 + 2), and the level content appears three seconds
            // after it moves off.
            case 4:
                demoSpeed(L, 0);
                part(L, 3).hide();
                part(L, 4).show();
                co_await wait(8);
                page(17, 1).show();
                light.show();
                part(L, 5).hide();
                part(L, 6).show();
                playSound(4);
                co_await wait(2);
                demoSpeed(L, 7);
                light.hide();
                hint(17).hide();
                co_await wait(3);
                showLevelContent(L);
                break;
            case 5:
                demoSpeed(L, 3);  // the demonstration car slows down and keeps moving
                light.show();
                playSound(4);
                hint(21).hide();
                co_await wait(2);
                break;
            case 6:
                page(24, 1).show();
                playSound(0);
                co_await wait(3);
                hint(24).hide();
                signalsactiv.show();
                break;
            // Turns on child 0 of the level content rather than the content object itself;
            // Skip_call() does the same.
            case 7:
                levelContents[L].child(0).show();
                break;
            // A stop of 1.5 seconds (0.5 + 1), then seven seconds of driving before the light and
            // the last page.
            case 8:
                demoSpeed(L, 0);
                co_await wait(0.5);
                page(27, 1).show();
                co_await wait(1);
                demoSpeed(L, 7);
                page(27, 1).hide();
                co_await wait(7);
                light.show();
                page(27, 2).show();
                playSound(4);
                co_await wait(1);
                hint(27).hide();
                showLevelContent(L);
                break;
            default: break;
        }
    } else {
        // Level 9: a review of the earlier hints on the review slides; no demonstration car.
        hint(1).show();
        // Slide i belongs to entry i of kReviewHints, so the two change together.
        testscens[0].show();
        co_await wait(3);
        hint(1).hide();
        hint(7).show();
        testscens[0].hide();
        testscens[1].show();
        co_await wait(2);
        hint(7).hide();
        hint(12).show();
        testscens[1].hide();
        testscens[2].show();
        co_await wait(2);
        // The review offers the skip after seven seconds (3 + 2 + 2).
        skip.show();
        hint(12).hide();
        hint(14).show();
        testscens[2].hide();
        testscens[3].show();
        co_await wait(2);
        hint(14).hide();
        hint(17).show();
        testscens[3].hide();
        testscens[4].show();
        co_await wait(2);
        hint(17).hide();
        hint(21).show();
        testscens[4].hide();
        testscens[5].show();
        co_await wait(1);
        hint(21).hide();
        signalsactiv.show();
        showLevelContent(L);
    }

    // Ending
    hint(2).show();
    engine().setTimeScale(1);
    skip.hide();
    // Hint 2 appears 1.5 seconds before the cut-scene goes and stays 0.5 seconds after, spanning
    // the change to the driving HUD.
    co_await wait(1.5);
    cutscene(L).hide();
    showDrivingHud(L);
    hint(0).hide();
    co_await wait(0.5);
    hint(2).hide();
    hint(5).show();
    startenginepnl.show();
}

// Shared by Skip() and the locked weather looks.
void Gamemanager::showNoInternet() {
    Netpnl.show();
    startSequence("Net_Call");
}

void Gamemanager::Skip() {
    if (!engine().internetReachable()) {
        showNoInternet();  // the intro goes on
        return;
    }
    Rewardedloading.show();
    // The intro must stop before Skip_call() starts, or its remaining steps would bring back hints
    // and parts that have just been hidden.
    stopSequence("lvlscencall");
    startSequence("Skip_call");
}

// May begin after any wait of the intro, so it sets the final state without asking how far the
// script got.
Sequence Gamemanager::Skip_call() {
    const int L = Menu::LevelNo2;
    cutscene(L).hide();
    hint(0).hide();
    sound->stop();
    hint(2).hide();

    // Undo the level's intro and keep what it leaves behind.
    if (L >= 0 && L <= 8) {
        hint(kOpenings[static_cast<size_t>(L)].hint).hide();
        demoCar(L).hide();
        if (L == 2 || L == 6) signalsactiv.show();
        if (L == 4 || L == 8) showLevelContent(L);
        if (L == 7) levelContents[L].child(0).show();
    } else if (L == 9) {
        for (int h : kReviewHints) hint(h).hide();
        for (int i = 0; i <= 5; ++i) testscens[i].hide();
        signalsactiv.show();
        showLevelContent(L);
    }

    showDrivingHud(L);
    // The HUD is already set up while the overlay stays for three seconds; the engine panel
    // follows it.
    co_await wait(3);
    Rewardedloading.hide();
    hint(5).show();
    startenginepnl.show();
}

void Gamemanager::enginesound() { startSequence("enginecall"); }

// The sound and the 20 coins come at once, the driving controls three seconds later.
Sequence Gamemanager::enginecall() {
    playSound(1);
    changeCoins(20);
    co_await wait(3);
    hint(20).hide();
    startenginepnl.hide();
    playerbtn.show();  // the first time the driving controls appear
    // Driving mode has its own track, playing since the level was built: one track at a time.
    if (MainMenuState::LevelNo2 < 10 || MainMenuState::LevelNo2 > 14) startSequence("musiccall");
}

void Gamemanager::Seatbelt() {
    hint(19).show();
    changeCoins(50);
    startSequence("Sealtblt");
}

Sequence Gamemanager::Sealtblt() {
    co_await wait(2);
    hint(19).hide();
}

// Takes back the 50 coins that Seatbelt() adds. It has its own hint and sequence, so neither
// message hides the other early.
void Gamemanager::Seatbeltgreen() {
    hint(28).show();
    changeCoins(-50);
    startSequence("Seatbeltgreen_Call");
}

Sequence Gamemanager::Seatbeltgreen_Call() {
    co_await wait(2);
    hint(28).hide();
}

Sequence Gamemanager::Net_Call() {
    co_await wait(2);
    Netpnl.hide();
}

}  // namespace stopline
