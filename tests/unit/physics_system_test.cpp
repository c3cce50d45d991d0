// The physics system through the engine: trigger and collision notifications as components get
// them, bodies and their settings, the vehicle controller, and the waypoint follower.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_system.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline::testing {

// Writes every notification it gets as "label:kind Other".
class PhysRecorder : public Component {
public:
    STOPLINE_TYPE_NAME(PhysRecorder);
    // Tells recorders apart in the shared log. It stays "?" until the scene's label field or a
    // test sets it.
    std::string label = "?";
    // One list shared by every recorder, so the order of its entries is the order of delivery
    // across objects. It outlives a single test, which is why the fixture clears it.
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    void onTriggerEnter(GameObject& o) override { log().push_back(label + ":enter " + o.name); }
    void onTriggerStay(GameObject& o) override { log().push_back(label + ":stay " + o.name); }
    void onTriggerExit(GameObject& o) override { log().push_back(label + ":exit " + o.name); }
    void onCollisionEnter(GameObject& o) override { log().push_back(label + ":collide " + o.name); }
};

// Registering the field lets the scene JSON below give each recorder its own label.
STOPLINE_COMPONENT(PhysRecorder) { t.field("label", &PhysRecorder::label); }

namespace {

// The car (a body with its collider on a child, as the game's car models have it), a trigger zone,
// a thin wall and a disabled recorder that must never hear anything.
const char* kScene = R"({"objects": [
  {"name": "Car", "position": [0, 0, -20], "components": [
     {"type": "Rigidbody"}, {"type": "VehicleController", "maxspeed": 85},
     {"type": "PhysRecorder", "label": "car"},
     {"type": "PhysRecorder", "label": "muted", "enabled": false}],
   "children": [{"name": "Body", "components": [{"type": "BoxCollider", "size": [2, 1.5, 4]}]}]},
  {"name": "ZoneRoot", "children": [
     {"name": "Zone", "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 6]},
        {"type": "PhysRecorder", "label": "zone"}]}]},
  {"name": "Crate", "position": [50, 0, 0], "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]},
  {"name": "Wall", "position": [0, 0, 60], "components": [
     {"type": "BoxCollider", "size": [20, 3, 0.1]}, {"type": "PhysRecorder", "label": "wall"}]}
]})";

// Loads the scene anew for each test. Its members are public because the functions in EndCase
// reach the world through a PhysicsScene reference.
class PhysicsScene : public ::testing::Test {
public:
    PhysicsScene() : w({{"P", kScene}}) {
        w.load("P");
        // Cleared after the load, so neither an earlier test in the same process nor the load
        // itself leaves entries for the first drain.
        PhysRecorder::log().clear();
    }
    // One frame of exactly one fixed step.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) w.engine().runFrame(w.engine().fixedDeltaTime());
    }
    // Returns what was recorded since the last drain, joined in order of delivery, and empties the
    // log. An expectation on it therefore covers only the steps in between, and an empty string
    // means that nobody was told anything.
    std::string drain() {
        std::string s = joined(PhysRecorder::log());
        PhysRecorder::log().clear();
        return s;
    }
    GameObject& car() { return w.obj("/Car"); }
    GameObject& zone() { return w.obj("/ZoneRoot/Zone"); }
    Rigidbody& rb() { return *car().getComponent<Rigidbody>(); }
    GameObject& crate() { return w.obj("/Crate"); }
    Rigidbody& crateRb() { return *crate().getComponent<Rigidbody>(); }
    VehicleController& vc() { return *car().getComponent<VehicleController>(); }
    // Places the car's centre directly, without driving it there. The car's box is 4 m deep and
    // the zone's 6 m, so with the zone at the origin they overlap while z lies between -5 and 5.
    void putCarAt(float z) { car().setPosition({0, 0, z}); }

    TestWorld w;
};

TEST_F(PhysicsScene, EnterStayEachStepExitToBothObjects) {
    step();
    EXPECT_EQ(drain(), "");
    putCarAt(0);
    step();
    // The car's collider sits on its child Body, yet both entries speak of Car: for a collider on
    // a body, the body's object is told and named. The zone has no body, so its own object is.
    EXPECT_EQ(drain(), "car:enter Zone zone:enter Car");
    step(3);
    // Three steps give three stays for each side, with no second enter. The exact string also
    // fixes the order, car before zone in every step.
    EXPECT_EQ(drain(), "car:stay Zone zone:stay Car car:stay Zone zone:stay Car car:stay Zone zone:stay Car");
    putCarAt(-20);
    step();
    EXPECT_EQ(drain(), "car:exit Zone zone:exit Car");
    step(2);
    EXPECT_EQ(drain(), "");
}

