#include "platform/scene/assets.h"

#include "platform/core/json_reader.h"
#include "platform/core/regular_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace stopline {

const char* assetKindName(AssetKind k) {
    switch (k) {
        case AssetKind::Material: return "material";
        case AssetKind::Texture: return "texture";
        case AssetKind::Clip: return "clip";
        case AssetKind::Sprite: return "sprite";
        case AssetKind::Prefab: return "template";
    }
    return "?";
}

namespace {
template <class M>
auto* findIn(const M& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}
template <class T, class M>
T& addTo(M& m, const std::string& name) {
    auto& slot = m[name];
    if (!slot) slot = std::make_unique<T>();
    slot->name = name;
    return *slot;
}
}  // namespace

Texture* AssetStore::texture(const std::string& n) const { return findIn(textures_, n); }
Sprite* AssetStore::sprite(const std::string& n) const { return findIn(sprites_, n); }
AudioClip* AssetStore::clip(const std::string& n) const { return findIn(clips_, n); }
Material* AssetStore::material(const std::string& n) const { return findIn(materials_, n); }
Prefab* AssetStore::prefab(const std::string& n) const { return findIn(prefabs_, n); }

Asset* AssetStore::find(AssetKind kind, const std::string& name) const {
    switch (kind) {
        case AssetKind::Material: return material(name);
        case AssetKind::Texture: return texture(name);
        case AssetKind::Clip: return clip(name);
        case AssetKind::Sprite: return sprite(name);
        case AssetKind::Prefab: return prefab(name);
    }
    return nullptr;
}

Texture& AssetStore::addTexture(const std::string& n) { return addTo<Texture>(textures_, n); }
Sprite& AssetStore::addSprite(const std::string& n) { return addTo<Sprite>(sprites_, n); }
AudioClip& AssetStore::addClip(const std::string& n) { return addTo<AudioClip>(clips_, n); }
Material& AssetStore::addMaterial(const std::string& n) { return addTo<Material>(materials_, n); }
Prefab& AssetStore::addPrefab(const std::string& n) { return addTo<Prefab>(prefabs_, n); }

static bool readJsonFile(const std::filesystem::path& p, nlohmann::json& out, std::string& error) {
    // As large as any scene file may be; a named pipe or a device is refused without blocking.
    constexpr std::size_t kMaxBytes = 64u << 20;
    std::string text, why;
    if (stopline::readRegularFile(p.string(), kMaxBytes, text, why) != stopline::ReadFileResult::Ok) {
        error = p.string() + ": " + why;
        return false;
    }
    if (!stopline::readJson(text, out, why)) {
        error = p.string() + ": not valid JSON: " + why;
        return false;
    }
    return true;
}

bool AssetStore::loadAssetList(const nlohmann::json& j, const std::string& file, std::string& error) {
    if (!j.is_object()) {
        error = file + ": an asset list is an object";
        return false;
    }
    auto entries = [&](const char* key, auto&& fn) -> bool {
        if (!j.contains(key)) return true;
        const auto& list = j[key];
        if (!list.is_array()) {
            error = file + ": \"" + key + "\" must be a list";
            return false;
        }
        for (const auto& e : list) {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
                error = file + ": each entry of \"" + key + "\" needs a \"name\"";
                return false;
            }
            if (!fn(e, e["name"].get<std::string>())) return false;
        }
        return true;
    };
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& k = it.key();
        if (k != "textures" && k != "sprites" && k != "clips" && k != "materials") {
            error = file + ": unknown key \"" + k + "\"";
            return false;
        }
    }
    auto recipeOf = [](const nlohmann::json& e) { return e.contains("recipe") ? e["recipe"] : nlohmann::json::object(); };
    if (!entries("textures", [&](const nlohmann::json& e, const std::string& n) {
            addTexture(n).recipe = recipeOf(e);
            return true;
        }))
        return false;
    if (!entries("sprites", [&](const nlohmann::json& e, const std::string& n) {
            addSprite(n).recipe = recipeOf(e);
            return true;
        }))
        return false;
    if (!entries("clips", [&](const nlohmann::json& e, const std::string& n) {
            AudioClip& c = addClip(n);
            c.recipe = recipeOf(e);
            if (e.contains("length")) {
                if (!e["length"].is_number() || e["length"].get<float>() <= 0) {
                    error = file + ": clip " + n + ": \"length\" must be a positive number";
                    return false;
                }
                c.length = e["length"].get<float>();
            }
            return true;
        }))
        return false;
    return entries("materials", [&](const nlohmann::json& e, const std::string& n) {
        Material& m = addMaterial(n);
        m.recipe = recipeOf(e);
        if (e.contains("texture") && !e["texture"].is_null()) {
            if (!e["texture"].is_string() || !texture(e["texture"].get<std::string>())) {
                error = file + ": material " + n + ": no texture named " + e["texture"].dump();
                return false;
            }
            m.mainTexture = texture(e["texture"].get<std::string>());
        }
        if (e.contains("color")) {
            const auto& c = e["color"];
            if (!c.is_array() || c.size() != 4 || !c[0].is_number() || !c[1].is_number() || !c[2].is_number() ||
                !c[3].is_number()) {
                error = file + ": material " + n + ": \"color\" must be four numbers";
                return false;
            }
            m.color = Color(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>());
        }
        m.initialTexture = m.mainTexture;
        m.initialColor = m.color;
        return true;
    });
}

bool AssetStore::loadDirectory(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir + ": not an asset directory";
        return false;
    }
    std::vector<fs::path> lists, prefabs;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (n.size() > 12 && n.ends_with(".assets.json")) lists.push_back(e.path());
    }
    fs::path pdir = fs::path(dir) / "prefabs";
    if (fs::is_directory(pdir, ec))
        for (auto& e : fs::recursive_directory_iterator(pdir, ec))
            if (e.path().extension() == ".json") prefabs.push_back(e.path());
    std::sort(lists.begin(), lists.end());
    std::sort(prefabs.begin(), prefabs.end());
    // Textures first across all lists, so materials may name textures of other lists.
    std::vector<nlohmann::json> parsed;
    for (auto& p : lists) {
        nlohmann::json j;
        if (!readJsonFile(p, j, error)) return false;
        parsed.push_back(j);
    }
    for (size_t i = 0; i < lists.size(); ++i) {
        nlohmann::json noMaterials = parsed[i];
        if (noMaterials.is_object()) noMaterials.erase("materials");
        if (!loadAssetList(noMaterials, lists[i].string(), error)) return false;
    }
    for (size_t i = 0; i < lists.size(); ++i)
        if (!loadAssetList(parsed[i], lists[i].string(), error)) return false;
    for (auto& p : prefabs) {
        nlohmann::json j;
        if (!readJsonFile(p, j, error)) return false;
        if (!j.is_object() || !j.contains("prefab") || !j["prefab"].is_string() || !j.contains("object") ||
            !j["object"].is_object()) {
            error = p.string() + ": a template file is {\"prefab\": NAME, \"object\": {...}}";
            return false;
        }
        Prefab& pf = addPrefab(j["prefab"].get<std::string>());
        pf.definition = j["object"];
        pf.file = p.string();
    }
    return true;
}

}  // namespace stopline
