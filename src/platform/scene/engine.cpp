/*
 * Runs a world of scene objects and components: it loads scenes, creates and destroys objects,
 * calls the hooks and advances the clock frame by frame. Objects sit in numbered slots and are
 * looked up by ids that pair a slot index with a generation. New scenes and template copies are
 * built detached, then committed, which turns them live and runs their hooks. Destruction also has
 * two stages: hooks run and the object is marked ended first, and memory goes later in
 * finishReleases. Hooks may change the tree while it is being walked, so loops go by index or id
 * and look objects up again.
 */
#include "platform/scene/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/services/ad_network.h"
#include "platform/core/random_range.h"
#include "platform/services/pref_store.h"
#include "platform/core/regular_file.h"
#include "platform/scene/scene_loader.h"

extern char** environ;

namespace stopline {


namespace {
// A static inside a function is built on first use, so registrations made by static initialisers
// elsewhere find the list ready whatever order they run in.
std::vector<std::pair<int, EngineSystemFactory>>& systemFactories() {
    static std::vector<std::pair<int, EngineSystemFactory>> list;
    return list;
}
}  // namespace

// The stable sort keeps systems of equal order in the order they were registered. The engine
// constructor reads the list once, so a factory added later reaches only engines built after it.
void registerEngineSystem(int order, EngineSystemFactory factory) {
    auto& list = systemFactories();
    list.emplace_back(order, factory);
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      scheduler_([this](const std::string& m) { logError(m); }),
      rng_(config_.seed),
      internet_(config_.internet) {
    // The engine current until now is remembered so the destructor can put it back. This one
    // becomes current before the systems are made, so their factories already run inside it.
    previous_ = detail::currentEngine;
    makeCurrent(this);
    currentScheduler() = &scheduler_;
    slots_.emplace_back();  // index 0 unused
    // At least one tick each: a step of zero ticks would take nothing off the accumulator in the
    // fixed-step loop.
    frameTicks_ = std::max<int64_t>(1, secondsToTicks(config_.fixedFrameTime));
    stepTicks_ = std::max<int64_t>(1, secondsToTicks(config_.fixedStep));
    trace_.setRecording(config_.recordTrace);
    trace_.setEcho(config_.echoTrace);
    // No data directory: the store keeps its values in memory (no file, no thread, no fsync).
    prefs_ = std::make_unique<PrefStore>(config_.dataDir, [this](const std::string& m) { logError(m); });
    // Puts preference changes in the trace in a form that tells the types apart: an integer 3
    // under the key Coins reads "Coins 3", a float ends in f, and a string is quoted.
    prefs_->setChangeSink([this](const std::string& key, const PrefValue& v) {
        std::string text;
        if (auto i = std::get_if<int32_t>(&v)) text = std::to_string(*i);
        else if (auto f = std::get_if<float>(&v)) text = formatFloat(*f) + "f";
        else text = quoteText(std::get<std::string>(v));
        record("pref", key + " " + text);
    });
    AdNetworkHooks hooks;
    hooks.post = [this](double delay, std::function<void()> fn) { scheduler_.post(delay, std::move(fn)); };
    hooks.record = [this](const std::string& op, const std::string& kind, const std::string& unit) {
        std::string d = op;
        if (!kind.empty()) d += " " + kind;
        if (!unit.empty()) d += " " + unit;
        record("ad", d);
    };
    // The consent service keeps the player's answer in the preference store, as a real one keeps it
    // in the app's storage.
    hooks.readSetting = [this](const std::string& key) { return prefs().getString(key, ""); };
    hooks.writeSetting = [this](const std::string& key, const std::string& value) { prefs().setString(key, value); };
    adNetwork_ = std::make_unique<AdNetwork>(std::move(hooks));
    // Systems come last, when the store and the ad network they may ask for exist. systems_ holds
    // plain pointers in call order, while ownedSystems_ keeps the objects alive.
    for (auto& [order, factory] : systemFactories()) {
        ownedSystems_.push_back(factory(*this));
        systems_.push_back(ownedSystems_.back().get());
    }
}

Engine::~Engine() {
    // Scene objects end before the store and the scheduler they use. Their hooks run as in any
    // destruction; the systems and the per-type lists go whole after them instead of being told.
    ending_ = true;
    for (auto* s : systems_) s->engineEnding();
    // A copy, because the onDisable and onDestroy hooks run by destroyNow may change the root
    // lists during the loop.
    std::vector<ObjectId> all = roots_;
    all.insert(all.end(), persistentRoots_.begin(), persistentRoots_.end());
    for (ObjectId id : all)
        if (GameObject* o = get(id); o && !ended(id)) destroyNow(*o);
    // Nothing runs again: the lists of who updates and starts go as they are, without being pruned,
    // and the objects in one sweep over the slots (their destructors reach no other object).
    releaseList_.clear();
    arena_.ending();  // the arena's blocks go whole
    for (Slot& s : slots_) endObject(s);
    liveObjects_ = 0;
    roots_.clear();
    persistentRoots_.clear();
    scheduler_.clear();
    systems_.clear();
    ownedSystems_.clear();
    // The ad network's hooks read and write preferences, so it goes before the store.
    adNetwork_.reset();
    prefs_.reset();
    // The scheduler pointer is cleared only if it is still this engine's. It is then set to that
    // of the engine that becomes current again, if there is one.
    if (currentScheduler() == &scheduler_) currentScheduler() = nullptr;
    makeCurrent(previous_);
    if (detail::currentEngine) currentScheduler() = &detail::currentEngine->scheduler_;
}

// ---------------------------------------------------------------- assets and scenes

bool Engine::loadAssets(std::string& error) {
    namespace fs = std::filesystem;
    if (config_.assetsDir.empty()) return true;
    FileLook look;  // the folders, lists, templates and build list in one look
    if (!assets_.loadDirectory(config_.assetsDir, error)) return false;
    fs::path build = fs::path(config_.assetsDir) / "build.json";
    // Assets without a build list are valid; the build order then stays as it was.
    if (!fileStamp(build.string()).exists) return true;
    std::vector<SceneLoader::BuildEntry> list;
    if (!SceneLoader::readBuildList(build.string(), config_.assetsDir, list, error)) return false;
    // The old order is dropped only after the new list has been read without error.
    buildOrder_.clear();
    for (auto& e : list) buildOrder_.push_back(SceneEntry{std::move(e.name), std::move(e.file), std::move(e.layers)});
    return true;
}

// Names are compared exactly and the first match wins; -1 means the build order has no such scene.
int Engine::sceneIndex(const std::string& name) const {
    for (size_t i = 0; i < buildOrder_.size(); ++i)
        if (buildOrder_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Only notes the request. The load happens at the start of the next frame in completePendingLoad,
// so hooks running now keep their scene. A later request replaces an earlier one, and an unknown
// name is reported only when the load is tried.
void Engine::loadScene(const std::string& name) { pendingScene_ = name; }

void Engine::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder_.size())) {
        logError("no scene at build index " + std::to_string(buildIndex));
        return;
    }
    pendingScene_ = buildOrder_[static_cast<size_t>(buildIndex)].name;
}

bool Engine::loadSceneNow(int buildIndex, std::string& error) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildOrder_.size())) {
        error = "no scene at build index " + std::to_string(buildIndex);
        return false;
    }
    return loadSceneNow(buildOrder_[static_cast<size_t>(buildIndex)].name, error);
}

