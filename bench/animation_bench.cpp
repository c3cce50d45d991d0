// Cost of the animation system in the frame: N animators each playing a looping clip of three
// tracks (a relative position, a rotation and a scale), advanced once a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/animation/animation_system.h"
#include "platform/animation/animator.h"
#include "platform/scene/engine.h"

namespace {

using namespace stopline;

// The names in this text have to agree with each other and with the code below: the state "Bob"
// finds its clip as "bob", and the animators ask for the controller "bobber". Looping keeps the
// clip going past its length of 1, so an animator still has work however many frames are run.
const char* kClips = R"({
  "clips": [{"name": "bob", "loop": true, "length": 1, "tracks": [
    {"property": "position", "relative": true, "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 0.5, "value": [0, 1, 0], "ease": "inOutSine"}, {"t": 1, "value": [0, 0, 0], "ease": "inOutSine"}]},
    {"property": "rotation", "keys": [{"t": 0, "value": [0, 0, 0]}, {"t": 1, "value": [0, 360, 0]}]},
    {"property": "scale", "keys": [{"t": 0, "value": [1, 1, 1]}, {"t": 0.5, "value": [1.2, 1.2, 1.2], "ease": "outBack"}, {"t": 1, "value": [1, 1, 1]}]}]}],
  "controllers": [{"name": "bobber", "states": [{"name": "Bob", "clip": "bob"}]}]})";

void AnimatorsAdvancing(benchmark::State& state) {
    EngineConfig c;
    c.recordTrace = false;
    auto e = std::make_unique<Engine>(c);
    AnimationLibrary lib;
    std::string error;
    lib.loadJson(nlohmann::json::parse(kClips), "bench", error);
    e->system<AnimationSystem>()->setLibrary(std::move(lib));
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& o = e->createObject("Balloon");
        Animator& a = o.addComponent<Animator>();
        // The controller name is filled in while the component is disabled, so it is in place when
        // enabling starts.
        a.setEnabled(false);
        a.controller = "bobber";
        a.setEnabled(true);
    }
    // Checked before the timing, since idle animators would give a flatteringly low cost. After
    // SkipWithError the loop below does not run.
    if (e->system<AnimationSystem>()->playingCount() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("the animators do not play");
    for (auto _ : state) {
        e->runFrame();
        e->clearMoved();
    }
    // One item is one animator advanced by one frame: 100 animators over 50 frames count as 5,000,
    // so the item rates of the three sizes can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AnimatorsAdvancing)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
