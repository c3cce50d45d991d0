// Plays a recorded run back: puts an engine where the run started (clock, random source, selection
// record, stored preferences, device), loads the run's scene, and feeds the recorded input events
// at their frames. The engine's own run recorder hashes the new trace; the player compares it with
// the run's checks and names the first check that differs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/replay/run_file.h"
#include "platform/scene/engine.h"

namespace stopline {

struct PoseSample {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
};

class RunPlayer : public EngineSystem {
public:
    // Joins `engine` as one of its systems until destroyed.
    RunPlayer(Engine& engine, RunFile run);
    ~RunPlayer() override;
    RunPlayer(const RunPlayer&) = delete;
    RunPlayer& operator=(const RunPlayer&) = delete;

    // Sets the engine to the run's start and loads its scene. The engine's assets must be loaded.
    bool start(std::string& error);
    // Runs the next frame with the events before it; false once the run is over.
    bool step(std::string& error);
    bool done() const { return done_; }
    // Runs to the end: true when every check, the end and the judge's decisions match.
    bool playToEnd(std::string& error);
    // The first frame whose check differed, or 0.
    uint64_t divergedAt() const { return divergedAt_; }
    const RunFile& run() const { return run_; }
    // Frames from the run's start, and how many it has.
    uint64_t framesPlayed() const;
    uint64_t frameTotal() const { return run_.endFrame - run_.clock.frames; }

    // The engine a run plays back in: the run's seed, frame time and step, and no trace of its own
    // (the run recorder hashes the new trace).
    static EngineConfig engineConfig(const RunFile& run, const std::string& assetsDir);

    // The pose of the run's subject (the player car) at the end of each frame from `fromFrame` to
    // `toFrame` (run frames, counted from its start), replayed aside in an engine that is never
    // drawn. The process-wide statics are as they were afterwards.
    static bool subjectPath(const RunFile& run, const std::string& assetsDir, uint64_t fromFrame, uint64_t toFrame,
                            std::vector<PoseSample>& out, std::string& error);
    // Replays the run aside the same way and calls `frame` with that engine and the run frame at the
    // end of each frame from `fromFrame` to `toFrame`.
    static bool replayAside(const RunFile& run, const std::string& assetsDir, uint64_t fromFrame, uint64_t toFrame,
                            const std::function<void(Engine&, uint64_t)>& frame, std::string& error);

    void beforeUpdate() override;
    void afterFrame() override;

private:
    bool applyUpTo(uint64_t frame, char phase, std::string& error);
    void diverged(uint64_t frame);

    Engine& engine_;
    RunFile run_;
    size_t nextEvent_ = 0;
    size_t nextCheck_ = 0;
    bool done_ = false;
    bool attached_ = true;
    uint64_t divergedAt_ = 0;
    std::string eventError_;
};

}  // namespace stopline
