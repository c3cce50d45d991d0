/*
 * Builds a throwaway asset tree from strings, starts an engine on it and lets a test step that
 * engine frame by frame. The constructor writes the files first, then resets static state, then
 * creates the engine and loads the assets, since loading reads what was written. A test then loads
 * a scene by name before it looks up objects by path.
 */
#pragma once
// A temporary asset tree and an engine on it, for engine tests.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <initializer_list>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/temp_dir.h"
#include "platform/scene/engine.h"
#include "platform/scene/type_registry.h"

namespace stopline::testing {

using stopline::TempDir;

// Scenes are given as name -> JSON text; build order is the order of `names`.
class TestWorld {
public:
    explicit TestWorld(std::initializer_list<std::pair<std::string, std::string>> scenes, const std::string& assetList = "",
                       const std::map<std::string, std::string>& prefabs = {}) {
        nlohmann::json build = {{"scenes", nlohmann::json::array()}};
        int i = 0;
        for (auto& [name, text] : scenes) {
            // Files are numbered by position, so a scene's name need not be usable as a file name:
            // the first is scenes/s0.json whatever it is called.
            std::string file = "scenes/s" + std::to_string(i++) + ".json";
            assets_.write(file, text);
            build["scenes"].push_back({{"name", name}, {"file", file}});
        }
        assets_.write("build.json", build.dump());
        if (!assetList.empty()) assets_.write("test.assets.json", assetList);
        for (auto& [name, text] : prefabs) assets_.write("prefabs/" + name + ".json", text);
        StaticRegistry::instance().resetAll();
        EngineConfig c;
        c.assetsDir = assets_.path().string();
        c.dataDir = (data_.path() / "prefs").string();
        engine_ = std::make_unique<Engine>(c);
        std::string error;
        loaded_ = engine_->loadAssets(error);
        EXPECT_TRUE(loaded_) << error;
    }
    Engine& engine() { return *engine_; }
    void load(const std::string& scene) {
        std::string error;
        // A failed ASSERT returns from this function only; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(engine_->loadSceneNow(scene, error)) << error;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->runFrame();
    }
    GameObject& obj(const std::string& path) {
        GameObject* o = engine_->findByPath(path);
        // Throwing ends the test at a wrong path, where a null reference would be undefined
        // behaviour.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    const TempDir& assetsDir() const { return assets_; }

private:
    // Members are destroyed in reverse order, so the engine goes before the directories it works
    // on.
    TempDir assets_;
    TempDir data_;
    std::unique_ptr<Engine> engine_;
    bool loaded_ = false;
};

}  // namespace stopline::testing