TEST_F(PhysicsScene, NoNotificationsBetweenStepsOrWithoutOverlap) {
    putCarAt(0);
    // Frames shorter than a step: only frames that run a step notify.
    for (int i = 0; i < 6; ++i) w.engine().runFrame(0.01);
    // Six frames of 0.01 s add up to 0.06 s, which is three fixed steps of 0.02 s: one enter and
    // two stays. The frames that only gather time add nothing.
    EXPECT_EQ(drain(), "car:enter Zone zone:enter Car car:stay Zone zone:stay Car car:stay Zone zone:stay Car");
}

// Ways of ending a pair while the car is inside; none of them gives an exit, and switching back on
// while inside enters anew.
struct EndCase {
    const char* name;
    // off ends the overlap without moving the car, and on undoes exactly that. The test calls them
    // in turn several times, so each pair must be repeatable.
    std::function<void(PhysicsScene&)> off, on;
};

// The parameter is an index into endCases(), not the case itself.
class PhysicsEndPair : public PhysicsScene, public ::testing::WithParamInterface<int> {};

const std::vector<EndCase>& endCases() {
    static const std::vector<EndCase> cases = {
        {"zone collider disabled", [](PhysicsScene& s) { s.w.obj("/ZoneRoot/Zone").getComponent<BoxCollider>()->setEnabled(false); },
         [](PhysicsScene& s) { s.w.obj("/ZoneRoot/Zone").getComponent<BoxCollider>()->setEnabled(true); }},
        {"zone hidden", [](PhysicsScene& s) { s.w.obj("/ZoneRoot/Zone").hide(); },
         [](PhysicsScene& s) { s.w.obj("/ZoneRoot/Zone").show(); }},
        {"zone parent hidden", [](PhysicsScene& s) { s.w.obj("/ZoneRoot").hide(); },
         [](PhysicsScene& s) { s.w.obj("/ZoneRoot").show(); }},
        {"car hidden", [](PhysicsScene& s) { s.w.obj("/Car").hide(); }, [](PhysicsScene& s) { s.w.obj("/Car").show(); }},
        {"car collider disabled", [](PhysicsScene& s) { s.w.obj("/Car/Body").getComponent<BoxCollider>()->setEnabled(false); },
         [](PhysicsScene& s) { s.w.obj("/Car/Body").getComponent<BoxCollider>()->setEnabled(true); }},
    };
    return cases;
}

TEST_P(PhysicsEndPair, SwitchedOffInsideGivesNoExitAndBackOnEntersAgain) {
    const EndCase& c = endCases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    putCarAt(0);
    // The first step enters and the second stays. Draining both makes sure the pair is already
    // established when it is switched off.
    step(2);
    drain();
    c.off(*this);
    step(3);
    EXPECT_EQ(drain(), "") << "no exit, no stay";
    c.on(*this);
    step();
    EXPECT_EQ(drain(), "car:enter Zone zone:enter Car");
    // Off and on again between two steps: the pair still ends and enters anew.
    c.off(*this);
    c.on(*this);
    step();
    EXPECT_EQ(drain(), "car:enter Zone zone:enter Car");
    // Off inside, out while off, on outside: nothing at all.
    c.off(*this);
    // This step runs while the pair is switched off, so the pair is gone before the car leaves.
    // Switching back on then finds the car 20 m away and has nothing to report.
    step();
    putCarAt(-20);
    step();
    c.on(*this);
    step(2);
    EXPECT_EQ(drain(), "");
}

// Range leaves out its upper end, so this runs indices 0 to 4, one for each entry of endCases(). A
// new case needs a higher bound here or it never runs, and a bound above the list's size would
// index past its end.
INSTANTIATE_TEST_SUITE_P(EndCases, PhysicsEndPair, ::testing::Range(0, 5));

TEST_F(PhysicsScene, DestroyedZoneGoesWithoutExitAndItsColliderLeavesTheWorld) {
    putCarAt(0);
    step(2);
    drain();
    size_t before = w.engine().system<PhysicsSystem>()->world().colliderCount();
    // destroy takes effect at the end of the frame, so the step inside the next frame still finds
    // the zone and reports a stay.
    w.engine().destroy(zone());
    step();
    EXPECT_EQ(drain(), "car:stay Zone zone:stay Car") << "still there until the frame ends";
    step(3);
    EXPECT_EQ(drain(), "");
    // Silence alone could also come from the recorder being gone. The count shows that the
    // collider itself left the physics world, and that no other collider went with it.
    EXPECT_EQ(w.engine().system<PhysicsSystem>()->world().colliderCount(), before - 1);
}

