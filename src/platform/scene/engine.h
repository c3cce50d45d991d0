#pragma once
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object_arena.h"
#include "platform/media/render_settings.h"
#include "platform/core/file_stamps.h"
#include "platform/core/scheduler.h"
#include "platform/core/trace.h"

namespace stopline {

class PrefStore;
class AdNetwork;
struct SceneData;

struct EngineConfig {
    std::string assetsDir;      // scenes, templates, asset lists, build order
    std::string dataDir;        // where the preference store lives; empty: in memory only (tests)
    double fixedFrameTime = 1.0 / 60.0;  // headless frame time
    double fixedStep = 0.02;    // physics step
    uint32_t seed = 1;
    int memoryMB = 4096;
    bool internet = true;
    bool recordTrace = true;
    bool echoTrace = false;     // print each trace line as it is recorded
    bool background = false;    // computes aside (a review's replay): never drawn, heard or kept
};

// A subsystem that takes part in the frame (physics, input, the ad network, the desktop backend).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void fixedStep(double) {}
    virtual void beforeUpdate() {}
    virtual void afterSequences() {}  // after the timed sequences and delayed calls, before lateUpdate
    virtual void afterFrame() {}
    virtual void objectDestroyed(GameObject&) {}
    // The engine is ending: every object goes with it, and a system is not told of each one (no
    // objectDestroyed from here on). A system that outlives the engine lets go of what it holds here.
    virtual void engineEnding() {}
    virtual void sceneLoaded() {}
    // A scene is about to be built (its file read well); `inFrame` when a requested load completes at
    // the start of a frame rather than at once.
    virtual void beforeSceneLoad(const std::string& /*name*/, bool /*inFrame*/) {}
};

class Engine;
namespace detail {
// The engine the game code of this thread talks to (read inline: every object lookup asks for it).
inline constinit thread_local Engine* currentEngine = nullptr;
}  // namespace detail
// Engine systems made by the platform layers (physics, input, ...), registered from their own files
// and created with every engine in the order given.
using EngineSystemFactory = std::unique_ptr<EngineSystem> (*)(Engine&);
void registerEngineSystem(int order, EngineSystemFactory factory);

struct SceneEntry {
    std::string name;
    std::string file;
    std::vector<std::string> layers;  // more files of the same scene, built after the main one
};

