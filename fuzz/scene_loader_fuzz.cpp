// Feeds any bytes to the scene reader and builder: a bad file must give an error, never a crash,
// and must leave nothing half-built.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/scene/engine.h"
#include "platform/scene/scene_loader.h"

using namespace stopline;

namespace {
Engine& fuzzEngine() {
    static std::unique_ptr<Engine> e = [] {
        EngineConfig c;
        c.assetsDir = STOPLINE_FUZZ_ASSETS;
        c.recordTrace = false;
        auto engine = std::make_unique<Engine>(c);
        std::string error;
        engine->loadAssets(error);
        return engine;
    }();
    return *e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& e = fuzzEngine();
    SceneLoader loader(e);
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto scene = loader.parse(text, "fuzz.json", error);
    if (!scene) return 0;
    size_t before = e.objectCount();
    std::vector<ObjectId> built;
    if (loader.build(*scene, nullptr, built, error)) {
        e.commitLoaded(built);
        e.runFrame();
        for (ObjectId id : e.sceneRoots())
            if (GameObject* o = e.get(id)) e.destroy(*o);
        e.runFrame();
    } else {
        e.discardDetached(built);
    }
    if (e.objectCount() != before) __builtin_trap();
    return 0;
}