TEST_F(PhysicsScene, StaticColliderFollowsAMovedParent) {
    putCarAt(30);
    step();
    // Only the parent is moved. The zone has no body, so its collider has to pick up the new place
    // through the hierarchy. It was 30 m from the car in the step before, hence a plain enter.
    w.obj("/ZoneRoot").setPosition({0, 0, 30});
    step();
    EXPECT_EQ(drain(), "car:enter Zone zone:enter Car");
}

TEST_F(PhysicsScene, ZoneSpawnedOnTheCarEntersAtTheNextStep) {
    // At z 40 the car is clear of both the first zone and the wall at 60, so only the spawned zone
    // can add entries.
    putCarAt(40);
    step();
    GameObject& z = w.engine().createObject("Spawned");
    z.setPosition({0, 0, 40});
    auto& bc = z.addComponent<BoxCollider>();
    bc.setTrigger(true);
    bc.setSize({4, 3, 4});
    z.addComponent<PhysRecorder>().label = "spawned";
    step();
    EXPECT_EQ(drain(), "car:enter Spawned spawned:enter Car");
}

TEST_F(PhysicsScene, DriveIntoTheZoneByPhysics) {
    vc().maxspeed = 36;  // held at 10 m/s: 0.2 m a step
    vc().speed = 36;
    vc().pressed = true;
    int enterStep = -1, exitStep = -1;
    // Ends at the first exit. The limit of 400 steps, 80 m at this speed, keeps a car that never
    // gets out from looping forever.
    for (int i = 0; i < 400 && exitStep < 0; ++i) {
        step();
        for (auto& line : PhysRecorder::log()) {
            if (line == "car:enter Zone") enterStep = i;
            if (line == "car:exit Zone") exitStep = i;
        }
        // Without this the enter line would still be there in later steps, and enterStep would
        // move on to the latest one.
        PhysRecorder::log().clear();
    }
    // Fronts meet when the car's centre is 5 m before the zone's; backs part 5 m after it.
    ASSERT_GE(enterStep, 0);
    ASSERT_GE(exitStep, 0);
    // The car starts at -20 and touches the zone at -5, so it drives 15 m, or 75 steps of 0.2 m.
    // The index starts at 0, hence the + 1. The tolerance is just over one step of travel, as
    // contact is only seen at whole steps.
    EXPECT_NEAR((enterStep + 1) * 0.2, 15.0, 0.21);
    // The exit comes at +5, 25 m from the start, which is about step 125.
    EXPECT_NEAR((exitStep + 1) * 0.2, 25.0, 0.21);
}

TEST_F(PhysicsScene, DragBrakesByTheStepRule) {
    crateRb().velocity = {0, 0, 10};
    crateRb().drag = 5;
    step(10);
    // Each step multiplies the velocity by 1 - drag * step. With drag 5 and 0.02 s that is 0.9, so
    // ten steps leave 10 * 0.9^10, about 3.49. An exponential decay would give about 3.68 and
    // fail.
    EXPECT_NEAR(crateRb().velocity.z, 10 * std::pow(1 - 5 * 0.02, 10), 1e-4);
    crateRb().drag = 60;  // more than one step can take: the body stops, never reverses
    step();
    // Here the factor would be 1 - 60 * 0.02 = -0.2. It has to be cut off at zero, or the crate
    // would move backwards. The comparison is exact because zero is the result itself, not
    // something approached.
    EXPECT_EQ(crateRb().velocity.z, 0.0f);
}

TEST_F(PhysicsScene, DragBrakesTheCar) {
    vc().speed = 60;
    step();
    // Drag is set on the body but must show in the controller's speed, so the two may not drift
    // apart: the controller has to take over what the body lost.
    rb().drag = 5;  // the finish brake
    step(100);
    EXPECT_LT(vc().speed, 1.0f);
    rb().drag = 0.01f;
    vc().pressed = true;
    step(50);
    EXPECT_GT(vc().speed, 10.0f) << "released, it drives again";
}

TEST_F(PhysicsScene, ConstraintsHoldTheFrozenAxes) {
    crateRb().velocity = {3, 0, 4};
    crateRb().freezePositionX = true;
    step(10);
    // The velocity has an x part of 3, so only the constraint can keep x at 50. The z axis is free
    // and covers 4 m/s * 0.2 s = 0.8 m in the same ten steps.
    EXPECT_FLOAT_EQ(crate().position().x, 50.0f);
    EXPECT_NEAR(crate().position().z, 4 * 0.2, 1e-4);
    crateRb().freezePositionX = false;
    // The velocity is written again, so the check after the release does not depend on what the
    // frozen axis did to the old value.
    crateRb().velocity = {3, 0, 0};
    step(10);
    EXPECT_NEAR(crate().position().x, 50 + 3 * 0.2, 1e-4);
    // The car held along z only, as the game does on a ramp: it cannot drive on.
    rb().freezePositionZ = true;
    vc().speed = 50;
    glm::vec3 at = car().position();
    step(10);
    EXPECT_FLOAT_EQ(car().position().z, at.z);
}

