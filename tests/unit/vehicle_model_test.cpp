#include "platform/physics/vehicle_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics_world.h"

namespace stopline::phys {
namespace {

constexpr float kDt = 0.02f;

// A car on a physics body, stepped the way the engine does it: drive, step the world, observe.
class VehicleRig {
  public:
    explicit VehicleRig(float drag = 0.01f, VehicleParams params = {}) : model(params) {
        BodyDef def;
        def.drag = drag;
        body = world.createBody(def);
        ColliderDef shape;
        shape.size = {2, 1.5f, 4};
        shape.center = {0, 0.75f, 0};
        world.createCollider(shape, body);
    }
    void step(const VehicleInput& input) {
        VehicleBody state{world.velocity(body), world.rotation(body), world.drag(body)};
        VehicleCommand cmd = model.drive(input, kDt, state);
        world.setVelocity(body, cmd.velocity);
        world.setAngularVelocity(body, {0, cmd.yawRate, 0});
        world.step(kDt);
        model.observe({world.velocity(body), world.rotation(body), world.drag(body)});
    }
    void run(const VehicleInput& input, float seconds) {
        for (int i = 0; i < int(std::lround(seconds / kDt)); ++i) step(input);
    }
    glm::vec3 heading() const { return world.rotation(body) * glm::vec3(0, 0, 1); }

