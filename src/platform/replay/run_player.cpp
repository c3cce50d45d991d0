/*
 * Puts an engine back where a run began and plays the recorded events into it, watching for the
 * first point where the new trace departs from the old. `start` has to succeed before `step`: it
 * restores state, then loads the scene. Each `step` hands the between-frames events to Input and
 * runs one frame, during which `beforeUpdate` feeds the in-frame events and `afterFrame` compares
 * hashes with the engine's RunRecorder. `nextEvent_` and `nextCheck_` move forward only, so one
 * player plays its run once. `replayAside` wraps the same path in a temporary engine.
 */
#include "platform/replay/run_player.h"

#include <cstdlib>

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/replay/run_recorder.h"
#include "platform/scene/type_registry.h"
#include "platform/services/pref_store.h"

namespace stopline {

namespace {

// "i 3" / "f 0.5" / "b 1" / "s \"x\"" back to a value.
bool typedValue(const std::string& text, Value& out) {
    if (text.size() < 2 || text[1] != ' ') return false;
    std::string v = text.substr(2);
    char* end = nullptr;
    switch (text[0]) {
        // `out` is assigned before the text is judged, so a caller must ignore it when the result
        // is false.
        case 'b': out = Value(v == "1"); return v == "1" || v == "0";
        case 'i': {
            long i = std::strtol(v.c_str(), &end, 10);
            out = Value(static_cast<int>(i));
            // The number has to use up the whole text: for "i 3x" `end` stops at the x and the
            // value is refused.
            return end && *end == '\0';
        }
        case 'f': {
            float f = std::strtof(v.c_str(), &end);
            out = Value(f);
            return end && *end == '\0';
        }
        case 's': {
            if (v.size() < 2 || v.front() != '"' || v.back() != '"') return false;
            // Unquote what quoteText wrote.
            std::string s;
            // Starts after the opening quote and stops before the closing one.
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                char c = v[i];
                // A backslash counts as an escape only if another character stands between it and
                // the closing quote; otherwise it is kept as it is.
                if (c == '\\' && i + 2 < v.size()) {
                    char n = v[++i];
                    if (n == 'n') c = '\n';
                    else if (n == 't') c = '\t';
                    else if (n == 'r') c = '\r';
                    else if (n == 'x' && i + 2 < v.size()) {
                        // "\x1f" becomes the single byte 0x1f. `i` stands on the x here, so adding
                        // 2 puts it on the last digit and the loop's own increment moves past it.
                        c = static_cast<char>(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16));
                        i += 2;
                    } else c = n;
                }
                s += c;
            }
            out = Value(s);
            return true;
        }
        default: return false;
    }
}

}  // namespace

RunPlayer::RunPlayer(Engine& engine, RunFile run) : engine_(engine), run_(std::move(run)) { engine_.addSystem(this); }

// The engine must still exist here, so a player has to be destroyed before its engine;
// `replayAside` gets that from its declaration order.
RunPlayer::~RunPlayer() {
    if (attached_) engine_.removeSystem(this);
}

// The restored clock carries on from the recording's frame count: with a start at 500 and the
// engine at 620, 120 frames have been played. An engine still behind the start gives 0 instead of
// wrapping round.
uint64_t RunPlayer::framesPlayed() const {
    uint64_t f = engine_.frameCount();
    return f > run_.clock.frames ? f - run_.clock.frames : 0;
}

bool RunPlayer::start(std::string& error) {
    // Checked before anything is restored, so an unknown scene leaves the engine as it was.
    if (engine_.sceneIndex(run_.scene) < 0) {
        error = "the run's scene \"" + run_.scene + "\" is not in the build order";
        return false;
    }
    // All of this comes before the load because RunRecorder::begin captured it before the load
    // too; restored later, the scene would start from other values.
    engine_.restoreClock(run_.clock);
    engine_.restoreRandom(run_.seed, run_.randomDraws, run_.randomQueue);
    engine_.setInternet(run_.internet);
    engine_.setMemoryMB(run_.memoryMB);
    const RunRecorder::ProcessState& ps = RunRecorder::processState();
    if (ps.writeControl) ps.writeControl(run_.controlType);
    if (ps.writeVignette) ps.writeVignette(run_.vignette);
    // Cleared first so that a static the run does not list cannot carry over a value from an
    // earlier game.
    StaticRegistry::instance().resetAll();
    for (const auto& [name, text] : run_.statics) {
        const StaticInfo* info = StaticRegistry::instance().find(name);
        Value v;
        std::string why;
        // `why` is filled by `set` alone, so the error has no reason after it when the name is
        // unknown or the text unreadable. Statics set before the failing one stay set.
        if (!info || !typedValue(text, v) || !info->set(v, why)) {
            error = "the run's selection record names " + name + ", which this game cannot set" + (why.empty() ? "" : ": " + why);
            return false;
        }
    }
    for (const auto& [key, text] : run_.prefs) {
        Value v;
        if (!typedValue(text, v)) {
            error = "the run's stored value " + key + " cannot be read";
            return false;
        }
        // The type tag picks the setter, so a stored int comes back as an int. The recorder's
        // typedPref writes i, f and s, which is why bool has no branch.
        if (v.is<int>()) engine_.prefs().setInt(key, v.as<int>());
        else if (v.is<float>()) engine_.prefs().setFloat(key, v.as<float>());
        else if (v.is<std::string>()) engine_.prefs().setString(key, v.as<std::string>());
    }
    // Here the load is just requested and happens inside the first frame `step` runs, as it did in
    // the recording; success does not yet mean the scene stands.
    if (run_.loadInFrame) {
        engine_.loadScene(run_.scene);
        return true;
    }
    return engine_.loadSceneNow(run_.scene, error);
}

