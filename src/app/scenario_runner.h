#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace stopline {

struct RunOptions {
    std::string assetsDir;  // default: the game's assets
    std::string dataDir;    // default: a new temporary directory per file
    uint32_t seed = 1;
    int fps = 60;
    bool trace = false;     // print the trace of each file
};

struct ScenarioResult {
    bool passed = false;
    std::string message;              // why it failed: file, line, expression, actual value
    std::vector<std::string> trace;   // the trace lines of the run
    std::vector<std::string> output;  // what `print` printed
};

// Runs one scenario from a fresh state (empty preference store in a new data directory, every static
// of the selection record at 0 / false, no scene, game time 0).
ScenarioResult runScenarioText(const std::string& text, const std::string& name, const RunOptions& options);
ScenarioResult runScenarioFile(const std::string& path, const RunOptions& options);
// `stopline run`: a result line per file, then "N passed, N failed". Returns the exit status.
int runScenarioFiles(const std::vector<std::string>& files, const RunOptions& options, std::ostream& out);

}  // namespace stopline
