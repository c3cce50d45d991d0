#pragma once
// Finding the player car the way the level scenes define it, for the scenario runner, the autopilot
// and other tools.
#include <string>
#include <vector>

#include "platform/scene/engine.h"

namespace stopline {

// The level controller's `playercars[MainMenu.CarNo]`: the first component of type "Gamemanager" or
// "Gamemanager_2" that has a field "playercars" (looked up by name, so that this needs no game header).
// Falls back to the first active object tagged "Player". Empty when there is neither.
ObjectRef findPlayerCar(Engine& engine);

// The same lookup with other controller types, for tests and tools.
ObjectRef findPlayerCarVia(Engine& engine, const std::vector<std::string>& controllerTypes);

}  // namespace stopline