// Loads at once, in the order read, build aside, unload, commit, start. Anything that can fail
// comes before unloadScene, so on false the error is set and the old scene is still in place.
bool Engine::loadSceneNow(const std::string& name, std::string& error) {
    int index = sceneIndex(name);
    if (index < 0) {
        error = "no scene named \"" + name + "\" in the build order";
        return false;
    }
    SceneLoader loader(*this);
    std::shared_ptr<const SceneData> data = readScene(buildOrder_[static_cast<size_t>(index)], error);
    if (!data) return false;
    // Systems hear this before the build is tried, so also for a load that then fails to build;
    // sceneLoaded follows only on success.
    for (auto* s : systems_) s->beforeSceneLoad(name, inFrame_);
    // Build the new scene aside first: a bad file leaves the old scene as it was.
    std::vector<ObjectId> built;
    if (!loader.build(*data, nullptr, built, error)) {
        discardDetached(built);
        return false;
    }
    unloadScene();
    // The objects were stamped with the old number when they were built, so they are stamped
    // again: with the counter at 3 they were made as 3 and now become 4.
    ++sceneCounter_;
    for (ObjectId id : built)
        if (GameObject* o = get(id)) o->scene_ = sceneCounter_;
    // The scene's index, name and render settings are in place before commitLoaded, because the
    // awake and onEnable hooks it runs may ask for them.
    activeSceneIndex_ = index;
    activeSceneName_ = name;
    if (data->ambient) renderSettings_.ambientLight = *data->ambient;
    if (data->skybox) renderSettings_.skybox = data->skybox;
    record("scene", name);
    commitLoaded(built);
    // Starts run now rather than in the next update, so systems told by sceneLoaded find the
    // components started.
    runPendingStarts();
    prefs_->flushSoon();
    for (auto* s : systems_) s->sceneLoaded();
    return true;
}

std::shared_ptr<const SceneData> Engine::readScene(const SceneEntry& entry, std::string& error) {
    // Restarts and next-level reload the same files: parse them once while they are unchanged on disk.
    std::vector<std::string> files{entry.file};
    files.insert(files.end(), entry.layers.begin(), entry.layers.end());
    FileLook look;  // the scene file and its layers in one look
    std::vector<FileStamp> stamps;
    bool stamped = true;
    // Stamps are taken before the files are read. If a file changes during the read, the stored
    // stamp no longer matches on the next load and the scene is parsed again.
    for (auto& f : files) {
        stamps.push_back(fileStamp(f));
        // One path that is not a regular file turns the cache off for the whole scene, both for
        // lookup and for storing.
        if (!stamps.back().isRegular()) stamped = false;
    }
    auto same = [](const std::vector<FileStamp>& a, const std::vector<FileStamp>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FileStamp& x, const FileStamp& y) { return x.sameAs(y); });
    };
    auto it = sceneCache_.find(entry.file);
    if (stamped && it != sceneCache_.end() && same(it->second.stamps, stamps)) return it->second.data;
    SceneLoader loader(*this);
    std::optional<SceneData> data = loader.read(entry.file, error);
    // A failing layer empties data, which also ends the loop, so a scene is used either with all
    // its layers or not at all.
    for (size_t i = 0; data && i < entry.layers.size(); ++i)
        if (!loader.readLayer(*data, entry.layers[i], error)) data.reset();
    if (!data) {
        // An entry left from an earlier good read is dropped too, since it no longer describes the
        // files.
        sceneCache_.erase(entry.file);
        return nullptr;
    }
    // Shared and constant, so a caller still building from this data keeps it alive if the cache
    // entry is replaced.
    auto shared = std::make_shared<const SceneData>(std::move(*data));
    if (stamped) sceneCache_[entry.file] = CachedScene{stamps, shared};
    return shared;
}

void Engine::completePendingLoad() {
    if (!pendingScene_) return;
    // The request is taken and cleared before loading. A hook that asks for another scene during
    // this load thus leaves a new request, which the next frame picks up.
    std::string name = *pendingScene_;
    pendingScene_.reset();
    std::string error;
    if (!loadSceneNow(name, error)) logError("scene load failed: " + error);
}

void Engine::unloadScene() {
    // Works on a copy, since hooks may add or move roots meanwhile. Persistent roots are not in
    // this list and so outlive the scene.
    std::vector<ObjectId> roots = roots_;
    for (ObjectId id : roots)
        if (GameObject* o = get(id); o && !ended(id)) destroyNow(*o);
    roots_.clear();
    // Objects already marked for destruction in the persistent set go too.
    flushDestroyed();
    moved_.clear();
}

// ---------------------------------------------------------------- objects

GameObject& Engine::createDetached(const std::string& name) {
    // Makes an object that is in no root list, has no parent and is not live, so no hooks run for
    // it yet. A freed slot is reused before the table grows; releaseSlot raised its generation, so
    // slot 5 last used as {5, 1} now gives the id {5, 2}.
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    // The reference is taken only after the table may have grown, as emplace_back can move the
    // slots.
    Slot& s = slots_[index];
    s.object = new (arena_.allocate(sizeof(GameObject))) GameObject(&arena_);
    s.object->id_ = ObjectId{index, s.generation};
    s.object->name = name;
    s.object->scene_ = sceneCounter_;
    ++liveObjects_;
    return *s.object;
}

