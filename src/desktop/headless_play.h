#pragma once
// Playing where no window can be opened: the game runs without drawing and prints what it does.
#include "desktop/desktop_options.h"

namespace stopline {
class Engine;
struct RunOptions;
}  // namespace stopline

namespace stopline::desktop {

// How long the first scene runs when nothing drives it.
constexpr double kHeadlessPlaySeconds = 10.0;
// The longest the autopilot is given for the first level.
constexpr double kHeadlessLevelSeconds = 240.0;

// Boots the first scene (or --scene) in an engine of its own, echoing the trace, and returns the exit
// status: not 0 when a scene fails to load. The engine keeps its preferences in memory: progress the
// autopilot makes is none of the player's, so the player's data directory is never touched.
int playWithoutWindow(const RunOptions& run, const DesktopOptions& options);

// What runs once the scene has started: the first scenes play by themselves for kHeadlessPlaySeconds of
// game time, then the autopilot drives the first school-driving level to its finish. False when the
// level's scene cannot be loaded.
bool driveHeadless(Engine& engine);

}  // namespace stopline::desktop
