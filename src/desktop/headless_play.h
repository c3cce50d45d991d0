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

// Boots the first scene (or --scene) in an engine of its own, echoing the trace, and returns the exit status.
int playWithoutWindow(const RunOptions& run, const DesktopOptions& options);

// What runs once the scene has started. For now the scene plays by itself for kHeadlessPlaySeconds of game
// time. This is the one place to change when the autopilot (app/autopilot.h) is to drive instead: load
// "School_car_driving" with MainMenu.School_Car set and MainMenu.LevelNo2 = 0, join an Autopilot to the
// engine and run frames until it reports the finish.
void driveHeadless(Engine& engine);

}  // namespace stopline::desktop