// Links the two sides and passes on the parent's scene number, so a child of a persistent object
// (-1) is persistent too. Going live, joining the roots and refreshing the active state are left
// to the caller.
void Engine::attach(GameObject& o, GameObject* parent) {
    ++hierarchyVersion_;
    if (parent) {
        o.parent_ = parent->id_;
        parent->children_.push_back(o.id_);
        o.scene_ = parent->scene_;
    }
}

GameObject& Engine::createObject(const std::string& name, GameObject* parent) {
    GameObject& o = createDetached(name);
    attach(o, parent);
    if (!parent) roots_.push_back(o.id_);
    // Must come before refreshHierarchy, which leaves objects that are not live alone.
    o.live_ = true;
    refreshHierarchy(o, parent ? parent->activeInHierarchy_ : true);
    return o;
}

Component& Engine::addComponentTo(GameObject& o, const TypeInfo& type) {
    std::unique_ptr<Component> c;
    // Types with a construct function are placed in the arena. The arena and the size are stored
    // in the component because its operator delete needs them to give the piece back.
    if (type.construct) {
        c.reset(type.construct(arena_.allocate(type.size)));
        c->arena_ = &arena_;
        c->pieceBytes_ = static_cast<uint32_t>(type.size);
    } else {
        c = type.create();
    }
    c->object_ = o.id_;
    c->type_ = &type;
    c->creationOrder_ = ++creationCounter_;
    // Taken before the owning pointer moves into the list, where it stays valid even if the list's
    // storage moves.
    Component& ref = *c;
    o.components_.push_back(std::move(c));
    ++hierarchyVersion_;
    // The per-type index is addressed by type id: a table of 5 entries grows to 8 for id 7. The
    // component is indexed even while its object is detached, so readers of the index must filter.
    if (type.id != 0) {
        if (instances_.size() <= type.id) instances_.resize(type.id + 1);
        instances_[type.id].push_back(&ref);
    } else {
        // A component without a type id is missing from the index, so componentsOfType has to walk
        // the scene instead.
        unindexedComponents_ = true;
    }
    // On an object that is already on, awake and onEnable run before this returns and start waits
    // in pendingStart_. Otherwise refreshHierarchy does the same once the object comes on.
    if (o.live_ && o.activeInHierarchy_) {
        listIfHooked(ref);
        activateComponent(ref);
    }
    return ref;
}

// The counts are additions to what the object already has, not totals.
void Engine::reserveParts(GameObject& o, size_t children, size_t components) {
    o.children_.reserve(o.children_.size() + children);
    o.components_.reserve(o.components_.size() + components);
}

void Engine::commitLoaded(const std::vector<ObjectId>& built) {
    // The tops of what was built: objects without a parent, or whose parent is already in the world.
    ++hierarchyVersion_;
    std::vector<ObjectId> tops;
    for (ObjectId id : built) {
        GameObject* o = get(id);
        if (!o) continue;
        GameObject* parent = o->parent();
        if (!parent) {
            roots_.push_back(id);
            tops.push_back(id);
        } else if (parent->live_) {
            // A template copy placed under an object already in the world is a top as well.
            // Objects below another built object are reached through their parent and are not
            // listed.
            tops.push_back(id);
        }
    }
    // Mark live first, then run hooks in hierarchy order, so hooks can see the whole tree.
    std::vector<GameObject*> below;
    for (ObjectId id : tops)
        if (GameObject* o = get(id)) below.push_back(o);
    while (!below.empty()) {
        GameObject* o = below.back();
        below.pop_back();
        o->live_ = true;
        for (ObjectId c : o->children_)
            if (GameObject* child = get(c)) below.push_back(child);
    }
    // Hooks of one top may move or remove another, so the object and its parent are looked up
    // again for each.
    for (ObjectId id : tops) {
        GameObject* o = get(id);
        if (!o) continue;
        GameObject* parent = o->parent();
        refreshHierarchy(*o, parent ? parent->activeInHierarchy_ : true);
    }
}

// For builds that failed. These objects were never live, so no hooks run and the systems are not
// told; slots are released at once instead of waiting for the end of the frame.
void Engine::discardDetached(const std::vector<ObjectId>& roots) {
    std::function<void(ObjectId)> drop = [&](ObjectId id) {
        GameObject* o = get(id);
        if (!o) return;
        for (ObjectId c : o->children_) drop(c);
        for (auto& comp : o->components_) {
            Component* p = comp.get();
            std::erase(pendingStart_, p);
            forgetInstance(p);
        }
        if (GameObject* parent = o->parent()) std::erase(parent->children_, id);
        releaseSlot(id);
    };
    std::vector<Component*> dropped;
    std::function<void(ObjectId)> collect = [&](ObjectId id) {
        GameObject* o = get(id);
        if (!o) return;
        for (ObjectId c : o->children_) collect(c);
        for (auto& comp : o->components_) dropped.push_back(comp.get());
    };
    for (ObjectId id : roots) collect(id);
    // Sorted pointers allow a binary search, so one pass over each phase list handles the whole
    // batch.
    std::sort(dropped.begin(), dropped.end());
    dropFromPhases([&](Component* c) { return std::binary_search(dropped.begin(), dropped.end(), c); });
    for (ObjectId id : roots) drop(id);
}

// On failure the partial copy is discarded, the error logged and an empty reference returned. On
// success awake and onEnable have already run for the parts that are on, while start is still to
// come.
ObjectRef Engine::instantiate(const Prefab& prefab, GameObject* parent) {
    SceneLoader loader(*this);
    std::vector<ObjectId> built;
    std::string error;
    if (!loader.buildPrefab(prefab, parent, built, error)) {
        discardDetached(built);
        logError("cannot create a copy of template " + prefab.name + ": " + error);
        return {};
    }
    // Under a parent, the scene number comes from that parent; a copy without one belongs to the
    // current scene.
    if (!parent)
        for (ObjectId id : built)
            if (GameObject* o = get(id)) o->scene_ = sceneCounter_;
    commitLoaded(built);
    return built.empty() ? ObjectRef{} : ObjectRef{built.front()};
}