// Feeds the events due by this point, relying on their being stored in recorded order. False means
// an event could not be applied.
bool RunPlayer::applyUpTo(uint64_t frame, char phase, std::string& error) {
    Input* in = engine_.system<Input>();
    while (nextEvent_ < run_.events.size()) {
        const RunEvent& ev = run_.events[nextEvent_];
        // An event of an earlier frame is fed whatever its phase; one of this frame must match the
        // phase. With events "7 b" and "7 u", a call for 7 and 'b' feeds the first and leaves the
        // second for `beforeUpdate`.
        if (ev.frame > frame || (ev.frame == frame && ev.phase != phase)) break;
        // Moved on before applying, so an event that fails is not tried again.
        ++nextEvent_;
        if (!in || !in->apply(ev.line, error)) {
            error = "frame " + std::to_string(ev.frame) + ": " + (in ? error : "no input system");
            return false;
        }
    }
    return true;
}

void RunPlayer::beforeUpdate() {
    if (done_ || !eventError_.empty()) return;
    // This callback has no way to return a failure, so the error waits in `eventError_` until
    // `step` picks it up after the frame.
    applyUpTo(engine_.frameCount(), 'u', eventError_);
}

void RunPlayer::diverged(uint64_t frame) {
    // Later differences follow from the first, so the first frame is the one kept.
    if (!divergedAt_) divergedAt_ = frame;
}

void RunPlayer::afterFrame() {
    RunRecorder* rec = RunRecorder::of(engine_);
    if (!rec) return;
    const uint64_t f = engine_.frameCount();
    // Passes over checks older than this frame without comparing them, since their hash can no
    // longer be had; a check at exactly this frame is compared.
    while (nextCheck_ < run_.checks.size() && run_.checks[nextCheck_].frame <= f) {
        if (run_.checks[nextCheck_].frame == f && run_.checks[nextCheck_].hash != rec->traceHash()) diverged(f);
        ++nextCheck_;
    }
    // The recorder closes a 'u' run from its own `afterFrame`, so its end hash belongs to this
    // moment. A 'b' end is compared in `step`.
    if (run_.endPhase == 'u' && f == run_.endFrame && rec->traceHash() != run_.endHash) diverged(f);
}

bool RunPlayer::step(std::string& error) {
    if (done_) return false;
    if (!eventError_.empty()) {
        error = eventError_;
        return false;
    }
    const uint64_t f = engine_.frameCount();
    // A run that ended between frames may have had input after its last frame. Those events go in
    // first, as the trace lines they cause are part of the end hash.
    if (f >= run_.endFrame) {
        if (run_.endPhase == 'b') {
            if (!applyUpTo(f, 'b', error)) return false;
            if (RunRecorder* rec = RunRecorder::of(engine_); rec && rec->traceHash() != run_.endHash) diverged(f);
        }
        done_ = true;
        return false;
    }
    if (!applyUpTo(f, 'b', error)) return false;
    engine_.runFrame();
    // An in-frame event failed; the frame has already run by now.
    if (!eventError_.empty()) {
        error = eventError_;
        return false;
    }
    return true;
}

namespace {
// Runs recorded before strikes named what was hit say only "strike N"; the same decision today reads
// "strike N: hit a cone". Such a run still replays.
bool sameDecision(const JudgeEvent& recorded, const JudgeEvent& replayed) {
    if (recorded == replayed) return true;
    JudgeEvent older = replayed;
    const std::string& what = replayed.what;
    // The recorded text must be a prefix followed by ": ". "strike 1" therefore does not match
    // "strike 12: hit a cone", where "2:" comes next.
    if (what.size() <= recorded.what.size() || what.compare(0, recorded.what.size(), recorded.what) != 0 ||
        what.compare(recorded.what.size(), 2, ": ") != 0)
        return false;
    // Swapping in the recorded text leaves frame, time, kind, place and coins to match exactly.
    older.what = recorded.what;
    return older == recorded;
}
}  // namespace

