/*
 * Applies the driving rules to the player car. Trigger notifications are matched by zone name or
 * tag, and each match shows hints, moves coins, changes the car's drag or starts a named sequence
 * for the timed part; collisions count strikes, and update() watches the speed on one level.
 * Panels, sounds and counters are reached through the controller, so it must be in place before a
 * rule fires. The strike count, the speed latch, the zone in `cube` and the list of stops underway
 * carry state from one notification to the next.
 */
#include "rules/gameplaynew.h"

#include <algorithm>

#include "level/gamemanager.h"
#include "platform/media/audio_source.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "rules/rule_effects.h"
#include "state/progress.h"
#include "world/car_drag.h"

namespace stopline {

// Binds the scene fields by name. The names are what scene data refers to, so they have to stay as
// they are even where the spelling is odd.
STOPLINE_COMPONENT(Gameplaynew) {
    t.field("cube", &Gameplaynew::cube)
        .field("effects", &Gameplaynew::effects)
        .field("ps", &Gameplaynew::ps)
        .field("heaalthbar", &Gameplaynew::heaalthbar)
        .field("Finishcam", &Gameplaynew::Finishcam)
        .field("redcolor", &Gameplaynew::redcolor);
    // Makes the sequences startable by name. The rules pass these same strings to startSequence()
    // and stopSequence(), so a name has to be changed on both sides.
    t.sequence("ShowCoinimage", &Gameplaynew::ShowCoinimage)
        .sequence("showAnimator", &Gameplaynew::showAnimator)
        .sequence("coinscall", &Gameplaynew::coinscall)
        .sequence("Stopplz7call", &Gameplaynew::Stopplz7call)
        .sequence("snowpnlcall", &Gameplaynew::snowpnlcall)
        .sequence("delaycall", &Gameplaynew::delaycall)
        .sequence("doublelinecall", &Gameplaynew::doublelinecall)
        .sequence("Stopplzcall2", &Gameplaynew::Stopplzcall2)
        .sequence("Stopplzcall", &Gameplaynew::Stopplzcall)
        .sequence("peoplemove2call", &Gameplaynew::peoplemove2call)
        .sequence("speedcall", &Gameplaynew::speedcall)
        .sequence("failcall", &Gameplaynew::failcall)
        .sequence("showFailpanel", &Gameplaynew::showFailpanel)
        .sequence("Finishcall", &Gameplaynew::Finishcall)
        .sequence("showCompletepanel", &Gameplaynew::showCompletepanel);
}

namespace {
// Scenarios and tools read the judge of the scene as "Gameplaynew.intnc"; each scenario file starts
// without one.
[[maybe_unused]] const bool registeredStatics = [] {
    StaticRegistry::instance().add("Gameplaynew.intnc", []() -> auto& { return Gameplaynew::intnc; });
    return true;
}();

constexpr float kSpeedLimit = 50;   // the speed-check level's limit
constexpr float kYieldSpeed = 30;   // entering a yield zone this fast is a violation
constexpr float kStoppedSpeed = 1;  // at or below this the car counts as standing
// The LevelNo2 value for which update() checks the speed; on other levels it returns at once.
constexpr int kSpeedCheckLevel = 3;

void destroyZone(GameObject& zone) { engine().destroy(zone); }
}  // namespace

// ---- shared terms of the rules ----

Gamemanager& Gameplaynew::gm() const {
    // An empty controller reference is a scene fault: CompRef logs it and hands out a stand-in.
    return *Gamemanager::instance;
}

// hint() and instruction() index two different panel lists, so the same number means a different
// panel in each.
ObjectRef Gameplaynew::hint(int n) const { return gm().startscenecpnls[n]; }
ObjectRef Gameplaynew::instruction(int n) const { return gm().All_pnls[n]; }

// All the judge's sounds share one AudioSource: each call replaces its clip, so a new sound takes
// the place of the one before.
void Gameplaynew::sound(int n) const {
    Gamemanager& g = gm();
    AudioSource& src = *g.sound;
    src.clip = g.allsounds[n];
    src.play();
}

// Returns null after reporting a car without a Rigidbody, so callers test the result before using
// it.
Rigidbody* Gameplaynew::body() const {
    auto* rb = gameObject().getComponent<Rigidbody>();
    if (!rb) reportSceneFault("Gameplaynew: the player car " + gameObject().path() + " has no Rigidbody");
    return rb;
}

VehicleController* Gameplaynew::vehicle() const {
    auto* vc = gameObject().getComponent<VehicleController>();
    if (!vc) reportSceneFault("Gameplaynew: the player car " + gameObject().path() + " has no VehicleController");
    return vc;
}

void Gameplaynew::drag(float d) const { setCarDrag(ObjectRef(&gameObject()), d, "Gameplaynew"); }

// A car without a VehicleController reads as speed 0, which the stop rows take as standing and the
// yield row as slow enough.
float Gameplaynew::carSpeed() const {
    VehicleController* vc = vehicle();
    return vc ? vc->speed : 0.0f;
}

ObjectRef Gameplaynew::carChild(int k) const { return gameObject().child(k); }

ObjectRef Gameplaynew::levelChild(int k) const { return gm().levelContents[MainMenuState::LevelNo2].child(k); }

void Gameplaynew::hidePlayerCar() const { gm().playercars[MainMenuState::CarNo].hide(); }

// The target's rotation is taken at once; only the position is spread over kGlideSeconds. A
// missing target is reported and leaves the car untouched.
void Gameplaynew::glideTo(const ObjectRef& target) const {
    GameObject* t = target.get();
    if (!t) {
        reportSceneFault("Gameplaynew: the glide target is missing");
        return;
    }
    gameObject().setLocalRotation(t->rotation());
    rules::glide(gameObject(), t->position(), kGlideSeconds);
}

// Takes 20 coins and shows the matching animation. Hiding it again is up to the caller's row or
// its sequence.
void Gameplaynew::penaltyShown() const {
    changeCoins(-20);
    gm().coinreverse.show();
}

void Gameplaynew::awardShown() const {
    changeCoins(20);
    gm().coinsanimation.show();
}

// Counts the strike and hides its marker, but does not fail the level: the caller looks at
// failcount afterwards, because the two kinds of obstacle start different failure sequences.
void Gameplaynew::strike(const GameObject& hit, bool withSound) {
    ++failcount;
    rules::noteStrike(failcount, hit);
    if (withSound) sound(0);
    // Exactly one marker per count: the fourth and later strikes hide nothing more.
    if (failcount == 1) heaalthbar[0].hide();
    if (failcount == 2) heaalthbar[1].hide();
    if (failcount == 3) heaalthbar[2].hide();
}

// ---- notifications ----

void Gameplaynew::awake() {
    // The count is cleared here so that a new judge starts with no strikes against it.
    failcount = 0;
    intnc = CompRef<Gameplaynew>(this);
}

// Works as a latch on counterForSpeed, so that crossing the limit acts once and not every frame.
// Going from 49 to 50 sets it to 1, shows hint 16 and starts "speedcall"; staying above does
// nothing more; dropping to 49.9 sets it back to 0, starts "Stopplzcall2" and stops "speedcall".
void Gameplaynew::update() {
    if (MainMenuState::LevelNo2 != kSpeedCheckLevel) return;
    // Reads the car chosen in the menu state, not the object this judge sits on.
    auto* vc = gm().playercars[MainMenuState::CarNo].getComponent<VehicleController>();
    if (!vc) {
        reportSceneFault("Gameplaynew: the chosen player car has no VehicleController");
        return;
    }
    float speed = vc->speed;  // NaN passes neither test
    if (speed >= kSpeedLimit && counterForSpeed == 0) {
        counterForSpeed = 1;
        hint(16).show();
        startSequence("speedcall");
        return;
    }
    if (speed < kSpeedLimit && counterForSpeed >= 1) {
        counterForSpeed = 0;
        startSequence("Stopplzcall2");
        stopSequence("speedcall");
    }
}

// The rows are separate tests, not an else chain, so a zone whose name and tag both match runs
// both rows, in the order written here.
void Gameplaynew::onTriggerEnter(GameObject& zone) {
    Gamemanager& g = gm();
    // These are references into the zone, and the rows after a destroyZone() still read them. The
    // zone object therefore has to outlive this call even once it has been marked for destruction.
    const std::string& name = zone.name;
    const std::string& tag = zone.tag;
    ObjectRef zoneRef(&zone);
    auto collider = [&] { return rules::colliderOf(zone); };

    if (name == "Coins") {
        changeCoins(10);
        g.coinsadd.show();
        startSequence("ShowCoinimage");
        destroyZone(zone);
    }
    if (name == "pnl") {
        hint(8).hide();
        hint(18).hide();
        destroyZone(zone);
    }
    if (tag == "Animationup" || name == "Animationup") {
        if (Rigidbody* rb = body()) {
            // Kinematic for an instant: the body stops dead and drives on from rest.
            rb->setKinematic(true);
            rb->setKinematic(false);
        }
        // With its collider off the zone cannot start the ramp a second time.
        rules::setColliderEnabled(collider(), false);
        if (VehicleController* vc = vehicle()) vc->speed = 0;
        if (Rigidbody* rb = body()) {
            // Leaves the body free to move in X and Y and to turn, but locks Z, so the car cannot
            // travel along that axis.
            rb->freezePositionX = rb->freezePositionY = false;
            rb->freezeRotationX = rb->freezeRotationY = rb->freezeRotationZ = false;
            rb->freezePositionZ = true;
        }
        rules::setAnimatorEnabled(zone, true);
        g.playerbtn.hide();
        startSequence("showAnimator");
    }
    if (tag == "AnimationRight") {
        // Saves the drag only for the first ramp in a row. If a second ramp were entered while the
        // first still holds, rb->drag would already be kRampDrag, and saving it would lose the
        // driving value.
        if (Rigidbody* rb = body(); rb && !rampHolding_) {
            dragBeforeRamp_ = rb->drag;
            rampHolding_ = true;
        }
        drag(kRampDrag);
        rules::setAnimatorEnabled(zone, true);
        g.playerbtn.hide();
        startSequence("showAnimator");
    }
    if (name == "fuel_bar") {
        // The zone is kept and only its collider is switched off, which is enough to make the row
        // run once. The drag of 5 slows the car while the instruction is up.
        rules::setColliderEnabled(collider(), false);
        g.Fuel_bar.show();
        instruction(7).show();
        g.pnlblk.show();
        drag(5);
    }
    if (name == "snowpnl") {
        rules::setColliderEnabled(collider(), false);
        g.snowOfferAnimator->setEnabled(true);
        startSequence("snowpnlcall");
    }
    if (name == "turn_left") {
        // The turn zones work like the fuel zone but are destroyed, as nothing in their rows needs
        // them again.
        destroyZone(zone);
        g.pnlblk.show();
        instruction(1).show();
        drag(5);
    }
    if (name == "turn_Right") {
        destroyZone(zone);
        instruction(2).show();
        g.pnlblk.show();
        drag(5);
    }
    if (name == "doubleline") {
        // Keeps the zone reachable after this call returns, since startSequence() is given nothing
        // but a name.
        cube = zoneRef;
        startSequence("delaycall");
    }
    if (name == "signlred") {
        cube = zoneRef;
        // Entering on red only warns; the 20 coins are taken in onTriggerExit, when the car leaves
        // the zone. Child 0 is shown for as long as the car is inside.
        hint(13).show();
        zone.child(0).show();
        startSequence("Stopplzcall2");
    }
    if (name == "Yellowlight") {
        cube = zoneRef;
        zone.child(0).show();
        startSequence("Stopplzcall2");
    }
    if (name == "greenlight") {
        cube = zoneRef;
        // Green pays on entry, unlike red, which charges on exit. Yellow, above, moves no coins
        // either way.
        awardShown();
        hint(10).show();
        zone.child(0).show();
        startSequence("Stopplzcall2");
    }
    if (name == "checkpoint") {
        destroyZone(zone);
        if (effects.empty()) {
            reportSceneFault("Gameplaynew.effects is empty");
        } else {
            // The empty case is dealt with first, because size() - 1 is an index only when the
            // list holds something.
            ps = effects[engine().randomRange(0, effects.size() - 1)];
            ps->play();
        }
        g.checkpointsound->play();
        awardShown();
        startSequence("coinscall");
    }
    if (name == "Finish") {
        // The zone named "Finish" leaves its panels to the "Finishcall" sequence, while the
        // "FinishP" tag below shows the congratulations panel and the finish camera at once and
        // leaves only the rest to a sequence.
        cube = zoneRef;
        rules::setColliderEnabled(collider(), false);
        drag(5);
        g.playerbtn.hide();
        startSequence("Finishcall");
    }
    if (tag == "FinishP") {
        rules::setColliderEnabled(collider(), false);
        drag(6);
        g.playerbtn.hide();
        g.congratsPanel.show();
        Finishcam.show();
        startSequence("showCompletepanel");
    }
    if (name == "yield") {
        // The limit itself counts as too fast: 30 costs 20 coins, 29.9 earns 20. Both outcomes end
        // in the same sequence.
        if (carSpeed() >= kYieldSpeed) {
            rules::setColliderEnabled(collider(), false);
            hint(22).show();
            penaltyShown();
        } else {
            hint(10).show();
            awardShown();
        }
        startSequence("Stopplzcall2");
    }
    if (name == "yieldhint") {
        hint(23).show();
        startSequence("Stopplz7call");
    }
    if (name == "notenter") {
        // The penalty falls on entry. The hint and the coin animation stay up until onTriggerExit
        // hides them, as no sequence is started here.
        hint(25).show();
        penaltyShown();
        sound(0);
    }
    // Both signal lists need at least five entries, since the loops index them without asking for
    // their size.
    if (name == "false")
        for (int i = 0; i < 5; ++i) g.signaslsfsalse[i].hide();
    if (name == "false2")
        for (int i = 0; i < 5; ++i) g.signaslsfsalse2[i].hide();
}

void Gameplaynew::onTriggerStay(GameObject& zone) {
    const std::string& name = zone.name;
    // Every step in the zone repeats the row; what ends it is the stop sequence disabling the zone.
    if (name == "Stopplz") warnUntilStopped(zone, 11, "Stopplzcall");
    if (name == "peoplemove") warnUntilStopped(zone, 18, "Stopplzcall");
    if (name == "peoplemove2") warnUntilStopped(zone, 18, "peoplemove2call");
}

// A stop row: hint 8 and the warning hint with sound 5 while the car rolls; once it stands, the hints go
// and the row's stop sequence takes over.
void Gameplaynew::warnUntilStopped(GameObject& zone, int warning, const char* stopSequence) {
    // Repeats on every stay, so showing the hints has to be harmless when they are already up. In
    // the step where the car is found standing, at speed 1 or less, the hints shown just above are
    // hidden again within the same call.
    cube = ObjectRef(&zone);
    hint(8).show();
    hint(warning).show();
    sound(5);
    if (carSpeed() <= kStoppedSpeed) {
        hint(8).hide();
        hint(warning).hide();
        // Standing still reports a stay every physics step; the stop it makes pays once.
        if (!stopUnderway(zone)) startSequence(stopSequence);
    }
}

// Looks the zone up by reference in the list of stops already started. While it is listed, further
// stays do not start its sequence again.
bool Gameplaynew::stopUnderway(const GameObject& zone) const {
    const ObjectRef z(&zone);
    return std::find(stopsUnderway_.begin(), stopsUnderway_.end(), z) != stopsUnderway_.end();
}

// Removes every entry equal to the zone and does nothing if there is none, so it can be called for
// a car that never stopped.
void Gameplaynew::stopEnded(const ObjectRef& zone) { std::erase(stopsUnderway_, zone); }

// Charges for leaving a red light or a stop zone. Each stop row first takes its zone off the
// underway list, so that coming back can start a new stop, then swaps the warning hints for hint 9
// and takes 20 coins.
void Gameplaynew::onTriggerExit(GameObject& zone) {
    Gamemanager& g = gm();
    const std::string& name = zone.name;
    if (name == "greenlight") zone.child(0).hide();
    if (name == "Yellowlight") zone.child(0).hide();
    if (name == "signlred") {
        sound(12);
        hint(15).show();
        penaltyShown();
        zone.child(0).hide();
        startSequence("Stopplzcall2");
    }
    if (name == "Stopplz") {
        stopEnded(ObjectRef(&zone));
        hint(8).hide();
        hint(11).hide();
        hint(9).show();
        penaltyShown();
        startSequence("Stopplzcall2");
    }
    if (name == "peoplemove") {
        stopEnded(ObjectRef(&zone));
        hint(8).hide();
        hint(18).hide();
        hint(9).show();
        penaltyShown();
        startSequence("Stopplzcall2");
    }
    if (name == "notenter") {
        // Undoes what entering this zone showed; the coins taken then are not returned.
        hint(25).hide();
        g.coinreverse.hide();
    }
    if (name == "peoplemove2") {
        stopEnded(ObjectRef(&zone));
        hint(8).hide();
        hint(18).hide();
        hint(9).show();
        penaltyShown();
        startSequence("Stopplzcall2");
    }
}

// The tags "fail" and "Fail" differ by more than case. The first is a strike with sound that leads
// to "failcall"; the second also paints the obstacle red, costs 10 coins, flashes the vignette,
// and leads to "showFailpanel".
void Gameplaynew::onCollisionEnter(GameObject& other) {
    Gamemanager& g = gm();
    if (other.tag == "fail") {
        strike(other, true);
        // Tests for exactly 3, so a fourth strike does not start the failure again.
        if (failcount == 3) startSequence("failcall");
    }
    if (other.tag == "Fail" || other.name == "Fail") {
        if (auto* r = other.getComponent<MeshRenderer>()) r->material = redcolor;
        else reportSceneFault("Gameplaynew: obstacle " + other.path() + " has no MeshRenderer");
        changeCoins(-10);
        PostEffect::vignetteOn = true;
        rules::vignetteFlash();
        g.Coinimage.show();
        startSequence("ShowCoinimage");
        // Passes false because strike() would otherwise play sound 0, which belongs to the other
        // kind of obstacle. It runs before the test below, which needs the new count.
        strike(other, false);
        if (failcount == 3) {
            drag(2.5f);
            g.playerbtn.hide();
            startSequence("showFailpanel");
        }
    }
}

}  // namespace stopline