    World world;
    BodyId body;
    VehicleModel model;
};

VehicleInput gas(float throttle = 1.0f) {
    VehicleInput in;
    in.throttle = throttle;
    return in;
}

TEST(VehicleModel, ReachesAndHoldsTopSpeedExactlyWithoutEverExceedingIt) {
    // The cars' top speeds; a car whose top is 50 must read exactly 50 at full throttle.
    for (float top : {85.0f, 65.0f, 50.0f, 2500.0f}) {
        VehicleParams params;
        params.maxspeed = top;
        params.acceleration = top / 3.6f / 5.0f;  // whatever the car, top speed within 5 s
        VehicleRig rig(0.01f, params);
        float highest = 0;
        for (int i = 0; i < 400; ++i) {
            rig.step(gas());
            highest = std::max(highest, rig.model.speed());
        }
        EXPECT_EQ(rig.model.speed(), top);
        EXPECT_EQ(highest, top);
        EXPECT_LE(glm::length(rig.world.velocity(rig.body)) * 3.6f, top * 1.0001f);
    }
}

TEST(VehicleModel, PressedControlIsFullThrottle) {
    for (float throttle : {0.0f, -1.0f, 0.4f}) {
        VehicleRig held, floored;
        VehicleInput press = gas(throttle);
        press.pressed = true;
        held.run(press, 2.0f);
        floored.run(gas(1.0f), 2.0f);
        EXPECT_GT(held.model.speed(), 30.0f);
        EXPECT_EQ(held.model.speed(), floored.model.speed()) << "throttle " << throttle;
        EXPECT_EQ(held.model.engineVolume(), floored.model.engineVolume());
    }
}

TEST(VehicleModel, BrakingDragStopsTheCarQuicklyAndDrivingDragLetsItRoll) {
    struct Case {
        float drag;
        float afterTwoSeconds;  // bound on the speed, km/h
        bool below;
    };
    const Case cases[] = {{5.0f, 1.0f, true}, {10.0f, 1.0f, true}, {2.5f, 1.0f, true}, {0.01f, 80.0f, false}};
    for (const Case& c : cases) {
        VehicleRig rig;
        rig.run(gas(), 10.0f);
        ASSERT_EQ(rig.model.speed(), 85.0f);
        rig.world.setDrag(rig.body, c.drag);
        rig.run(VehicleInput{}, 2.0f);
        if (c.below)
            EXPECT_LT(rig.model.speed(), c.afterTwoSeconds) << "drag " << c.drag;
        else
            EXPECT_GT(rig.model.speed(), c.afterTwoSeconds) << "drag " << c.drag;
    }
}

TEST(VehicleModel, WrittenSpeedTakesEffectAtOnce) {
    VehicleRig rig;
    rig.run(gas(), 10.0f);
    rig.model.setSpeed(0.0f);
    EXPECT_EQ(rig.model.speed(), 0.0f);
    // Observing the old motion again does not undo it before the car is next driven.
    rig.model.observe({rig.world.velocity(rig.body), rig.world.rotation(rig.body), 0.01f});
    EXPECT_EQ(rig.model.speed(), 0.0f);
    glm::vec3 before = rig.world.position(rig.body);
    rig.step(VehicleInput{});
    EXPECT_EQ(rig.model.speed(), 0.0f);
    EXPECT_EQ(rig.world.position(rig.body), before);
    // Held throttle starts again from standstill, not from the old 85.
    rig.model.setSpeed(0.0f);
    rig.step(gas());
    EXPECT_NEAR(rig.model.speed(), 6.0f * kDt * 3.6f, 0.01f);
}

TEST(VehicleModel, ReverseBrakesFirstThenBacksUpToItsLimit) {
    VehicleRig rig;
    rig.run(gas(), 2.0f);
    rig.step(gas(-1.0f));
    EXPECT_GT(rig.model.forwardSpeed(), 0.0f);  // still rolling forwards, braking
    rig.run(gas(-1.0f), 10.0f);
    EXPECT_EQ(rig.model.forwardSpeed(), -20.0f);
    EXPECT_EQ(rig.model.speed(), 20.0f);
    EXPECT_LT(glm::dot(rig.world.velocity(rig.body), rig.heading()), 0.0f);

    VehicleInput stop;
    stop.brake = 1.0f;
    rig.run(stop, 1.0f);
    EXPECT_EQ(rig.model.speed(), 0.0f);
}

TEST(VehicleModel, SteeringTurnsTheHeadingOnlyWhileMoving) {
    VehicleRig rig;
    VehicleInput right;
    right.steer = 1.0f;
    rig.run(right, 1.0f);
    EXPECT_NEAR(rig.heading().x, 0.0f, 1e-6f);  // standing: the wheel turns, the car does not

    right.throttle = 1.0f;
    rig.run(right, 1.0f);
    EXPECT_GT(rig.heading().x, 0.1f);  // positive steering turns +z towards +x
    // The car goes where it points.
    glm::vec3 v = rig.world.velocity(rig.body);
    EXPECT_GT(glm::dot(glm::normalize(v), rig.heading()), 0.99f);
}

TEST(VehicleModel, ArrowButtonsSwingTheWheelWhileTheSteeringWheelFollowsAtOnce) {
    VehicleRig wheel, arrows;
    VehicleInput in;
    in.steer = 1.0f;
    wheel.step(in);
    EXPECT_EQ(wheel.model.steerPosition(), 1.0f);
    in.control = ControlType::ArrowButtons;
    arrows.step(in);
    EXPECT_NEAR(arrows.model.steerPosition(), 3.0f * kDt, 1e-6f);
    arrows.run(in, 1.0f);
    EXPECT_EQ(arrows.model.steerPosition(), 1.0f);
    in.steer = 0.0f;
    arrows.step(in);
    EXPECT_NEAR(arrows.model.steerPosition(), 1.0f - 3.0f * kDt, 1e-6f);
}

// Keys turn the wheel gradually, more slowly at speed, and it centres when they are let go: a tap is
// a small correction and only a held key reaches full lock.
TEST(VehicleModel, KeysRampTheWheelSlowerAtSpeedAndItCentresWhenLetGo) {
    struct Case {
        float kmh;
        float held;        // seconds the key is held
        float wheelAfter;  // where the wheel is then
    };
    const float rate = VehicleParams{}.keySteerRate, half = VehicleParams{}.keySteerHalfSpeed;
    const Case cases[] = {
        {0, 0.1f, rate * 0.1f},                          // a tap at a standstill
        {0, 1.0f, 1.0f},                                 // held: full lock
        {40, 0.1f, rate / (1 + 40 / half) * 0.1f},      // the same tap at 40 km/h turns half as far
        {40, 0.2f, rate / (1 + 40 / half) * 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kmh << " km/h, held " << c.held << " s");
        VehicleRig rig;
        rig.model.setSpeed(c.kmh);
        VehicleInput in;
        in.steerKeys = -1;
        in.throttle = c.kmh > 0 ? 0.4f : 0;  // about holds the speed against the coasting loss
        for (int i = 0; i < int(std::lround(c.held / kDt)); ++i) {
            rig.model.setSpeed(c.kmh);
            rig.step(in);
        }
        EXPECT_NEAR(rig.model.steerPosition(), -c.wheelAfter, 0.02f);
        in.steerKeys = 0;
        rig.run(in, 0.4f);
        EXPECT_EQ(rig.model.steerPosition(), 0.0f) << "the wheel centres within 0.4 s of letting go";
    }
}

TEST(VehicleModel, TheProportionalWheelAndTheKeysAddUp) {
    VehicleRig rig;
    VehicleInput in;
    in.steer = 0.5f;
    in.steerKeys = 1;
    rig.run(in, 1.0f);
    EXPECT_EQ(rig.model.steerPosition(), 1.0f);  // together, clamped at full lock
    in.steerKeys = -1;                           // the other key: back through the centre
    rig.run(in, 1.0f);
    EXPECT_EQ(rig.model.keySteerPosition(), -1.0f);
    EXPECT_EQ(rig.model.steerPosition(), -0.5f);
}

TEST(VehicleModel, EngineVolumeRunsFromIdleToMaximumAndSilencesAtZero) {
    VehicleRig rig;
    const VehicleParams& p = rig.model.params();
    rig.step(VehicleInput{});
    EXPECT_FLOAT_EQ(rig.model.engineVolume(), p.idleEngineVolume);
    rig.run(gas(), 10.0f);
    EXPECT_FLOAT_EQ(rig.model.engineVolume(), p.maxEngineVolume);
    rig.run(gas(0.0f), 0.1f);
    EXPECT_GE(rig.model.engineVolume(), p.minEngineVolume);
    EXPECT_LT(rig.model.engineVolume(), p.maxEngineVolume);

    // The game silences the engine by writing all three volumes to zero.
    rig.model.params().maxEngineVolume = 0;
    rig.model.params().minEngineVolume = 0;
    rig.model.params().idleEngineVolume = 0;
    EXPECT_EQ(rig.model.engineVolume(), 0.0f);
    rig.model.setSpeed(0);
    EXPECT_EQ(rig.model.engineVolume(), 0.0f);
}

TEST(VehicleModel, LoweredTopSpeedCapsAtOnceAndAWallStopsTheCar) {
    VehicleRig rig;
    rig.run(gas(), 10.0f);
    rig.model.params().maxspeed = 50.0f;
    rig.step(gas());
    EXPECT_EQ(rig.model.speed(), 50.0f);

    // A wall ahead: the car's speed reads what the body really does after the contact.
    ColliderDef wall;
    wall.size = {20, 3, 1};
    wall.center = {0, 1.5f, 0};
    glm::vec3 ahead = rig.world.position(rig.body) + rig.heading() * 6.0f;
    rig.world.createStaticCollider(wall, {ahead, rig.world.rotation(rig.body), glm::vec3(1)});
    rig.run(gas(), 1.0f);
    EXPECT_LT(rig.model.speed(), 1.0f);
}

}  // namespace
}  // namespace stopline::phys
