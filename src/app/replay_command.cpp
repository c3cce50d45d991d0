/*
 * Plays a recorded run again in a fresh engine and reports how it went. runReplayCommand checks
 * the arguments, readRunFile loads and parses the file, and replayRun drives the engine to the end
 * of the recording. Errors travel up as text, and only the command prints them. It returns 2 for
 * wrong arguments, 1 when reading or playing fails and 0 on success.
 */
#include "app/replay_command.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/scenario_runner.h"
#include "platform/core/regular_file.h"
#include "platform/replay/run_player.h"
#include "platform/replay/run_recorder.h"
#include "platform/scene/type_registry.h"

namespace stopline {

bool readRunFile(const std::string& path, RunFile& out, std::string& error) {
    std::string bytes, why;
    constexpr std::size_t kMaxRunBytes = 256u << 20;  // far above the longest run kept
    if (readRegularFile(path, kMaxRunBytes, bytes, why) != ReadFileResult::Ok) {
        error = printable(path) + " " + why;
        return false;
    }
    auto run = RunFile::read(bytes, why);
    if (!run) {
        error = printable(path) + ": " + why;
        return false;
    }
    // Reached only after a full parse, so a failed read leaves the caller's `out` as it was.
    out = std::move(*run);
    return true;
}

ReplayOutcome replayRun(const RunFile& run, const std::string& assetsDir, bool keepTrace) {
    ReplayOutcome r;
    const std::string here = assetTreeHash(assetsDir);
    // A run that carries no asset hash skips this check and is played with whatever assets are
    // given.
    if (!run.assetHash.empty() && run.assetHash != here) {
        r.error = "the run was recorded with other game data (assets " + run.assetHash + ", these are " + here + ")";
        return r;
    }
    {
        // The inner block destroys the player and the engine before the static state is reset
        // below.
        Engine engine(RunPlayer::engineConfig(run, assetsDir));
        std::string error;
        if (!engine.loadAssets(error)) {
            r.error = error;
            return r;
        }
        RunRecorder* rec = RunRecorder::of(engine);
        if (rec) rec->keepLines(keepTrace);
        RunPlayer player(engine, run);
        // playToEnd runs only if start succeeded, and either one leaves its reason in `error`.
        if (!player.start(error) || !player.playToEnd(error)) {
            r.error = error;
        } else {
            r.ok = true;
        }
        r.frames = player.framesPlayed();
        if (rec) {
            // Copied out while the engine still exists, and also after a failed replay, so the
            // caller can see how far it came.
            r.trace = rec->lines();
            r.judged = rec->judged();
        }
    }
    StaticRegistry::instance().resetAll();
    return r;
}

int runReplayCommand(const std::vector<std::string>& args, const RunOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (!a.empty() && a[0] == '-') {
            err << "stopline: replay does not take " << a << "\n";
            return 2;
        }
        files.push_back(a);
    }
    if (files.size() != 1) {
        err << "stopline: replay needs one run file\n";
        return 2;
    }
    RunFile run;
    std::string error;
    if (!readRunFile(files[0], run, error)) {
        err << "stopline: " << printable(error) << "\n";
        return 1;
    }
    ReplayOutcome r = replayRun(run, options.assetsDir, options.trace);
    // Printed before the result is checked, so a failed replay still shows its trace.
    if (options.trace)
        for (const auto& line : r.trace) out << printable(line) << "\n";
    if (!r.ok) {
        err << "stopline: " << printable(files[0]) << ": " << printable(r.error) << "\n";
        return 1;
    }
    int coins = 0;
    for (const auto& j : r.judged) coins += j.coins;
    // Zero and gains get a plus sign, losses bring their own minus: decisions of 20 and -20 print
    // "+0".
    out << "replayed " << printable(files[0]) << " (" << printable(run.label) << "): " << r.frames << " frames, " << r.judged.size()
        << " decisions, coins " << (coins >= 0 ? "+" : "") << coins << ", the same as recorded\n";
    return 0;
}

}  // namespace stopline
