// The headless frame loop of a level (logic and physics, no drawing), one level of each group with the
// careful autopilot driving: microseconds per frame. A level that comes to its result starts again
// (the start-up is not timed).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/autopilot_levels.h"

namespace {

using namespace stopline;

void frames(benchmark::State& state, LevelChoice level) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    auto session = std::make_unique<LevelSession>(level, o);
    if (!session->started()) {
        state.SkipWithError(session->error().c_str());
        return;
    }
    long played = 0;
    long changed = 0;
    uint64_t lastVersion = 0;
    for (auto _ : state) {
        if (session->finished()) {
            state.PauseTiming();
            session.reset();
            session = std::make_unique<LevelSession>(level, o);
            state.ResumeTiming();
        }
        session->runFrame();
        if (session->engine().hierarchyVersion() != lastVersion) ++changed;
        lastVersion = session->engine().hierarchyVersion();
        ++played;
    }
    state.counters["frames"] = static_cast<double>(played);
    // Frames after which the engine's hierarchy version differed from the frame before: what the frame
    // loop keeps while the tree holds its shape (lists of renderers, quiet subtrees, the marks of the
    // route guide) is looked up again only after those.
    state.counters["treeChanged"] = static_cast<double>(changed);
}

void BM_FrameLoopSchool(benchmark::State& s) { frames(s, {LevelGroup::School, 0}); }
void BM_FrameLoopDriving(benchmark::State& s) { frames(s, {LevelGroup::Driving, 12}); }
void BM_FrameLoopParking(benchmark::State& s) { frames(s, {LevelGroup::Parking, 0}); }
void BM_FrameLoopOneTouch(benchmark::State& s) { frames(s, {LevelGroup::OneTouch, 0}); }

BENCHMARK(BM_FrameLoopSchool)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_FrameLoopDriving)->Unit(benchmark::kMicrosecond)->Iterations(6000);
BENCHMARK(BM_FrameLoopParking)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_FrameLoopOneTouch)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
