// The scenario command `drive [careful|reckless]`: from here on the autopilot plays the loaded level,
// pressing what a player presses and driving the player car, in every frame the scenario runs. It
// follows the game through scene loads (a restart, the next level) until the file ends.
#include <memory>

#include "app/autopilot.h"
#include "app/scenario_context.h"
#include "app/scenario_extensions.h"

namespace stopline {

namespace {

struct DriveState {
    // Outlives the file's engine (extension state does), which tells its systems of every object it
    // destroys while it ends; the autopilot never reaches back into a gone engine.
    std::unique_ptr<Autopilot> pilot;
};

bool driveCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    const DrivingStyle style =
        !cmd.args.empty() && cmd.args[0].text == "reckless" ? DrivingStyle::Reckless : DrivingStyle::Careful;
    auto& state = ctx.state<DriveState>("autopilot");
    if (state.pilot && state.pilot->style() == style) return true;
    if (state.pilot) state.pilot->detach();
    GameObject* car = ctx.playerCar(error);
    if (!car) return false;
    state.pilot = std::make_unique<Autopilot>(ctx.engine(), style);
    return true;
}

[[maybe_unused]] const bool wired = (requireScenarioCommand("drive", {"[careful|reckless]"}, driveCmd), true);

}  // namespace

}  // namespace stopline