TEST_F(PhysicsScene, KinematicStopsTheBodyAndAToggleStopsItDead) {
    crateRb().velocity = {0, 0, 10};
    step();
    // Written straight to the field, while the toggle further down goes through setKinematic. Both
    // ways have to work.
    crateRb().isKinematic = true;
    glm::vec3 at = crate().position();
    step(5);
    EXPECT_EQ(crate().position(), at);
    crateRb().isKinematic = false;
    crateRb().velocity = {0, 0, 10};
    step();
    // On and off again between steps, as the game stops a car: no motion is left.
    crateRb().setKinematic(true);
    // Both calls fall between two steps, so the body is not kinematic in the step before or the
    // step after. The stop must therefore come from the calls themselves, and the 10 m/s set
    // earlier must not come back.
    crateRb().setKinematic(false);
    at = crate().position();
    step(3);
    EXPECT_EQ(crate().position(), at);
}

TEST_F(PhysicsScene, CarAtTopSpeedStopsAtAThinWallAndTellsBoth) {
    // Leaves about 23 m between the car's front at 37 and the wall, which takes roughly a second
    // at full speed. The rest of the 200 steps press the car against the wall.
    putCarAt(35);
    vc().speed = 85;
    vc().pressed = true;
    for (int i = 0; i < 200; ++i) {
        step();
        // The car's front is 2 m ahead of its centre, and the near face of the 0.1 m wall is at
        // 59.95. At 85 km/h a step covers about 0.47 m, several times the wall's thickness, so a
        // check of end positions alone could jump over it. Testing at every step also catches a
        // car that passes and is pushed back.
        ASSERT_LT(car().position().z + 2, 60 - 0.05 + 1e-3) << "the car's front passed the wall at step " << i;
    }
    std::string log = drain();
    EXPECT_NE(log.find("car:collide Wall"), std::string::npos) << log;
    EXPECT_NE(log.find("wall:collide Car"), std::string::npos) << log;
    // The first and the last match are at the same place only if the line occurs once.
    EXPECT_EQ(log.find("car:collide Wall"), log.rfind("car:collide Wall")) << "one collision enter while touching";
    EXPECT_LT(vc().speed, 1.0f);
    // The muted recorder sits on the same object as the car's own, so the collision above did
    // reach its object and only the disabled flag kept it quiet.
    EXPECT_EQ(log.find("muted"), std::string::npos) << "disabled components hear nothing";
}

TEST_F(PhysicsScene, SpeedWrittenByTheGameTakesEffectAtOnce) {
    vc().pressed = true;
    step(100);
    EXPECT_GT(vc().speed, 40);
    vc().pressed = false;
    // Written from outside between steps. The controller must take this value as it stands and not
    // restore the speed it had reached.
    vc().speed = 0;
    step();
    EXPECT_LT(vc().speed, 0.5f);
    // Checks the body as well, since a controller that only reported zero would leave the car
    // rolling.
    EXPECT_LT(glm::length(rb().velocity), 0.2f);
}

TEST_F(PhysicsScene, FrozenCarStandsWhileItsSpeedReadsAsSet) {
    vc().speed = 40;
    vc().frozen = true;
    glm::vec3 at = car().position();
    step(20);
    // Exact equality: a frozen car may not creep by even a rounding error.
    EXPECT_EQ(car().position(), at);
    EXPECT_FLOAT_EQ(vc().speed, 40);
    vc().frozen = false;
    step();
    EXPECT_GT(car().position().z, at.z) << "it drives on from the speed it had";
}

TEST_F(PhysicsScene, HiddenCarComesBackWithItsColliderAttached) {
    putCarAt(0);
    step();
    drain();
    car().hide();
    step(2);
    // Moved while hidden, so the place it had when it was hidden must not be used when it is shown
    // again.
    putCarAt(-20);
    car().show();
    step();
    // Sets the body in motion directly. At a steady 20 m/s, the 15 m to the zone take about 38
    // steps, so the limit of 100 leaves room for some loss of speed.
    rb().velocity = {0, 0, 20};
    bool entered = false;
    for (int i = 0; i < 100 && !entered; ++i) {
        step();
        entered = drain().find("car:enter Zone") != std::string::npos;
    }
    EXPECT_TRUE(entered) << "the child collider rides on the body again";
}

