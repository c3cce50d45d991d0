// Cost of one fixed physics step of a city-sized level, and of one step of the car model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_model.h"

namespace {

using namespace stopline::phys;

constexpr float kDt = 0.02f;

glm::quat yaw(float radians) {
    return glm::angleAxis(radians, glm::vec3(0.0f, 1.0f, 0.0f));
}

struct City {
    World world;
    std::vector<BodyId> cars;
    float half = 0;  // the city spans -half..half on x and z
};

// colliders statics, half of them zones, at the density of a 1,000-collider level in 300 m x 300 m,
// and `carCount` bodies driving through at town speed while turning.
void buildCity(City& city, int colliders, int carCount) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    city.half = 150.0f * std::sqrt(float(colliders) / 1000.0f);
    auto anywhere = [&] { return (2.0f * unit(rng) - 1.0f) * city.half; };
    for (int i = 0; i < colliders; ++i) {
        ColliderDef def;
        def.trigger = i % 2 == 0;
        def.size = def.trigger ? glm::vec3(4 + 6 * unit(rng), 3, 4 + 6 * unit(rng))
                               : glm::vec3(0.3f + 5 * unit(rng), 3, 0.3f + 5 * unit(rng));
        def.center = {0, 1.5f, 0};
        def.user = uint64_t(i);
        city.world.createStaticCollider(def,
                                        {{anywhere(), 0, anywhere()}, yaw(6.283f * unit(rng)), glm::vec3(1)});
    }
    for (int i = 0; i < carCount; ++i) {
        BodyDef def;
        def.position = {anywhere(), 0, anywhere()};
        def.rotation = yaw(6.283f * unit(rng));
        def.drag = 0.01f;
        def.angularVelocity = {0, 0.4f * (unit(rng) - 0.5f), 0};
        BodyId b = city.world.createBody(def);
        ColliderDef shape;
        shape.size = {2, 1.5f, 4};
        shape.center = {0, 0.75f, 0};
        city.world.createCollider(shape, b);
        city.cars.push_back(b);
    }
}

// What the engine does around the step: push each car along its heading, keep it in town.
void driveCars(City& city, float speed) {
    for (BodyId b : city.cars) {
        glm::vec3 p = city.world.position(b);
        if (std::abs(p.x) > city.half || std::abs(p.z) > city.half) city.world.setPosition(b, -0.9f * p);
        city.world.setVelocity(b, city.world.rotation(b) * glm::vec3(0, 0, speed));
    }
}

void BM_WorldStep(benchmark::State& state) {
    City city;
    buildCity(city, int(state.range(0)), int(state.range(1)));
    size_t events = 0;
    for (int i = 0; i < 50; ++i) {  // settle: cars pushed out of what they were dropped into
        driveCars(city, 85.0f / 3.6f);
        city.world.step(kDt);
    }
    for (auto _ : state) {
        driveCars(city, 85.0f / 3.6f);
        city.world.step(kDt);
        events += city.world.events().size();
    }
    state.counters["events/step"] = benchmark::Counter(double(events) / double(state.iterations()));
}
// The level's size first, then the same density over larger cities: the cost should stay flat.
BENCHMARK(BM_WorldStep)
    ->Args({1000, 30})
    ->Args({4000, 30})
    ->Args({16000, 30})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_WorldStepFinishRush(benchmark::State& state) {
    City city;
    buildCity(city, 1000, 30);
    for (auto _ : state) {
        driveCars(city, 694.0f);  // 2500 km/h: the sweep covers 14 m a step
        city.world.step(kDt);
    }
}
BENCHMARK(BM_WorldStepFinishRush)->Unit(benchmark::kMicrosecond);

void BM_VehicleStep(benchmark::State& state) {
    VehicleModel car;
    VehicleBody body;
    body.drag = 0.01f;
    VehicleInput input;
    input.throttle = 1.0f;
    input.control = ControlType::ArrowButtons;
    int i = 0;
    for (auto _ : state) {
        input.steer = (++i & 64) ? 1.0f : -1.0f;
        VehicleCommand cmd = car.drive(input, kDt, body);
        body.velocity = cmd.velocity * (1.0f - body.drag * kDt);
        body.rotation = glm::normalize(yaw(cmd.yawRate * kDt) * body.rotation);
        car.observe(body);
        benchmark::DoNotOptimize(car.speed());
        benchmark::DoNotOptimize(car.engineVolume());
    }
}
BENCHMARK(BM_VehicleStep);

}  // namespace

BENCHMARK_MAIN();
