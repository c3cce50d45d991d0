#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/assets.h"
#include "platform/core/object_id.h"

namespace stopline {

class Engine;
class GameObject;

struct SceneData {
    std::string file;
    std::shared_ptr<const nlohmann::json> tree;  // the parsed file, shared by every engine that reads it
    const nlohmann::json& root() const { return *tree; }
    std::optional<Color> ambient;
    Material* skybox = nullptr;
    // Layer files of the same scene: {"objects": [...], "extend": [{"path": ..., "components": [...], "children": [...]}]}
    std::vector<std::pair<std::string, std::shared_ptr<const nlohmann::json>>> layers;
};

// Reads scene and template files (JSON) and builds their objects. Everything is checked: an unknown
// component type or field, a reference to a missing object, a value of the wrong kind or a required
// binding left empty is an error naming the file, the object path and the field. Objects are built
// detached; the caller commits them only when the whole file was good.
class SceneLoader {
public:
    // What one load may make, far above the game's own content (its largest scene file is 0.3 MB
    // and about a thousand objects): scene data past these is refused with an error naming the file,
    // never read until memory runs out.
    static constexpr std::size_t kMaxFileBytes = 64u << 20;
    static constexpr std::size_t kMaxObjects = 100000;  // objects one load builds, templates included
    static constexpr int kMaxTemplateDepth = 16;         // templates within templates

    explicit SceneLoader(Engine& engine) : engine_(engine) {}
    std::optional<SceneData> read(const std::string& file, std::string& error);
    std::optional<SceneData> parse(const std::string& text, const std::string& file, std::string& error);
    // Reads a layer file into `data`.
    bool readLayer(SceneData& data, const std::string& file, std::string& error);
    // Builds the scene's root objects. On failure `built` holds what must be discarded.
    bool build(const SceneData& data, GameObject* parent, std::vector<ObjectId>& built, std::string& error);
    bool buildPrefab(const Prefab& prefab, GameObject* parent, std::vector<ObjectId>& built, std::string& error);

    // The scene list of a game (build.json): names, files and layer files, the files under `assetsDir`.
    struct BuildEntry {
        std::string name, file;
        std::vector<std::string> layers;
    };
    static bool readBuildList(const std::string& file, const std::string& assetsDir, std::vector<BuildEntry>& out,
                              std::string& error);
    // "FILE:LINE" for a value of a JSON file read from disk, or "FILE" when its line cannot be found.
    // `prefix` leads from the file's top to `root` (see jsonLineOf).
    static std::string where(const std::string& file, const nlohmann::json& root, const nlohmann::json* value,
                             const std::vector<std::string>& prefix = {});

    // Whether builds follow the plans made once per process for each file's objects (the default) or
    // check and build every object from its JSON, as the first build of a file does: for tests that
    // compare the two. Process-wide; returns the old setting.
    static bool useSharedPlans(bool on);

private:
    std::optional<SceneData> check(std::shared_ptr<const nlohmann::json> tree, const std::string& file, std::string& error);
    Engine& engine_;
};

}  // namespace stopline
