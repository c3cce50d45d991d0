#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/color.h"

namespace stopline {

// Assets live for the whole run of the engine, shared by every scene: a material changed in one scene
// keeps its change in the next, as the game expects of shared materials.

enum class AssetKind { Material, Texture, Clip, Sprite, Prefab };
const char* assetKindName(AssetKind k);

struct Asset {
    std::string name;
    nlohmann::json recipe;  // how the desktop backend generates it (pattern, colours, tone ...)
    virtual ~Asset() = default;
};

struct Texture : Asset {};

struct Sprite : Asset {};

struct AudioClip : Asset {
    float length = 1.0f;  // seconds
};

struct Material : Asset {
    Texture* mainTexture = nullptr;
    Color color{1, 1, 1, 1};
    glm::vec2 textureOffset{0, 0};
    // The values it was declared with, so that a fresh engine starts from them.
    Texture* initialTexture = nullptr;
    Color initialColor{1, 1, 1, 1};
};

// An object template: the JSON of an object tree, validated when it is instantiated.
struct Prefab : Asset {
    std::shared_ptr<const nlohmann::json> definition;  // within the template file's tree, shared
    std::string file;
};

class AssetStore {
public:
    Texture* texture(const std::string& name) const;
    Sprite* sprite(const std::string& name) const;
    AudioClip* clip(const std::string& name) const;
    Material* material(const std::string& name) const;
    Prefab* prefab(const std::string& name) const;
    Asset* find(AssetKind kind, const std::string& name) const;

    Texture& addTexture(const std::string& name);
    Sprite& addSprite(const std::string& name);
    AudioClip& addClip(const std::string& name);
    Material& addMaterial(const std::string& name);
    Prefab& addPrefab(const std::string& name);

    // Loads every asset list (assets/*.assets.json) and template (assets/prefabs/*.json) under `dir`.
    // Returns false with a message naming the file on a bad file.
    bool loadDirectory(const std::string& dir, std::string& error);
    // Without `materials`, a list's materials are left for a later pass.
    bool loadAssetList(const nlohmann::json& j, const std::string& file, std::string& error, bool materials = true);

    const std::map<std::string, std::unique_ptr<Material>>& materials() const { return materials_; }
    const std::map<std::string, std::unique_ptr<Texture>>& textures() const { return textures_; }
    const std::map<std::string, std::unique_ptr<AudioClip>>& clips() const { return clips_; }
    const std::map<std::string, std::unique_ptr<Sprite>>& sprites() const { return sprites_; }

private:
    std::map<std::string, std::unique_ptr<Texture>> textures_;
    std::map<std::string, std::unique_ptr<Sprite>> sprites_;
    std::map<std::string, std::unique_ptr<AudioClip>> clips_;
    std::map<std::string, std::unique_ptr<Material>> materials_;
    std::map<std::string, std::unique_ptr<Prefab>> prefabs_;
};

}  // namespace stopline
