/*
 * Finds assets by name or by number, lists them by kind, and loads them from a directory of JSON
 * files. A load goes from listFiles, through the parsed trees, to loadFiles, which fills the
 * per-kind maps. For an empty store this happens in a separate store, remembered per directory and
 * put in shared_; a store that already holds something fills its own maps. Lookups try the store's
 * own maps before shared_. found_ remembers what a key found, so the add methods and loadDirectory
 * clear it before a name can come to mean another asset.
 */
#include "platform/scene/assets.h"

#include "platform/core/file_stamps.h"
#include "platform/core/json_files.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <ctime>
#include <mutex>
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
// The pointer is borrowed: the map's unique_ptr keeps the asset, so it stays put when the map
// rehashes.
template <class M>
auto* findIn(const M& m, const std::string& name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second.get();
}
}  // namespace

// The store's own texture hides a shared one of the same name. The search goes one step at most,
// since a store put in shared_ has no shared_ of its own.
Texture* AssetStore::texture(const std::string& n) const {
    if (Texture* t = findIn(textures_, n)) return t;
    return shared_ ? shared_->texture(n) : nullptr;
}
Sprite* AssetStore::sprite(const std::string& n) const {
    if (Sprite* s = findIn(sprites_, n)) return s;
    return shared_ ? shared_->sprite(n) : nullptr;
}
AudioClip* AssetStore::clip(const std::string& n) const {
    if (AudioClip* c = findIn(clips_, n)) return c;
    return shared_ ? shared_->clip(n) : nullptr;
}
Prefab* AssetStore::prefab(const std::string& n) const {
    if (Prefab* p = findIn(prefabs_, n)) return p;
    return shared_ ? shared_->prefab(n) : nullptr;
}
// Copies a shared material on the first ask and finds that copy afterwards, so this const method
// may write to materials_. The shared store itself returns at the null check below without
// writing, which lets several engines ask it at once.
Material* AssetStore::material(const std::string& n) const {
    if (Material* m = findIn(materials_, n)) return m;
    if (!shared_) return nullptr;
    const Material* declared = shared_->material(n);
    if (!declared) return nullptr;
    // The copy's texture pointers still lead into the shared store, which shared_ keeps alive.
    auto& slot = materials_[n];
    slot = std::make_unique<Material>(*declared);
    return slot.get();
}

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

// Keys are numbered 0, 1, 2 and so on in the order their pairs are first asked for, across all
// kinds, so the numbers can index plain vectors.
const AssetKey& assetKey(AssetKind kind, const std::string& name) {
    static std::mutex mutex;
    static std::deque<AssetKey> keys;  // a deque: a key stays where it is
    static std::map<std::pair<AssetKind, std::string>, const AssetKey*, std::less<>> byName;
    std::lock_guard lock(mutex);
    auto [it, added] = byName.try_emplace({kind, name}, nullptr);
    // The size is read before the key is added, so the first key gets 0. The null put in by
    // try_emplace is replaced under the same lock, so no other thread sees it.
    if (added) it->second = &keys.emplace_back(AssetKey{kind, name, static_cast<uint32_t>(keys.size())});
    return *it->second;
}

Asset* AssetStore::find(const AssetKey& key) const {
    // A null entry does not mean the asset is absent, only that nothing is remembered; a miss is
    // looked up again the next time.
    if (key.number < found_.size()) {
        if (Asset* a = found_[key.number]) return a;
    }
    Asset* a = nullptr;
    // With nothing of the kind of its own, the store has what the shared one has, found by number.
    const bool ownOfKind = key.kind == AssetKind::Texture ? !textures_.empty()
                           : key.kind == AssetKind::Sprite ? !sprites_.empty()
                           : key.kind == AssetKind::Clip   ? !clips_.empty()
                           : key.kind == AssetKind::Prefab ? !prefabs_.empty()
                                                           : true;  // materials: this store's copies
    // byKey_ reaches only as far as the highest number among the shared assets. With 42 entries,
    // key 57 is past the end and so names nothing there. Materials take the other branch, because
    // the lookup by name is what makes this store's copy.
    if (shared_ && !ownOfKind)
        a = key.number < shared_->byKey_.size() ? shared_->byKey_[key.number] : nullptr;
    else
        a = find(key.kind, key.name);
    if (a) {
        // Grows just far enough: with 3 entries and key 7 the vector becomes 8 long, and entries 3
        // to 6 are null.
        if (key.number >= found_.size()) found_.resize(key.number + 1, nullptr);
        found_[key.number] = a;
    }
    return a;
}