// The pose is set after the copy has joined the world, so awake and onEnable have run with the
// template's own pose.
ObjectRef Engine::instantiate(const Prefab& prefab, const glm::vec3& pos, const glm::quat& rot) {
    ObjectRef r = instantiate(prefab, nullptr);
    if (GameObject* o = r.get()) {
        o->setPosition(pos);
        o->setRotation(rot);
    }
    return r;
}

// Only marks the subtree and queues its top; hooks and removal wait for flushDestroyed at the end
// of the frame or on a scene unload. Detached objects and those already marked are ignored, so
// asking twice is harmless.
void Engine::destroy(GameObject& o) {
    if (o.destroyPending_ || !o.live_) return;
    std::function<void(GameObject&)> mark = [&](GameObject& x) {
        x.destroyPending_ = true;
        for (ObjectId c : x.children_)
            if (GameObject* child = get(c)) mark(*child);
    };
    mark(o);
    // The top is enough, since destroyNow works down through the children.
    destroyQueue_.push_back(o.id_);
}

// Keeps the whole tree the object belongs to, since a child cannot outlive its root. Scene number
// -1 marks it persistent, and leaving roots_ is what spares it in unloadScene.
void Engine::dontDestroyOnLoad(GameObject& o) {
    GameObject* root = &o;
    while (GameObject* p = root->parent()) root = p;
    if (root->scene_ < 0) return;
    std::function<void(GameObject&)> setScene = [&](GameObject& x) {
        x.scene_ = -1;
        for (ObjectId c : x.children_)
            if (GameObject* child = get(c)) setScene(*child);
    };
    setScene(*root);
    ++hierarchyVersion_;
    std::erase(roots_, root->id_);
    persistentRoots_.push_back(root->id_);
}

void Engine::reparent(GameObject& o, GameObject* newParent, bool keepWorldPose) {
    // Climbs from the new parent to its root. Meeting the object on the way, or at the very first
    // step, would close a loop in the tree, so the move is refused.
    for (GameObject* a = newParent; a; a = a->parent())
        if (a == &o) {
            reportSceneFault("cannot make " + o.path() + " a child of its own descendant");
            return;
        }
    // Read before the parent changes, because the world pose is worked out through the parent.
    glm::vec3 wp = o.position();
    glm::quat wr = o.rotation();
    ++hierarchyVersion_;
    if (GameObject* old = o.parent()) {
        std::erase(old->children_, o.id_);
    } else {
        std::erase(roots_, o.id_);
        std::erase(persistentRoots_, o.id_);
    }
    o.parent_ = newParent ? newParent->id_ : ObjectId{};
    if (newParent) {
        // A detached object without a parent joins no root list here; commitLoaded adds it when it
        // goes live.
        newParent->children_.push_back(o.id_);
    } else if (o.live_) {
        (o.scene_ < 0 ? persistentRoots_ : roots_).push_back(o.id_);
    }
    if (keepWorldPose) {
        o.setPosition(wp);
        o.setRotation(wr);
    }
    o.touchTransform();
    // The new parent may be on or off, so this may run activation or deactivation hooks for the
    // whole subtree.
    if (o.live_) refreshHierarchy(o, newParent ? newParent->activeInHierarchy_ : true);
}

// The index counts places after the object has been taken out: in A, B, C, moving A to 2 leaves B,
// C and puts A at the end. Values out of range are clamped to the first or last place.
void Engine::setSiblingIndex(GameObject& o, int index) {
    auto move = [&](auto& list) {
        auto it = std::find(list.begin(), list.end(), o.id_);
        if (it == list.end()) return;
        ++hierarchyVersion_;
        list.erase(it);
        const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
        list.insert(list.begin() + static_cast<long>(at), o.id_);
    };
    if (GameObject* parent = o.parent())
        move(parent->children_);
    else
        move(o.scene_ < 0 ? persistentRoots_ : roots_);
}

void Engine::destroyNow(GameObject& o) {
    ObjectId id = o.id_;
    ++hierarchyVersion_;
    // The subtree goes inactive first (onDisable), then every component ends, then it leaves the tree.
    if (o.activeInHierarchy_) {
        // Keeps it off: if an onDisable hook tries to show the object again, refreshHierarchy
        // still finds it inactive.
        o.destroyPending_ = true;
        refreshHierarchy(o, false);
    }
    endTree(o);
    if (GameObject* parent = o.parent()) {
        std::erase(parent->children_, id);
    } else {
        rootsToPrune_ = true;  // every lookup skips it from now on
    }
    // The slot keeps its object until finishReleases, so code still running in one of its hooks
    // does not lose its memory. The ended mark makes lookups and walks skip it meanwhile.
    slots_[id.index].ended = true;
    releaseList_.push_back(id);
}

// Children first, then each component ends, then the systems hear of it.
void Engine::endTree(GameObject& x) {
    x.destroyPending_ = true;
    // The size is read again on each turn, since onDestroy hooks may change the list.
    for (size_t i = 0; i < x.children_.size(); ++i)
        if (GameObject* child = get(x.children_[i])) endTree(*child);
    for (auto& comp : x.components_) {
        Component* c = comp.get();
        if (c->destroyed_) continue;
        // Set before onDestroy, so the hook already sees the component as destroyed and cannot
        // start a sequence or delayed call on it. The test above makes sure the hook runs once.
        c->destroyed_ = true;
        // The type is noted so that finishReleases can clean its instance list; an ending engine
        // drops those lists whole.
        if (c->type_ && c->type_->id != 0 && !ending_) instancesToPrune_.push_back(c->type_->id);
        // onDestroy pairs with awake: a component whose object was never active gets neither.
        if (c->awoken_) c->onDestroy();
        scheduler_.forget(c);
    }
    if (!ending_)
        for (auto* s : systems_) s->objectDestroyed(x);
}

// Children are released before their parent, whose child list is needed to find them.
void Engine::releaseTree(ObjectId x) {
    GameObject* g = get(x);
    if (!g) return;
    for (ObjectId c : g->children_) releaseTree(c);
    releaseSlot(x);
}

// One pass clears out however many roots were ended since the last one. It is const so that
// reading code can call it too.
void Engine::pruneRoots() const {
    if (!rootsToPrune_) return;
    rootsToPrune_ = false;
    auto gone = [this](ObjectId id) { return ended(id); };
    std::erase_if(roots_, gone);
    std::erase_if(persistentRoots_, gone);
}

