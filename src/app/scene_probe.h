#pragma once
// Diagnostic components for the tests of the engine and of the scenario language. They hold a field
// of every kind the scene loader reads, record every hook and call in fields that scenarios check,
// and exist for nothing else: no game scene uses them.
#include <string>
#include <vector>

#include "platform/ui/event_binding.h"
#include "platform/scene/game_object.h"
#include "platform/core/sequence.h"
#include "platform/ui/ui_components.h"

namespace stopline {

// A plain record field, reached by `SceneProbe.state.t13`.
struct ProbeState {
    int t13 = 0;
    float level = 0;
    std::string label;
    bool on = false;
    static const char* recordName() { return "ProbeState"; }
    static void describe(RecordBuilder<ProbeState>& b);
};

class SceneProbe : public Component {
public:
    STOPLINE_TYPE_NAME(SceneProbe);

    // One field of each kind.
    bool flag = false;
    int count = 0;
    float ratio = 0;
    std::string label;
    glm::vec2 offset{0};
    glm::vec3 point{0};
    Color tint{1, 1, 1, 1};
    ObjectRef target;
    CompRef<Text> caption;
    CompRef<Image> icon;
    Material* material = nullptr;
    Texture* texture = nullptr;
    AudioClip* clip = nullptr;
    Sprite* sprite = nullptr;
    Prefab* prefab = nullptr;
    RefList<ObjectRef> items;
    RefList<ObjectRef> playercars;  // shaped like a level controller's, for the player-car lookup
    std::vector<int> numbers;
    ProbeState state;
    EventList onPing;

    // What was called, and with what.
    int calls = 0;
    std::string lastCall;
    int lastInt = 0;
    float lastFloat = 0;
    std::string lastText;
    bool lastBool = false;
    int steps = 0;   // countcall
    int ticks = 0;   // delayed calls of "tick"
    int rolled = 0;  // the last random draw
    std::string spawned;  // path of the last copy made by spawnPrefab

    // Hooks seen.
    int awakes = 0, enables = 0, disables = 0, starts = 0, updates = 0, lateUpdates = 0;
    int triggerEnters = 0, triggerStays = 0, triggerExits = 0, collisions = 0, pauses = 0, resumes = 0;
    std::string lastOther;

    static inline thread_local int created = 0;  // SceneProbe.created: awakes of every probe in this run

    void awake() override;
    void onEnable() override { ++enables; }
    void onDisable() override { ++disables; }
    void start() override { ++starts; }
    void update() override { ++updates; }
    void lateUpdate() override { ++lateUpdates; }
    void onTriggerEnter(GameObject& other) override;
    void onTriggerStay(GameObject& other) override;
    void onTriggerExit(GameObject& other) override;
    void onCollisionEnter(GameObject& other) override;
    void onApplicationPause(bool paused) override;

    // Operations.
    void ping();
    void add(int n);
    void scale(float f);
    void say(std::string s);
    void toggle(bool b);
    void startCount();
    void stopCount();
    void delayTick(float seconds);
    void repeatTick(float period);
    void stopTick();
    void roll();
    void showTarget();
    void hideTarget();
    void destroyTarget();
    void spawnPrefab();
    void goTo(std::string scene);
    void playClip();
    void stopClip();
    void paint();
    void swapIcon();
    void writeLog(std::string line);

    // Timed sequence: three steps one second apart, each writing `steps` and the pref "probe.steps".
    Sequence countcall();
    void tick();
};

// The component of the first test scene: hands over to another build index after a delay.
class ProbeStart : public Component {
public:
    STOPLINE_TYPE_NAME(ProbeStart);
    int next = 1;
    float delay = 0.5f;
    void start() override;
    Sequence handoff();
};

// A persistent singleton: the first copy survives scene loads, later copies remove themselves.
class ProbeKeeper : public Component {
public:
    STOPLINE_TYPE_NAME(ProbeKeeper);
    static inline thread_local ObjectRef instance;  // ProbeKeeper.instance
    static inline thread_local int alive = 0;       // ProbeKeeper.alive: copies not yet destroyed
    int starts = 0;
    void awake() override;
    void start() override { ++starts; }
    void onDestroy() override { --alive; }
};

}  // namespace stopline
