// The window's picture between two frames at a refresh rate that is no multiple of 60 Hz: the pose
// of every object of the school-driving scene taken before the newest frame, then blended and put
// back around the drawing. Beside it, one engine frame of the same scene, for scale.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/scene/engine.h"
#include "platform/scene/pose_blend.h"
#include "state/selection_record.h"

namespace stopline {

namespace {

std::unique_ptr<Engine> schoolScene() {
    MainMenuState::School_Car = true;
    MainMenuState::LevelNo2 = 0;
    EngineConfig c;
    c.assetsDir = STOPLINE_ASSET_DIR;
    c.recordTrace = false;
    auto e = std::make_unique<Engine>(c);
    std::string error;
    if (!e->loadAssets(error) || !e->loadSceneNow("School_car_driving", error)) return nullptr;
    for (int i = 0; i < 600; ++i) e->runFrame();  // the intro over, the car driving
    return e;
}

}  // namespace

static void BM_PoseBlendCaptureApplyRestore(benchmark::State& state) {
    auto e = schoolScene();
    if (!e) return state.SkipWithError("the school-driving scene did not load");
    PoseBlend poses;
    for (auto _ : state) {
        poses.capture(*e);
        poses.apply(*e, 0.5);
        poses.restore(*e);
    }
    state.counters["objects"] = static_cast<double>(e->objectCount());
}
BENCHMARK(BM_PoseBlendCaptureApplyRestore)->Unit(benchmark::kMicrosecond);

static void BM_EngineFrameOfTheSameScene(benchmark::State& state) {
    auto e = schoolScene();
    if (!e) return state.SkipWithError("the school-driving scene did not load");
    for (auto _ : state) e->runFrame();
}
BENCHMARK(BM_EngineFrameOfTheSameScene)->Unit(benchmark::kMicrosecond);

}  // namespace stopline

BENCHMARK_MAIN();