void Engine::finishReleases() {
    pruneRoots();  // before the slots (and their ended marks) go
    if (releaseList_.empty()) return;
    // This reads the component, so the phase, start and instance lists must be cleaned before
    // releaseTree frees the memory they point to.
    auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
    dropFromPhases(gone);
    std::erase_if(pendingStart_, gone);
    // Sorting and removing repeats means each list is scanned once: types 7, 3, 7 become 3, 7.
    std::sort(instancesToPrune_.begin(), instancesToPrune_.end());
    instancesToPrune_.erase(std::unique(instancesToPrune_.begin(), instancesToPrune_.end()), instancesToPrune_.end());
    for (uint32_t type : instancesToPrune_)
        if (type < instances_.size()) std::erase_if(instances_[type], gone);
    instancesToPrune_.clear();
    std::vector<ObjectId> list;
    list.swap(releaseList_);
    for (ObjectId id : list) releaseTree(id);
}

// Ends the object and makes its slot available. Raising the generation sets the next object in
// this slot apart from ids still held for the old one; a wrapped generation goes on at 1, skipping
// 0.
void Engine::releaseSlot(ObjectId id) {
    Slot& s = slots_[id.index];
    if (!s.object) return;
    ++hierarchyVersion_;
    endObject(s);
    s.ended = false;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    freeSlots_.push_back(id.index);
    --liveObjects_;
}

void Engine::flushDestroyed() {
    // An onDestroy hook may destroy further objects, which land in the emptied queue and are
    // handled in another round. Memory is released once, after the last round.
    while (!destroyQueue_.empty()) {
        std::vector<ObjectId> q;
        q.swap(destroyQueue_);
        for (ObjectId id : q)
            if (GameObject* o = get(id); o && !ended(id)) destroyNow(*o);
    }
    finishReleases();
}

void Engine::visitTree(ObjectId id, const std::function<void(GameObject&)>& fn) const {
    GameObject* o = get(id);
    if (!o || ended(id)) return;
    fn(*o);
    // By index, looking the object up again: `fn` may add children or destroy the object.
    for (size_t i = 0;; ++i) {
        o = get(id);
        if (!o || i >= o->children_.size()) return;
        visitTree(o->children_[i], fn);
    }
}

void Engine::forEachIn(const std::vector<ObjectId>& roots, const std::function<void(GameObject&)>& fn) const {
    // The callback may add or remove roots, so the walk uses a copy of the list.
    std::vector<ObjectId> copy = roots;
    for (ObjectId id : copy) visitTree(id, fn);
}

// Scene roots come before persistent ones, the same order comesBefore works out without a walk.
void Engine::forEachObject(const std::function<void(GameObject&)>& fn) const {
    forEachIn(roots_, fn);
    forEachIn(persistentRoots_, fn);
}

GameObject* Engine::findByPath(const std::string& path) const {
    if (GameObject* o = walkFrom(roots_, path)) return o;
    return walkFrom(persistentRoots_, path);
}

// Takes the first part of the path as a root's name, or its alias, and hands the rest to that
// object: "Canvas/Panel/Text" looks for a root Canvas, then for Panel/Text below it. If several
// roots share the name, the next is tried when the rest is not found. Inactive objects are found
// too.
GameObject* Engine::walkFrom(const std::vector<ObjectId>& roots, std::string_view path,
                             std::string_view rootAlias) const {
    if (!path.empty() && path[0] == '/') path.remove_prefix(1);
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (ObjectId id : roots) {
        GameObject* o = get(id);
        if (!o || ended(id) || (o->name != first && (rootAlias.empty() || first != rootAlias))) continue;
        if (slash == std::string_view::npos) return o;
        if (GameObject* found = o->walk(*this, path.substr(slash + 1))) return found;
    }
    return nullptr;
}

GameObject* Engine::findActiveByName(const std::string& name) const {
    GameObject* found = nullptr;
    // The walk cannot be stopped early, so the test on found keeps the first match in hierarchy
    // order.
    forEachObject([&](GameObject& o) {
        if (!found && o.name == name && o.activeInHierarchy_) found = &o;
    });
    return found;
}

std::vector<Component*> Engine::componentsOfType(const std::string& typeName) const {
    std::vector<Component*> out;
    const TypeInfo* info = TypeRegistry::instance().find(typeName);
    // The index is complete only while every component has a type id; otherwise the full walk
    // below is used.
    if (info && info->id != 0 && !unindexedComponents_) {
        // Few instances: those the walk would meet, put in hierarchy order, without walking the scene.
        static const std::vector<Component*> none;
        const std::vector<Component*>& all = info->id < instances_.size() ? instances_[info->id] : none;
        if (all.size() <= kFewInstances) {
            // The index also holds components of detached and ended objects, which the walk would
            // not meet, so they are filtered out here.
            for (Component* c : all)
                if (GameObject* o = get(c->object_); o && reachable(*o)) out.push_back(c);
            std::sort(out.begin(), out.end(), [this](Component* a, Component* b) { return comesBefore(*a, *b); });
            return out;
        }
    }
    forEachObject([&](GameObject& o) {
        for (auto& c : o.components_)
            if (c->type_ && (c->type_ == info || c->type_->name == typeName)) out.push_back(c.get());
    });
    return out;
}

// Unlike componentsOfType this is the raw list: it is unsorted by hierarchy and may hold destroyed
// or detached components. The reference must not be kept across adding a component, as the table
// may grow and move.
const std::vector<Component*>& Engine::instancesOf(const TypeInfo& type) const {
    static const std::vector<Component*> none;
    return type.id != 0 && type.id < instances_.size() ? instances_[type.id] : none;
}

void Engine::forgetInstance(Component* c) {
    if (c->type_ && c->type_->id != 0 && c->type_->id < instances_.size()) std::erase(instances_[c->type_->id], c);
}

// Tells whether a walk from the roots would meet the object. Each ancestor must still be the one
// in its slot and not be ended, and the top must be live.
bool Engine::reachable(const GameObject& o) const {
    const GameObject* top = &o;
    for (;;) {
        if (ended(top->id_) || get(top->id_) != top) return false;
        if (top->parent_.isNull()) break;
        const GameObject* up = get(top->parent_);
        if (!up) return false;
        top = up;
    }
    return top->live_;  // a live object without a parent is in one of the root lists
}

