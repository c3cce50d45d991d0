// Cost of the physics through the engine: one fixed step of a level-sized scene (static colliders,
// half of them zones, and cars driving in circles through them), and the vehicle of one car.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_system.h"

namespace {

using namespace stopline;

constexpr double kStep = 0.02;

std::unique_ptr<Engine> makeEngine() {
    EngineConfig c;
    c.recordTrace = false;
    return std::make_unique<Engine>(c);
}

GameObject& addCar(Engine& e, glm::vec3 at, float heading, float steer) {
    GameObject& car = e.createObject("Car");
    car.setPosition(at);
    car.setRotation(glm::angleAxis(heading, glm::vec3(0, 1, 0)));
    car.addComponent<Rigidbody>().drag = 0.01f;
    auto& vc = car.addComponent<VehicleController>();
    vc.maxspeed = 40;
    vc.pressed = true;
    vc.steer = steer;  // circles of about 8 m: the cars stay in town
    GameObject& shell = e.createObject("Shell", &car);
    auto& box = shell.addComponent<BoxCollider>();
    box.setSize({2, 1.5f, 4});
    box.setCenter({0, 0.75f, 0});
    return car;
}

// `colliders` statics at the density of a 1,000-collider level in 300 m x 300 m, `cars` cars.
void buildLevel(Engine& e, int colliders, int cars) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float half = 150.0f * std::sqrt(float(colliders) / 1000.0f);
    auto anywhere = [&] { return (2.0f * unit(rng) - 1.0f) * half; };
    GameObject& city = e.createObject("City");
    for (int i = 0; i < colliders; ++i) {
        GameObject& o = e.createObject("Piece", &city);
        o.setPosition({anywhere(), 0, anywhere()});
        o.setRotation(glm::angleAxis(6.283f * unit(rng), glm::vec3(0, 1, 0)));
        auto& box = o.addComponent<BoxCollider>();
        box.setTrigger(i % 2 == 0);
        box.setSize(box.isTrigger() ? glm::vec3(4 + 6 * unit(rng), 3, 4 + 6 * unit(rng))
                                    : glm::vec3(0.3f + 5 * unit(rng), 3, 0.3f + 5 * unit(rng)));
        box.setCenter({0, 1.5f, 0});
    }
    for (int i = 0; i < cars; ++i) addCar(e, {anywhere(), 0, anywhere()}, 6.283f * unit(rng), 0.5f);
}

void BM_EngineFixedStep(benchmark::State& state) {
    auto e = makeEngine();
    buildLevel(*e, int(state.range(0)), int(state.range(1)));
    PhysicsSystem* physics = e->system<PhysicsSystem>();
    for (int i = 0; i < 50; ++i) physics->fixedStep(kStep);  // settle: cars pushed out of what they were dropped into
    size_t events = 0;
    for (auto _ : state) {
        physics->fixedStep(kStep);
        events += physics->world().events().size();
    }
    state.counters["events/step"] = benchmark::Counter(double(events) / double(state.iterations()));
}
// The level's size first, then the same density over larger cities: the cost should stay flat.
BENCHMARK(BM_EngineFixedStep)->Args({1000, 30})->Args({4000, 30})->Args({16000, 30})->Unit(benchmark::kMicrosecond);

// A whole frame of one step: the physics plus the engine's frame around it (no game components).
void BM_EngineFrameOneStep(benchmark::State& state) {
    auto e = makeEngine();
    buildLevel(*e, 1000, 30);
    for (auto _ : state) e->runFrame(kStep);
}
BENCHMARK(BM_EngineFrameOneStep)->Unit(benchmark::kMicrosecond);

// The player car alone: drive, step, write back, per fixed step.
void BM_EngineVehicleStep(benchmark::State& state) {
    auto e = makeEngine();
    addCar(*e, {0, 0, 0}, 0, 0.3f);
    PhysicsSystem* physics = e->system<PhysicsSystem>();
    for (auto _ : state) physics->fixedStep(kStep);
}
BENCHMARK(BM_EngineVehicleStep);

// Every static collider moved by the game in one step (a whole level shifted): the sync's worst case.
void BM_EngineMoveAllStatics(benchmark::State& state) {
    auto e = makeEngine();
    buildLevel(*e, 1000, 30);
    PhysicsSystem* physics = e->system<PhysicsSystem>();
    GameObject* city = e->findByPath("/City");
    float x = 0;
    for (auto _ : state) {
        x = x > 10 ? 0 : x + 0.01f;
        city->setPosition({x, 0, 0});
        physics->fixedStep(kStep);
    }
}
BENCHMARK(BM_EngineMoveAllStatics)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