// The physics system looks at a collider's shape again only when it was written: every way of
// writing it must reach the world. After each, the world's box equals that of a collider built fresh
// with the final values at the same place.
TEST(ColliderShapes, EveryWayOfWritingAShapeReachesTheWorld) {
    // The post is turned by 30 degrees and stands off the origin, so a centre or size applied
    // without the object's rotation or position gives a different box.
    const char* scene = R"({"objects": [
      {"name": "Post", "position": [3, 0, 4], "rotation": [0, 30, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]}
    ]})";
    // Writes through the type's field table and not through the setters. The ASSERT only leaves
    // this lambda, not the test, so a failed write is reported and the case still runs on.
    auto byField = [](BoxCollider& c, const char* field, const Value& v) {
        std::string err;
        ASSERT_TRUE(c.type().field(field)->set(c.type().self(&c), v, err)) << err;
    };
    struct Case {
        const char* what;
        std::function<void(BoxCollider&, GameObject&)> write;
        // The values the collider must end with, whatever route the write took. The fresh collider
        // is built from these.
        glm::vec3 center, size;
        bool trigger;
    };
    const Case cases[] = {
        {"size through the setter", [](BoxCollider& c, GameObject&) { c.setSize({4, 2, 6}); }, {0, 0, 0}, {4, 2, 6}, false},
        {"center through the setter", [](BoxCollider& c, GameObject&) { c.setCenter({1, 0, -2}); }, {1, 0, -2}, {1, 2, 1}, false},
        {"size as a scenario sets it", [&](BoxCollider& c, GameObject&) { byField(c, "size", glm::vec3(2, 2, 9)); }, {0, 0, 0}, {2, 2, 9}, false},
        {"center as a scenario sets it", [&](BoxCollider& c, GameObject&) { byField(c, "center", glm::vec3(0, 1, 3)); }, {0, 1, 3}, {1, 2, 1}, false},
        {"the trigger flag as a scenario sets it", [&](BoxCollider& c, GameObject&) { byField(c, "isTrigger", true); }, {0, 0, 0}, {1, 2, 1}, true},
        {"written while switched off, then switched on", [](BoxCollider& c, GameObject&) {
             c.setEnabled(false);
             c.setSize({5, 2, 5});
             c.setEnabled(true);
         }, {0, 0, 0}, {5, 2, 5}, false},
        {"written while its object is hidden, then shown", [](BoxCollider& c, GameObject& o) {
             o.setActive(false);
             c.setCenter({2, 0, 2});
             o.setActive(true);
         }, {2, 0, 2}, {1, 2, 1}, false},
        {"written twice, the last holds", [](BoxCollider& c, GameObject&) {
             c.setSize({7, 2, 7});
             c.setSize({3, 2, 8});
         }, {0, 0, 0}, {3, 2, 8}, false},
        {"written and written back", [](BoxCollider& c, GameObject&) {
             // Ends at the values it began with, so the box must be the original one and not the
             // size in between.
             c.setSize({7, 2, 7});
             c.setSize({1, 2, 1});
         }, {0, 0, 0}, {1, 2, 1}, false},
        {"size and trigger flag at once", [](BoxCollider& c, GameObject&) {
             c.setSize({6, 2, 2});
             c.setTrigger(true);
         }, {0, 0, 0}, {6, 2, 2}, true},
    };
    for (const Case& k : cases) {
        // A new world for each case, so that one case's writes cannot hide a missed update in the
        // next.
        TestWorld w({{"S", scene}});
        w.load("S");
        Engine& e = w.engine();
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i) e.runFrame(e.fixedDeltaTime());
        };
        // Runs a step with the scene's own values first, so the write is a later change and not
        // part of the collider's first reading.
        steps(1);
        GameObject& post = w.obj("/Post");
        BoxCollider& c = *post.getComponent<BoxCollider>();
        k.write(c, post);
        steps(2);
        // A fresh collider on an object standing where the post stands.
        GameObject& twin = e.createObject("Twin");
        twin.setPosition(post.position());
        twin.setRotation(post.rotation());
        BoxCollider& fresh = twin.addComponent<BoxCollider>();
        fresh.setCenter(k.center);
        fresh.setSize(k.size);
        fresh.setTrigger(k.trigger);
        // Lets the world take in the twin's collider before the two are compared.
        steps(1);
        PhysicsSystem& ps = *PhysicsSystem::current();
        const phys::ColliderId kept = ps.colliderOf(c), made = ps.colliderOf(fresh);
        // An ASSERT, because the shapes below are read through these ids.
        ASSERT_TRUE(ps.world().isValid(kept)) << k.what;
        ASSERT_TRUE(ps.world().isValid(made)) << k.what;
        const phys::World::Shape a = ps.world().worldShape(kept), b = ps.world().worldShape(made);
        EXPECT_EQ(ps.world().isTrigger(kept), k.trigger) << k.what;
        // Only the first pair names its type. The list takes its element type from it, and the
        // braced pairs convert to that. Equality is exact, since both boxes come from the same
        // values at the same place.
        for (auto [x, y] : {std::pair{a.c, b.c}, {a.h, b.h}, {a.ax, b.ax}, {a.lo, b.lo}, {a.hi, b.hi}})
            EXPECT_EQ(x, y) << k.what;
        EXPECT_EQ(a.yc, b.yc) << k.what;
        EXPECT_EQ(a.hy, b.hy) << k.what;
    }
}

