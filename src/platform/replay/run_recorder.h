// Records every level run: when a level scene starts loading it notes where the run starts (seed,
// random source, clock, selection record, stored preferences), then every input event with its
// frame, what the judge decides, and the trace's hash every few frames. The last few runs are kept
// in memory, and in a data directory when one is given, so that a player can review them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/replay/run_file.h"
#include "platform/scene/engine.h"

namespace stopline {

class RunRecorder : public EngineSystem {
public:
    static constexpr int kKeptPerLevel = 5;
    static constexpr int kTraceEvery = 60;
    static constexpr size_t kMaxEvents = 2'000'000;  // about 60 MB of events: hours of a busy mouse

    explicit RunRecorder(Engine& engine);
    ~RunRecorder() override;
    static RunRecorder* of(Engine& engine) { return engine.system<RunRecorder>(); }
    static RunRecorder* current();

    // ---- set by the game ----
    // The scenes whose loads start a level run.
    static void setLevelScenes(std::vector<std::string> names);
    // The name of the level being started ("School 3"), read at the start of each run.
    static void setLabeller(std::function<std::string()> fn);
    // Where finished runs are kept (DIR/runs/*.run); empty: in memory only.
    static void keepRunsIn(const std::string& dataDir);
    static const std::string& keptDir();
    // Process-wide settings a run depends on, outside the selection record (the control type, the
    // vignette): read at the start and set back by a replay.
    struct ProcessState {
        std::function<int()> readControl;
        std::function<void(int)> writeControl;
        std::function<bool()> readVignette;
        std::function<void(bool)> writeVignette;
    };
    static ProcessState& processState();
    // Read when a level scene stands: the object a decision is placed at (the player car) and the
    // objects whose showing is itself a decision (hints, the failure and completion panels).
    struct Watch {
        ObjectId object;
        std::string kind;  // hint, failure, complete
        std::string what;
    };
    struct LevelView {
        ObjectId subject;
        std::vector<Watch> watches;
    };
    static void setLevelViewer(std::function<LevelView(Engine&)> fn);

    // ---- the judge ----
    // The object whose place a decision is noted at (the player car).
    void setSubject(ObjectId car) { subject_ = car; }
    void note(const std::string& kind, const std::string& what, int coins);
    // The decisions of the run so far (for the panels' review).
    const std::vector<JudgeEvent>& judged() const { return run_.judged; }

    // ---- the run ----
    bool recording() const { return recording_; }
    bool runFinished() const { return recording_ && finishedRun_; }
    ObjectId subject() const { return subject_; }
    // The run so far, ending now.
    RunFile snapshot() const;
    // Starts a run here (between frames) as a level load would; tests and scenarios.
    void begin(const std::string& scene, bool inFrame);
    // Keep the trace lines of the run (tests compare them byte for byte).
    void keepLines(bool on) { keepLines_ = on; }
    const std::vector<std::string>& lines() const { return lines_; }
    uint64_t traceHash() const { return hash_; }
    // The runs finished in this engine, newest last (bounded).
    const std::deque<RunFile>& finished() const { return finished_; }
    // The kept runs of a level on disk, newest first.
    static std::vector<std::string> keptRuns(const std::string& label);
    // Ends the current run at the end of this frame (or now, between frames) and keeps it, in memory
    // and on disk; called when the level's result shows.
    void finish();
    // Told when a run ends and is kept.
    std::function<void(const RunFile&)> onFinished;

    // Engine hooks.
    void beforeSceneLoad(const std::string& name, bool inFrame) override;
    void sceneLoaded() override;
    void afterFrame() override;

private:
    void input(const std::string& line);
    void traceLine(const std::string& line);
    void keepOnDisk(const RunFile& f);

    Engine& engine_;
    bool recording_ = false;
    bool hashing_ = false;
    bool keepLines_ = false;
    bool finishedRun_ = false;
    bool finishPending_ = false;
    void finishNow(char phase);
    RunFile run_;
    uint64_t hash_ = 0;
    uint64_t lineCount_ = 0;
    std::vector<std::string> lines_;
    ObjectId subject_;
    std::deque<RunFile> finished_;
    std::unordered_map<std::string, Watch> watches_;  // by hierarchy path
};

}  // namespace stopline
