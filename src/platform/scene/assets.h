#pragma once
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/color.h"

namespace stopline {

// Assets live for the whole run of the engine, shared by every scene: a material changed in one scene
// keeps its change in the next, as the game expects of shared materials.
//
// The assets of a directory's files are read once per process into a store of their own that no one
// changes, shared by every engine (on any thread) that loads the same files: its textures, sprites,
// clips and templates are handed out as they are (nothing changes them after loading), and each engine
// gets its own copy of a material the first time it asks for it, so that what one engine does to a
// material is seen by no other.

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

// An asset's kind and name, numbered once per process (the same pair, the same key): a store keeps
// what each number found, so that a build naming the asset again finds it without its name.
struct AssetKey {
    AssetKind kind;
    std::string name;
    uint32_t number;
};
const AssetKey& assetKey(AssetKind kind, const std::string& name);  // any thread; the key stays

class AssetStore {
public:
    Texture* texture(const std::string& name) const;
    Sprite* sprite(const std::string& name) const;
    AudioClip* clip(const std::string& name) const;
    Material* material(const std::string& name) const;
    Prefab* prefab(const std::string& name) const;
    Asset* find(AssetKind kind, const std::string& name) const;
    Asset* find(const AssetKey& key) const;  // as find(key.kind, key.name)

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

    // Every asset of a kind by name, the shared files' and this store's own (which hide shared ones of
    // the same name). Listing the materials makes this store's copies of all of them.
    std::map<std::string, Material*> materials() const;
    std::map<std::string, Texture*> textures() const;
    std::map<std::string, AudioClip*> clips() const;
    std::map<std::string, Sprite*> sprites() const;

    // The store of the files this one shares (nullptr when it loaded none or loaded them itself).
    const AssetStore* shared() const { return shared_.get(); }

private:
    bool loadFiles(const std::vector<std::string>& lists, const std::vector<std::string>& prefabs,
                   const std::vector<std::shared_ptr<const nlohmann::json>>& listTrees,
                   const std::vector<std::shared_ptr<const nlohmann::json>>& prefabTrees, std::string& error);
    bool empty() const;
    void numberByKey();  // fills byKey_ from this store's own assets


    std::shared_ptr<const AssetStore> shared_;
    // What find(key) found, by key number (nullptr: not looked up, or not there); emptied whenever
    // the store gains an asset.
    mutable std::vector<Asset*> found_;
    // A shared store's assets by key number, made once before it is shared (no one changes it after).
    std::vector<Asset*> byKey_;
    std::unordered_map<std::string, std::unique_ptr<Texture>> textures_;
    std::unordered_map<std::string, std::unique_ptr<Sprite>> sprites_;
    std::unordered_map<std::string, std::unique_ptr<AudioClip>> clips_;
    // This engine's materials: its own and its copies of the shared ones, made when first asked for.
    mutable std::unordered_map<std::string, std::unique_ptr<Material>> materials_;
    std::unordered_map<std::string, std::unique_ptr<Prefab>> prefabs_;
};

}  // namespace stopline
