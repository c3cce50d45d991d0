#pragma once
// `stopline replay FILE [--trace]`: plays a recorded run (*.run) back headless and checks it makes the
// same trace as the original; with --trace it prints that trace.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/replay/run_file.h"

namespace stopline {

struct RunOptions;

struct ReplayOutcome {
    bool ok = false;
    std::string error;                // one clear error: unreadable file, other assets, a divergence
    std::vector<std::string> trace;   // the run's trace lines as the replay made them
    std::vector<JudgeEvent> judged;   // the judge's decisions in the replay
    uint64_t frames = 0;
};

// Reads a run file; the error names the file.
bool readRunFile(const std::string& path, RunFile& out, std::string& error);
// Plays a run back in a fresh headless engine on `assetsDir`.
ReplayOutcome replayRun(const RunFile& run, const std::string& assetsDir, bool keepTrace);

int runReplayCommand(const std::vector<std::string>& args, const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace stopline