// Orders two objects as the walk meets them, by comparing their chains of ancestors. For Root/A/X
// and Root/B the chains part after Root, so the places of A and B among Root's children decide.
bool Engine::comesBefore(const GameObject& a, const GameObject& b) const {
    if (&a == &b) return false;
    auto chainOf = [this](const GameObject& o) {
        std::vector<const GameObject*> chain;  // the top first
        for (const GameObject* x = &o; x; x = x->parent_.isNull() ? nullptr : get(x->parent_)) chain.push_back(x);
        std::reverse(chain.begin(), chain.end());
        return chain;
    };
    const std::vector<const GameObject*> ca = chainOf(a), cb = chainOf(b);
    if (ca.front() != cb.front()) {
        // The scene's roots come first, then the persistent ones, each in list order.
        auto rootPlace = [this](const GameObject* top) {
            auto at = std::find(roots_.begin(), roots_.end(), top->id_);
            if (at != roots_.end()) return static_cast<size_t>(at - roots_.begin());
            auto pat = std::find(persistentRoots_.begin(), persistentRoots_.end(), top->id_);
            // Persistent roots are counted after the scene's: with 4 scene roots, the second
            // persistent one is at place 5.
            return roots_.size() + static_cast<size_t>(pat - persistentRoots_.begin());
        };
        return rootPlace(ca.front()) < rootPlace(cb.front());
    }
    // The tops are known to be equal here, so the comparison starts one level down, and ca[k - 1]
    // below is the last shared ancestor.
    size_t k = 1;
    while (k < ca.size() && k < cb.size() && ca[k] == cb[k]) ++k;
    if (k == ca.size()) return true;   // a is above b: visited first
    if (k == cb.size()) return false;  // b is above a
    const GameObject::ChildList& siblings = ca[k - 1]->children_;
    auto place = [&](const GameObject* x) { return std::find(siblings.begin(), siblings.end(), x->id_) - siblings.begin(); };
    return place(ca[k]) < place(cb[k]);
}

bool Engine::comesBefore(const Component& a, const Component& b) const {
    if (&a == &b) return false;
    const GameObject* oa = get(a.object_);
    const GameObject* ob = get(b.object_);
    // A component whose object is gone sorts after one whose object is found, and two such
    // components count as equal, which keeps the order valid for std::sort.
    if (!oa || !ob) return oa != nullptr;
    if (oa != ob) return comesBefore(*oa, *ob);
    for (const auto& c : oa->components_) {
        if (c.get() == &a) return true;
        if (c.get() == &b) return false;
    }
    return false;
}

// ---------------------------------------------------------------- lifecycle

void Engine::onActiveChanged(GameObject& o) {
    if (!o.live_) return;
    record(o.active_ ? "show" : "hide", o.path());
    GameObject* parent = o.parent();
    refreshHierarchy(o, parent ? parent->activeInHierarchy_ : true);
}

// Works out whether an object is on and passes the result down the tree, running hooks where it
// changed. An unchanged object ends the descent, since its children depend on nothing else above
// it.
void Engine::refreshHierarchy(GameObject& o, bool parentActive) {
    bool now = parentActive && o.active_ && !o.destroyPending_;
    if (!o.live_) return;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    ++hierarchyVersion_;
    ObjectId self = o.id_;
    if (now) {
        // Every component is listed for its phases before the first hook runs, so the lists are
        // complete while the hooks run.
        for (auto& c : o.components_) listIfHooked(*c);
        for (size_t i = 0; i < o.components_.size(); ++i) {
            GameObject* cur = get(self);
            // If a hook hid the object, the nested refresh has already switched off the components
            // and children, so nothing is left to do here.
            if (!cur || !cur->activeInHierarchy_) return;  // a hook hid or destroyed it
            activateComponent(*cur->components_[i]);
        }
    } else {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            // Looked up on each turn, because onDisable may change the object's components.
            GameObject* cur = get(self);
            if (!cur) return;
            deactivateComponent(*cur->components_[i]);
        }
    }
    GameObject* cur = get(self);
    if (!cur) return;
    // The children as they are now (hooks below may change the list): on the stack for the usual few.
    constexpr size_t kFew = 16;
    ObjectId few[kFew];
    std::vector<ObjectId> many;
    const size_t count = cur->children_.size();
    const ObjectId* children = few;
    if (count <= kFew) {
        std::copy(cur->children_.begin(), cur->children_.end(), few);
    } else {
        many.assign(cur->children_.begin(), cur->children_.end());
        children = many.data();
    }
    for (size_t i = 0; i < count; ++i) {
        const ObjectId c = children[i];
        GameObject* child = get(c);
        GameObject* me = get(self);
        // The parent's state is read afresh for each child, as hooks of an earlier child may have
        // switched it.
        if (child && me) refreshHierarchy(*child, me->activeInHierarchy_);
    }
}

void Engine::activateComponent(Component& c) {
    if (c.destroyed_) return;
    // awake runs once, the first time the object is active, even if the component itself is
    // disabled.
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
    }
    GameObject* o = get(c.object_);
    // awake may have hidden the object or ended the component, so the state is checked again
    // before onEnable.
    if (!o || !o->activeInHierarchy_ || c.destroyed_) return;
    // The flag keeps onEnable and onDisable strictly in turns, however often activation is asked
    // for.
    if (c.enabled_ && !c.enabledNotified_) {
        c.enabledNotified_ = true;
        c.onEnable();
        // A component switched off and on again before its first start is listed twice;
        // runPendingStarts skips the second entry because started_ is then set.
        if (!c.started_) pendingStart_.push_back(&c);
    }
}

void Engine::deactivateComponent(Component& c) {
    if (c.enabledNotified_) {
        // Cleared before the hook, so a hook that disables the component or hides its object does
        // not bring a second onDisable.
        c.enabledNotified_ = false;
        c.onDisable();
    }
}

void Engine::onComponentEnabledChanged(Component& c) {
    ++hierarchyVersion_;
    // Only joining the phase lists is done here. A component switched off stays listed until
    // runPhase meets it and takes it out.
    if (c.enabled_) listIfHooked(c);
    GameObject* o = get(c.object_);
    if (!o || !o->live_ || !o->activeInHierarchy_) return;
    if (c.enabled_)
        activateComponent(c);
    else
        deactivateComponent(c);
}

