#include "desktop/headless_play.h"
#include "platform/core/regular_file.h"

#include <iostream>

#include "app/autopilot.h"
#include "app/scenario_runner.h"
#include "desktop/game_start.h"
#include "platform/scene/engine.h"
#include "state/selection_record.h"

namespace stopline::desktop {

bool driveHeadless(Engine& engine) {
    // The first scene hands over to the splash and the menu; then the autopilot drives the first
    // school-driving level, as a player would after picking it.
    const auto frames = static_cast<long>(kHeadlessPlaySeconds / engine.config().fixedFrameTime);
    for (long f = 0; f < frames && !engine.quitRequested(); ++f) engine.runFrame();
    MainMenuState::School_Car = true;
    MainMenuState::parking_mode = false;
    MainMenuState::LevelNo2 = 0;
    std::string error;
    if (!engine.loadSceneNow("School_car_driving", error)) {
        std::cerr << "stopline: " << printable(error) << "\n";
        return false;
    }
    Autopilot pilot(engine, DrivingStyle::Careful);
    const double limit = engine.time() + kHeadlessLevelSeconds;
    while (!pilot.finishReached() && engine.time() < limit && !engine.quitRequested()) engine.runFrame();
    // Let the finish play out: the result panels come a few seconds after the take-over.
    const double end = engine.time() + 8.0;
    while (engine.time() < end && !engine.quitRequested()) engine.runFrame();
    std::cout << (pilot.finishReached() ? "stopline: the autopilot finished school-driving level 1\n"
                                        : "stopline: the autopilot did not reach the finish in time\n");
    pilot.detach();
    return true;
}

int playWithoutWindow(const RunOptions& run, const DesktopOptions& o) {
    RunOptions r = run;
    r.trace = true;
    // No data directory: a store in memory, whatever --data says.
    Engine engine(engineConfigFor(r, ""));
    std::string error;
    if (!startGameScene(engine, o, error)) {
        std::cerr << "stopline: " << printable(error) << "\n";
        return 1;
    }
    return driveHeadless(engine) ? 0 : 1;
}

}  // namespace stopline::desktop
