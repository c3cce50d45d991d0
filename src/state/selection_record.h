#pragma once
// The selection record: process-wide statics that carry the player's choice from the menu into a
// level and back. They start at 0 / false with the process and are never stored.
// The components that own them inherit these, so `MainMenu::LevelNo2` names the same variable.

namespace stopline {

struct MainMenuState {
    static inline int LevelNo = 0;    // parking level 0..19
    static inline int LevelNo2 = 0;   // school-car level: 0..9 school driving, 10..14 driving mode
    static inline int LevelNo3 = 0;   // one-touch level 0..4
    static inline int CarNo = 0;      // the car chosen in the garage, 0..4
    static inline bool parking_mode = false;
    static inline bool School_Car = false;
    static inline bool reverse = false;   // one-touch reverse instruction pending
    static inline bool musicooff = false;  // menu music switched off
    static inline int i = 0;          // menu music source that receives the "Music" volume
};

struct panels_FunctionsState {
    static inline bool mode = false;  // return to the mode panel when the menu opens
};

struct GameplaynewState {
    static inline int failcount = 0;
    static inline int counterForSpeed = 0;  // speeding latch of level 3; survives level starts
};

struct Gameplay_one_TouchState {
    static inline int failcount = 0;
};

struct fuelbarState {
    static inline float health = 0;
};

struct Cam_RotateAroundState {
    static inline bool isDrag = false;
};

}  // namespace stopline