void Engine::onTransformChanged(GameObject& o) {
    // Detached objects are not listed, and one that moves repeatedly is listed each time.
    if (o.live_) moved_.push_back(o.id_);
}

void Engine::runPendingStarts() {
    // Starts may create more objects whose starts join the list.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        // A component that is off now is dropped without a start. Since started_ stays false,
        // activateComponent lists it again the next time it comes on.
        if (!c || c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->start();
    }
    pendingStart_.clear();
}

// ---------------------------------------------------------------- the frame

void Engine::listIfHooked(Component& c) {
    if (!c.type_ || c.destroyed_) return;
    for (int phase = 0; phase < 2; ++phase) {
        // Registration set these bits by whether the class has its own update or lateUpdate, so
        // components without one cost nothing per frame.
        if (!(c.type_->hooks & (phase == 0 ? kHookUpdate : kHookLateUpdate))) continue;
        // Cancels a removal noted earlier in a walk still going on, for a component that has come
        // on again.
        c.unlist_[phase] = false;
        if (c.listed_[phase]) continue;
        c.listed_[phase] = true;
        std::vector<Component*>& list = phaseLists_[phase];
        // The lists stay sorted by creation order: with 3, 7, 9 present, a component made fifth
        // goes between 3 and 7.
        auto at = std::upper_bound(list.begin(), list.end(), c.creationOrder_,
                                   [](uint64_t order, const Component* x) { return order < x->creationOrder_; });
        list.insert(at, &c);
        ++phaseListVersion_;
    }
}

void Engine::dropFromPhases(const std::function<bool(Component*)>& gone) {
    // The version changes only if something was removed, so a walk in progress looks for its place
    // again only when it has to.
    for (std::vector<Component*>& list : phaseLists_)
        if (std::erase_if(list, gone) > 0) ++phaseListVersion_;
}

// Visits, in creation order, every component of the phase that is on when its turn comes, as a walk
// of all of them would: those made during the walk wait for the next frame, and one switched on
// during it is met if its turn is still to come.
template <class Visit>
void Engine::runPhase(int phase, Visit&& visit) {
    std::vector<Component*>& list = phaseLists_[phase];
    // Components made during the walk get higher numbers than this and are not visited; as the
    // list is sorted, the first of them ends the walk.
    const uint64_t cutoff = creationCounter_;
    uint64_t last = 0;  // the creation order of the one visited last
    uint64_t version = phaseListVersion_;
    bool unlisted = false;
    for (size_t i = 0;;) {
        if (version != phaseListVersion_) {
            version = phaseListVersion_;
            // The list changed under the walk, so it goes on after the last one visited: with last
            // at 5 and the list now 3, 5, 7, the next index is 2.
            i = static_cast<size_t>(std::upper_bound(list.begin(), list.end(), last,
                                                     [](uint64_t order, const Component* x) { return order < x->creationOrder_; }) -
                                    list.begin());
        }
        if (i >= list.size()) break;
        Component* c = list[i++];
        if (c->creationOrder_ > cutoff) break;
        last = c->creationOrder_;
        if (!activeHere(*c)) {
            // Off here: it leaves the list (read from another engine, it may only seem off).
            if (Engine::current() == this && !c->unlist_[phase]) c->unlist_[phase] = unlisted = true;
            continue;
        }
        visit(c);
    }
    if (!unlisted) return;
    const size_t before = list.size();
    // Removal waits until the walk is over so that indices hold during it. The mark is tested
    // again because listIfHooked clears it for a component switched back on.
    std::erase_if(list, [phase](Component* c) {
        if (!c->unlist_[phase]) return false;
        c->unlist_[phase] = false;
        c->listed_[phase] = false;
        return true;
    });
    if (list.size() != before) ++phaseListVersion_;
}

void Engine::runFrame(double frameTime) {
    // The usual frame length uses the ticks worked out in the constructor, so it needs no rounding
    // and leaves the remainder alone.
    if (frameTime == config_.fixedFrameTime) {
        runFrameTicks(frameTicks_);
        return;
    }
    // Time is counted in whole ticks and the fraction is carried over. Frames of 0.0001 s are 7.2
    // ticks each: four run as 7 and the fifth, with 0.8 carried, as 8. A negative frame time
    // counts as zero.
    double exact = std::max(0.0, frameTime) * kTicksPerSecond + frameRemainder_;
    double whole = std::floor(exact + 1e-6);  // 0.01 s is 720 ticks even when the product reads 719.99...
    // Rounding up by the small tolerance can leave exact just below whole, so the remainder is
    // kept from going negative.
    frameRemainder_ = std::max(0.0, exact - whole);
    runFrameTicks(static_cast<int64_t>(whole));
}

Engine::ClockState Engine::clockState() const {
    return ClockState{ticks_, fixedAccumulator_, frameCount_, frameRemainder_, scaleRemainder_, timeScale_};
}

// Seconds are worked out again from the restored ticks, which are the exact count, and the
// scheduler is given the same time.
void Engine::restoreClock(const ClockState& c) {
    ticks_ = c.ticks;
    fixedAccumulator_ = c.fixedAccumulator;
    frameCount_ = c.frames;
    frameRemainder_ = c.frameRemainder;
    scaleRemainder_ = c.scaleRemainder;
    timeScale_ = c.timeScale;
    time_ = ticksToSeconds(ticks_);
    scheduler_.setNow(time_);
}

// Seeds afresh and skips the numbers already drawn, so the next draw continues the saved sequence.
// The count is set by hand because discard goes straight to the inner generator.
void Engine::restoreRandom(uint32_t seed, uint64_t draws, const std::deque<int>& queued) {
    rng_ = CountingRng(seed);
    rng_.gen.discard(draws);
    rng_.draws = draws;
    randomQueue_ = queued;
}

