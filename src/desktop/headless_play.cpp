#include "desktop/headless_play.h"

#include <iostream>

#include "app/game_paths.h"
#include "app/scenario_runner.h"
#include "desktop/game_start.h"
#include "platform/engine.h"

namespace stopline::desktop {

void driveHeadless(Engine& engine) {
    const auto frames = static_cast<long>(kHeadlessPlaySeconds / engine.config().fixedFrameTime);
    for (long f = 0; f < frames && !engine.quitRequested(); ++f) engine.runFrame();
}

int playWithoutWindow(const RunOptions& run, const DesktopOptions& o) {
    RunOptions r = run;
    r.trace = true;
    Engine engine(engineConfigFor(r, run.dataDir.empty() ? defaultDataDir() : run.dataDir));
    std::string error;
    if (!startGameScene(engine, o, error)) {
        std::cerr << "stopline: " << error << "\n";
        return 1;
    }
    driveHeadless(engine);
    return 0;
}

}  // namespace stopline::desktop
