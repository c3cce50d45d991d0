/*
 * Judges a one-touch level from the car's trigger and collision notifications. Entering a zone
 * pays coins or swaps the controls, touching an obstacle counts a strike, and staying in the
 * finish zone hands the car to the game. Anything that takes time runs as a sequence, started by
 * name, which waits between panels. The strike count, the finish zone remembered in `cube` and the
 * objects reached through the controller tie these paths together.
 */
#include "rules/gameplay_one_touch.h"

#include "level/gamemanager_2.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "rules/rule_effects.h"
#include "state/progress.h"
#include "world/car_drag.h"

namespace stopline {

namespace {
// The controller's bindings; an empty instance is logged and reads as empty bindings.
Gamemanager_2& manager() { return *Gamemanager_2::inst; }

// Finds a component by its type name and reports a missing object or component as a scene fault.
// Callers cast the result statically, so the name passed in must be that of the type they cast to.
Component* componentOn(const ObjectRef& o, const char* type) {
    GameObject* g = o.get();
    if (!g) {
        reportSceneFault(std::string("Gameplay_one_Touch: no object to find a ") + type + " on");
        return nullptr;
    }
    Component* c = g->getComponent(type);
    if (!c) reportSceneFault(g->path() + " has no " + type);
    return c;
}
}  // namespace

// Runs before any strike can be judged: normal time is restored, this car becomes the current
// judge, and the count starts again from zero, since it is kept in the selection record and not in
// this class.
void Gameplay_one_Touch::awake() {
    engine().setTimeScale(1);
    instgame = CompRef<Gameplay_one_Touch>(this);
    failcount = 0;
}

// Clears the shared reference only while it still points here; if another judge has registered
// itself since, its entry has to survive this one's end.
void Gameplay_one_Touch::onDestroy() {
    if (instgame.get() == this) instgame = {};
}

void Gameplay_one_Touch::setDrag(float drag) { setCarDrag(ObjectRef(&gameObject()), drag, "Gameplay_one_Touch"); }

void Gameplay_one_Touch::setFace(bool on) {
    if (Image* img = imageemoji.get()) img->setEnabled(on);
    else reportSceneFault("Gameplay_one_Touch.imageemoji is empty");
}

void Gameplay_one_Touch::onTriggerEnter(GameObject& other) {
    // A zone already on its way out has paid: a second notice in the same frame changes nothing.
    if (other.isDestroyed()) return;
    // The zone is destroyed before anything is paid, so the isDestroyed() test above turns away a
    // repeated notice.
    if (other.name == "checkpoint") {
        engine().destroy(other);
        changeCoins(20);
        if (effects.empty()) {
            reportSceneFault("Gameplay_one_Touch.effects is empty");
        } else {
            // The list is known to hold something here; with no effects, size() - 1 would name no
            // valid entry. The choice is kept in `ps`.
            ps = effects[engine().randomRange(0, effects.size() - 1)];
            ps->play();
        }
        manager().checkpoint->play();
    } else if (other.name == "instration") {
        // The instruction zone swaps the real control for the dummy one and raises the drag to 5,
        // which slows the car.
        engine().destroy(other);
        Gamemanager_2& gm = manager();
        gm.playerbtndummy.show();
        gm.playerbtn.hide();
        setDrag(5);
    }
}

void Gameplay_one_Touch::onTriggerStay(GameObject& other) {
    if (other.name != "Finish") return;
    // The take-over disables the zone; a stay that still arrives for it must not pay a second time.
    if (cube == ObjectRef(&other)) return;
    finishTakeOver(other);
}

// Steps run in a fixed order. `cube` is set first because onTriggerStay compares against it, so a
// further stay for this zone returns early even if a later step only reports a fault. Most missing
// bindings are reported and skipped, and the result sequence still starts at the end.
void Gameplay_one_Touch::finishTakeOver(GameObject& zone) {
    Gamemanager_2& gm = manager();
    GameObject& car = gameObject();
    // 1.
    cube = ObjectRef(&zone);
    // 2. The controller drives as if the control were held.
    if (Component* c = componentOn(streeing, DriveControl::kTypeName)) static_cast<DriveControl*>(c)->pressed = true;
    // 3. The player's input stops reaching the car.
    if (Component* c = componentOn(streeing, "Streeing")) c->setEnabled(false);
    if (Component* c = componentOn(streeing, PointerTrigger::kTypeName)) c->setEnabled(false);
    // 4.
    engine().log("valse");
    // 5. Position first, then rotation.
    if (GameObject* to = gm.speed_car_pos[MainMenuState::LevelNo3].get()) {
        // LevelNo3 selects the target pose. An empty entry leaves the car where it is, without a
        // report.
        car.setPosition(to->position());
        car.setRotation(to->rotation());
    }
    // 6.
    if (zone.childCount() > 0) zone.child(0).show();
    else reportSceneFault(zone.path() + " has no first child to show");
    gm.drivecam.hide();
    if (auto* box = zone.getComponent<BoxCollider>()) box->setEnabled(false);
    else reportSceneFault(zone.path() + " has no BoxCollider");
    // 7.
    if (auto* vc = car.getComponent<VehicleController>()) vc->maxspeed = 2500;
    else reportSceneFault(car.path() + " has no VehicleController");
    // Replaces the drag of 5 that an instruction zone may have set, so the car can drive on by
    // itself.
    setDrag(kDrivingDrag);
    // 8.
    if (GameObject* b = gm.Button.get()) Input::simulatePointerDown(*b);
    else reportSceneFault("Gamemanager_2.Button is empty");
    // 9.
    gm.playerbtn.hide();
    gm.allsoundss.hide();
    startSequence("Finishcall");
}

void Gameplay_one_Touch::onCollisionEnter(GameObject& other) {
    if (other.tag != "fail") return;
    strike(other);
}

// Counts one strike and shows its effect. Strikes 1, 2 and 3 hide markers 0, 1 and 2, and the
// third also removes the control and starts the failure. The tests are for equality, so a fourth
// strike still shows a face but does not start the failure again.
void Gameplay_one_Touch::strike(const GameObject& hit) {
    Gamemanager_2& gm = manager();
    // 1.
    ++failcount;
    rules::noteStrike(failcount, hit);
    // 2.
    if (sprites.empty()) {
        reportSceneFault("Gameplay_one_Touch.sprites is empty");
    } else if (Image* img = imageemoji.get()) {
        // Without sprites the image keeps the one it had, and setFace() below still shows it.
        img->setSprite(sprites[engine().randomRange(0, sprites.size() - 1)]);
    }
    setFace(true);
    // 3. to 5.
    if (failcount == 1) {
        // Only the first strike brings the reverse arrow and its instruction in line with the
        // reverse flag.
        if (MainMenuState::reverse) {
            gm.greenArrow.show();
            gm.reversrinstrtion.show();
        } else {
            gm.greenArrow.hide();
            gm.reversrinstrtion.hide();
            MainMenuState::reverse = false;
        }
        heaalthbar[0].hide();
    }
    if (failcount == 2) heaalthbar[1].hide();
    if (failcount == 3) {
        heaalthbar[2].hide();
        gm.playerbtn.hide();
        startSequence("failcall");
    }
    // 6.
    startSequence("crycall");
}

Sequence Gameplay_one_Touch::crycall() {
    co_await wait(2);
    setFace(false);
}

// Timeline from the third strike: sounds off and drag 5 at once, the loss panel at 2 s, the failed
// panel at 6 s, and the car hidden at 6.5 s. The controller is looked up again after each wait, so
// no reference to it is held across a suspension.
Sequence Gameplay_one_Touch::failcall() {
    manager().allsoundss.hide();
    setDrag(5);
    co_await wait(2);
    setFace(false);
    manager().losspnl.show();
    manager().musicgameplay->stop();
    rules::silenceEngine(gameObject());
    co_await wait(4);
    manager().losspnl.hide();
    manager().FailedPnl.show();
    co_await wait(0.5);
    gameObject().hide();
}

// Timeline from the take-over: the congratulations panel and 500 coins at once, the victory panel
// at 4 s, the complete panel at 6.5 s, and the chosen car hidden at 7 s. The coins are paid before
// the first wait, so they do not depend on the rest of the sequence running.
Sequence Gameplay_one_Touch::Finishcall() {
    manager().congratsPanel.show();
    changeCoins(500);
    rules::silenceEngine(gameObject());
    co_await wait(4);
    manager().victorypnl.show();
    manager().congratsPanel.hide();
    manager().allsoundss.hide();
    manager().musicgameplay->stop();
    co_await wait(2.5);
    manager().victorypnl.hide();
    manager().Completepanel.show();
    co_await wait(0.5);
    manager().playercars[MainMenuState::CarNo].hide();
}

// The sequence names here are the strings given to startSequence() above; renaming one means
// changing both places.
STOPLINE_COMPONENT(Gameplay_one_Touch) {
    t.field("effects", &Gameplay_one_Touch::effects)
        .field("ps", &Gameplay_one_Touch::ps)
        .field("cube", &Gameplay_one_Touch::cube)
        .field("heaalthbar", &Gameplay_one_Touch::heaalthbar)
        .field("sprites", &Gameplay_one_Touch::sprites)
        .required("imageemoji", &Gameplay_one_Touch::imageemoji)
        .required("streeing", &Gameplay_one_Touch::streeing)
        .sequence("crycall", &Gameplay_one_Touch::crycall)
        .sequence("failcall", &Gameplay_one_Touch::failcall)
        .sequence("Finishcall", &Gameplay_one_Touch::Finishcall);
}

namespace {
[[maybe_unused]] const bool staticsRegistered = [] {
    // "Gameplay_one_Touch.failcount" belongs to the selection record and is registered there.
    auto& r = StaticRegistry::instance();
    // Registers a function that returns the reference, not an address: the statics are
    // thread_local, so each call yields the calling thread's own copy.
    r.add("Gameplay_one_Touch.instgame", []() -> auto& { return Gameplay_one_Touch::instgame; });
    r.add("Gameplay_one_Touch.counterForSpeed", []() -> auto& { return Gameplay_one_Touch::counterForSpeed; });
    return true;
}();
}  // namespace

}  // namespace stopline
