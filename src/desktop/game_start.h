#pragma once
// Making the game's engine and starting its first scene, shared by the window, screenshots and the
// headless fallback.
#include <string>

#include "desktop/desktop_options.h"
#include "platform/scene/engine.h"

namespace stopline {
struct RunOptions;
}

namespace stopline::desktop {

EngineConfig engineConfigFor(const RunOptions& run, const std::string& dataDir);
// Loads the assets, applies the --record values and loads --scene (else build index 0) at once.
// False with a one-line message.
bool startGameScene(Engine& engine, const DesktopOptions& options, std::string& error);

}  // namespace stopline::desktop
