/*
 * Records each listed level scene as it is played and closes the recording when the level is
 * decided or left. `beforeSceneLoad` ends the previous run and `begin` captures the starting
 * state; `sceneLoaded` then opens the trace hash. From there Input's tap delivers events and the
 * trace's sink delivers lines, which feed the hash and can turn into judge's decisions, while
 * `afterFrame` adds the periodic checks. `recording_`, `hashing_`, `finishedRun_` and
 * `finishPending_` decide which of these calls count. A closed run goes to `finished_`, to disk
 * and to `onFinished`.
 */
#include "platform/replay/run_recorder.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/trace.h"
#include "platform/input/input.h"
#include "platform/media/render_components.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/game_object.h"
#include "platform/scene/type_registry.h"
#include "platform/services/pref_store.h"

namespace stopline {

namespace {

// The comma expression makes the registration happen during static initialization; the bool exists
// just to carry it.
[[maybe_unused]] const bool registered = (registerEngineSystem(
    900, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<RunRecorder>(e); }), true);

// A static inside a function is built on first use, so this and the accessors below work even when
// called from another file's static initializer.
std::vector<std::string>& levelScenes() {
    static std::vector<std::string> names;
    return names;
}
std::function<std::string()>& labeller() {
    static std::function<std::string()> fn;
    return fn;
}
std::function<RunRecorder::LevelView(Engine&)>& levelViewer() {
    static std::function<RunRecorder::LevelView(Engine&)> fn;
    return fn;
}
std::string& keptDirectory() {
    static std::string dir;
    return dir;
}

// Gives an empty string for a type the run format has no letter for; `begin` leaves such statics
// out.
std::string typedValue(const Value& v) {
    if (v.is<bool>()) return std::string("b ") + (v.as<bool>() ? "1" : "0");
    if (v.is<int>()) return "i " + std::to_string(v.as<int>());
    if (v.is<float>()) return "f " + formatFloat(v.as<float>());
    if (v.is<std::string>()) return "s " + quoteText(v.as<std::string>());
    return "";
}

std::string typedPref(const PrefValue& v) {
    if (auto i = std::get_if<int32_t>(&v)) return "i " + std::to_string(*i);
    if (auto f = std::get_if<float>(&v)) return "f " + formatFloat(*f);
    return "s " + quoteText(std::get<std::string>(v));
}

// A file name from a level's label: letters, digits and dashes.
std::string fileKey(const std::string& label) {
    std::string k;
    // "School 3" becomes "school-3". Labels that differ only in case or punctuation share a key,
    // and so share one series of numbered files.
    for (char c : label) k += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return k.empty() ? "level" : k;
}

}  // namespace

RunRecorder::RunRecorder(Engine& engine) : engine_(engine) {
    // Input has to exist in the engine already; without it no events are recorded.
    if (Input* in = engine.system<Input>()) in->setTap([this](const std::string& line) { input(line); });
    engine.trace().setSink([this](const std::string& line) { traceLine(line); });
}

RunRecorder::~RunRecorder() {
    // The engine's systems end together (input before this one); the trace outlives them.
    engine_.trace().setSink({});
}

RunRecorder* RunRecorder::current() {
    Engine* e = Engine::current();
    return e ? e->system<RunRecorder>() : nullptr;
}

void RunRecorder::setLevelScenes(std::vector<std::string> names) { levelScenes() = std::move(names); }
void RunRecorder::setLabeller(std::function<std::string()> fn) { labeller() = std::move(fn); }
void RunRecorder::setLevelViewer(std::function<LevelView(Engine&)> fn) { levelViewer() = std::move(fn); }
// While this is empty, `keepOnDisk` writes nothing and `keptRuns` finds nothing.
void RunRecorder::keepRunsIn(const std::string& dataDir) { keptDirectory() = dataDir; }
const std::string& RunRecorder::keptDir() { return keptDirectory(); }

RunRecorder::ProcessState& RunRecorder::processState() {
    // The default hooks are set once for the process. Callers get a reference and can replace
    // them, which is why `begin` and RunPlayer::start test each for being empty.
    static ProcessState s = [] {
        ProcessState p;
        p.readControl = [] { return static_cast<int>(VehicleController::controlType); };
        p.writeControl = [](int v) { VehicleController::controlType = static_cast<VehicleController::ControlType>(v); };
        p.readVignette = [] { return PostEffect::vignetteOn; };
        p.writeVignette = [](bool on) { PostEffect::vignetteOn = on; };
        return p;
    }();
    return s;
}

void RunRecorder::beforeSceneLoad(const std::string& name, bool inFrame) {
    if (recording_ && !finishedRun_ && !run_.judged.empty()) finish();  // a level left for another keeps its run
    recording_ = false;
    hashing_ = false;
    const auto& scenes = levelScenes();
    // A scene that is not in the list stops here with recording off, so its input and trace are
    // ignored.
    if (std::find(scenes.begin(), scenes.end(), name) == scenes.end()) return;
    begin(name, inFrame);
}