// The engine: object pool, scenes, the frame, time, randomness, device services, the trace.
class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current() { return detail::currentEngine; }  // the engine the game code talks to
    const EngineConfig& config() const { return config_; }

    // ---- assets and scenes ----
    AssetStore& assets() { return assets_; }
    bool loadAssets(std::string& error);  // asset lists, templates and build order under assetsDir
    const std::vector<SceneEntry>& buildOrder() const { return buildOrder_; }
    int sceneIndex(const std::string& name) const;
    void loadScene(const std::string& name);  // at the start of the next frame
    void loadScene(int buildIndex);           // likewise, by build index
    // Loads at once, completing awake, onEnable and start. Returns false with an error (the old scene
    // stays) when the file is bad.
    bool loadSceneNow(const std::string& name, std::string& error);
    bool loadSceneNow(int buildIndex, std::string& error);
    int activeSceneIndex() const { return activeSceneIndex_; }
    const std::string& activeSceneName() const { return activeSceneName_; }
    bool sceneLoadPending() const { return pendingScene_.has_value(); }

    // ---- objects ----
    GameObject* get(ObjectId id) const { return detail::objectIn(slots_, id); }
    GameObject& createObject(const std::string& name, GameObject* parent = nullptr);
    // Creates a copy of a template under `parent` (or at the scene root). Empty ref on a bad template.
    ObjectRef instantiate(const Prefab& prefab, GameObject* parent = nullptr);
    ObjectRef instantiate(const Prefab& prefab, const glm::vec3& pos, const glm::quat& rot);
    void destroy(GameObject& o);  // at the end of the frame
    void dontDestroyOnLoad(GameObject& o);
    void setSiblingIndex(GameObject& o, int index);
    void reparent(GameObject& o, GameObject* newParent, bool keepWorldPose);
    const std::vector<ObjectId>& sceneRoots() const {
        pruneRoots();
        return roots_;
    }
    const std::vector<ObjectId>& persistentRoots() const {
        pruneRoots();
        return persistentRoots_;
    }
    // Every object in hierarchy order (active scene first, then the persistent set).
    void forEachObject(const std::function<void(GameObject&)>& fn) const;
    GameObject* findByPath(const std::string& path) const;  // "/Root/Child"
    // The object at `path` ("Root/Child", a leading '/' ignored) below `roots`: the first root named
    // like the first step (or `rootAlias`, when given) from which the rest leads somewhere.
    GameObject* walkFrom(const std::vector<ObjectId>& roots, std::string_view path,
                         std::string_view rootAlias = {}) const;
    GameObject* findActiveByName(const std::string& name) const;
    template <class T>
    T* findComponent() const {
        T* found = nullptr;
        forEachObject([&](GameObject& o) {
            if (!found) found = o.getComponent<T>();
        });
        return found;
    }
    // Components of the type named (that type exactly) on every object in hierarchy order.
    std::vector<Component*> componentsOfType(const std::string& typeName) const;
    // Every component of exactly this type made in this engine and not yet gone, in creation order,
    // wherever its object is (inactive, or still being built). Until the frame's end it may hold some
    // whose object was destroyed: those say isDestroyed().
    const std::vector<Component*>& instancesOf(const TypeInfo& type) const;
    // Whether `a` comes before `b` in hierarchy order (forEachObject's order); for two components,
    // by their objects, then by their places on the object.
    bool comesBefore(const GameObject& a, const GameObject& b) const;
    bool comesBefore(const Component& a, const Component& b) const;
    size_t objectCount() const { return liveObjects_; }
    // The memory of this engine's objects and components.
    const ObjectArena& arena() const { return arena_; }
    // Changes whenever the tree changes shape: an object joins, leaves or moves in it, turns active or
    // inactive, or a component is added, enabled or disabled (for caches of what the tree holds).
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }

    // Used by the scene loader.
    GameObject& createDetached(const std::string& name);
    void attach(GameObject& o, GameObject* parent);
    void commitLoaded(const std::vector<ObjectId>& roots);  // links built roots into the scene, runs hooks
    void discardDetached(const std::vector<ObjectId>& roots);  // drops a half-built file, no hooks ran
    Component& addComponentTo(GameObject& o, const TypeInfo& type);
    // Room for what the loader is about to add to an object (it knows the counts from the file).
    void reserveParts(GameObject& o, size_t children, size_t components);

    // ---- frame and time ----
    // Game time is a whole number of ticks; seconds are derived from it, so a long run cannot drift.
    // A tick is 1/72000 s: the frame times of the usual rates (24 to 240 Hz) and the physics step are
    // whole numbers of ticks.
    static constexpr int64_t kTicksPerSecond = 72000;
    static int64_t secondsToTicks(double seconds) { return static_cast<int64_t>(std::llround(seconds * kTicksPerSecond)); }
    static double ticksToSeconds(int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }
    void runFrame(double frameTime);
    void runFrame() { runFrameTicks(frameTicks_); }
    // One frame of `frameTicks` unscaled ticks.
    void runFrameTicks(int64_t frameTicks);
    double time() const { return time_; }
    int64_t ticks() const { return ticks_; }
    double deltaTime() const { return deltaTime_; }
    int64_t deltaTicks() const { return deltaTicks_; }
    int64_t frameTicks() const { return frameTicks_; }  // the fixed (headless) frame, in ticks
    double fixedDeltaTime() const { return config_.fixedStep; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFrame() const { return inFrame_; }  // inside runFrame (not between frames)
    // Everything the clock is, for a replay that starts where a recorded run started.
    struct ClockState {
        int64_t ticks = 0;
        int64_t fixedAccumulator = 0;
        uint64_t frames = 0;
        double frameRemainder = 0;
        double scaleRemainder = 0;
        float timeScale = 1;
    };
    ClockState clockState() const;
    void restoreClock(const ClockState& c);
    Scheduler& scheduler() { return scheduler_; }
    void addSystem(EngineSystem* s) { systems_.push_back(s); }
    // The engine-owned system of type T, or nullptr. Every engine makes its systems from one list in
    // one order, so the place where T was found last is tried first.
    template <class T>
    T* system() const {
        static thread_local size_t lastAt = 0;
        if (lastAt < ownedSystems_.size()) {
            EngineSystem* s = ownedSystems_[lastAt].get();
            if (typeid(*s) == typeid(T)) return static_cast<T*>(s);
        }
        for (size_t i = 0; i < ownedSystems_.size(); ++i)
            if (auto p = dynamic_cast<T*>(ownedSystems_[i].get())) {
                lastAt = i;
                return p;
            }
        return nullptr;
    }
    // The advertising network (a simulated one on this platform).
    AdNetwork& adNetwork() { return *adNetwork_; }
    void removeSystem(EngineSystem* s);
    void applicationPause(bool paused);

    // ---- randomness: uniform integers in an inclusive range; scenarios may queue results ----
    int randomRange(int minInclusive, int maxInclusive);
    // Unity-style: integers in [min, max) for the game's own "Random.Range(int, int)" calls.
    int randomRangeExclusive(int minInclusive, int maxExclusive);
    float randomValue();  // 0..1
    void queueRandom(int value) { randomQueue_.push_back(value); }
    // How many numbers the seeded source has given; restoreRandom() puts a new source where another stood.
    uint64_t randomDraws() const { return rng_.draws; }
    const std::deque<int>& randomQueue() const { return randomQueue_; }
    void restoreRandom(uint32_t seed, uint64_t draws, const std::deque<int>& queued);

    // ---- device services ----
    bool internetReachable() const { return internet_; }
    void setInternet(bool on) { internet_ = on; }
    int memoryMB() const { return config_.memoryMB; }
    void setMemoryMB(int mb) { config_.memoryMB = mb; }
    bool openUrl(const std::string& url);  // http and https only; never through a shell
    void quit();
    bool quitRequested() const { return quitRequested_; }
    void setKeepAwake(bool on) { keepAwake_ = on; }
    bool keepAwake() const { return keepAwake_; }
    void logError(const std::string& message);
    void log(const std::string& message);
    const std::vector<std::string>& logLines() const { return logLines_; }
    std::function<void(const std::string&)> urlOpener;  // the desktop backend starts the system opener

    // ---- preference store ----
    PrefStore& prefs() { return *prefs_; }

    // ---- observables ----
    Trace& trace() { return trace_; }
    void record(const char* kind, const std::string& details);
    RenderSettings& renderSettings() { return renderSettings_; }

    // Object and component lifecycle, called by GameObject and Component.
    void onActiveChanged(GameObject& o);
    void onComponentEnabledChanged(Component& c);
    void onTransformChanged(GameObject& o);
    const std::vector<ObjectId>& movedObjects() const { return moved_; }
    void clearMoved() { moved_.clear(); }

private:
    using Slot = detail::ObjectSlot;
    // Makes `e` the engine game code talks to (with its object table).
    static void makeCurrent(Engine* e) {
        detail::currentEngine = e;
        detail::currentSlots = e ? &e->slots_ : nullptr;
    }
    void refreshHierarchy(GameObject& o, bool parentActive);
    void dropFromPhases(const std::function<bool(Component*)>& gone);
    // Component::isActiveAndEnabled, asked of this engine's own component in its frame: read in
    // place while this engine is the current one (as it is, unless a hook made another).
    bool activeHere(const Component& c) const {
        if (Engine::current() != this) return c.isActiveAndEnabled();
        if (!c.enabled_ || c.destroyed_) return false;
        const GameObject* o = get(c.object_);
        return o && o->activeInHierarchy_;
    }
    void activateComponent(Component& c);
    void deactivateComponent(Component& c);
    void runPendingStarts();
    void completePendingLoad();
    std::shared_ptr<const SceneData> readScene(const SceneEntry& entry, std::string& error);
    struct CachedScene {
        std::vector<FileStamp> stamps;
        std::shared_ptr<const SceneData> data;
    };
    std::map<std::string, CachedScene> sceneCache_;
    void unloadScene();
    void destroyNow(GameObject& o);
    bool ended(ObjectId id) const { return id.index < slots_.size() && slots_[id.index].ended; }
    // Drops destroyed roots from the root lists in one pass: destroying n roots costs O(n), not O(n^2).
    void pruneRoots() const;
    void releaseSlot(ObjectId id);
    // Ends the slot's object (its components with it) and gives its memory back to the arena.
    void endObject(Slot& s) {
        if (!s.object) return;
        s.object->~GameObject();
        arena_.release(s.object, sizeof(GameObject));
        s.object = nullptr;
    }
    void releaseTree(ObjectId id);
    void endTree(GameObject& o);
    void finishReleases();
    void flushDestroyed();
    void forEachIn(const std::vector<ObjectId>& roots, const std::function<void(GameObject&)>& fn) const;
    void visitTree(ObjectId id, const std::function<void(GameObject&)>& fn) const;
    // Whether forEachObject reaches the object: every object above it is whole and the top is a root.
    bool reachable(const GameObject& o) const;
    void forgetInstance(Component* c);

    // First, so that it goes last: every object and component of the engine lives in it.
    ObjectArena arena_;
    EngineConfig config_;
    AssetStore assets_;
    std::vector<SceneEntry> buildOrder_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t liveObjects_ = 0;
    uint64_t hierarchyVersion_ = 1;
    mutable std::vector<ObjectId> roots_;  // may hold ended roots until pruneRoots
    mutable std::vector<ObjectId> persistentRoots_;
    mutable bool rootsToPrune_ = false;
    std::vector<ObjectId> destroyQueue_;
    std::vector<ObjectId> releaseList_;
    std::vector<ObjectId> moved_;
    // The components with update (0) and lateUpdate (1) that may be on, in creation order: each one
    // that is on is listed (when one comes on it joins; one found off when its turn comes leaves).
    std::vector<Component*> phaseLists_[2];
    uint64_t phaseListVersion_ = 0;  // changes whenever a list's entries move
    void listIfHooked(Component& c);
    template <class Visit>
    void runPhase(int phase, Visit&& visit);
    std::vector<Component*> pendingStart_;
    std::vector<std::vector<Component*>> instances_;  // by type id
    std::vector<uint32_t> instancesToPrune_;         // type ids with destroyed components listed
    bool unindexedComponents_ = false;               // a component of a type without an id was added
    static constexpr size_t kFewInstances = 16;
    uint64_t creationCounter_ = 0;
    int sceneCounter_ = 0;
    int activeSceneIndex_ = -1;
    std::string activeSceneName_;
    std::optional<std::string> pendingScene_;
    Scheduler scheduler_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
    std::unique_ptr<AdNetwork> adNetwork_;
    int64_t ticks_ = 0;            // game time
    int64_t deltaTicks_ = 0;       // this frame's scaled advance
    int64_t frameTicks_ = 1200;    // config_.fixedFrameTime in ticks
    int64_t stepTicks_ = 1440;     // config_.fixedStep in ticks
    int64_t fixedAccumulator_ = 0; // ticks not yet taken by a fixed step
    double frameRemainder_ = 0;    // a frame time that is no whole number of ticks leaves its rest here
    double scaleRemainder_ = 0;    // likewise a time scale that splits a tick
    double time_ = 0;              // ticks_ in seconds
    double deltaTime_ = 0;         // deltaTicks_ in seconds
    float timeScale_ = 1;
    uint64_t frameCount_ = 0;
    // The seeded source, counting what it gives so that a replay can stand where a run started.
    struct CountingRng {
        using result_type = std::mt19937::result_type;
        std::mt19937 gen;
        uint64_t draws = 0;
        explicit CountingRng(uint32_t seed) : gen(seed) {}
        static constexpr result_type min() { return std::mt19937::min(); }
        static constexpr result_type max() { return std::mt19937::max(); }
        result_type operator()() {
            ++draws;
            return gen();
        }
    };
    CountingRng rng_;
    bool inFrame_ = false;
    bool ending_ = false;  // in the destructor: what is ended is not tidied away one by one
    std::deque<int> randomQueue_;
    bool internet_ = true;
    bool quitRequested_ = false;
    bool keepAwake_ = false;
    std::vector<std::string> logLines_;
    std::unique_ptr<PrefStore> prefs_;
    Trace trace_;
    RenderSettings renderSettings_;
    Engine* previous_ = nullptr;
};

inline Engine& engine() { return *Engine::current(); }

}  // namespace stopline
