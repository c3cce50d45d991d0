// One million timed sequences, each waiting a random time of 0 to 10 s, started and run to completion.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

class BenchWaiter : public Component {
public:
    STOPLINE_TYPE_NAME(BenchWaiter);
    int finished = 0;
    Sequence waitThenCount(double seconds) {
        co_await wait(seconds);
        ++finished;
    }
};
STOPLINE_COMPONENT(BenchWaiter) {}

static void BM_MillionSequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0.0, 10.0);
    std::vector<double> waits(static_cast<size_t>(n));
    for (auto& w : waits) w = d(rng);
    for (auto _ : state) {
        state.PauseTiming();
        EngineConfig c;
        c.recordTrace = false;
        Engine e(c);
        GameObject& o = e.createObject("waiter");
        auto& waiter = o.addComponent<BenchWaiter>();
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) waiter.startSequence("w", waiter.waitThenCount(waits[static_cast<size_t>(i)]));
        while (waiter.finished < n) e.runFrame();
        state.PauseTiming();
        if (waiter.finished != n) state.SkipWithError("not every sequence finished");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_sequence"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MillionSequences)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace stopline

BENCHMARK_MAIN();
