// Ending things in bulk: owners destroyed while their sequences wait, and a whole scene of roots
// unloaded. Each runs at two sizes 4x apart; linear work shows as a time ratio near 4.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "app/autopilot_levels.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

class BenchOwner : public Component {
public:
    STOPLINE_TYPE_NAME(BenchOwner);
    Sequence waitLong() { co_await wait(1000.0); }
};
STOPLINE_COMPONENT(BenchOwner) {}

namespace {
using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// This thread's processor time: on a loaded machine it leaves out the time the thread waited for a core.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

EngineConfig quietConfig() {
    EngineConfig c;
    c.recordTrace = false;
    return c;
}
}  // namespace

// `owners` objects with one component each share `sequences` waiting sequences (the peak of the
// record table); then every owner is destroyed in one frame. Only the destruction is timed.
static void BM_DestroyOwnersAfterPeak(benchmark::State& state) {
    const int owners = static_cast<int>(state.range(0));
    const int sequences = static_cast<int>(state.range(1));
    double total = 0, cpu = 0;
    for (auto _ : state) {
        Engine e(quietConfig());
        std::vector<GameObject*> objects;
        std::vector<BenchOwner*> comps;
        for (int i = 0; i < owners; ++i) {
            GameObject& o = e.createObject("owner");
            objects.push_back(&o);
            comps.push_back(&o.addComponent<BenchOwner>());
        }
        for (int i = 0; i < sequences; ++i) {
            BenchOwner* c = comps[static_cast<size_t>(i % owners)];
            c->startSequence("long", c->waitLong());
        }
        e.runFrame();
        if (e.scheduler().runningTotal() != sequences) state.SkipWithError("the sequences did not all wait");
        auto t0 = Clock::now();
        const double c0 = threadSeconds();
        for (GameObject* o : objects) e.destroy(*o);
        e.runFrame();
        const double c1 = threadSeconds();
        auto t1 = Clock::now();
        cpu += c1 - c0;
        if (e.scheduler().runningTotal() != 0) state.SkipWithError("sequences outlived their owners");
        total += seconds(t1 - t0);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ns_per_owner"] = total / static_cast<double>(state.iterations()) / owners * 1e9;
    state.counters["cpu_ns_per_owner"] = cpu / static_cast<double>(state.iterations()) / owners * 1e9;
}
BENCHMARK(BM_DestroyOwnersAfterPeak)
    ->Args({1250, 25000})
    ->Args({5000, 100000})
    ->Args({20000, 400000})  // past the caches, as the larger of the two already is for the most part
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseManualTime();

// A scene of `roots` root objects, each with a component and a child, all destroyed in one frame.
static void BM_DestroyEveryRootInOneFrame(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    double total = 0, cpu = 0;
    for (auto _ : state) {
        Engine e(quietConfig());
        std::vector<GameObject*> objects;
        for (int i = 0; i < roots; ++i) {
            GameObject& o = e.createObject("root");
            o.addComponent<BenchOwner>();
            e.createObject("child", &o);
            objects.push_back(&o);
        }
        e.runFrame();
        auto t0 = Clock::now();
        const double c0 = threadSeconds();
        for (GameObject* o : objects) e.destroy(*o);
        e.runFrame();
        const double c1 = threadSeconds();
        auto t1 = Clock::now();
        cpu += c1 - c0;
        if (!e.sceneRoots().empty()) state.SkipWithError("roots left after the frame");
        total += seconds(t1 - t0);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ns_per_root"] = total / static_cast<double>(state.iterations()) / roots * 1e9;
    state.counters["cpu_ns_per_root"] = cpu / static_cast<double>(state.iterations()) / roots * 1e9;
}
BENCHMARK(BM_DestroyEveryRootInOneFrame)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The same scene ended by destroying the engine.
static void BM_EngineTeardownOfRoots(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    double total = 0, cpu = 0;
    for (auto _ : state) {
        auto e = std::make_unique<Engine>(quietConfig());
        for (int i = 0; i < roots; ++i) {
            GameObject& o = e->createObject("root");
            o.addComponent<BenchOwner>();
            e->createObject("child", &o);
        }
        e->runFrame();
        auto t0 = Clock::now();
        const double c0 = threadSeconds();
        e.reset();
        const double c1 = threadSeconds();
        auto t1 = Clock::now();
        cpu += c1 - c0;
        total += seconds(t1 - t0);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["ns_per_root"] = total / static_cast<double>(state.iterations()) / roots * 1e9;
    state.counters["cpu_ns_per_root"] = cpu / static_cast<double>(state.iterations()) / roots * 1e9;
}
BENCHMARK(BM_EngineTeardownOfRoots)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A level of the game ended: the school scene as the autopilot plays it (its start hooks ran and it
// drove one second), then the engine destroyed. Only the engine's end is timed.
static void BM_EndSchoolLevel(benchmark::State& state) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    double total = 0, cpu = 0;
    size_t objects = 0;
    for (auto _ : state) {
        auto session = std::make_unique<LevelSession>(LevelChoice{LevelGroup::School, 3}, o);
        if (!session->started()) {
            state.SkipWithError(session->error().c_str());
            break;
        }
        for (int i = 0; i < 60; ++i) session->runFrame();
        objects = session->engine().objectCount();
        auto t0 = Clock::now();
        const double c0 = threadSeconds();
        session.reset();
        const double c1 = threadSeconds();
        auto t1 = Clock::now();
        cpu += c1 - c0;
        total += seconds(t1 - t0);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["us_per_level"] = total / static_cast<double>(state.iterations()) * 1e6;
    state.counters["cpu_us_per_level"] = cpu / static_cast<double>(state.iterations()) * 1e6;
}
BENCHMARK(BM_EndSchoolLevel)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseManualTime();

}  // namespace stopline

BENCHMARK_MAIN();