void RunRecorder::begin(const std::string& scene, bool inFrame) {
    run_ = RunFile{};
    RunFile& r = run_;
    const EngineConfig& c = engine_.config();
    r.seed = c.seed;
    // Rounded because 1.0 / fixedFrameTime can land a hair below the whole number, and a plain
    // cast would then turn 60 into 59.
    r.fps = static_cast<int>(std::lround(1.0 / c.fixedFrameTime));
    r.step = c.fixedStep;
    r.assetHash = assetTreeHash(c.assetsDir);
    r.scene = scene;
    r.loadInFrame = inFrame;
    // Read before the new scene loads; RunPlayer::start puts the same values back at the same
    // point.
    r.clock = engine_.clockState();
    r.randomDraws = engine_.randomDraws();
    r.randomQueue = engine_.randomQueue();
    r.internet = engine_.internetReachable();
    r.memoryMB = engine_.memoryMB();
    const ProcessState& ps = processState();
    r.controlType = ps.readControl ? ps.readControl() : 0;
    r.vignette = ps.readVignette ? ps.readVignette() : false;
    for (const auto& [name, info] : StaticRegistry::instance().all()) {
        std::string v = typedValue(info.get());
        if (!v.empty()) r.statics.emplace_back(name, v);
    }
    for (const auto& [key, value] : engine_.prefs().snapshot()) r.prefs.emplace_back(key, typedPref(value));
    // Asked once, here, so the label belongs to the level as it was when its load began.
    r.label = labeller() ? labeller()() : scene;
    r.every = kTraceEvery;
    recording_ = true;
    finishedRun_ = false;
    finishPending_ = false;
    hashing_ = false;
    // Hashing no bytes gives the starting value that `traceLine` chains from.
    hash_ = fnv1a("");
    lineCount_ = 0;
    lines_.clear();
    subject_ = {};
    watches_.clear();
}

void RunRecorder::sceneLoaded() {
    // The trace of a run starts once its scene stands: what the old scene did on its way out is no
    // part of it.
    if (!recording_ || hashing_) return;
    hashing_ = true;
    watches_.clear();
    if (levelViewer()) {
        // Asked now and not in `begin` because the level's objects exist only after the load.
        LevelView v = levelViewer()(engine_);
        subject_ = v.subject;
        for (auto& w : v.watches)
            if (GameObject* o = engine_.get(w.object)) watches_[o->path()] = w;
    }
}

void RunRecorder::input(const std::string& line) {
    // Does not wait for `hashing_`, so input that arrives while the scene is still loading is kept
    // as well.
    if (!recording_ || finishedRun_) return;
    if (run_.events.size() >= kMaxEvents) {
        // A level left running for days: stop recording it rather than grow without bound.
        recording_ = false;
        engine_.log("the run is too long to record; it will not be kept");
        return;
    }
    // Frame and phase are read from the engine at the moment of the input; RunPlayer feeds 'b'
    // events before running a frame and 'u' events from `beforeUpdate` to hit the same spot.
    run_.events.push_back(RunEvent{engine_.frameCount(), engine_.inFrame() ? 'u' : 'b', line});
}

void RunRecorder::traceLine(const std::string& line) {
    if (!hashing_ || finishedRun_) return;
    // Chaining line by line equals hashing the whole text at once. The newline keeps "ab", "c"
    // apart from "a", "bc".
    hash_ = fnv1a(line + "\n", hash_);
    ++lineCount_;
    if (keepLines_) lines_.push_back(line);
    // "<time> show <path>": a watched object shown is a decision.
    size_t sp = line.find(' ');
    // In "12.5 show A/B" the first space is at 4, "show " fills 5 to 9 and the path starts at 10,
    // which is `sp + 6`.
    if (watches_.empty() || sp == std::string::npos || line.compare(sp + 1, 5, "show ") != 0) return;
    auto it = watches_.find(line.substr(sp + 6));
    if (it == watches_.end()) return;
    Watch w = it->second;
    note(w.kind, w.what, 0);
    // The decision is noted first, since `note` ignores anything that comes after the run is
    // finished.
    if (w.kind == "failure" || w.kind == "complete") finish();
}

void RunRecorder::afterFrame() {
    if (!recording_ || !hashing_) return;
    const uint64_t f = engine_.frameCount();
    // Counted on the engine's frame number, not from the run's start: a run begun at frame 500 has
    // its first check at 540. It comes before the pending finish so that a check due on the
    // closing frame still gets into the run.
    if (!finishedRun_ && f % static_cast<uint64_t>(run_.every) == 0) run_.checks.push_back(TraceCheck{f, hash_});
    if (finishPending_) finishNow('u');
}

