// Loading a generated scene file of 5,000 objects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/scene/engine.h"

namespace stopline {

// Writes a small asset directory and returns its path, which the caller removes. The engine
// reaches the scene by name: build.json maps "Big" to scenes/big.json, whose renderers use the
// material "road", which in turn uses the texture "asphalt".
static std::string makeAssets(int objects) {
    namespace fs = std::filesystem;
    std::string dirTemplate = (fs::temp_directory_path() / "stopline-bench-XXXXXX").string();
    std::string dir = mkdtemp(dirTemplate.data());
    nlohmann::json assets = {{"textures", {{{"name", "asphalt"}}}},
                             {"materials", {{{"name", "road"}, {"texture", "asphalt"}}}}};
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(dir + "/bench.assets.json") << assets.dump();
    // Blocks of a street: a parent with nine children, each a box with a renderer and a collider.
    nlohmann::json roots = nlohmann::json::array();
    int made = 0, block = 0;
    // Parents count towards the total as well: 5,000 objects make 500 blocks of ten. The inner
    // loop checks the total too, so a last block can be shorter: 25 objects give blocks of 10, 10
    // and 5.
    while (made < objects) {
        nlohmann::json parent = {{"name", "Block" + std::to_string(block)},
                                 {"position", {block * 10.0, 0, 0}},
                                 {"children", nlohmann::json::array()}};
        ++made;
        for (int k = 0; k < 9 && made < objects; ++k, ++made) {
            parent["children"].push_back(
                {{"name", "Part" + std::to_string(k)},
                 {"tag", k % 3 == 0 ? "fail" : "Untagged"},
                 {"position", {k * 1.0, 0, 2.0}},
                 {"rotation", {0, k * 10.0, 0}},
                 {"components",
                  {{{"type", "MeshRenderer"}, {"mesh", "cube"}, {"material", "road"}},
                   {{"type", "BoxCollider"}, {"size", {1, 2, 1}}, {"isTrigger", k % 2 == 0}}}}});
        }
        // push_back copies the parent here, so its children have to be in it already.
        roots.push_back(parent);
        ++block;
    }
    // An ofstream does not create missing directories, so this comes before the scene file is
    // opened.
    fs::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/big.json") << nlohmann::json({{"objects", roots}}).dump();
    std::ofstream(dir + "/build.json") << R"({"scenes": [{"name": "Big", "file": "scenes/big.json"}]})";
    return dir;
}

// First load of the file: read, parse, check and build.
static void BM_LoadScene5000(benchmark::State& state) {
    std::string dir = makeAssets(static_cast<int>(state.range(0)));
    EngineConfig c;
    c.assetsDir = dir;
    c.recordTrace = false;
    std::string error;
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A fresh engine for each iteration, so that no load finds a scene from the one
            // before. Its construction and its assets stay outside the timing.
            auto e = std::make_unique<Engine>(c);
            if (!e->loadAssets(error)) state.SkipWithError(error.c_str());
            state.ResumeTiming();
            if (!e->loadSceneNow("Big", error)) state.SkipWithError(error.c_str());
            // Paused before the inner scope closes, which keeps the engine's destruction out of
            // the measured time; the object count is read while the engine still exists.
            state.PauseTiming();
            objects = e->objectCount();
        }
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadScene5000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Reloading the same scene, as a restart does: the old scene is torn down and the new one built.
static void BM_ReloadScene5000(benchmark::State& state) {
    std::string dir = makeAssets(static_cast<int>(state.range(0)));
    EngineConfig c;
    c.assetsDir = dir;
    c.recordTrace = false;
    Engine e(c);
    std::string error;
    if (!e.loadAssets(error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        // The engine outlives the loop, so from the second iteration on each load replaces the
        // scene that the previous one built.
        if (!e.loadSceneNow("Big", error)) state.SkipWithError(error.c_str());
    }
    state.counters["objects"] = static_cast<double>(e.objectCount());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReloadScene5000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace stopline

BENCHMARK_MAIN();
