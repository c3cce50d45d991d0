// The scenario command `save run FILE`: writes the level run recorded so far (where it started, the
// input events, the judge's decisions, the trace's checks) as a run file for `stopline replay`.
#include "app/scenario_context.h"
#include "app/scenario_extensions.h"
#include "platform/replay/run_recorder.h"

namespace stopline {

namespace {

bool saveRunCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    RunRecorder* rec = RunRecorder::of(ctx.engine());
    if (!rec || !rec->recording()) {
        error = "save run: no level run is being recorded (a run starts when a level scene loads)";
        return false;
    }
    const std::string& file = cmd.args[1].text;
    std::string why;
    if (!writeFileAtomically(file, rec->snapshot().write(), why)) {
        error = "save run: " + why;
        return false;
    }
    return true;
}

[[maybe_unused]] const bool wired = defineScenarioCommand("save", {"run NAME"}, saveRunCmd);

}  // namespace

}  // namespace stopline