void Engine::runFrameTicks(int64_t frameTicks) {
    inFrame_ = true;
    // Another engine may be current, for example when this frame runs inside one of its calls; it
    // is made current again at the end.
    Engine* previous = detail::currentEngine;
    makeCurrent(this);
    currentScheduler() = &scheduler_;
    scheduler_.beginFrame();

    // 1. pending scene loads
    completePendingLoad();

    // time
    if (timeScale_ == 1.0f) {
        deltaTicks_ = frameTicks;
    } else {
        // Scaled time carries its fraction as well: 721 ticks at half speed are 360.5, so this
        // frame advances 360 and the next 361.
        double exact = static_cast<double>(frameTicks) * timeScale_ + scaleRemainder_;
        double whole = std::floor(exact + 1e-6);
        scaleRemainder_ = std::max(0.0, exact - whole);
        deltaTicks_ = static_cast<int64_t>(whole);
    }
    ++frameCount_;
    ticks_ += deltaTicks_;
    // Derived from the tick total rather than summed up, so rounding errors do not build up over a
    // long run.
    time_ = ticksToSeconds(ticks_);
    deltaTime_ = ticksToSeconds(deltaTicks_);
    scheduler_.setNow(time_);

    // 2. fixed steps
    fixedAccumulator_ += deltaTicks_;
    int guard = 0;
    // Runs as many whole steps as the time gathered allows: with frames of 720 ticks and steps of
    // 1440, one step runs every second frame. At most 50 run in one frame.
    while (fixedAccumulator_ >= stepTicks_ && guard < 50) {
        fixedAccumulator_ -= stepTicks_;
        for (auto* s : systems_) s->fixedStep(config_.fixedStep);
        ++guard;
    }
    if (guard >= 50) fixedAccumulator_ = 0;  // a very long frame: drop the backlog rather than spiral

    // 3. update
    for (auto* s : systems_) s->beforeUpdate();
    runPendingStarts();
    runPhase(0, [](Component* c) {
        // A component switched on during this walk has missed runPendingStarts, so it is started
        // here, just before its first update.
        if (!c->started_) {
            c->started_ = true;
            c->start();
            // start may switch the component off or hide its object, and then update must not
            // follow.
            if (!c->isActiveAndEnabled()) return;
        }
        c->update();
    });

    // 4. sequences and delayed calls
    scheduler_.runDue(time_);
    // Animators advance here (the animation system), so a parameter set in update or in a sequence
    // shows in this frame and lateUpdate (a camera) sees the animated pose.
    for (auto* s : systems_) s->afterSequences();

    // 5. lateUpdate
    runPhase(1, [](Component* c) {
        // One that came on after the update phase has not started yet; its lateUpdate waits until
        // it has.
        if (c->started_) c->lateUpdate();
    });

    // 6. drawing and sound belong to the desktop backend
    for (auto* s : systems_) s->afterFrame();

    // 7. destruction
    flushDestroyed();
    prefs_->pollErrors();  // faults met by the background writer reach the log here

    // With no engine current before the frame, this one stays current, so calls made between
    // frames still find an engine.
    makeCurrent(previous ? previous : this);
    if (detail::currentEngine) currentScheduler() = &detail::currentEngine->scheduler_;
    inFrame_ = false;
}

// The system gets no more calls, but its object stays in ownedSystems_ until the engine ends.
void Engine::removeSystem(EngineSystem* s) { std::erase(systems_, s); }

void Engine::applicationPause(bool paused) {
    // Collected first, because the hooks may change the tree. Each component is then checked
    // again, since an earlier hook may have switched it off.
    std::vector<Component*> all;
    forEachObject([&](GameObject& o) {
        for (auto& c : o.components_) all.push_back(c.get());
    });
    for (Component* c : all)
        if (!c->destroyed_ && c->isActiveAndEnabled()) c->onApplicationPause(paused);
    // A paused app may be ended without another call, so changed preferences are sent on their way
    // now.
    if (paused) prefs_->flushSoon();
}

// ---------------------------------------------------------------- randomness

int Engine::randomRange(int lo, int hi) {
    // Both ends are included, and bounds given the wrong way round are swapped.
    if (hi < lo) std::swap(lo, hi);
    // Queued values are used up before the generator and cost no draw. They are clamped to the
    // range: a queued 9 asked for within 1 to 6 gives 6.
    if (!randomQueue_.empty()) {
        int v = randomQueue_.front();
        randomQueue_.pop_front();
        return std::clamp(v, lo, hi);
    }
    return uniformInt(rng_, lo, hi);
}

int Engine::randomRangeExclusive(int lo, int hiExclusive) {
    // An empty range gives lo without using a queued value or a draw. Otherwise the top is lowered
    // by one: 0 and 5 give 0 to 4.
    if (hiExclusive <= lo) return lo;
    return randomRange(lo, hiExclusive - 1);
}

float Engine::randomValue() {
    // Draws from the generator directly; the queue holds integers for randomRange and is not
    // touched.
    return uniformUnitFloat(rng_);
}

// ---------------------------------------------------------------- device services

bool Engine::openUrl(const std::string& url) {
    // The prefix must match in lower case at the very start of the address.
    bool http = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    // Refuses spaces and control characters anywhere in the address. Taking unsigned char matters:
    // as signed values, bytes from 0x80 up would be negative and count as below 0x21.
    bool clean = std::none_of(url.begin(), url.end(), [](unsigned char ch) { return ch < 0x21 || ch == 0x7f; });
    if (!http || !clean || url.size() > 2048) {
        logError("refused to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    // Recorded even when no opener is set, so the trace shows the request and the call still
    // returns true.
    record("url", url);
    if (urlOpener) urlOpener(url);
    return true;
}

void Engine::quit() {
    // Only a request: the current frame runs on to its end. Preferences are saved right here
    // rather than left to a later flush.
    quitRequested_ = true;
    record("quit", "");
    prefs_->save();
}

void Engine::logError(const std::string& message) {
    // The kept line and the trace hold the message as given; only the terminal output is escaped.
    logLines_.push_back(message);
    record("log", "error: " + message);
    // Messages quote scene data, file names and typed text: escaped, so none reaches the terminal as a command.
    std::cerr << "stopline: " << printable(message) << "\n";
}

void Engine::log(const std::string& message) {
    logLines_.push_back(message);
    record("log", message);
}

// Entries carry the engine's time, which moves once per frame, so events within one frame after
// the clock advances share a time.
void Engine::record(const char* kind, const std::string& details) { trace_.add(time_, kind, details); }

}  // namespace stopline