// Moves of an object with no collider or body below it are passed over while the hierarchy holds.
// Whatever gives such an object a collider or a body below must bring it back: after each change the
// mover is moved on, and every collider below it must stand where a collider built fresh there does.
TEST(MovedObjects, ACollidersComingBelowAMovedObjectFollowItFromThen) {
    const char* scene = R"({"objects": [
      {"name": "Mover", "position": [0, 0, 0], "children": [{"name": "Arm", "position": [2, 0, 1], "rotation": [0, 20, 0]}]},
      {"name": "Loose", "position": [30, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 2, 3]}]},
      {"name": "Hidden", "position": [0, 0, 40], "active": false, "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]}
    ]})";
    struct Case {
        const char* what;
        // Returning the object lets a case change its path, as reparenting does, without the loop
        // having to know the new one.
        std::function<GameObject&(TestWorld&)> change;  // gives the object whose collider must follow
        bool onABody = false;                           // and whether it must be a body's now
        // Some cases need a collider or a body to be there already when the mover starts moving.
        // Left empty, it is skipped.
        std::function<void(TestWorld&)> before = {};    // what stands there before the first moves
    };
    auto colliderOnArm = [](TestWorld& w) { w.obj("/Mover/Arm").addComponent<BoxCollider>().setSize({1, 1, 3}); };
    const Case cases[] = {
        {"a collider added to the moved object", [](TestWorld& w) -> GameObject& {
             w.obj("/Mover").addComponent<BoxCollider>().setSize({2, 1, 2});
             return w.obj("/Mover");
         }},
        {"a collider added to its child", [](TestWorld& w) -> GameObject& {
             w.obj("/Mover/Arm").addComponent<BoxCollider>().setSize({1, 1, 4});
             return w.obj("/Mover/Arm");
         }},
        {"a child with a collider made below it", [](TestWorld& w) -> GameObject& {
             GameObject& o = w.engine().createObject("Hand", &w.obj("/Mover/Arm"));
             o.setLocalPosition({0, 0, 2});
             o.addComponent<BoxCollider>();
             return o;
         }},
        {"an object with a collider put below it", [](TestWorld& w) -> GameObject& {
             // The new parent changes the object's path, so it is looked up again under Mover.
             w.obj("/Loose").setParent(&w.obj("/Mover/Arm"));
             return w.obj("/Mover/Arm/Loose");
         }},
        {"a hidden object with a collider put below it, then shown", [](TestWorld& w) -> GameObject& {
             GameObject& h = w.obj("/Hidden");
             h.setParent(&w.obj("/Mover"));
             h.setActive(true);
             return h;
         }},
        {"a kinematic body with a collider added to its child", [](TestWorld& w) -> GameObject& {
             GameObject& arm = w.obj("/Mover/Arm");
             // Kinematic, so that the test's own moves place the body and the simulation adds no
             // motion.
             arm.addComponent<Rigidbody>().isKinematic = true;
             arm.addComponent<BoxCollider>().setSize({1, 1, 2});
             return arm;
         }, true},
        {"a body added above a collider already there", [](TestWorld& w) -> GameObject& {
             // The collider on the arm was there first without a body. It has to be attached to
             // the new one above it, which the onABody check confirms.
             w.obj("/Mover").addComponent<Rigidbody>().isKinematic = true;
             return w.obj("/Mover/Arm");
         }, true, colliderOnArm},
        {"the body above a collider switched off", [](TestWorld& w) -> GameObject& {
             // The reverse: the collider starts on the mover's body and must go on following the
             // mover once it belongs to no body.
             w.obj("/Mover").getComponent<Rigidbody>()->setEnabled(false);
             return w.obj("/Mover/Arm");
         }, false, [&](TestWorld& w) {
             colliderOnArm(w);
             w.obj("/Mover").addComponent<Rigidbody>().isKinematic = true;
         }},
    };
    for (const Case& k : cases) {
        TestWorld w({{"S", scene}});
        w.load("S");
        Engine& e = w.engine();
        GameObject& mover = w.obj("/Mover");
        float x = 0;
        auto moveAndStep = [&](int n) {
            for (int i = 0; i < n; ++i) {
                // x lives outside the lambda, so the second call carries on where the first
                // stopped. After three moves the mover is at x 2.25, z 1.125, turned by 22.5
                // degrees; after six at x 4.5, z 2.25 and 45 degrees. Turning as well shows up a
                // collider that follows the position but not the rotation.
                x += 0.75f;
                mover.setPosition({x, 0, 0.5f * x});
                mover.setRotation(quatFromEulerDegrees({0, 10 * x, 0}));
                e.runFrame(e.fixedDeltaTime());
            }
        };
        if (k.before) k.before(w);
        moveAndStep(3);  // moved with nothing below it (or just that collider)
        GameObject& follower = k.change(w);
        const glm::vec3 before = follower.position();
        moveAndStep(3);
        EXPECT_GT(glm::distance(follower.position(), before), 1.0f) << k.what;  // the case moves it
        GameObject& twin = e.createObject("Twin");
        twin.setPosition(follower.position());
        twin.setRotation(follower.rotation());
        // The twin has no parent, so it takes the follower's overall scale as its local one.
        twin.placeLocalScale(follower.lossyScale());
        BoxCollider& fresh = twin.addComponent<BoxCollider>();
        const BoxCollider& kept = *follower.getComponent<BoxCollider>();
        // Centre and size are copied from the collider under test, so only its placement can make
        // the two differ.
        fresh.setCenter(kept.center());
        fresh.setSize(kept.size());
        e.runFrame(e.fixedDeltaTime());
        PhysicsSystem& ps = *PhysicsSystem::current();
        const phys::ColliderId a = ps.colliderOf(kept), b = ps.colliderOf(fresh);
        ASSERT_TRUE(ps.world().isValid(a)) << k.what;
        ASSERT_TRUE(ps.world().isValid(b)) << k.what;
        EXPECT_EQ(ps.world().body(a).valid(), k.onABody) << k.what;
        const phys::World::Shape sa = ps.world().worldShape(a), sb = ps.world().worldShape(b);
        // Compared with a tolerance, unlike the shape test above: the follower's place is worked
        // out through its parents or its body and the twin's is set directly, so the last digits
        // may differ.
        for (auto [p, q] : {std::pair{sa.c, sb.c}, {sa.ax, sb.ax}, {sa.h, sb.h}})
            for (int i = 0; i < 2; ++i) EXPECT_NEAR(p[i], q[i], 1e-4f) << k.what;
    }
}

