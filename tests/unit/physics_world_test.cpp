/*
 * Tests the physics world through its public calls: a test builds a small scene of bodies and box
 * colliders, changes it between steps, steps it, and reads back events, places and speeds. The
 * event list holds what the latest step reported, so it has to be read after one step and before
 * the next. The fixture shares one world and the collider of the latest car; tests that need
 * several runs build worlds of their own. The later tests run the same script in two worlds that
 * differ in one WorldDef switch, or compare a quick answer with one worked out in full, and want
 * the same result from both.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace stopline::phys {
namespace {

// Fifty steps a second; the distances quoted in the tests below are speeds times this.
constexpr float kDt = 0.02f;
constexpr float kCarTop = 85.0f / 3.6f;  // m/s
// One step at this speed is 694 * 0.02 = 13.9 m, more than three car lengths, so looking only at
// where a body ends up would miss thin things on its way.
constexpr float kFinishRush = 694.0f;    // m/s, 2500 km/h

// A worked-out shape's numbers as bits, to compare two shapes exactly.
std::vector<uint32_t> bits(const World::Shape& s) {
    // Bits are stricter than float equality: 0.0 and -0.0 count as different, and a NaN equals a
    // NaN with the same bits. The list is written by hand, so a number added to the shape goes
    // uncompared until it is added here too.
    std::vector<uint32_t> out;
    for (float f : {s.c.x, s.c.y, s.ax.x, s.ax.y, s.az.x, s.az.y, s.h.x, s.h.y, s.yc, s.hy, s.lo.x, s.lo.y, s.hi.x, s.hi.y})
        out.push_back(std::bit_cast<uint32_t>(f));
    return out;
}

// A positive angle turns +z towards +x: yaw(a) takes (0, 0, 1) to (sin a, 0, cos a). The wall
// tests build their driving direction from the same formula so that the car faces where it goes.
glm::quat yaw(float radians) {
    return glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f));
}

// A car-sized box (2 x 1.5 x 4, standing on the ground) on a body, and zones and walls around it.
class PhysicsWorldTest : public ::testing::Test {
  protected:
    // The body's origin lies on the ground under the middle of the car. The collider's centre is
    // half its height above that, so the box spans y 0 to 1.5 and z -2 to 2 about the origin.
    BodyId addCar(glm::vec3 at, glm::vec3 velocity = glm::vec3(0.0f)) {
        BodyDef def;
        def.position = at;
        def.velocity = velocity;
        BodyId b = world.createBody(def);
        ColliderDef shape;
        shape.center = {0.0f, 0.75f, 0.0f};
        shape.size = {2.0f, 1.5f, 4.0f};
        shape.user = 1000 + b.index;
        // Overwritten by each call, so after two cars it names the second one's collider; a test
        // that needs the first has to copy it before.
        carCollider = world.createCollider(shape, b);
        return b;
    }
    // The place given is the middle of the box's base, since the centre is raised by half the
    // height. glm's quaternion takes w first, so the default (1, 0, 0, 0) is no turn.
    ColliderId addStatic(glm::vec3 at, glm::vec3 size, bool trigger, glm::quat rot = glm::quat(1, 0, 0, 0)) {
        ColliderDef def;
        def.center = {0.0f, 0.5f * size.y, 0.0f};
        def.size = size;
        def.trigger = trigger;
        // The count is read before this collider is made. The base of 2000 keeps these tags apart
        // from the cars' 1000 and up.
        def.user = 2000 + world.colliderCount();
        return world.createStaticCollider(def, {at, rot, glm::vec3(1.0f)});
    }
    // The step's events as "Enter", "Stay", "Exit", "Hit", joined by spaces.
    std::string stepEvents() {
        world.step(kDt);
        std::string out;
        for (const Event& e : world.events()) {
            // Indexed by the event's kind, so the order here has to follow the order of the enum's
            // values.
            static const char* names[] = {"Enter", "Stay", "Exit", "Hit"};
            if (!out.empty()) out += ' ';
            out += names[e.kind];
        }
        return out;
    }
    // Searching on from p + 1 finds each later match, and a step with two contacts counts as two.
    int countHits(const std::string& events) {
        int n = 0;
        for (size_t p = events.find("Hit"); p != std::string::npos; p = events.find("Hit", p + 1)) ++n;
        return n;
    }

    // Tests that loop over cases assign a new World here to start afresh; ids taken before that
    // belong to the old one and must be made again.
    World world;
    ColliderId carCollider;
};

// ---- triggers ----

TEST_F(PhysicsWorldTest, TriggerEntersOnceStaysEachStepAndExitsOnFirstStepOutside) {
    BodyId car = addCar({0, 0, -20});
    ColliderId zone = addStatic({0, 0, 0}, {4, 2, 4}, true);
    struct Case {
        float z;
        const char* events;
    };
    // The zone spans z -2..2 and the car -2..2 about its centre: they overlap while |z| < 4.
    const Case steps[] = {{-10, ""},      {-3.9f, "Enter"}, {-1, "Stay"}, {0, "Stay"},   {3.9f, "Stay"},
                          {4.0f, "Exit"}, {10, ""},         {0, "Enter"}, {-20, "Exit"}, {-20, ""}};
    for (const Case& c : steps) {
        // The car has no velocity, so the step leaves it where it was put. At z 4.0 the two boxes
        // only touch, and that already counts as outside: the pair gives Exit, not Stay.
        world.setPosition(car, {0, 0, c.z});
        EXPECT_EQ(stepEvents(), c.events) << "car at z " << c.z;
    }
    // The last case left the car outside, so this step gives a single Enter whose fields can be
    // checked. The body's collider is self and the static one is other.
    world.setPosition(car, {0, 0, 0});
    world.step(kDt);
    ASSERT_EQ(world.events().size(), 1u);
    const Event& e = world.events()[0];
    EXPECT_EQ(e.self, carCollider);
    EXPECT_EQ(e.other, zone);
    EXPECT_EQ(e.userSelf, world.user(carCollider));
    EXPECT_EQ(e.userOther, world.user(zone));
}

// Exit is reported for a pair that moves apart, not for one that ends because a side is switched
// off or destroyed. A caller that counts enters against exits has to allow for that.
TEST_F(PhysicsWorldTest, EndingAPairInsideGivesNoExitAndOnlyAFreshEnterAfterwards) {
    enum How { DisableZone, DestroyZone, DisableCar, DestroyCarBody };
    for (How how : {DisableZone, DestroyZone, DisableCar, DestroyCarBody}) {
        // Prints the enum's number with a failure, which tells the four ways apart.
        SCOPED_TRACE(how);
        world = World{};
        BodyId car = addCar({0, 0, 0});
        ColliderId zone = addStatic({0, 0, 0}, {4, 2, 4}, true);
        EXPECT_EQ(stepEvents(), "Enter");
        EXPECT_EQ(stepEvents(), "Stay");
        switch (how) {
            case DisableZone:
                world.setEnabled(zone, false);
                break;
            case DestroyZone:
                world.destroyCollider(zone);
                break;
            case DisableCar:
                world.setEnabled(carCollider, false);
                break;
            case DestroyCarBody:
                world.destroyBody(car);
                break;
        }
        // Two empty steps, so that an Exit which merely came late would be seen as well.
        EXPECT_EQ(stepEvents(), "");
        EXPECT_EQ(stepEvents(), "");
        if (how == DisableZone) world.setEnabled(zone, true);
        if (how == DisableCar) world.setEnabled(carCollider, true);
        // Only the switched-off colliders can come back; the ids of destroyed ones stay dead.
        // Coming back in the same place is a new meeting, so it starts with Enter and not Stay.
        if (how == DisableZone || how == DisableCar) {
            EXPECT_EQ(stepEvents(), "Enter");
            EXPECT_EQ(stepEvents(), "Stay");
        }
    }
}

// No step runs while the zone is off, so comparing overlaps from one step to the next cannot tell
// that anything happened. Switching off has to drop the pair at once for the second Enter to come.
TEST_F(PhysicsWorldTest, DisableAndEnableBetweenTwoStepsStillEntersAgain) {
    addCar({0, 0, 0});
    ColliderId zone = addStatic({0, 0, 0}, {4, 2, 4}, true);
    EXPECT_EQ(stepEvents(), "Enter");
    world.setEnabled(zone, false);
    world.setEnabled(zone, true);
    EXPECT_EQ(stepEvents(), "Enter");
}

TEST_F(PhysicsWorldTest, TriggerCrossedWithinOneStepEntersThenExits) {
    // At 694 m/s the car covers 13.9 m a step; the 1 m zone lies wholly between two positions.
    addCar({0, 0, -8}, {0, 0, kFinishRush});
    // The car spans z -10 to -6 before the step and about 3.9 to 7.9 after it, while the zone
    // spans -0.5 to 0.5. It overlaps at neither end, so only the path between them shows the
    // meeting.
    addStatic({0, 0, 0}, {4, 2, 1}, true);
    EXPECT_EQ(stepEvents(), "Enter");
    // The car is already past the zone when it enters, so the Exit comes with the next step and
    // the two are not reported together.
    EXPECT_EQ(stepEvents(), "Exit");
    EXPECT_EQ(stepEvents(), "");
}

TEST_F(PhysicsWorldTest, OnlyPairsWithABodyAndAtMostOneTriggerReport) {
    addStatic({0, 0, 0}, {4, 2, 4}, true);
    addStatic({0, 0, 0}, {4, 2, 4}, false);  // static against static: nothing
    // A default body stands at the origin, inside both statics. Those two overlap each other as
    // well, yet a pair without a body reports nothing.
    BodyId probe = world.createBody({});
    ColliderDef sensor;
    sensor.size = {1, 1, 1};
    sensor.center = {0, 0.5f, 0};
    sensor.trigger = true;
    ColliderId s = world.createCollider(sensor, probe);
    // The body's trigger meets the static trigger (nothing) and the static solid (trigger events, no push).
    EXPECT_EQ(stepEvents(), "Enter");
    // The one event belongs to the body's trigger, and its partner is not a trigger, so it must be
    // the solid static and not the zone.
    EXPECT_EQ(world.events()[0].self, s);
    EXPECT_FALSE(world.isTrigger(world.events()[0].other));
    EXPECT_EQ(world.position(probe), glm::vec3(0.0f));
}

TEST_F(PhysicsWorldTest, EventsComeInColliderOrderWhateverTheCreationPattern) {
    addCar({0, 0, 0});
    std::vector<ColliderId> zones;
    // The zones' x runs down from 0.4 to 0, so neither creation order nor place along x happens to
    // give the slot order for free. All five overlap the car.
    for (int i = 0; i < 5; ++i) zones.push_back(addStatic({0.1f * float(4 - i), 0, 0}, {3, 2, 3}, true));
    // Freed and filled again before the first step, which makes the newest zone take a low index:
    // order of creation and order of index now differ.
    world.destroyCollider(zones[1]);
    zones[1] = addStatic({0, 0, 0}, {3, 2, 3}, true);  // reuses the freed slot
    world.step(kDt);
    ASSERT_EQ(world.events().size(), 5u);
    // Strictly less, so a pair reported twice in the step fails here too.
    for (size_t i = 1; i < world.events().size(); ++i)
        EXPECT_LT(world.events()[i - 1].other.index, world.events()[i].other.index);
}

TEST_F(PhysicsWorldTest, ZonesAreOrientedBoxesWithAHeightRange) {
    BodyId car = addCar({0, 0, 0});
    struct Case {
        const char* what;
        glm::vec3 zoneAt;
        glm::vec3 size;
        float turn;
        bool meets;
    };
    // The strip beside the car has its middle 6.36 m away along its normal and its near face at
    // 5.86 m, while the car's corner reaches only 3 / sqrt(2) = 2.12 m that way. Its upright
    // bounding square starts at x and z 0.61, though, and covers part of the car. The roof case
    // has a gap of 0.1 m, from 1.5 to 1.6. A zone of zero height at the car's base still counts as
    // met.
    const Case cases[] = {
        // A 10 x 1 strip turned 45 degrees: its bounding square covers the car, the strip itself does not.
        {"diagonal strip beside", {4.5f, 0, 4.5f}, {10, 2, 1}, 0.785398f, false},
        {"diagonal strip across", {0, 0, 0}, {10, 2, 1}, 0.785398f, true},
        {"above the roof", {0, 1.6f, 0}, {4, 1, 4}, 0, false},
        {"flat on the road", {0, 0, 0}, {4, 0, 4}, 0, true},
        {"huge", {0, 0, 0}, {5000, 5, 5000}, 0, true},
    };
    for (const Case& c : cases) {
        ColliderId zone = addStatic(c.zoneAt, c.size, true, yaw(c.turn));
        world.setPosition(car, {0, 0, 0});
        EXPECT_EQ(stepEvents(), c.meets ? "Enter" : "") << c.what;
        // Destroying the zone ends its pair without an Exit, so nothing is carried into the next
        // case.
        world.destroyCollider(zone);
    }
}

// The car stands still and only the zone moves. Unlike switching it off, carrying a zone away
// gives a proper Exit.
TEST_F(PhysicsWorldTest, MovedZoneIsFoundAtItsNewPlace) {
    addCar({100, 0, 100});
    ColliderId zone = addStatic({0, 0, 0}, {4, 2, 4}, true);
    EXPECT_EQ(stepEvents(), "");
    world.setPose(zone, {{100, 0, 100}, yaw(0.3f), glm::vec3(1.0f)});
    EXPECT_EQ(stepEvents(), "Enter");
    world.setPose(zone, {{-300, 0, 40}, yaw(0.0f), glm::vec3(1.0f)});
    EXPECT_EQ(stepEvents(), "Exit");
}

// ---- bodies ----

TEST_F(PhysicsWorldTest, DragScalesVelocityEachStep) {
    struct Case {
        float drag;
        float factor;
    };
    // The factor is 1 - drag * dt, held at 0: drag 5 gives 1 - 5 * 0.02 = 0.9, drag 50 gives
    // exactly 0, and drag 500 would give -9 and turn the body round if it were not held.
    const Case cases[] = {{0, 1}, {0.01f, 0.9998f}, {5, 0.9f}, {10, 0.8f}, {50, 0}, {500, 0}};
    for (const Case& c : cases) {
        BodyDef def;
        def.velocity = {10, 0, -20};
        def.drag = c.drag;
        BodyId b = world.createBody(def);
        world.step(kDt);
        EXPECT_NEAR(world.velocity(b).x, 10 * c.factor, 1e-4) << "drag " << c.drag;
        EXPECT_NEAR(world.velocity(b).z, -20 * c.factor, 1e-4) << "drag " << c.drag;
        // The step moves the body with the speed already reduced: at drag 5, z goes to -20 * 0.9 *
        // 0.02 = -0.36 and not -0.4.
        EXPECT_NEAR(world.position(b).z, -20 * c.factor * kDt, 1e-5) << "drag " << c.drag;
        world.destroyBody(b);
    }
}

TEST_F(PhysicsWorldTest, FrozenAxesNeitherMoveNorTurn) {
    // Ten steps at 5 m/s move a free axis by 5 * 10 * 0.02 = 1 m. The y axis is held to the same
    // figure, so a pull downwards would show here.
    struct Case {
        Constraints c;
        glm::vec3 moves;  // 1 where the axis may change
    };
    const Case cases[] = {
        {{}, {1, 1, 1}},
        {{.freezePosZ = true}, {1, 1, 0}},
        {{.freezePosX = true, .freezePosY = true}, {0, 0, 1}},
        {{.freezePosX = true, .freezePosY = true, .freezePosZ = true}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        BodyDef def;
        def.position = {1, 2, 3};
        def.velocity = {5, 5, 5};
        def.constraints = c.c;
        BodyId b = world.createBody(def);
        for (int i = 0; i < 10; ++i) world.step(kDt);
        glm::vec3 p = world.position(b);
        for (int axis = 0; axis < 3; ++axis) {
            if (c.moves[axis] != 0)
                EXPECT_NEAR(p[axis], def.position[axis] + 1.0f, 1e-4) << "axis " << axis;
            else
                EXPECT_EQ(p[axis], def.position[axis]) << "axis " << axis;
        }
        world.destroyBody(b);
    }

    BodyDef spin;
    spin.angularVelocity = {1, 2, 3};
    // With x and z frozen, only the 2 rad/s about y is left, which makes 0.4 rad in ten steps.
    spin.constraints.freezeRotX = spin.constraints.freezeRotZ = true;
    BodyId b = world.createBody(spin);
    for (int i = 0; i < 10; ++i) world.step(kDt);
    glm::quat expected = yaw(2.0f * 10 * kDt);
    // A quaternion and its negative are the same turn, hence the absolute value; the dot product
    // is 1 when the turns agree.
    EXPECT_NEAR(std::abs(glm::dot(world.rotation(b), expected)), 1.0f, 1e-5);
    // The body still has its angular velocity when all axes freeze. One more step of turning would
    // be 0.04 rad and bring the dot product down to cos(0.02) = 0.9998, well outside the
    // tolerance.
    world.setConstraints(b, {.freezeRotX = true, .freezeRotY = true, .freezeRotZ = true});
    world.step(kDt);
    EXPECT_NEAR(std::abs(glm::dot(world.rotation(b), expected)), 1.0f, 1e-6);
}

TEST_F(PhysicsWorldTest, KinematicBodiesHoldStillReportAndAreNotPushed) {
    BodyId car = addCar({0, 0, 0}, {0, 0, 10});
    world.setKinematic(car, true);
    EXPECT_EQ(world.velocity(car), glm::vec3(0.0f));  // becoming kinematic stops the body
    // A kinematic body can be given a velocity, but the step does not move it by that; it moves
    // only when its owner places it.
    world.setVelocity(car, {0, 0, 10});
    world.step(kDt);
    EXPECT_EQ(world.position(car), glm::vec3(0.0f));

    addStatic({0, 0, 1}, {4, 2, 0.5f}, false);  // a wall right across the car
    EXPECT_EQ(stepEvents(), "Hit");
    EXPECT_EQ(stepEvents(), "");  // still touching: no second enter
    EXPECT_EQ(world.position(car), glm::vec3(0.0f));
    // Becoming dynamic again does not start a new contact, so no second Hit comes. The velocity is
    // set to zero so that whatever motion follows is the push alone.
    world.setKinematic(car, false);
    world.setVelocity(car, glm::vec3(0.0f));
    EXPECT_EQ(stepEvents(), "");  // the same contact goes on, now pushed out
    // The wall spans z 0.75 to 1.25 and the car reaches 2 m each way, so the shorter way out along
    // z ends at 0.75 - 2 = -1.25.
    EXPECT_GT(std::abs(world.position(car).z), 1.0f);
}

TEST_F(PhysicsWorldTest, StaleIdsReadAsEmptyAndChangeNothing) {
    BodyId old = addCar({0, 0, 0});
    ColliderId oldCollider = carCollider;
    world.destroyBody(old);
    BodyId reused = addCar({5, 0, 5});
    // The new body takes over the slot, so the index alone cannot tell the two apart. The id as a
    // whole must, or the writes below would land on the new car.
    EXPECT_EQ(reused.index, old.index);
    EXPECT_FALSE(world.isValid(old));
    EXPECT_FALSE(world.isValid(oldCollider));
    EXPECT_FALSE(BodyId{}.valid());
    world.setPosition(old, {99, 0, 99});
    world.setEnabled(oldCollider, false);
    EXPECT_EQ(world.position(reused), glm::vec3(5, 0, 5));
    EXPECT_TRUE(world.enabled(carCollider));
    // Making a collider on a dead body gives an invalid id and adds nothing, which the count of
    // one below confirms.
    EXPECT_FALSE(world.createCollider({}, old).valid());
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.colliderCount(), 1u);
}

// ---- collisions ----

struct WallCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and each name has to be unique within the suite.
    const char* name;
    float speed;
    float approach;   // radians off the wall's normal
    float wallWidth;  // a glancing car slides far along the wall
};

// GoogleTest prints a failing case with this; without it, the report would show the struct's raw
// bytes.
std::ostream& operator<<(std::ostream& os, const WallCase& c) {
    return os << c.name;
}

// Takes the fixture's helpers and adds the parameter, so that each case runs in a world of its
// own.
class WallTest : public PhysicsWorldTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallTest, CarStopsOnTheNearSideOfAThinWallAndHitsOnce) {
    const WallCase& c = GetParam();
    // A wall 0.2 m thick and 40 m wide, its near face at z = 30.
    ColliderId wall = addStatic({0, 0, 30.1f}, {c.wallWidth, 3, 0.2f}, false);
    // The same direction as yaw(approach) gives to +z, so the car drives nose first.
    glm::vec3 dir{std::sin(c.approach), 0, std::cos(c.approach)};
    BodyId car = addCar({0, 0, 0}, dir * c.speed);
    world.setRotation(car, yaw(c.approach));
    int hits = 0;
    // Straight on at 694 m/s, the nose stands at 29.76 after two steps. An unchecked third step
    // would put the whole car beyond z 39, having touched the wall at neither end of the move.
    for (int i = 0; i < 200; ++i) {
        world.setVelocity(car, dir * c.speed);  // keeps pushing into the wall, as a held throttle does
        world.step(kDt);
        for (const Event& e : world.events()) {
            EXPECT_EQ(e.kind, Event::CollisionEnter);
            EXPECT_EQ(e.self, carCollider);
            EXPECT_EQ(e.other, wall);
            ++hits;
        }
        // No corner of the car may be past the wall's near face.
        glm::vec3 p = world.position(car);
        // How far the turned box reaches along +z: its half length 2 and half width 1, each
        // projected on the wall's normal. At 0.5 rad this is 1.76 + 0.48 = 2.23 m.
        float reach = 2.0f * std::cos(c.approach) + 1.0f * std::sin(c.approach);
        ASSERT_LE(p.z + reach, 30.0f + 1e-3f) << "step " << i;
    }
    // The car is driven into the wall on each step, so a contact that was lost and found again
    // while pushing would add hits.
    EXPECT_EQ(hits, 1);
    EXPECT_NEAR(world.velocity(car).z, 0.0f, 1e-3f);  // the motion into the wall is gone
    if (c.approach != 0.0f) {
        EXPECT_GT(world.position(car).x, 1.0f);  // and it slides along it
    }
}

// The glancing cases need the wide wall. In 200 steps the fastest car slides 694 * sin(0.5) * 4 s,
// about 1330 m, and would run off the end of a 40 m wall, where the test's limit on z no longer
// holds.
INSTANTIATE_TEST_SUITE_P(Speeds, WallTest,
                         ::testing::Values(WallCase{"TopSpeed", kCarTop, 0.0f, 40.0f},
                                           WallCase{"FinishRush", kFinishRush, 0.0f, 40.0f},
                                           WallCase{"FinishRushGlancing", kFinishRush, 0.5f, 4000.0f},
                                           WallCase{"TopSpeedGlancing", kCarTop, 0.5f, 4000.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldTest, CarSlidesAlongAWallBuiltOfSegments) {
    // 1 m segments side by side: the seams between them must not catch the sliding car, square on
    // to the wall (a face slides on the faces) or turned (a corner slides on them).
    for (float wallTurn : {0.0f, 0.3f, 1.8f}) {
        // Both turns are taken relative to the wall, so the same approach is tried with the wall
        // along an axis and slanted across the axes.
        for (float carTurn : {0.0f, 0.5f}) {
            world = World{};
            glm::quat q = yaw(wallTurn);
            // The wall's own axes; the place of the car is measured along these below, which lets
            // one set of limits serve each turn of the wall.
            glm::vec3 along = q * glm::vec3(1, 0, 0), out = q * glm::vec3(0, 0, 1);
            // The segments cover -5 to 60 m along the wall, more than the car travels, and their
            // near faces lie 10.5 - 0.5 = 10 m out.
            for (int i = -5; i < 60; ++i)
                addStatic(along * (float(i) + 0.5f) + out * 10.5f, {1, 3, 1}, false, q);
            BodyId car = addCar({0, 0, 0});
            world.setRotation(car, q * yaw(carTurn));
            glm::vec3 dir = std::sin(0.5f) * along + std::cos(0.5f) * out;
            for (int i = 0; i < 150; ++i) {
                world.setVelocity(car, dir * kCarTop);
                world.step(kDt);
            }
            // 3 s at the sliding part of 23.6 m/s is about 34 m along the wall.
            EXPECT_GT(glm::dot(world.position(car), along), 30.0f)
                << "wall " << wallTurn << " car " << carTurn;
            // The centre must stay short of the plane of the near faces; a car that slipped in at
            // a seam would pass it.
            EXPECT_LT(glm::dot(world.position(car), out), 10.0f) << "wall " << wallTurn << " car " << carTurn;
        }
    }
}

TEST_F(PhysicsWorldTest, EachNewContactHitsAgain) {
    addStatic({0, 0, 10}, {10, 3, 1}, false);
    BodyId car = addCar({0, 0, 0});
    int hits = 0;
    for (int round = 0; round < 3; ++round) {
        // The nose starts 7.5 m from the wall and gains 0.2 m a step, so contact comes after about
        // 38 of the 60 steps and lasts for the rest of them.
        for (int i = 0; i < 60; ++i) {
            world.setVelocity(car, {0, 0, 10});
            hits += countHits(stepEvents());
        }
        // Backing off 4 m ends the contact, so the next approach is a new one. Three rounds give
        // three hits, however many steps each push lasts.
        for (int i = 0; i < 20; ++i) {
            world.setVelocity(car, {0, 0, -10});
            hits += countHits(stepEvents());
        }
    }
    EXPECT_EQ(hits, 3);
}

TEST_F(PhysicsWorldTest, BodyPlacedInsideASolidIsPushedOutAndHits) {
    addStatic({0, 0, 0}, {10, 3, 10}, false);
    // Going out by +x takes 5 + 1 - 3 = 3 m, against 7 m along z and 9 m by -x. The push has to
    // take the shortest way although the car is moving the other way.
    BodyId car = addCar({3, 0, 0}, {-5, 0, 0});  // wholly inside, nearest the +x face
    EXPECT_EQ(stepEvents(), "Hit");
    EXPECT_GE(world.position(car).x, 6.0f);
    // The speed of -5 points back into the solid and has to be taken away, or the car would drive
    // in again on the next step.
    EXPECT_GE(world.velocity(car).x, 0.0f);
}

TEST_F(PhysicsWorldTest, GroundUnderTheCarIsNoObstacle) {
    addStatic({0, -1, 0}, {100, 1, 100}, false);  // top face at y = 0, where the car stands
    BodyId car = addCar({0, 0, 0}, {0, 0, 10});
    // The slab's top and the car's base share only the height y = 0, and for a solid that is not a
    // contact. Otherwise a car on a road would be stuck or report hits with it.
    EXPECT_EQ(stepEvents(), "");
    EXPECT_NEAR(world.position(car).z, 10 * kDt, 1e-5);
}

// Pairs of two bodies found after the step's moves, where the bodies have come to: a trigger carried
// by one body over another, and a car come to rest against a parked one (its contact goes on).
TEST_F(PhysicsWorldTest, BodiesMeetOtherBodiesWhereTheyHaveMovedTo) {
    struct Case {
        const char* what;
        bool trigger;        // the moving body carries a trigger, placed each step; else a solid car driven
        std::string events;  // per step, "|" after each
    };
    // The trigger stands at 44.5 + k and the parked car's span widened by the trigger's half size
    // is 47.5 to 52.5. It only touches at k = 3, enters at k = 4 and is out again at 52.5, k = 8.
    // The driven car has 4 m to go at 1 m a step, so its nose arrives at k = 3, and resting and
    // pushing again add no second Hit.
    const Case cases[] = {
        {"a body's trigger carried over a parked car", true, "||||Enter|Stay|Stay|Stay|Exit||||||"},
        {"a car come to rest against a parked one, then pushing again", false, "|||Hit|||||||||||"},
    };
    for (const Case& c : cases) {
        World w;
        // Far from the origin, both of them.
        BodyDef parked;
        parked.position = {100, 0, 50};
        parked.kinematic = true;
        ColliderDef box;
        box.size = {2, 1.5f, 4};
        box.center = {0, 0.75f, 0};
        w.createCollider(box, w.createBody(parked));
        BodyDef mover;
        mover.position = {100, 0, 42};
        // The trigger's body is placed by hand, so it is kinematic; the solid car has to be
        // dynamic for its velocity to carry it.
        mover.kinematic = c.trigger;
        const BodyId m = w.createBody(mover);
        ColliderDef shape = box;
        shape.trigger = c.trigger;
        shape.size = c.trigger ? glm::vec3(1, 1, 1) : box.size;
        w.createCollider(shape, m);
        std::string seen;
        for (int k = 0; k < 14; ++k) {
            if (c.trigger) w.setPosition(m, {100, 0, 44.5f + 1.0f * float(k)});
            else w.setVelocity(m, {0, 0, k < 4 || k >= 10 ? 2.0f : 0.0f});  // up to it, at rest, pushing
            // Steps of half a second keep the places at whole and half metres, which floats hold
            // exactly, so the cases that just touch do not hang on rounding.
            w.step(0.5f);
            for (const Event& e : w.events()) {
                static const char* names[] = {"Enter", "Stay", "Exit", "Hit"};
                seen += names[e.kind];
            }
            seen += "|";
        }
        EXPECT_EQ(seen, c.events) << c.what;
    }
}

// Bodies and their colliders that come and go between steps are met from the next step on.
TEST_F(PhysicsWorldTest, BodiesAndCollidersThatComeAndGoAreMetFromTheNextStep) {
    World w;
    ColliderDef box;
    box.size = {2, 1.5f, 4};
    box.center = {0, 0.75f, 0};
    // Makes a standing car again and again with the same shape, so that a later one differs from
    // an earlier one only in its id.
    auto parkAt = [&](glm::vec3 at) {
        BodyDef d;
        d.position = at;
        d.kinematic = true;
        const BodyId b = w.createBody(d);
        w.createCollider(box, b);
        return b;
    };
    ColliderDef sensor = box;
    sensor.trigger = true;
    sensor.size = {1, 1, 1};
    auto events = [&] {
        w.step(kDt);
        std::string out;
        // One letter an event; whatever is neither an enter nor a stay shows as x, and no step
        // here expects one.
        for (const Event& e : w.events()) out += e.kind == Event::TriggerEnter ? "E" : e.kind == Event::TriggerStay ? "s" : "x";
        return out;
    };
    BodyId parked = parkAt({100, 0, 50});
    EXPECT_EQ(events(), "");
    BodyDef probeDef;
    probeDef.position = {100, 0, 50};
    probeDef.kinematic = true;
    const BodyId probe = w.createBody(probeDef);
    // Both bodies are kinematic, and a trigger on one still reports the solid on the other.
    ColliderId sensing = w.createCollider(sensor, probe);
    EXPECT_EQ(events(), "E") << "a body made between steps";
    EXPECT_EQ(events(), "s");
    // The pair goes silently with its collider. The body stays and can be given a new one, which
    // then has to be found again.
    w.destroyCollider(sensing);
    EXPECT_EQ(events(), "") << "its collider gone";
    sensing = w.createCollider(sensor, probe);
    EXPECT_EQ(events(), "E") << "a collider made on it";
    w.destroyBody(parked);
    EXPECT_EQ(events(), "") << "the other body gone";
    parked = parkAt({100, 0, 50});  // in the slot the other left
    // Same slot and same place as before, so only a pair that was properly forgotten gives an
    // enter here instead of a stay.
    EXPECT_EQ(events(), "E") << "another body made where it stood";
}

TEST_F(PhysicsWorldTest, CarStopsAtAKinematicBodyAndThePairReportsOnce) {
    BodyDef bus;
    bus.position = {0, 0, 10};
    bus.kinematic = true;
    BodyId busBody = world.createBody(bus);
    ColliderDef busShape;
    busShape.size = {3, 3, 3};
    busShape.center = {0, 1.5f, 0};
    ColliderId busCollider = world.createCollider(busShape, busBody);
    BodyId car = addCar({0, 0, 0});
    int hits = 0;
    // A hundred steps of 0.2 m would carry the car 20 m, right through the bus, if it were not
    // stopped.
    for (int i = 0; i < 100; ++i) {
        world.setVelocity(car, {0, 0, 10});
        world.step(kDt);
        for (const Event& e : world.events()) {
            // With a body on both sides, neither is self by being the one that moves: the order
            // follows the collider index, and the bus was made first.
            EXPECT_EQ(e.self, busCollider);  // the lower index of two bodies' colliders
            EXPECT_EQ(e.other, carCollider);
            ++hits;
        }
    }
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(world.position(busBody), bus.position);
    // The bus's near side is at 10 - 1.5 and the car reaches 2 m ahead of its centre, so it stops
    // at 6.5.
    EXPECT_LE(world.position(car).z, 10.0f - 1.5f - 2.0f + 1e-3f);
}

// ---- determinism ----

uint64_t runHash() {
    World w;
    uint64_t h = 1469598103934665603ull;
    // Xor and then multiply, so the result depends on the order of the values as well as on the
    // values themselves.
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    // Takes the floats by their bits, so a difference in the last place changes the hash.
    auto mixVec = [&](glm::vec3 v) {
        for (int i = 0; i < 3; ++i) mix(std::bit_cast<uint32_t>(v[i]));
    };
    // A generator of its own, seeded the same on each call, so that both runs build the same
    // scene. Unsigned arithmetic wraps by definition, and the top 24 bits over 2^24 give an exact
    // float from 0 up to but not including 1.
    uint32_t seed = 12345;
    auto rnd = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 300; ++i) {
        ColliderDef def;
        // The draws stand in braced lists, which C++ evaluates from left to right. As plain
        // function arguments their order would be up to the compiler.
        def.size = {0.2f + 4 * rnd(), 2, 0.2f + 4 * rnd()};
        def.center = {0, 1, 0};
        def.trigger = i % 2 == 0;
        def.user = uint64_t(i);
        w.createStaticCollider(def,
                               {{200 * rnd() - 100, 0, 200 * rnd() - 100}, yaw(6.28f * rnd()), glm::vec3(1)});
    }
    std::vector<BodyId> cars;
    for (int i = 0; i < 12; ++i) {
        BodyDef def;
        def.position = {200 * rnd() - 100, 0, 200 * rnd() - 100};
        def.rotation = yaw(6.28f * rnd());
        def.drag = 0.01f;
        BodyId b = w.createBody(def);
        ColliderDef shape;
        shape.size = {2, 1.5f, 4};
        shape.center = {0, 0.75f, 0};
        w.createCollider(shape, b);
        cars.push_back(b);
    }
    for (int step = 0; step < 300; ++step) {
        for (size_t i = 0; i < cars.size(); ++i) {
            glm::vec3 fwd = w.rotation(cars[i]) * glm::vec3(0, 0, 1);
            // Speeds run from 5 to 225 m/s over the twelve cars, and the turning rates below are
            // 0.5, 0 and -0.5 rad/s by turns, so slow, fast, straight and curving paths all go
            // into the hash.
            w.setVelocity(cars[i], fwd * (5.0f + float(i) * 20.0f));
            w.setAngularVelocity(cars[i], {0, 0.5f - float(i % 3) * 0.5f, 0});
        }
        w.step(kDt);
        for (const Event& e : w.events()) {
            mix(uint64_t(e.kind));
            mix(e.userSelf);
            mix(e.userOther);
        }
        for (BodyId b : cars) {
            mixVec(w.position(b));
            mixVec(w.velocity(b));
        }
    }
    return h;
}

TEST(PhysicsWorldDeterminism, SameRunSameBits) {
    // Compares two runs in one process and no stored number, so a deliberate change to the physics
    // does not break it, while state left over between worlds or an order that varies would.
    EXPECT_EQ(runHash(), runHash());
}

// Bodies keep the statics of the grid cells they asked about while nothing is filed or taken out.
// Each kind of change to the statics around moving and standing cars, made between steps, must leave
// the same events, places and speeds, bit for bit, as a world that looks in the cells afresh.
TEST(StaticQueries, EveryChangeToTheStaticsAroundACarGivesWhatAFreshLookGives) {
    // One way of disturbing the statics. The list is passed by reference, so an op that makes or
    // destroys colliders has to keep it in step, or later calls would use dead ids.
    struct Op {
        const char* what;
        // Called before every step with the step's number, the world and its statics (by creation).
        std::function<void(int, World&, std::vector<ColliderId>&)> apply;
    };
    auto def = [](glm::vec3 size, bool trigger) {
        ColliderDef d;
        d.size = size;
        d.center = {0, 0.5f * size.y, 0};
        d.trigger = trigger;
        return d;
    };
    const Op ops[] = {
        {"nothing", [](int, World&, std::vector<ColliderId>&) {}},
        {"a zone filed into the cells the cars ask about", [&](int k, World& w, std::vector<ColliderId>& st) {
             // On steps 3, 10, 17 and so on, a new zone lands in cells that a car may already have
             // looked up. Such a car has to notice it without having moved to another cell.
             if (k % 7 == 3) st.push_back(w.createStaticCollider(def({3, 2, 3}, true), {{float(k % 40) - 20, 0, 6}, yaw(0.2f), glm::vec3(1)}));
         }},
        {"a wall filed in the way", [&](int k, World& w, std::vector<ColliderId>& st) {
             // Made once, while the cars are driving; a kept list that missed it would let them
             // pass through.
             if (k == 20) st.push_back(w.createStaticCollider(def({12, 2, 0.4f}, false), {{0, 0, 9}, yaw(0), glm::vec3(1)}));
         }},
        {"statics moved within their cells and across them", [](int k, World& w, std::vector<ColliderId>& st) {
             // In x, the odd ones swing by 1 m and the even ones by 14 m, so some changes stay
             // mostly inside a cell while others cross several.
             for (size_t i = 0; i < st.size(); ++i)
                 w.setPose(st[i], {{std::sin(0.05f * float(k) + float(i)) * (i % 2 ? 1.0f : 14.0f), 0,
                                    3.0f * float(i) - 10 + 0.1f * float(k)}, yaw(0.03f * float(k)), glm::vec3(1)});
         }},
        {"statics switched off and on", [](int k, World& w, std::vector<ColliderId>& st) {
             // Each static switches every fifth step, shifted by its index, so the set that is on
             // differs from step to step.
             for (size_t i = 0; i < st.size(); ++i)
                 if ((k + int(i)) % 5 == 0) w.setEnabled(st[i], !w.enabled(st[i]));
         }},
        {"statics destroyed and others made in their slots", [&](int k, World& w, std::vector<ColliderId>& st) {
             if (k % 6 != 2 || st.empty()) return;
             // Destroying before making frees the slot for the new collider. Steps 2, 14 and 26
             // make triggers and steps 8 and 20 solids, so the same list entry can change its
             // kind.
             const size_t i = size_t(k) % st.size();
             w.destroyCollider(st[i]);
             st[i] = w.createStaticCollider(def({2, 2, 5}, k % 4 == 2), {{float(k % 17) - 8, 0, float(k % 13)}, yaw(0.5f), glm::vec3(1)});
         }},
        {"a zone around the parked car made, then destroyed", [&](int k, World& w, std::vector<ColliderId>& st) {
             // The parked car does not move, so nothing about the car itself prompts a new
             // look-up; it has to meet the zone from step 10 and be rid of it from step 20.
             if (k == 10) st.push_back(w.createStaticCollider(def({6, 2, 6}, true), {{30, 0, 30}, yaw(0), glm::vec3(1)}));
             if (k == 20) {
                 w.destroyCollider(st.back());
                 st.pop_back();
             }
         }},
        {"statics destroyed", [](int k, World& w, std::vector<ColliderId>& st) {
             // The last of the eight goes on step 109, so the remaining steps run with no statics
             // at all, and the test for empty is needed.
             if (k % 15 == 4 && !st.empty()) {
                 w.destroyCollider(st.back());
                 st.pop_back();
             }
         }},
        {"statics grown to reach other cells", [](int k, World& w, std::vector<ColliderId>& st) {
             // Widths run from 1 to 17 m and depths from 1 to 13 m, so a static that has not moved
             // comes to cover more cells, and later fewer.
             for (size_t i = 0; i < st.size(); ++i)
                 if ((k + int(i)) % 9 == 0) w.setShape(st[i], {0, 1, 0}, {1 + float(k % 5) * 4, 2, 1 + float(i % 3) * 6});
         }},
        {"a static too large for the grid, moved", [&](int k, World& w, std::vector<ColliderId>& st) {
             if (k == 5) st.push_back(w.createStaticCollider(def({200, 2, 1}, true), {{0, 0, -3}, yaw(0), glm::vec3(1)}));
             // Nothing else adds to the list in this op, so the back is still the large zone made
             // on step 5.
             if (k > 5) w.setPose(st.back(), {{0, 0, -3 + 0.2f * float(k % 30)}, yaw(0), glm::vec3(1)});
         }},
    };
    struct Seen {
        std::vector<std::vector<uint64_t>> events;  // per step: kind, self, other
        std::vector<glm::vec3> places, speeds;
    };
    // Runs the whole script in a new world. The flag is the only difference between two runs of
    // the same op, so any difference in what is seen comes from keeping the queries.
    auto run = [&](const Op& op, bool reuse) {
        WorldDef wd;
        wd.reuseStaticQueries = reuse;
        World w(wd);
        std::vector<ColliderId> statics;
        for (int i = 0; i < 8; ++i)
            statics.push_back(w.createStaticCollider(def({1.5f + float(i % 3), 2, 1 + float(i % 4)}, i % 3 == 0),
                                                     {{float(i * 5 - 20), 0, float((i * 7) % 11) - 2}, yaw(0.4f * float(i)), glm::vec3(1)}));
        std::vector<BodyId> cars;
        // Cars 0 and 1 are driven by velocity, car 2 is placed anew each step and car 3 stands,
        // which covers the ways a kept look-up can be used or outlived.
        for (int i = 0; i < 4; ++i) {
            BodyDef bd;
            bd.position = i == 3 ? glm::vec3(30, 0, 30) : glm::vec3(float(i * 9 - 9), 0, -12);
            bd.kinematic = i >= 2;  // one is moved by its owner, one stands parked
            BodyId b = w.createBody(bd);
            w.createCollider(def({2, 1.5f, 4}, false), b);
            cars.push_back(b);
        }
        Seen seen;
        for (int k = 0; k < 160; ++k) {
            // The change comes before the cars are set and the world steps, so the very next step
            // already has to show it.
            op.apply(k, w, statics);
            w.setVelocity(cars[0], {std::sin(0.04f * float(k)) * 3, 0, 6});
            w.setVelocity(cars[1], {-2, 0, 4 + float(k % 3)});
            w.setPosition(cars[2], {std::cos(0.05f * float(k)) * 10, 0, 0.12f * float(k) - 8});
            w.step(kDt);
            seen.events.emplace_back();
            for (const Event& e : w.events())
                for (uint64_t v : {uint64_t(e.kind), uint64_t(e.self.index), uint64_t(e.other.index)}) seen.events.back().push_back(v);
            for (BodyId b : cars) {
                seen.places.push_back(w.position(b));
                seen.speeds.push_back(w.velocity(b));
            }
        }
        return seen;
    };
    for (const Op& op : ops) {
        const Seen kept = run(op, true), fresh = run(op, false);
        // Guards against an empty comparison: if no car met anything, both runs would agree
        // without having tested anything. The sum counts three numbers an event, which does for a
        // test above zero.
        size_t events = 0;
        for (const auto& e : fresh.events) events += e.size();
        EXPECT_EQ(kept.events, fresh.events) << op.what;
        EXPECT_EQ(kept.places, fresh.places) << op.what;
        EXPECT_EQ(kept.speeds, fresh.speeds) << op.what;
        EXPECT_GT(events, 0u) << op.what << ": the cars meet something";
    }
}

// Whether a rectangle still covers the cells it covered is answered without floors: it must agree
// with the cells worked out afresh for every rectangle, on cell edges and just off them included.
TEST(StaticQueries, TheCellsOfARectangleAreKnownWithoutWorkingThemOut) {
    // Besides plain cell edges, these hold both zeros, numbers below the smallest normal float,
    // and values near the largest one. From 2^26 = 67108864 on, neighbouring floats are 8 apart,
    // so one step of nextafter is a whole 8 m cell.
    const float edges[] = {0.0f, -0.0f, 8.0f, -8.0f, 7.999999f, 16.0f, 3.0f, -3.0f, 1e-40f, -1e-40f, 123456.0f,
                           67108864.0f, -67108864.0f, 67108872.0f, 8.5e9f, -8.5e9f, 3.4e38f, -3.4e38f};
    std::vector<float> values;
    // Each value comes with its next float up and down, 54 in all, and the loops below pair each
    // of them with each.
    for (float e : edges)
        for (float v : {e, std::nextafter(e, 1e39f), std::nextafter(e, -1e39f)}) values.push_back(v);
    // 0.7 and 0.003 have no exact float, so their cell edges are rounded, unlike those of 8.
    for (float size : {8.0f, 0.7f, 3e-3f}) {
        for (float a : values) {
            for (float b : values) {
                // The corners swap the two values, so unless a equals b, one axis runs from high
                // to low. Each of the four numbers therefore has to be judged by itself, without
                // relying on lo being below hi.
                const glm::vec2 lo{a, b}, hi{b, a};
                const World::CellRange r = World::cellRange(lo, hi, size);
                // A range just worked out from the rectangle has to be accepted, both by working
                // from the size alone and with the spans prepared.
                ASSERT_TRUE(World::inCells(lo, hi, r, size)) << a << ", " << b << " at " << size;
                EXPECT_TRUE(World::inCells(lo, hi, r, World::cellSpans(r, size), size)) << a << ", " << b << " at " << size;
                // Cells one off on each side are others.
                for (int side = 0; side < 4; ++side)
                    for (int by : {-1, 1}) {
                        World::CellRange other = r;
                        // Picks one of the four bounds by reference, so that the addition below
                        // changes it in the copy and leaves the other three right. A check that
                        // skipped one side would accept the altered range.
                        int32_t& c = side == 0 ? other.x0 : side == 1 ? other.z0 : side == 2 ? other.x1 : other.z1;
                        // Going past the ends of int32_t would be signed overflow, which is
                        // undefined, so those neighbours are left out.
                        if ((by < 0 && c == INT32_MIN) || (by > 0 && c == INT32_MAX)) continue;
                        c += by;
                        EXPECT_FALSE(World::inCells(lo, hi, other, size)) << a << ", " << b << " at " << size;
                        EXPECT_FALSE(World::inCells(lo, hi, other, World::cellSpans(other, size), size))
                            << a << ", " << b << " at " << size;
                    }
            }
        }
    }
}

// A zone carried far over the grid and back is filed where it stands each time: a car standing at home
// sees it leave and come back, whichever far cells (sharing what the grid keeps of nearer cells, both
// ways along both axes) it went to.
TEST(StaticQueries, AZoneCarriedFarAndBackIsFoundWhereItStands) {
    const glm::vec2 home{50, 4};  // cells 6 and 0 at 8 m
    // 512 m is 64 cells of 8 m. The last trip goes one cell over, and that is far enough: the zone
    // then spans x 56.5 to 59.5 while the car spans 49 to 51.
    const glm::vec2 trips[] = {{512, 0}, {-512, 0}, {0, 512}, {0, -512}, {1024, -1024}, {8, 0}};
    for (glm::vec2 trip : trips) {
        World w;
        BodyDef bd;
        bd.position = {home.x, 0, home.y};
        bd.kinematic = true;
        const BodyId car = w.createBody(bd);
        ColliderDef box;
        box.size = {2, 1.5f, 4};
        w.createCollider(box, car);
        ColliderDef zone;
        zone.size = {3, 2, 3};
        zone.trigger = true;
        const ColliderId z = w.createStaticCollider(zone, {{home.x, 0, home.y}, yaw(0), glm::vec3(1)});
        std::string seen;
        for (int k = 0; k < 6; ++k) {
            const glm::vec2 at = home + (k % 2 == 1 ? trip : glm::vec2(0));  // away on odd steps
            w.setPose(z, {{at.x, 0, at.y}, yaw(0), glm::vec3(1)});
            w.step(kDt);
            for (const Event& e : w.events())
                seen += e.kind == Event::TriggerEnter ? "E" : e.kind == Event::TriggerExit ? "X" : e.kind == Event::TriggerStay ? "s" : "?";
            seen += "|";
        }
        // The zone is home on even steps and away on odd ones. A stale filing at home would turn
        // an X into an s, and a missing one on return would lose an E.
        EXPECT_EQ(seen, "E|X|E|X|E|X|") << "to " << trip.x << ", " << trip.y;
    }
}

// The spans of a range's cells answer as the cell worked out from each value does, for every float
// within a few steps of every cell edge, on cells near and far and for awkward cell sizes.
TEST(StaticQueries, TheSpansOfCellsHoldExactlyTheValuesOfThoseCells) {
    int known = 0;
    // The sizes go to extremes on purpose: at 3e30, cell 1 << 30 has edges beyond the largest
    // float, which become infinite, and the two answers still have to agree.
    for (float size : {8.0f, 0.7f, 3e-3f, 7.77f, 1e-30f, 3e30f}) {
        for (int32_t c : {0, 1, -1, 2, -2, 7, -7, 100, -100, 12345, -12345, (1 << 20) - 1, -(1 << 20), (1 << 20) + 1,
                          -(1 << 21), 1 << 30}) {
            const World::CellRange r{c, c, c, c};
            const World::CellSpans spans = World::cellSpans(r, size);
            known += spans.known;
            // Every float from a few steps below the cell's lower edge to a few above its upper one.
            for (float edge : {static_cast<float>(c) * size, static_cast<float>(c + 1) * size}) {
                float v = edge;
                const float inf = std::numeric_limits<float>::infinity();
                // Six floats down from the edge, after which the loop below walks thirteen up: six
                // below, the edge itself and six above it.
                for (int i = 0; i < 6; ++i) v = std::nextafter(v, -inf);
                for (int i = 0; i < 13; ++i, v = std::nextafter(v, inf)) {
                    for (int axis = 0; axis < 4; ++axis) {
                        // One of the four values walks over the edge; the others stand inside the cell.
                        const float inside = (static_cast<float>(c) + 0.5f) * size;
                        glm::vec2 lo{inside, inside}, hi{inside, inside};
                        (axis == 0 ? lo.x : axis == 1 ? lo.y : axis == 2 ? hi.x : hi.y) = v;
                        ASSERT_EQ(World::inCells(lo, hi, r, spans, size), World::inCells(lo, hi, r, size))
                            << "cell " << c << " size " << size << " value " << v << " axis " << axis;
                    }
                }
            }
        }
    }
    // Agreement alone would also hold if the spans were never known and the slower way always
    // answered. Of the 96 pairs of size and cell, at least 40 have to be known.
    EXPECT_GE(known, 40) << "the spans are known for the cells near the origin";
}

// ---- teleports ----

TEST_F(PhysicsWorldTest, ATeleportOfPlaceAndTurnAtOnceLeavesWhatTheTwoTeleportsLeave) {
    struct Case {
        const char* what;
        glm::vec3 to;
        glm::quat turn;
    };
    // The last turn has length sqrt(5), so the two ways also have to treat a quaternion that is
    // not normalised alike.
    const Case cases[] = {
        {"moved and turned", {12.5f, 0.0f, -3.25f}, yaw(0.7f)},
        {"turned in place", {0.0f, 0.0f, 0.0f}, yaw(-2.9f)},
        {"a turn that is not of unit length", {-4.0f, 1.0f, 8.0f}, glm::quat(2.0f, 0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        World one, two;
        ColliderDef shape;
        shape.center = {0.3f, 0.75f, -0.2f};
        shape.size = {2.0f, 1.5f, 4.0f};
        BodyId a = one.createBody({}), b = two.createBody({});
        // A local pose with an offset, a turn and a scale makes the world shape depend on both the
        // place and the turn of the body, so leaving out either would show.
        ColliderId ca = one.createCollider(shape, a, {{0.5f, 0.0f, 1.0f}, yaw(0.3f), glm::vec3(1.5f)});
        ColliderId cb = two.createCollider(shape, b, {{0.5f, 0.0f, 1.0f}, yaw(0.3f), glm::vec3(1.5f)});
        one.setPose(a, c.to, c.turn);
        two.setPosition(b, c.to);
        two.setRotation(b, c.turn);
        // Exact bits: going through an intermediate pose in two calls must not round differently
        // from going there in one.
        EXPECT_EQ(bits(one.worldShape(ca)), bits(two.worldShape(cb))) << c.what;
        EXPECT_EQ(one.position(a), two.position(b)) << c.what;
        EXPECT_EQ(one.rotation(a), two.rotation(b)) << c.what;
    }
}

// Colliders whose frame only moved keep their shape's axes and extents and have only their place set
// anew. Whatever moves a body or a static collider, and whatever was written before, every shape must
// be, bit for bit, the one a world that works each shape out whole has.
TEST(MovedShapes, EveryMoveLeavesTheShapesAWholeWorkingOutGives) {
    struct Scene {
        World world;
        BodyId car;
        ColliderId body, nose, post, wall;
        // The switch has to be set when the world is made, so a lambda builds the definition
        // inside the initialiser.
        explicit Scene(bool inPlace) : world([&] {
              WorldDef d;
              d.moveShapesInPlace = inPlace;
              return d;
          }()) {
            BodyDef def;
            def.position = {0.0f, 0.0f, 0.0f};
            def.rotation = yaw(0.4f);
            car = world.createBody(def);
            ColliderDef box;
            box.center = {0.1f, 0.75f, -0.3f};
            box.size = {2.0f, 1.5f, 4.0f};
            body = world.createCollider(box, car);
            box.center = {0.0f, 0.2f, 0.5f};
            box.size = {1.0f, 0.4f, 0.6f};
            // Turned and scaled unevenly against the body, so its axes and extents come from a
            // chain of two frames and not from the body alone.
            nose = world.createCollider(box, car, {{0.3f, 0.0f, 2.2f}, yaw(-0.25f), glm::vec3(1.5f, 1.0f, 0.75f)});
            box.center = {0.25f, 1.0f, 0.0f};
            box.size = {0.4f, 2.0f, 0.4f};
            post = world.createStaticCollider(box, {{-6.0f, 0.0f, 3.0f}, yaw(0.9f), glm::vec3(1.0f, 1.0f, 2.0f)});
            box.center = {0.0f, 1.0f, 0.0f};
            box.size = {20.0f, 2.0f, 0.2f};
            // Its near face is at z 8.9, in the way of the cases that drive the car forward or
            // place it at 8.5.
            wall = world.createStaticCollider(box, {{0.0f, 0.0f, 9.0f}, yaw(0.0f), glm::vec3(1.0f)});
        }
    };
    struct Case {
        const char* what;
        // Called once on each of the two scenes, so it must depend on nothing but the scene it is
        // given.
        std::function<void(Scene&)> act;
        bool postChanges = false;  // (what both ways share must still reach the post's shape)
    };
    const Case cases[] = {
        {"moved", [](Scene& s) { s.world.setPosition(s.car, {3.5f, 0.0f, -1.25f}); }},
        {"turned, then moved", [](Scene& s) {
             // The turn changes the axes and the move after it may keep them, so what is kept has
             // to be the turned axes and not those from before.
             s.world.setRotation(s.car, yaw(2.1f));
             s.world.setPosition(s.car, {-7.0f, 0.5f, 2.0f});
         }},
        {"teleported without a turn", [](Scene& s) { s.world.setPose(s.car, {1.0f, 0.0f, 1.0f}, yaw(0.4f)); }},
        {"teleported with a turn", [](Scene& s) { s.world.setPose(s.car, {1.0f, 0.0f, 1.0f}, yaw(-1.3f)); }},
        {"a local pose changed without a turn, then moved", [](Scene& s) {
             // Same turn and scale as the nose was made with, so only its offset changes; the
             // car's move then has to start from the new offset.
             s.world.setPose(s.nose, {{0.9f, 0.0f, 1.7f}, yaw(-0.25f), glm::vec3(1.5f, 1.0f, 0.75f)});
             s.world.setPosition(s.car, {0.5f, 0.0f, -2.0f});
         }},
        {"a shape written, then moved", [](Scene& s) {
             s.world.setShape(s.body, {0.0f, 0.5f, 0.4f}, {2.5f, 1.0f, 3.0f});
             s.world.setPosition(s.car, {0.5f, 0.0f, 0.5f});
         }},
        {"driven and spun for some steps", [](Scene& s) {
             // Moves and turns by 0.016 rad on each step, so there is no step on which the old
             // axes would still do.
             s.world.setVelocity(s.car, {1.5f, 0.0f, 4.0f});
             s.world.setAngularVelocity(s.car, {0.0f, 0.8f, 0.0f});
             for (int i = 0; i < 12; ++i) s.world.step(kDt);
         }},
        {"driven into the wall, sliding along it", [](Scene& s) {
             s.world.setVelocity(s.car, {3.0f, 0.0f, 30.0f});
             for (int i = 0; i < 30; ++i) s.world.step(kDt);
         }},
        {"placed inside the wall and pushed out", [](Scene& s) {
             // The car is moved twice, by hand and then by the push inside the step, and the shape
             // has to follow the second move as well.
             s.world.setPosition(s.car, {0.0f, 0.0f, 8.5f});
             s.world.step(kDt);
         }},
        {"a static moved without a turn", [](Scene& s) {
             s.world.setPose(s.post, {{-4.0f, 0.0f, 5.0f}, yaw(0.9f), glm::vec3(1.0f, 1.0f, 2.0f)});
         }, true},
        {"a static scaled where it stands", [](Scene& s) {
             // Neither place nor turn changes, so a check of those two alone would wrongly take
             // the shape as still right.
             s.world.setPose(s.post, {{-6.0f, 0.0f, 3.0f}, yaw(0.9f), glm::vec3(3.0f, 1.0f, 0.5f)});
         }, true},
        {"a static turned where it stands", [](Scene& s) {
             s.world.setPose(s.post, {{-6.0f, 0.0f, 3.0f}, yaw(-0.5f), glm::vec3(1.0f, 1.0f, 2.0f)});
         }, true},
        {"a static's shape written, then moved", [](Scene& s) {
             s.world.setShape(s.post, {1.0f, 1.0f, 1.0f}, {0.5f, 2.0f, 3.0f});
             s.world.setPose(s.post, {{-2.0f, 0.0f, 1.0f}, yaw(0.9f), glm::vec3(1.0f, 1.0f, 2.0f)});
         }, true},
        {"a static moved to a place that is not a number and back", [](Scene& s) {
             // A NaN is not equal even to itself, and adding to it gives NaN again. A place worked
             // out from the previous one would stay NaN after the second call, so it has to be set
             // from the new pose.
             const float nan = std::nanf("");
             s.world.setPose(s.post, {{nan, 0.0f, 3.0f}, yaw(0.9f), glm::vec3(1.0f, 1.0f, 2.0f)});
             s.world.setPose(s.post, {{-5.0f, 0.0f, 3.0f}, yaw(0.9f), glm::vec3(1.0f, 1.0f, 2.0f)});
         }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Scene kept(true), whole(false);
        const std::vector<uint32_t> postBefore = bits(kept.world.worldShape(kept.post));
        k.act(kept);
        k.act(whole);
        // Pointers to members let one loop compare the same collider of both scenes; the car's two
        // colliders and the two statics are checked in each case, whether or not it touches them.
        for (ColliderId Scene::*c : {&Scene::body, &Scene::nose, &Scene::post, &Scene::wall})
            EXPECT_EQ(bits(kept.world.worldShape(kept.*c)), bits(whole.world.worldShape(whole.*c)));
        // Both worlds could agree because neither took up the change, so the cases that alter the
        // post also want its shape to differ from before.
        if (k.postChanges) {
            EXPECT_NE(bits(kept.world.worldShape(kept.post)), postBefore);
        }
        // The car's place is compared as well, since a shape that was off during a step would push
        // it somewhere else.
        const glm::vec3 p = kept.world.position(kept.car), q = whole.world.position(whole.car);
        EXPECT_EQ(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(q.x));
        EXPECT_EQ(std::bit_cast<uint32_t>(p.z), std::bit_cast<uint32_t>(q.z));
    }
}

}  // namespace
}  // namespace stopline::phys
