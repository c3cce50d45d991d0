#include "state/selection_record.h"

#include "platform/scene/field_traits.h"

namespace stopline {
namespace {
// Scenarios reach the statics as "Class.field"; each scenario file starts them from 0 / false.
[[maybe_unused]] const bool registered = [] {
    auto& r = StaticRegistry::instance();
    r.add("MainMenu.LevelNo", &MainMenuState::LevelNo);
    r.add("MainMenu.LevelNo2", &MainMenuState::LevelNo2);
    r.add("MainMenu.LevelNo3", &MainMenuState::LevelNo3);
    r.add("MainMenu.CarNo", &MainMenuState::CarNo);
    r.add("MainMenu.parking_mode", &MainMenuState::parking_mode);
    r.add("MainMenu.School_Car", &MainMenuState::School_Car);
    r.add("MainMenu.reverse", &MainMenuState::reverse);
    r.add("MainMenu.musicooff", &MainMenuState::musicooff);
    r.add("MainMenu.i", &MainMenuState::i);
    r.add("panels_Functions.mode", &panels_FunctionsState::mode);
    r.add("Gameplaynew.failcount", &GameplaynewState::failcount);
    r.add("Gameplaynew.counterForSpeed", &GameplaynewState::counterForSpeed);
    r.add("Gameplay_one_Touch.failcount", &Gameplay_one_TouchState::failcount);
    r.add("fuelbar.health", &fuelbarState::health);
    r.add("Cam_RotateAround.isDrag", &Cam_RotateAroundState::isDrag);
    return true;
}();
}  // namespace
}  // namespace stopline
