/*
 * Publishes the selection record's statics by name in the StaticRegistry. The work happens while
 * this file's namespace-scope constant is initialised, so no function here has to be called for
 * it; the constant's own value is not used.
 */
#include "state/selection_record.h"

#include "platform/scene/field_traits.h"

namespace stopline {
namespace {
// Scenarios reach the statics as "Class.field"; each scenario file starts them from 0 / false.
[[maybe_unused]] const bool registered = [] {
    // The statics are thread_local, so each entry is a getter rather than a stored address:
    // calling it yields the calling thread's copy, while an address taken here would belong to the
    // initialising thread. Returning auto& keeps each field's own type and lets it be written.
    auto& r = StaticRegistry::instance();
    r.add("MainMenu.LevelNo", []() -> auto& { return MainMenuState::LevelNo; });
    r.add("MainMenu.LevelNo2", []() -> auto& { return MainMenuState::LevelNo2; });
    r.add("MainMenu.LevelNo3", []() -> auto& { return MainMenuState::LevelNo3; });
    r.add("MainMenu.CarNo", []() -> auto& { return MainMenuState::CarNo; });
    r.add("MainMenu.parking_mode", []() -> auto& { return MainMenuState::parking_mode; });
    r.add("MainMenu.School_Car", []() -> auto& { return MainMenuState::School_Car; });
    r.add("MainMenu.reverse", []() -> auto& { return MainMenuState::reverse; });
    r.add("MainMenu.musicooff", []() -> auto& { return MainMenuState::musicooff; });
    r.add("MainMenu.i", []() -> auto& { return MainMenuState::i; });
    r.add("panels_Functions.mode", []() -> auto& { return panels_FunctionsState::mode; });
    r.add("Gameplaynew.failcount", []() -> auto& { return GameplaynewState::failcount; });
    r.add("Gameplaynew.counterForSpeed", []() -> auto& { return GameplaynewState::counterForSpeed; });
    r.add("Gameplay_one_Touch.failcount", []() -> auto& { return Gameplay_one_TouchState::failcount; });
    r.add("fuelbar.health", []() -> auto& { return fuelbarState::health; });
    r.add("Cam_RotateAround.isDrag", []() -> auto& { return Cam_RotateAroundState::isDrag; });
    return true;
}();
}  // namespace
}  // namespace stopline