namespace {
template <class T, class M>
std::map<std::string, T*> listed(const M& own, const std::map<std::string, T*>& shared) {
    // Starts from the shared assets and lets own ones overwrite them: shared a and b with own b
    // and c give the shared a and the own b and c.
    std::map<std::string, T*> out = shared;
    for (auto& [n, a] : own) out[n] = a.get();
    return out;
}
}  // namespace

std::map<std::string, Texture*> AssetStore::textures() const { return listed<Texture>(textures_, shared_ ? shared_->textures() : std::map<std::string, Texture*>{}); }
std::map<std::string, Sprite*> AssetStore::sprites() const { return listed<Sprite>(sprites_, shared_ ? shared_->sprites() : std::map<std::string, Sprite*>{}); }
std::map<std::string, AudioClip*> AssetStore::clips() const { return listed<AudioClip>(clips_, shared_ ? shared_->clips() : std::map<std::string, AudioClip*>{}); }
std::map<std::string, Material*> AssetStore::materials() const {
    // The loop walks the shared store's map while material() inserts into this one's, so the
    // inserts do not disturb it. Afterwards materials_ holds the whole list and nothing shared
    // needs to be passed on.
    if (shared_)
        for (auto& [n, m] : shared_->materials_) material(n);
    return listed<Material>(materials_, {});
}

// Adding a name the shared files hold gives this store its own asset of that name, starting from the
// shared one's values.
template <class T, class M>
static T& addOwn(M& m, const std::string& name, const T* shared) {
    // A new name gets a null slot here, filled on the next line. A name already held keeps its
    // asset and values, so pointers handed out earlier still lead to it.
    auto& slot = m[name];
    if (!slot) slot = shared ? std::make_unique<T>(*shared) : std::make_unique<T>();
    slot->name = name;
    return *slot;
}

Texture& AssetStore::addTexture(const std::string& n) {
    // A key may have remembered the shared texture that the new one is about to hide.
    found_.clear();
    return addOwn<Texture>(textures_, n, shared_ ? shared_->texture(n) : nullptr);
}
Sprite& AssetStore::addSprite(const std::string& n) {
    found_.clear();
    return addOwn<Sprite>(sprites_, n, shared_ ? shared_->sprite(n) : nullptr);
}
AudioClip& AssetStore::addClip(const std::string& n) {
    found_.clear();
    return addOwn<AudioClip>(clips_, n, shared_ ? shared_->clip(n) : nullptr);
}
Material& AssetStore::addMaterial(const std::string& n) {
    found_.clear();
    // material() has already copied a shared one if there is any, so below this line the name is
    // new to both stores and starts from defaults.
    if (Material* m = material(n)) return *m;
    return addOwn<Material>(materials_, n, nullptr);
}
Prefab& AssetStore::addPrefab(const std::string& n) {
    found_.clear();
    return addOwn<Prefab>(prefabs_, n, shared_ ? shared_->prefab(n) : nullptr);
}

// Sharing a store counts as holding assets. A second loadDirectory therefore adds to this store's
// own maps and does not replace shared_, whose assets may already be pointed to.
bool AssetStore::empty() const {
    return !shared_ && textures_.empty() && sprites_.empty() && clips_.empty() && materials_.empty() && prefabs_.empty();
}

// Stops at the first bad entry with `error` set; the entries added before it stay in the store.
bool AssetStore::loadAssetList(const nlohmann::json& j, const std::string& file, std::string& error, bool materials) {
    if (!j.is_object()) {
        error = file + ": an asset list is an object";
        return false;
    }
    // A missing key counts as an empty list. When fn returns false it must have set `error`
    // itself, as nothing is added to the message here.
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
    // Done before anything is added, so a misspelt key fails the list without changing the store.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& k = it.key();
        if (k != "textures" && k != "sprites" && k != "clips" && k != "materials") {
            error = file + ": unknown key \"" + k + "\"";
            return false;
        }
    }
    // An entry without a recipe gets an empty object, which also replaces the recipe of an asset
    // already held under that name.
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
            // Without a length the clip keeps what it has: 1 second when new, or the value of the
            // clip already held or copied.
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
    // The early pass ends here, with the material entries still unchecked.
    if (!materials) return true;
    return entries("materials", [&](const nlohmann::json& e, const std::string& n) {
        Material& m = addMaterial(n);
        m.recipe = recipeOf(e);
        // An absent or null texture leaves mainTexture alone: null for a new material, the earlier
        // texture for a name already held.
        if (e.contains("texture") && !e["texture"].is_null()) {
            if (!e["texture"].is_string() || !texture(e["texture"].get<std::string>())) {
                error = file + ": material " + n + ": no texture named " + e["texture"].dump();
                return false;
            }
            m.mainTexture = texture(e["texture"].get<std::string>());
        }
        if (e.contains("color")) {
            const auto& c = e["color"];
            // The size is tested first so that c[3] is not read from a shorter list.
            if (!c.is_array() || c.size() != 4 || !c[0].is_number() || !c[1].is_number() || !c[2].is_number() ||
                !c[3].is_number()) {
                error = file + ": material " + n + ": \"color\" must be four numbers";
                return false;
            }
            m.color = Color(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>());
        }
        // Taken last, so they hold the file's values where given and the values already there
        // otherwise.
        m.initialTexture = m.mainTexture;
        m.initialColor = m.color;
        return true;
    });
}