// A vehicle drives the nearest body at or above its object, looked up again only when the tree or
// the world's bodies change: after each change it must drive the body that is nearest now.
TEST(VehicleBodies, AVehicleDrivesTheBodyNearestAboveItAfterEveryChange) {
    // Kart has a body of its own and another above it, which tells the nearest apart from the
    // topmost. Cart starts with no body at or above it.
    const char* scene = R"({"objects": [
      {"name": "FrameA", "position": [0, 0, 0], "components": [{"type": "Rigidbody"}], "children": [
         {"name": "Kart", "components": [{"type": "VehicleController"}, {"type": "Rigidbody"}]}]},
      {"name": "FrameB", "position": [20, 0, 0], "components": [{"type": "Rigidbody"}]},
      {"name": "Bare", "position": [-20, 0, 0], "children": [{"name": "Cart", "components": [{"type": "VehicleController"}]}]}
    ]})";
    struct Case {
        const char* what;
        std::function<void(TestWorld&)> change;
        const char* vehicle;  // the vehicle driven
        const char* moves;    // the object whose body must move; every other stands
    };
    const Case cases[] = {
        {"as built", [](TestWorld&) {}, "/FrameA/Kart", "/FrameA/Kart"},
        {"its own body switched off", [](TestWorld& w) { w.obj("/FrameA/Kart").getComponent<Rigidbody>()->setEnabled(false); },
         "/FrameA/Kart", "/FrameA"},
        {"put under another body", [](TestWorld& w) {
             // With its own body still on, Kart would go on driving that one, and the change of
             // parent would show nothing.
             w.obj("/FrameA/Kart").getComponent<Rigidbody>()->setEnabled(false);
             w.obj("/FrameA/Kart").setParent(&w.obj("/FrameB"));
         }, "/FrameB/Kart", "/FrameB"},
        {"a body added above a vehicle that had none", [](TestWorld& w) { w.obj("/Bare").addComponent<Rigidbody>(); },
         "/Bare/Cart", "/Bare"},
        {"the body above it destroyed", [](TestWorld& w) {
             // Taken out first, because it would otherwise be destroyed along with FrameA.
             w.obj("/FrameA/Kart").setParent(nullptr);
             w.engine().destroy(w.obj("/FrameA"));
         }, "/Kart", "/Kart"},
    };
    for (const Case& k : cases) {
        TestWorld w({{"S", scene}});
        w.load("S");
        Engine& e = w.engine();
        auto steps = [&](int n, const char* drive) {
            for (int i = 0; i < n; ++i) {
                // Only the named vehicle gets throttle, so anything else that moves is being
                // driven by mistake.
                if (drive) w.obj(drive).getComponent<VehicleController>()->throttle = 1;
                e.runFrame(e.fixedDeltaTime());
            }
        };
        steps(3, nullptr);  // every vehicle has looked for its body
        k.change(w);
        // One step without throttle lets the change settle, and a destroyed object go, before the
        // starting positions are taken.
        steps(1, nullptr);
        std::vector<std::pair<std::string, glm::vec3>> before;
        // Lists the paths that the cases can lead to. Those absent in the current case are
        // skipped.
        for (const char* p : {"/FrameA", "/FrameA/Kart", "/FrameB", "/Bare", "/Kart", "/FrameB/Kart", "/Bare/Cart"})
            if (GameObject* o = e.findByPath(p)) before.push_back({p, o->position()});
        steps(40, k.vehicle);
        GameObject& mover = w.obj(k.moves);
        for (const auto& [p, at] : before) {
            const GameObject* o = e.findByPath(p);
            const float moved = glm::distance(o->position(), at);
            // Looking one level up is enough, since nothing in this scene is nested deeper. When
            // Kart drives FrameA, both move; when Kart drives its own body, FrameA has to stand.
            const bool carried = o == &mover || o->parent() == &mover;  // a child rides along
            if (carried) {
                EXPECT_GT(moved, 0.5f) << k.what << ": " << p;
            } else {
                EXPECT_LT(moved, 1e-4f) << k.what << ": " << p;
            }
        }
    }
}

