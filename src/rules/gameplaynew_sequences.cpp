// The judge's timed sequences: hiding hints and coin animations again, the delayed double-line
// penalty, obeyed stops and the scripted stops of level 4, the speed-limit failure, the strike
// failures, and the finishes with their rewards and result panels.
#include "level/gamemanager.h"
#include "platform/media/audio_source.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "rules/gameplaynew.h"
#include "rules/rule_effects.h"
#include "state/progress.h"
#include "world/car_drag.h"

namespace stopline {

namespace {
// The level as it is when a step tests it.
int level() { return MainMenuState::LevelNo2; }
bool levelIn(std::initializer_list<int> set) {
    int l = level();
    for (int x : set)
        if (x == l) return true;
    return false;
}
}  // namespace

Sequence Gameplaynew::ShowCoinimage() {
    co_await wait(1.5);
    gm().Coinimage.hide();
    gm().coinsadd.hide();
}

Sequence Gameplaynew::showAnimator() {
    co_await wait(2);
    if (Rigidbody* rb = body()) {
        rb->freezePositionX = rb->freezePositionY = rb->freezePositionZ = false;
        rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = false;
        // Off the turn ramp: its brake goes with it, unless something braked the car since.
        if (rampHolding_) {
            rampHolding_ = false;
            if (rb->drag == kRampDrag) rb->drag = dragBeforeRamp_;
        }
    }
    gm().playerbtn.show();
}

Sequence Gameplaynew::coinscall() {
    co_await wait(2);
    gm().coinsanimation.hide();
}

Sequence Gameplaynew::Stopplz7call() {
    co_await wait(2);
    hint(23).hide();
}

Sequence Gameplaynew::snowpnlcall() {
    co_await wait(10);
    gm().Snow_of_btn.show();
}

Sequence Gameplaynew::delaycall() {
    co_await wait(1);
    // The crossing costs 20 coins whatever the car did in that second; the zone then rests 3 s.
    hint(3).show();
    changeCoins(-20);
    gm().coinreverse.show();
    rules::setColliderEnabled(rules::colliderOf(cube), false);
    startSequence("doublelinecall");
}

Sequence Gameplaynew::doublelinecall() {
    co_await wait(1);
    gm().coinreverse.hide();
    sound(3);
    co_await wait(2);
    hint(3).hide();
    rules::setColliderEnabled(rules::colliderOf(cube), true);
}

Sequence Gameplaynew::Stopplzcall2() {
    // Four phases, each run only when the level, read again before it, is one of its set.
    if (levelIn({1, 4, 6, 8})) {
        co_await wait(1);
        gm().coinreverse.hide();
        co_await wait(2);
        hint(9).hide();
    }
    if (levelIn({2, 6, 9, 13})) {
        co_await wait(1);
        gm().coinreverse.hide();
        co_await wait(1);
        gm().coinsanimation.hide();
        hint(13).hide();
        hint(10).hide();
        hint(15).hide();
    }
    if (levelIn({3, 7})) {
        co_await wait(2);
        hint(16).hide();
    }
    if (levelIn({5, 6, 9})) {
        co_await wait(1);
        gm().coinreverse.hide();
        gm().coinsanimation.hide();
        co_await wait(1);
        hint(22).hide();
        hint(10).hide();
        hint(9).hide();
    }
}

Sequence Gameplaynew::Stopplzcall() {
    if (levelIn({1, 5, 6, 8, 9})) return obeyedStop();
    if (level() == 4) return scriptedStop(false);
    return {};
}

Sequence Gameplaynew::peoplemove2call() {
    if (level() == 4) return scriptedStop(true);
    return {};
}

// The stop obeyed in levels 1, 5, 6, 8 and 9: the zone goes off at once and the stop pays after 2 s.
Sequence Gameplaynew::obeyedStop() {
    const ObjectRef zone = cube;
    stopsUnderway_.push_back(zone);
    rules::setColliderEnabled(rules::colliderOf(cube), false);
    carChild(1).show();
    gm().coinsanimation.show();
    hint(10).show();
    sound(4);
    co_await wait(2);
    carChild(1).hide();
    hint(10).hide();
    changeCoins(20);
    startSequence("coinscall");
    stopEnded(zone);
}

// Level 4's two scripted stops: the game parks the car on its target and lets the level play its
// scene; the second stop uses the second target and level children 4 to 7 instead of 0 to 3.
Sequence Gameplaynew::scriptedStop(bool second) {
    const int c = second ? 4 : 0;
    const ObjectRef zone = cube;
    stopsUnderway_.push_back(zone);
    co_await wait(2);
    rules::setColliderEnabled(rules::colliderOf(cube), false);
    drag(5);
    glideTo(second ? gm().Targetlvl5of2 : gm().Targetlvl5);
    co_await wait(1);
    levelChild(c).hide();
    levelChild(c + 1).show();
    co_await wait(8);
    carChild(1).show();
    gm().coinsanimation.show();
    hint(10).show();
    levelChild(c + 2).hide();
    levelChild(c + 3).show();
    sound(4);
    drag(kDrivingDrag);
    co_await wait(2);
    carChild(1).hide();
    hint(10).hide();
    changeCoins(20);
    startSequence("coinscall");
    stopEnded(zone);
}

Sequence Gameplaynew::speedcall() {
    if (hint(16)->activeInHierarchy()) {
        co_await wait(10);
        Gamemanager& g = gm();
        g.playerbtn.hide();
        hint(16).show();
        g.allsoundss.hide();
        drag(5);
        g.musicSchool.hide();
        g.music_Driving->stop();
        rules::silenceEngine(gameObject());
    }
    levelDecided_ = true;
    gm().FailedPnl.show();
    co_await wait(0.5);
    hidePlayerCar();
}

Sequence Gameplaynew::failcall() {
    levelDecided_ = true;
    {
        engine().log("speedfunction");
        Gamemanager& g = gm();
        g.allsoundss.hide();
        drag(5);
        g.losspnl.show();
        if (levelIn({2, 6, 9})) g.signalsactiv.hide();
        g.musicSchool.hide();
        g.music_Driving->stop();
        rules::silenceEngine(gameObject());
        g.playerbtn.hide();
    }
    co_await wait(4);
    gm().losspnl.hide();
    gm().FailedPnl.show();
    co_await wait(0.5);
    hidePlayerCar();
}

Sequence Gameplaynew::showFailpanel() {
    levelDecided_ = true;
    gm().failsound->stop();
    co_await wait(2);
    gm().Music_parkngmode->stop();
    gm().losspnl.show();
    rules::silenceEngine(gameObject());
    co_await wait(3);
    gm().losspnl.hide();
    gm().fail_parking.show();
    co_await wait(0.5);
    hidePlayerCar();
}

Sequence Gameplaynew::Finishcall() {
    levelDecided_ = true;
    changeCoins(500);
    glideTo(gm().Targetfinish[level()]);
    co_await wait(1.5);
    {
        Gamemanager& g = gm();
        rules::silenceEngine(gameObject());
        g.schoolCongratsPanel.show();
        g.musicSchool.hide();
        g.drivecamera.hide();
    }
    if (levelIn({0, 1, 3, 4, 5, 7, 8})) {
        cube.child(0).child(0).hide();
        carChild(0).show();
    } else if (levelIn({2, 6, 9})) {
        cube.child(0).child(0).hide();
        gm().signalsactiv.hide();
        carChild(0).show();
    }
    if (level() >= 10 && level() <= 14) {
        // The driving-mode finish plays the zone's own celebration first, seen through the zone's own
        // camera looking back at the car where it comes to rest.
        cube.child(6).show();
        cube.child(0).show();
        cube.child(5).hide();
        for (int c = 1; c <= 3; ++c) rules::setAnimatorEnabled(*cube.child(c), true);
        co_await wait(1.5);
        cube.child(4).show();
        gm().Alll_pnls.hide();
        gm().Snow_of_btn.hide();
        gm().snowOffer.hide();
    }
    co_await wait(4);
    {
        Gamemanager& g = gm();
        g.schoolCongratsPanel.hide();
        g.victorypnl.show();
        g.musicSchool.hide();
        g.music_Driving->stop();
    }
    co_await wait(2);
    gm().victorypnl.hide();
    gm().Completepanel.show();
    co_await wait(2);
    if (gm().mode_unlock->activeInHierarchy()) gm().pnl1.show();
    hidePlayerCar();
    gm().mode_unlock.hide();
}

Sequence Gameplaynew::showCompletepanel() {
    levelDecided_ = true;
    rules::silenceEngine(gameObject());
    co_await wait(4);
    changeCoins(200);
    gm().Music_parkngmode->stop();
    gm().congratsPanel.hide();
    gm().victorypnl.show();
    co_await wait(2.5);
    gm().victorypnl.hide();
    gm().Completepanel_parking.show();
    co_await wait(0.5);
    hidePlayerCar();
}

}  // namespace stopline