namespace {
// The folders a listing read, with the time each last changed: a file added, removed or renamed in
// one changes its time, so an unchanged set of times means the same names.
struct Listing {
    std::vector<std::pair<std::string, struct timespec>> folders;
    std::vector<std::string> lists, prefabs;
};

bool changedAt(const std::string& folder, struct timespec& when) {
    const FileStamp st = fileStamp(folder);
    if (!st.isDirectory()) return false;
    when = st.modified;
    return true;
}

// A time that differs in either direction counts as a change, as does a folder that is gone.
bool stillTrue(const Listing& l) {
    for (const auto& [folder, when] : l.folders) {
        struct timespec now {};
        if (!changedAt(folder, now) || now.tv_sec != when.tv_sec || now.tv_nsec != when.tv_nsec) return false;
    }
    return true;
}

// The asset lists (DIR/*.assets.json) and template files (DIR/prefabs/**/*.json) in name order.
void listFiles(const std::string& dir, std::vector<std::string>& lists, std::vector<std::string>& prefabs) {
    namespace fs = std::filesystem;
    static std::mutex mutex;
    static std::map<std::string, Listing> known;
    {
        // The lock covers only the look at `known`; the disk is read without it, so two threads
        // may list the same directory and the later one's result is kept.
        std::lock_guard lock(mutex);
        if (auto it = known.find(dir); it != known.end() && stillTrue(it->second)) {
            lists = it->second.lists;
            prefabs = it->second.prefabs;
            return;
        }
    }
    Listing l;
    auto note = [&](const std::string& folder) {
        struct timespec when {};
        if (changedAt(folder, when)) l.folders.emplace_back(folder, when);
    };
    // Times first: a change made while listing shows at the next look.
    note(dir);
    std::error_code ec;
    std::vector<fs::path> listPaths, prefabPaths;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        // The suffix is 12 characters long, so a file named just ".assets.json" is left out while
        // "ui.assets.json", with 14, is taken.
        if (n.size() > 12 && n.ends_with(".assets.json")) listPaths.push_back(e.path());
    }
    fs::path pdir = fs::path(dir) / "prefabs";
    if (fs::is_directory(pdir, ec)) {
        note(pdir.string());
        for (auto& e : fs::recursive_directory_iterator(pdir, ec)) {
            // A file added in a subfolder changes only that subfolder's time, so each one is
            // noted. The iterator enters it on the next step, after its time was taken.
            if (e.is_directory(ec)) note(e.path().string());
            else if (e.path().extension() == ".json") prefabPaths.push_back(e.path());
        }
    }
    // Directory order is unspecified. Sorting makes loads repeatable, since a later entry of the
    // same name wins, and lets loadDirectory compare file lists directly.
    std::sort(listPaths.begin(), listPaths.end());
    std::sort(prefabPaths.begin(), prefabPaths.end());
    for (auto& p : listPaths) l.lists.push_back(p.string());
    for (auto& p : prefabPaths) l.prefabs.push_back(p.string());
    lists = l.lists;
    prefabs = l.prefabs;
    // A folder's time has a coarse grain: one changed a moment ago may change again within the same
    // grain without its time showing it, so such a listing is not kept.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The caller already has its names; only the keeping is skipped. A folder changed at 100.5 and
    // listed at 101.9 is 1.4 seconds old and not kept; at 103.0 it is 2.5 and is.
    for (const auto& [folder, when] : l.folders)
        if (when.tv_sec < 0 || static_cast<double>(now.tv_sec - when.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec - when.tv_nsec) < 2.0)
            return;
    std::lock_guard lock(mutex);
    known[dir] = std::move(l);
}
}  // namespace

