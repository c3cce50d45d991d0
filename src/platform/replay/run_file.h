// A recorded run of a level: where it started (seed, the random source's place, the clock, the
// selection record, the stored preferences, the device) and what the player did, frame by frame,
// with what the judge decided and a hash of the trace every few frames. Saved as a small versioned
// text file (`*.run`); a replay that starts from the same place and feeds the same events makes the
// same trace.
//
//   stopline-run 1
//   seed 1 | fps 60 | step 0.02 | assets HASH | scene "NAME" now|frame | clock ... | random ...
//   device ... | static "NAME" i|f|b|s VALUE | pref "KEY" i|f|s VALUE | label "TEXT" | every 60
//   e FRAME b|u EVENT     an input event (see Input::apply) before frame FRAME (b) or during it (u)
//   j FRAME TIME KIND "WHAT" X Y Z COINS     a judge's decision
//   h FRAME HASH          the trace's hash at the end of FRAME
//   end FRAME b|u HASH LINES SUM   the last frame, the trace's hash and line count then, and a checksum
//                              of every byte before this line
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/engine.h"

namespace stopline {

struct RunEvent {
    uint64_t frame = 0;
    char phase = 'b';  // 'b' between frames, before FRAME runs; 'u' inside FRAME, before its update
    std::string line;
};

struct JudgeEvent {
    uint64_t frame = 0;
    double time = 0;
    std::string kind;  // reward, fine, strike, hint, failure, complete
    std::string what;
    glm::vec3 place{0};
    int coins = 0;
    bool operator==(const JudgeEvent&) const = default;
};

struct TraceCheck {
    uint64_t frame = 0;
    uint64_t hash = 0;
    bool operator==(const TraceCheck&) const = default;
};

struct RunFile {
    static constexpr int kVersion = 1;
    static constexpr const char* kMagic = "stopline-run";

    uint32_t seed = 1;
    int fps = 60;
    double step = 0.02;
    std::string assetHash;
    std::string scene;
    bool loadInFrame = false;  // the load was requested and completed at the start of a frame
    Engine::ClockState clock;
    uint64_t randomDraws = 0;
    std::deque<int> randomQueue;
    bool internet = true;
    int memoryMB = 4096;
    int controlType = 0;
    bool vignette = false;
    std::vector<std::pair<std::string, std::string>> statics;  // name, "i 3" / "f 0.5" / "b 1" / "s \"x\""
    std::vector<std::pair<std::string, std::string>> prefs;    // key, likewise
    std::string label;  // which level, for the player ("School 3")
    int every = 60;     // frames between trace checks
    std::vector<RunEvent> events;
    std::vector<JudgeEvent> judged;
    std::vector<TraceCheck> checks;
    uint64_t endFrame = 0;
    char endPhase = 'b';  // 'u': the run ended with frame endFrame drawn (its result showing); 'b': between frames
    uint64_t endHash = 0;
    uint64_t traceLines = 0;

    std::string write() const;
    // One clear error naming the line for a file that is not a run, of another version, cut short
    // or damaged.
    static std::optional<RunFile> read(const std::string& text, std::string& error);
};

// 64-bit FNV-1a, the hash of traces and file checksums.
uint64_t fnv1a(const std::string& bytes, uint64_t h = 1469598103934665603ULL);
std::string hex64(uint64_t v);
// A hash of every file under an asset directory (paths and contents), computed once per directory.
std::string assetTreeHash(const std::string& dir);
// Writes a file as the preference store does: a temporary file, flushed to disk, renamed over.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace stopline
