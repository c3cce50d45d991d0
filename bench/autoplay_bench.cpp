// How much faster than real time the careful autopilot plays the game: all forty levels, each in a
// fresh engine as `stopline autoplay all` plays them, and each group of levels on its own. The
// counter "x_realtime" is game seconds played per wall-clock second.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/autopilot_levels.h"

// Every allocation through operator new counted, for the allocations a level start makes.
namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace
// Out of line, so that the compiler sees each pair as the allocation functions they are.
[[gnu::noinline]] void* operator new(std::size_t bytes) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace stopline;

std::vector<LevelChoice> group(LevelGroup g) {
    std::vector<LevelChoice> out;
    for (const auto& l : allLevels())
        if (l.group == g) out.push_back(l);
    return out;
}

void play(benchmark::State& state, const std::vector<LevelChoice>& levels) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    double game = 0, wall = 0;
    int completed = 0, played = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::vector<LevelRun> runs = playLevels(levels, o);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        for (const auto& r : runs) {
            game += r.gameTime;
            completed += r.completed ? 1 : 0;
            ++played;
        }
    }
    state.counters["x_realtime"] = wall > 0 ? game / wall : 0;
    state.counters["game_s"] = benchmark::Counter(game / static_cast<double>(state.iterations()));
    state.counters["completed"] = benchmark::Counter(static_cast<double>(completed) / static_cast<double>(played));
    if (completed != played) state.SkipWithError("a level was not completed");
}

void BM_AutoplayAllLevels(benchmark::State& state) { play(state, allLevels()); }
void BM_AutoplaySchool(benchmark::State& state) { play(state, group(LevelGroup::School)); }
void BM_AutoplayDriving(benchmark::State& state) { play(state, group(LevelGroup::Driving)); }
void BM_AutoplayParking(benchmark::State& state) { play(state, group(LevelGroup::Parking)); }
void BM_AutoplayOneTouch(benchmark::State& state) { play(state, group(LevelGroup::OneTouch)); }

// A level's engine start-up alone: the assets, the scene, its first frame and the engine's end.
// "allocations" counts operator new calls per level (the files are read and planned before the
// first iteration, so once-per-process work is not in it).
void BM_LevelStart(benchmark::State& state) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    o.timeLimit = 1.0 / 60;
    const LevelChoice level{state.range(0) == 0 ? LevelGroup::School : LevelGroup::Parking, 0};
    benchmark::DoNotOptimize(playLevel(level, o));
    const uint64_t before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(playLevel(level, o));
    state.counters["allocations"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_AutoplayAllLevels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AutoplaySchool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoplayDriving)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoplayParking)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoplayOneTouch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LevelStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