// `error` must be empty on entry: `step` returns false both at the end and on failure, and the
// text alone tells the two apart.
bool RunPlayer::playToEnd(std::string& error) {
    while (step(error)) {
    }
    if (!error.empty()) return false;
    if (divergedAt_) {
        // Turns the engine's frame number into the run's: a start at 500 and a difference at 620
        // give frame 120, which at 60 fps is 2 s after the starting game time.
        error = "the replay differs from the recorded run by frame " + std::to_string(divergedAt_ - run_.clock.frames) +
                " of the run (game time " + formatFloat(static_cast<float>(Engine::ticksToSeconds(run_.clock.ticks) +
                                                                             static_cast<double>(divergedAt_ - run_.clock.frames) / run_.fps)) +
                " s)";
        return false;
    }
    if (RunRecorder* rec = RunRecorder::of(engine_)) {
        const auto& mine = rec->judged();
        // Compares the decisions both sides have before their counts, so the message names the
        // first one that differs.
        size_t n = std::min(mine.size(), run_.judged.size());
        for (size_t i = 0; i < n; ++i)
            if (!sameDecision(run_.judged[i], mine[i])) {
                error = "the judge decided otherwise at frame " + std::to_string(run_.judged[i].frame - run_.clock.frames) +
                        ": recorded " + run_.judged[i].kind + ", replayed " + mine[i].kind;
                return false;
            }
        if (mine.size() != run_.judged.size()) {
            error = "the judge made " + std::to_string(mine.size()) + " decisions; the run recorded " +
                    std::to_string(run_.judged.size());
            return false;
        }
    }
    return true;
}

EngineConfig RunPlayer::engineConfig(const RunFile& run, const std::string& assetsDir) {
    EngineConfig c;
    c.assetsDir = assetsDir;
    c.seed = run.seed;
    // The recorder's `begin` rounds this back to the same fps.
    c.fixedFrameTime = 1.0 / run.fps;
    c.fixedStep = run.step;
    c.recordTrace = false;
    return c;
}

bool RunPlayer::replayAside(const RunFile& run, const std::string& assetsDir, uint64_t fromFrame, uint64_t toFrame,
                            const std::function<void(Engine&, uint64_t)>& frame, std::string& error) {
    // The replay sets the selection record to the run's; the game around it keeps its own.
    std::vector<std::pair<const StaticInfo*, Value>> kept;
    // Statics belong to the process, not to an engine, so their values are copied before the
    // replay overwrites them.
    for (const auto& [name, info] : StaticRegistry::instance().all()) kept.emplace_back(&info, info.get());
    bool ok = true;
    {
        EngineConfig c = engineConfig(run, assetsDir);
        // Also stops the inner engine's recorder from writing this replay to disk as a new run.
        c.background = true;
        Engine engine(c);
        RunPlayer player(engine, run);
        if (!engine.loadAssets(error) || !player.start(error)) {
            ok = false;
        } else {
            const uint64_t start = run.clock.frames;
            // Frames before `fromFrame` still have to be run, since later state depends on them;
            // they just get no callback. Leaving at `toFrame` keeps `error` empty and counts as
            // success.
            while (player.step(error)) {
                const uint64_t f = engine.frameCount() - start;
                if (f < fromFrame) continue;
                frame(engine, f);
                if (f >= toFrame) break;
            }
            if (!error.empty()) ok = false;
        }
    }
    // Runs after the block above has destroyed the inner engine, so its teardown cannot touch the
    // restored values, and runs after a failed replay too.
    for (auto& [info, v] : kept) {
        std::string why;
        info->set(v, why);
    }
    return ok;
}

bool RunPlayer::subjectPath(const RunFile& run, const std::string& assetsDir, uint64_t fromFrame, uint64_t toFrame,
                            std::vector<PoseSample>& out, std::string& error) {
    out.clear();
    const bool ok = replayAside(run, assetsDir, fromFrame, toFrame, [&](Engine& engine, uint64_t) {
        RunRecorder* rec = RunRecorder::of(engine);
        // A frame in which the subject is not found adds no sample, so an index into `out` is not
        // reliably a frame offset.
        if (GameObject* car = rec ? engine.get(rec->subject()) : nullptr) out.push_back({car->position(), car->rotation()});
    }, error);
    return ok && !out.empty();
}

}  // namespace stopline