void RunRecorder::note(const std::string& kind, const std::string& what, int coins) {
    if (!recording_ || finishedRun_) return;
    JudgeEvent e;
    e.frame = engine_.frameCount();
    e.time = engine_.time();
    e.kind = kind;
    e.what = what;
    e.coins = coins;
    // With no subject in the scene the place stays at zero.
    if (GameObject* o = engine_.get(subject_)) e.place = o->position();
    run_.judged.push_back(std::move(e));
}

RunFile RunRecorder::snapshot() const {
    // Once finished, the closed run is returned, so its end does not move while the engine goes on
    // running. Before that, the copy ends at the current frame.
    if (finishedRun_ && !finished_.empty()) return finished_.back();
    RunFile f = run_;
    f.endFrame = engine_.frameCount();
    f.endHash = hash_;
    f.traceLines = lineCount_;
    return f;
}

void RunRecorder::finish() {
    if (!recording_ || finishedRun_) return;
    // Inside a frame the end is put off to `afterFrame`, so the end hash covers the whole frame
    // and decisions made later in it still count.
    if (engine_.inFrame())
        finishPending_ = true;
    else
        finishNow('b');
}

void RunRecorder::finishNow(char phase) {
    finishPending_ = false;
    if (!recording_ || finishedRun_) return;
    // Taken before `finishedRun_` is set; the other way round `snapshot` would return an older run
    // from `finished_`.
    RunFile f = snapshot();
    f.endPhase = phase;
    finishedRun_ = true;
    finished_.push_back(std::move(f));
    while (finished_.size() > static_cast<size_t>(kKeptPerLevel)) finished_.pop_front();
    keepOnDisk(finished_.back());
    if (onFinished) onFinished(finished_.back());
}

void RunRecorder::keepOnDisk(const RunFile& f) {
    const std::string& dir = keptDirectory();
    if (dir.empty() || engine_.config().background) return;
    namespace fs = std::filesystem;
    // With an error code these calls report failure instead of throwing. A directory that cannot
    // be opened lists as empty, and the trouble then shows when the file is written.
    std::error_code ec;
    fs::path runs = fs::path(dir) / "runs";
    fs::create_directories(runs, ec);
    const std::string key = fileKey(f.label);
    // Numbered in order: the highest number is the newest; beyond the bound the oldest goes.
    std::vector<std::pair<long, fs::path>> mine;
    for (auto& entry : fs::directory_iterator(runs, ec)) {
        std::string n = entry.path().filename().string();
        // The dot after the key keeps "school-3" from claiming "school-30.1.run".
        if (n.rfind(key + ".", 0) != 0 || entry.path().extension() != ".run") continue;
        // The 5 is the dot after the key plus ".run": "school-3.12.run" has 15 characters and a
        // key of 8, which leaves the 2 of "12".
        std::string num = n.substr(key.size() + 1, n.size() - key.size() - 5);
        char* end = nullptr;
        long v = std::strtol(num.c_str(), &end, 10);
        if (!num.empty() && end && *end == '\0') mine.emplace_back(v, entry.path());
    }
    // Sorts by number, so 10 comes after 9, which file names would not give.
    std::sort(mine.begin(), mine.end());
    long next = mine.empty() ? 1 : mine.back().first + 1;
    std::string error;
    // Written before any old run is removed, so a failed write costs none of the kept ones.
    if (!writeFileAtomically((runs / (key + "." + std::to_string(next) + ".run")).string(), f.write(), error)) {
        engine_.logError("the run was not kept: " + error);
        return;
    }
    // The new file counts towards the bound. Its path can stay empty because it is last, and
    // removal starts from the front.
    mine.emplace_back(next, fs::path());
    while (mine.size() > static_cast<size_t>(kKeptPerLevel)) {
        fs::remove(mine.front().second, ec);
        mine.erase(mine.begin());
    }
}

std::vector<std::string> RunRecorder::keptRuns(const std::string& label) {
    namespace fs = std::filesystem;
    const std::string& dir = keptDirectory();
    if (dir.empty()) return {};
    // One level's runs by their number; every level's (an empty label) by when they were kept.
    std::vector<std::pair<long long, std::string>> found;
    // An empty label must be caught here, since fileKey would turn it into "level" and match that
    // key's files alone.
    const std::string key = label.empty() ? "" : fileKey(label);
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(fs::path(dir) / "runs", ec)) {
        std::string n = entry.path().filename().string();
        if (entry.path().extension() != ".run") continue;
        if (!key.empty()) {
            if (n.rfind(key + ".", 0) != 0) continue;
            // strtol stops at the dot, so "12.run" reads as 12.
            found.emplace_back(std::strtol(n.c_str() + key.size() + 1, nullptr, 10), entry.path().string());
        } else {
            auto t = fs::last_write_time(entry.path(), ec);
            found.emplace_back(static_cast<long long>(t.time_since_epoch().count()), entry.path().string());
        }
    }
    // Newest first, by number or by write time, whichever was collected above.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& [n, p] : found) out.push_back(p);
    return out;
}

}  // namespace stopline
