/*
 * Prepares an engine and brings it to its first scene. The configuration is built first, from the
 * common run options and a data directory chosen by the caller; then the assets are loaded, the
 * recorded statics set and a scene loaded, in that order. Each step returns false with a message
 * on failure, and the later ones are then skipped.
 */
#include "desktop/game_start.h"

#include <algorithm>
#include <cstdlib>

#include "app/scenario_runner.h"
#include "platform/scene/engine.h"
#include "platform/scene/type_registry.h"

namespace stopline::desktop {

namespace {

// --record values as the scenario language writes them: true/false, whole numbers, decimals, texts.
Value parseRecordValue(const std::string& s) {
    if (s == "true") return Value(true);
    if (s == "false") return Value(false);
    char* end = nullptr;
    long i = std::strtol(s.c_str(), &end, 10);
    // The whole text must be consumed, so "3" becomes an int while "3.0" stops at the dot and goes
    // on to the float case.
    if (!s.empty() && *end == '\0') return Value(static_cast<int>(i));
    double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && (*end == '\0' || (*end == 'f' && end[1] == '\0'))) return Value(static_cast<float>(d));
    // Quotes force a text: "3" with its quotes gives the string 3, not a number.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return Value(s.substr(1, s.size() - 2));
    return Value(s);
}

// Applies the values in command-line order and stops at the first failure; statics already set
// stay set.
bool applyRecords(const DesktopOptions& o, std::string& error) {
    for (const auto& [name, text] : o.records) {
        const StaticInfo* info = StaticRegistry::instance().find(name);
        if (!info) {
            error = "--record: no static named " + name;
            return false;
        }
        std::string why;
        if (!info->set(parseRecordValue(text), why)) {
            error = "--record " + name + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace

bool startGameScene(Engine& engine, const DesktopOptions& o, std::string& error) {
    if (!engine.loadAssets(error)) return false;
    // Done before any scene loads, so the first scene starts with these values in place.
    if (!applyRecords(o, error)) return false;
    if (engine.buildOrder().empty()) {
        error = engine.config().assetsDir + ": the build order lists no scenes";
        return false;
    }
    if (!o.scene.empty()) {
        if (engine.sceneIndex(o.scene) < 0) {
            error = "no scene named \"" + o.scene + "\" in the build order";
            return false;
        }
        return engine.loadSceneNow(o.scene, error);
    }
    return engine.loadSceneNow(0, error);
}

EngineConfig engineConfigFor(const RunOptions& run, const std::string& dataDir) {
    EngineConfig c;
    c.assetsDir = run.assetsDir;
    c.dataDir = dataDir;
    c.seed = run.seed;
    // At least one frame per second, so an fps of 0 cannot divide by zero; 50 gives a step of 0.02
    // s.
    c.fixedFrameTime = 1.0 / std::max(1, run.fps);
    c.recordTrace = run.trace;  // a long session must not keep every line
    c.echoTrace = run.trace;
    return c;
}

}  // namespace stopline::desktop