TEST_F(PhysicsScene, ShapeChangesReachTheWorld) {
    putCarAt(10);
    step();
    // The car spans z 8 to 12 and the zone ended at 3. With a depth of 30 it reaches 15, so the
    // enter comes from the new size alone, with nothing moved.
    zone().getComponent<BoxCollider>()->setSize({6, 3, 30});
    step();
    EXPECT_EQ(drain(), "car:enter Zone zone:enter Car");
    zone().getComponent<BoxCollider>()->setTrigger(false);  // now a solid: the pair starts over
    step();
    // The change of kind gives no trigger exit: the old pair is dropped silently and a collision
    // begins in its place.
    EXPECT_EQ(drain(), "car:collide Zone zone:collide Car");
}

// ---- the waypoint follower ----

const char* kPathScene = R"({"objects": [
  {"name": "P0", "position": [0, 0, 0]}, {"name": "P1", "position": [10, 0, 0]}, {"name": "P2", "position": [10, 0, 10]},
  {"name": "Walker", "components": [{"type": "WaypointFollower", "movementSpeed": 6, "loop": false,
     "waypoints": ["P0", "P1", "P2"]}]}
]})";

TEST(Waypoints, MovesAtItsSpeedStandsWhenDisabledOrAtZero) {
    TestWorld w({{"W", kPathScene}});
    w.load("W");
    GameObject& o = w.obj("/Walker");
    auto* f = o.getComponent<WaypointFollower>();
    w.frames(60);  // 6 m along the first leg
    EXPECT_NEAR(o.position().x, 6, 1e-3);
    // The first leg runs along +x, which is a yaw of 90 degrees when +z is forward.
    EXPECT_NEAR(o.eulerAngles().y, 90, 1e-2) << "faces the way it goes";
    f->setEnabled(false);
    w.frames(30);
    EXPECT_NEAR(o.position().x, 6, 1e-3);
    f->setEnabled(true);
    // Speed zero is tested with the component enabled, as a separate way of standing still.
    // Progress along the path must survive both pauses.
    f->movementSpeed = 0;
    w.frames(30);
    EXPECT_NEAR(o.position().x, 6, 1e-3);
    f->movementSpeed = 6;
    w.frames(60);  // 4 m to P1, 2 m up the second leg: the corner does not eat distance
    EXPECT_NEAR(o.position().x, 10, 1e-3);
    EXPECT_NEAR(o.position().z, 2, 1e-3);
    // Far more time than the remaining 8 m need, so a follower that overshot the last point or
    // turned back would be seen.
    w.frames(600);
    EXPECT_NEAR(glm::length(o.position() - glm::vec3(10, 0, 10)), 0, 1e-3) << "stops at the end without a loop";
    EXPECT_TRUE(f->finished());
}

}  // namespace
}  // namespace stopline::testing
