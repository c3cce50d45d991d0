#pragma once
// The selection record: process-wide statics that carry the player's choice from the menu into a
// level and back. They start at 0 / false with the process and are never stored.
// The components that own them inherit these, so `MainMenu::LevelNo2` names the same variable.

namespace stopline {

struct MainMenuState {
    static inline thread_local int LevelNo = 0;    // parking level 0..19
    static inline thread_local int LevelNo2 = 0;   // school-car level: 0..9 school driving, 10..14 driving mode
    static inline thread_local int LevelNo3 = 0;   // one-touch level 0..4
    static inline thread_local int CarNo = 0;      // the car chosen in the garage, 0..4
    static inline thread_local bool parking_mode = false;
    static inline thread_local bool School_Car = false;
    static inline thread_local bool reverse = false;   // one-touch reverse instruction pending
    static inline thread_local bool musicooff = false;  // menu music switched off
    static inline thread_local int i = 0;          // menu music source that receives the "Music" volume
};

struct panels_FunctionsState {
    static inline thread_local bool mode = false;  // return to the mode panel when the menu opens
};

struct GameplaynewState {
    static inline thread_local int failcount = 0;
    static inline thread_local int counterForSpeed = 0;  // speeding latch of level 3; survives level starts
};

struct Gameplay_one_TouchState {
    static inline thread_local int failcount = 0;
};

struct fuelbarState {
    static inline thread_local float health = 0;
};

struct Cam_RotateAroundState {
    static inline thread_local bool isDrag = false;
};

}  // namespace stopline
