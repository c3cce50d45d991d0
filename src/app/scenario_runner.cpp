#include "app/scenario_runner.h"

#include <ostream>

namespace stopline {

ScenarioResult runScenarioText(const std::string&, const std::string& name, const RunOptions&) {
    ScenarioResult r;
    r.message = name + ": the scenario interpreter is not built yet";
    return r;
}

ScenarioResult runScenarioFile(const std::string& path, const RunOptions& o) { return runScenarioText("", path, o); }

int runScenarioFiles(const std::vector<std::string>& files, const RunOptions& o, std::ostream& out) {
    int failed = 0;
    for (auto& f : files) {
        auto r = runScenarioFile(f, o);
        out << (r.passed ? "PASS " : "FAIL ") << f << (r.message.empty() ? "" : ": " + r.message) << "\n";
        failed += r.passed ? 0 : 1;
    }
    out << (files.size() - failed) << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace stopline
