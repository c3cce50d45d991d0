/*
 * Components that put the engine through its paces and record what happened in fields, statics and
 * preferences that a scenario can read. SceneProbe counts engine callbacks and offers operations
 * that change its own state, start timed work or act on the objects and assets it refers to.
 * ProbeStart loads another scene after a delay, and ProbeKeeper holds on to a single object across
 * scene loads. The registrations after each component tie text names to members; sequences and
 * delayed calls are started by those same names.
 */
#include "app/scene_probe.h"

#include "platform/media/audio_source.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/services/prefs.h"

namespace stopline {

void ProbeState::describe(RecordBuilder<ProbeState>& b) {
    b.field("t13", &ProbeState::t13)
        .field("level", &ProbeState::level)
        .field("label", &ProbeState::label)
        .field("on", &ProbeState::on);
}

// `awakes` belongs to this instance, while `created` is static and adds up over all of them.
void SceneProbe::awake() {
    ++awakes;
    ++created;
}

// The name is copied rather than the object kept, so it can still be read after the other object
// is gone. The trigger and collision callbacks share `lastOther`, so the latest one wins.
void SceneProbe::onTriggerEnter(GameObject& other) {
    ++triggerEnters;
    lastOther = other.name;
}

void SceneProbe::onTriggerStay(GameObject& other) {
    ++triggerStays;
    lastOther = other.name;
}

void SceneProbe::onTriggerExit(GameObject& other) {
    ++triggerExits;
    lastOther = other.name;
}

void SceneProbe::onCollisionEnter(GameObject& other) {
    ++collisions;
    lastOther = other.name;
}

// The conditional picks the counter itself, not a copy, so the increment lands in the chosen
// field.
void SceneProbe::onApplicationPause(bool paused) { ++(paused ? pauses : resumes); }

void SceneProbe::ping() {
    ++calls;
    lastCall = "ping";
    // Fired after the bookkeeping, so a listener already sees this call counted. If a listener
    // calls add() on this probe, `lastCall` ends as "add".
    fireAll(onPing);
}

void SceneProbe::add(int n) {
    ++calls;
    lastCall = "add";
    lastInt = n;
    // `count` adds up while `lastInt` is replaced: from zero, add(2) then add(3) leaves 5 and 3.
    count += n;
}

void SceneProbe::scale(float f) {
    ++calls;
    lastCall = "scale";
    lastFloat = f;
    ratio = f;
}

void SceneProbe::say(std::string s) {
    ++calls;
    lastCall = "say";
    lastText = s;
    // The text is recorded above whether or not there is a caption to show it.
    if (caption) caption->setText(s);
}

void SceneProbe::toggle(bool b) {
    ++calls;
    lastCall = "toggle";
    lastBool = b;
    flag = b;
}

// The text must match the name given to t.sequence() below.
void SceneProbe::startCount() { startSequence("countcall"); }
void SceneProbe::stopCount() { stopSequence("countcall"); }

Sequence SceneProbe::countcall() {
    for (int i = 1; i <= 3; ++i) {
        steps = i;
        Prefs::setInt("probe.steps", i);
        // No wait follows the last step, so the three steps take two waits. Stopping during the
        // first wait leaves both `steps` and the preference at 1.
        if (i < 3) co_await wait(1);
    }
}

void SceneProbe::tick() { ++ticks; }
void SceneProbe::delayTick(float seconds) { invoke("tick", seconds); }
// The period is also the first delay, so repeatTick(2) first ticks after 2, not at once.
void SceneProbe::repeatTick(float period) { invokeRepeating("tick", period, period); }
// Delayed and repeating ticks share one name, so this is aimed at both.
void SceneProbe::stopTick() { cancelInvoke("tick"); }

void SceneProbe::roll() {
    rolled = engine().randomRange(1, 1000000);
    Prefs::setInt("probe.roll", rolled);
}

void SceneProbe::showTarget() { target.show(); }
void SceneProbe::hideTarget() { target.hide(); }

void SceneProbe::destroyTarget() {
    // With no live target there is nothing to dereference, and the call does nothing.
    if (GameObject* o = target.get()) engine().destroy(*o);
}

void SceneProbe::spawnPrefab() {
    // Without a prefab, `spawned` keeps the path from an earlier call; a failed copy, by contrast,
    // clears it.
    if (!prefab) return;
    ObjectRef copy = engine().instantiate(*prefab, nullptr);
    spawned = copy ? copy->path() : "";
}

void SceneProbe::goTo(std::string scene) { engine().loadScene(scene); }

void SceneProbe::playClip() {
    if (auto* a = gameObject().getComponent<AudioSource>()) {
        // The clip is assigned before play() so that the source starts this one and not the one it
        // held before.
        a->clip = clip;
        a->play();
    }
}

void SceneProbe::stopClip() {
    if (auto* a = gameObject().getComponent<AudioSource>()) a->stop();
}

void SceneProbe::paint() {
    // Writes into the material itself, so whatever else uses the same material changes colour too.
    if (material) material->color = tint;
}

void SceneProbe::swapIcon() {
    if (icon) icon->setSprite(sprite);
}

void SceneProbe::writeLog(std::string line) { engine().log(line); }

// These names are what scenario addresses such as `SceneProbe.items[1]` are written with, so
// renaming one breaks the scripts that use it.
STOPLINE_COMPONENT(SceneProbe) {
    t.field("flag", &SceneProbe::flag)
        .field("count", &SceneProbe::count)
        .field("ratio", &SceneProbe::ratio)
        .field("label", &SceneProbe::label)
        .field("offset", &SceneProbe::offset)
        .field("point", &SceneProbe::point)
        .field("tint", &SceneProbe::tint)
        .field("target", &SceneProbe::target)
        .field("caption", &SceneProbe::caption)
        .field("icon", &SceneProbe::icon)
        .field("material", &SceneProbe::material)
        .field("texture", &SceneProbe::texture)
        .field("clip", &SceneProbe::clip)
        .field("sprite", &SceneProbe::sprite)
        .field("prefab", &SceneProbe::prefab)
        .field("items", &SceneProbe::items)
        .field("playercars", &SceneProbe::playercars)
        .field("numbers", &SceneProbe::numbers)
        .field("state", &SceneProbe::state)
        .field("onPing", &SceneProbe::onPing)
        .field("calls", &SceneProbe::calls)
        .field("lastCall", &SceneProbe::lastCall)
        .field("lastInt", &SceneProbe::lastInt)
        .field("lastFloat", &SceneProbe::lastFloat)
        .field("lastText", &SceneProbe::lastText)
        .field("lastBool", &SceneProbe::lastBool)
        .field("steps", &SceneProbe::steps)
        .field("ticks", &SceneProbe::ticks)
        .field("rolled", &SceneProbe::rolled)
        .field("spawned", &SceneProbe::spawned)
        .field("awakes", &SceneProbe::awakes)
        .field("enables", &SceneProbe::enables)
        .field("disables", &SceneProbe::disables)
        .field("starts", &SceneProbe::starts)
        .field("updates", &SceneProbe::updates)
        .field("lateUpdates", &SceneProbe::lateUpdates)
        .field("triggerEnters", &SceneProbe::triggerEnters)
        .field("triggerStays", &SceneProbe::triggerStays)
        .field("triggerExits", &SceneProbe::triggerExits)
        .field("collisions", &SceneProbe::collisions)
        .field("pauses", &SceneProbe::pauses)
        .field("resumes", &SceneProbe::resumes)
        .field("lastOther", &SceneProbe::lastOther);
    t.op("ping", &SceneProbe::ping)
        .op("add", &SceneProbe::add)
        .op("scale", &SceneProbe::scale)
        .op("say", &SceneProbe::say)
        .op("toggle", &SceneProbe::toggle)
        .op("startCount", &SceneProbe::startCount)
        .op("stopCount", &SceneProbe::stopCount)
        .op("delayTick", &SceneProbe::delayTick)
        .op("repeatTick", &SceneProbe::repeatTick)
        .op("stopTick", &SceneProbe::stopTick)
        .op("roll", &SceneProbe::roll)
        .op("showTarget", &SceneProbe::showTarget)
        .op("hideTarget", &SceneProbe::hideTarget)
        .op("destroyTarget", &SceneProbe::destroyTarget)
        .op("spawnPrefab", &SceneProbe::spawnPrefab)
        .op("goTo", &SceneProbe::goTo)
        .op("playClip", &SceneProbe::playClip)
        .op("stopClip", &SceneProbe::stopClip)
        .op("paint", &SceneProbe::paint)
        .op("swapIcon", &SceneProbe::swapIcon)
        .op("writeLog", &SceneProbe::writeLog);
    t.sequence("countcall", &SceneProbe::countcall);
    // tick() is registered for delayed calls and not as an operation; scenarios reach it through
    // delayTick and repeatTick.
    t.invokable("tick", &SceneProbe::tick);
}

void ProbeStart::start() { startSequence("handoff"); }

Sequence ProbeStart::handoff() {
    co_await wait(delay);
    // `next` is read after the wait, so a change made during the delay still decides which scene
    // loads.
    engine().loadScene(next);
}

STOPLINE_COMPONENT(ProbeStart) {
    t.field("next", &ProbeStart::next).field("delay", &ProbeStart::delay);
    t.sequence("handoff", &ProbeStart::handoff);
}

// The first keeper to wake becomes `instance` and survives scene loads. A later one on another
// object raises `alive` to 2, finds `instance` taken and destroys its own object.
void ProbeKeeper::awake() {
    ++alive;
    GameObject* first = instance.get();
    if (first && first != &gameObject()) {
        engine().destroy(gameObject());
        // Without this return the duplicate would take over `instance` just after asking to be
        // destroyed.
        return;
    }
    instance = object();
    engine().dontDestroyOnLoad(gameObject());
}

STOPLINE_COMPONENT(ProbeKeeper) { t.field("starts", &ProbeKeeper::starts); }

namespace {
// Statics of the probes start over with each scenario file, like the game's own.
[[maybe_unused]] const bool probeStatics = [] {
    // Runs during static initialisation; the bool exists only to trigger it. Each lambda returns
    // `auto&` so that the registry reaches the live static and not a copy.
    auto& r = StaticRegistry::instance();
    r.add("SceneProbe.created", []() -> auto& { return SceneProbe::created; });
    r.add("ProbeKeeper.instance", []() -> auto& { return ProbeKeeper::instance; });
    r.add("ProbeKeeper.alive", []() -> auto& { return ProbeKeeper::alive; });
    return true;
}();
}  // namespace

}  // namespace stopline
