#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/media/render_settings.h"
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
    virtual void sceneLoaded() {}
};

class Engine;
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

    static Engine* current();  // the engine the game code talks to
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
    GameObject* get(ObjectId id) const;
    GameObject& createObject(const std::string& name, GameObject* parent = nullptr);
    // Creates a copy of a template under `parent` (or at the scene root). Empty ref on a bad template.
    ObjectRef instantiate(const Prefab& prefab, GameObject* parent = nullptr);
    ObjectRef instantiate(const Prefab& prefab, const glm::vec3& pos, const glm::quat& rot);
    void destroy(GameObject& o);  // at the end of the frame
    void dontDestroyOnLoad(GameObject& o);
    void setSiblingIndex(GameObject& o, int index);
    void reparent(GameObject& o, GameObject* newParent, bool keepWorldPose);
    const std::vector<ObjectId>& sceneRoots() const { return roots_; }
    const std::vector<ObjectId>& persistentRoots() const { return persistentRoots_; }
    // Every object in hierarchy order (active scene first, then the persistent set).
    void forEachObject(const std::function<void(GameObject&)>& fn) const;
    GameObject* findByPath(const std::string& path) const;  // "/Root/Child"
    GameObject* findActiveByName(const std::string& name) const;
    template <class T>
    T* findComponent() const {
        T* found = nullptr;
        forEachObject([&](GameObject& o) {
            if (!found) found = o.getComponent<T>();
        });
        return found;
    }
    std::vector<Component*> componentsOfType(const std::string& typeName) const;
    size_t objectCount() const { return liveObjects_; }

    // Used by the scene loader.
    GameObject& createDetached(const std::string& name);
    void attach(GameObject& o, GameObject* parent);
    void commitLoaded(const std::vector<ObjectId>& roots);  // links built roots into the scene, runs hooks
    void discardDetached(const std::vector<ObjectId>& roots);  // drops a half-built file, no hooks ran
    Component& addComponentTo(GameObject& o, const TypeInfo& type);

    // ---- frame and time ----
    void runFrame(double frameTime);
    void runFrame() { runFrame(config_.fixedFrameTime); }
    double time() const { return time_; }
    double deltaTime() const { return deltaTime_; }
    double fixedDeltaTime() const { return config_.fixedStep; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    uint64_t frameCount() const { return frameCount_; }
    Scheduler& scheduler() { return scheduler_; }
    void addSystem(EngineSystem* s) { systems_.push_back(s); }
    // The engine-owned system of type T, or nullptr.
    template <class T>
    T* system() const {
        for (auto& s : ownedSystems_)
            if (auto p = dynamic_cast<T*>(s.get())) return p;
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
    struct Slot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    void refreshHierarchy(GameObject& o, bool parentActive);
    void activateComponent(Component& c);
    void deactivateComponent(Component& c);
    void runPendingStarts();
    void completePendingLoad();
    std::shared_ptr<const SceneData> readScene(const SceneEntry& entry, std::string& error);
    struct CachedScene {
        std::vector<std::pair<std::filesystem::file_time_type, uintmax_t>> stamps;
        std::shared_ptr<const SceneData> data;
    };
    std::map<std::string, CachedScene> sceneCache_;
    void unloadScene();
    void destroyNow(GameObject& o);
    void releaseSlot(ObjectId id);
    void finishReleases();
    void flushDestroyed();
    void forEachIn(const std::vector<ObjectId>& roots, const std::function<void(GameObject&)>& fn) const;

    EngineConfig config_;
    AssetStore assets_;
    std::vector<SceneEntry> buildOrder_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    size_t liveObjects_ = 0;
    std::vector<ObjectId> roots_;
    std::vector<ObjectId> persistentRoots_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<ObjectId> releaseList_;
    std::vector<ObjectId> moved_;
    std::vector<Component*> updaters_;
    std::vector<Component*> lateUpdaters_;
    std::vector<Component*> pendingStart_;
    uint64_t creationCounter_ = 0;
    int sceneCounter_ = 0;
    int activeSceneIndex_ = -1;
    std::string activeSceneName_;
    std::optional<std::string> pendingScene_;
    Scheduler scheduler_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems_;
    std::unique_ptr<AdNetwork> adNetwork_;
    double time_ = 0;
    double deltaTime_ = 0;
    double scaledFrames_ = 0;
    double fixedAccumulator_ = 0;
    float timeScale_ = 1;
    uint64_t frameCount_ = 0;
    std::mt19937 rng_;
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