bool AssetStore::loadDirectory(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    if (!fileStamp(dir).isDirectory()) {
        error = dir + ": not an asset directory";
        return false;
    }
    found_.clear();
    std::vector<std::string> lists, prefabs;
    listFiles(dir, lists, prefabs);
    // The files are parsed once per process and shared (see json_files.h).
    std::vector<std::shared_ptr<const nlohmann::json>> listTrees, prefabTrees;
    // Files are parsed before any asset is added, so one that cannot be parsed leaves the store's
    // assets as they were.
    for (auto& p : lists) {
        auto j = sharedJsonFile(p, error);
        if (!j) return false;
        listTrees.push_back(std::move(j));
    }
    for (auto& p : prefabs) {
        auto j = sharedJsonFile(p, error);
        if (!j) return false;
        prefabTrees.push_back(std::move(j));
    }
    // A store that already holds assets adds the files' to its own.
    if (!empty()) return loadFiles(lists, prefabs, listTrees, prefabTrees, error);

    // The same files (the same names and the same parsed trees) give the same assets: made once.
    struct Loaded {
        std::vector<std::string> files;
        // Holding the trees keeps their addresses from being reused, so an equal pointer in the
        // comparison below means the very same parsed tree.
        std::vector<std::shared_ptr<const nlohmann::json>> trees;
        std::shared_ptr<const AssetStore> store;
    };
    static std::mutex mutex;
    static std::map<std::string, Loaded> loaded;
    std::vector<std::string> files = lists;
    files.insert(files.end(), prefabs.begin(), prefabs.end());
    std::vector<std::shared_ptr<const nlohmann::json>> trees = listTrees;
    trees.insert(trees.end(), prefabTrees.begin(), prefabTrees.end());
    {
        std::lock_guard lock(mutex);
        auto it = loaded.find(dir);
        if (it != loaded.end() && it->second.files == files && it->second.trees == trees) {
            shared_ = it->second.store;
            return true;
        }
    }
    // Built outside the lock: two threads may each make a store for the same files, and each
    // engine keeps the one it got. On failure the new store is dropped and this one stays empty.
    auto store = std::make_shared<AssetStore>();
    if (!store->loadFiles(lists, prefabs, listTrees, prefabTrees, error)) return false;
    // Must come before the store is shared, because find() reads byKey_ without a lock.
    store->numberByKey();
    shared_ = store;
    std::lock_guard lock(mutex);
    loaded[dir] = Loaded{std::move(files), std::move(trees), std::move(store)};
    return true;
}

bool AssetStore::loadFiles(const std::vector<std::string>& lists, const std::vector<std::string>& prefabs,
                           const std::vector<std::shared_ptr<const nlohmann::json>>& listTrees,
                           const std::vector<std::shared_ptr<const nlohmann::json>>& prefabTrees, std::string& error) {
    // Textures first across all lists, so materials may name textures of other lists.
    for (size_t i = 0; i < lists.size(); ++i)
        if (!loadAssetList(*listTrees[i], lists[i], error, false)) return false;
    // The second pass sets textures, sprites and clips again from the same entries, then adds the
    // materials, whose textures now exist whichever list names them.
    for (size_t i = 0; i < lists.size(); ++i)
        if (!loadAssetList(*listTrees[i], lists[i], error)) return false;
    for (size_t i = 0; i < prefabs.size(); ++i) {
        const std::shared_ptr<const nlohmann::json>& tree = prefabTrees[i];
        const nlohmann::json& j = *tree;
        if (!j.is_object() || !j.contains("prefab") || !j["prefab"].is_string() || !j.contains("object") ||
            !j["object"].is_object()) {
            error = prefabs[i] + ": a template file is {\"prefab\": NAME, \"object\": {...}}";
            return false;
        }
        // When two files give the same template name, the later in path order replaces the
        // definition and file.
        Prefab& pf = addPrefab(j["prefab"].get<std::string>());
        // Points at the "object" part but shares ownership of the whole tree, so the definition
        // outlives the local vectors without being copied.
        pf.definition = std::shared_ptr<const nlohmann::json>(tree, &j["object"]);
        pf.file = prefabs[i];
    }
    return true;
}

void AssetStore::numberByKey() {
    auto add = [this](AssetKind kind, const auto& map) {
        for (const auto& [name, asset] : map) {
            const AssetKey& key = assetKey(kind, name);
            // Numbers are shared by the whole process, so gaps are normal: a store holding only
            // keys 3 and 9 gets 10 entries, the other 8 null, which find() reads as not there.
            if (key.number >= byKey_.size()) byKey_.resize(key.number + 1, nullptr);
            byKey_[key.number] = asset.get();
        }
    };
    add(AssetKind::Material, materials_);
    add(AssetKind::Texture, textures_);
    add(AssetKind::Clip, clips_);
    add(AssetKind::Sprite, sprites_);
    add(AssetKind::Prefab, prefabs_);
}

}  // namespace stopline
