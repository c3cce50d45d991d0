#pragma once
// Every key the game keeps in the preference store, in one place.
#include <string>

namespace stopline::keys {

inline constexpr const char* coins = "coins";          // int, coin balance; may go negative
inline constexpr const char* Control = "Control";      // int, 0 steering wheel, 1 arrow buttons
inline constexpr const char* MnauMusic = "MnauMusic";  // int, 4 music off, 5 music on, 0 never switched
inline constexpr const char* Music = "Music";          // float, volume for one music source; never written
inline constexpr const char* once = "once";            // int, 1 once the menu has started
inline constexpr const char* levels = "levels";        // int, highest unlocked school-driving level (0..9)
inline constexpr const char* PlayerName = "PlayerName";  // text
inline constexpr const char* Profile = "Profile";      // int, avatar (and flag) picture index
inline constexpr const char* Setit = "Setit";          // int, 1 once a picture or flag was saved
inline constexpr const char* profile = "profile";      // int, 7 once an avatar was picked

// "lock1".."lock20": parking level N - 1 completed.
inline std::string lock(int n) { return "lock" + std::to_string(n); }
// "unlocked11".."unlocked15": driving-mode level N - 1 (10..14) completed.
inline std::string unlocked(int n) { return "unlocked" + std::to_string(n); }
// "unlockedT1".."unlockedT5": one-touch level N - 1 completed.
inline std::string unlockedT(int n) { return "unlockedT" + std::to_string(n); }
// "car1".."car4": car N bought (car 0 is always owned).
inline std::string car(int n) { return "car" + std::to_string(n); }

// Content opened once by a rewarded advertisement: the key and the exact value written.
struct AdUnlock {
    const char* key;
    int value;
};
inline constexpr AdUnlock AdShown{"AdShown", 1};            // parking mode
inline constexpr AdUnlock AdShownD{"AdShownD", 2};          // driving mode
inline constexpr AdUnlock AdShownT{"AdShownT", 3};          // one-touch mode
inline constexpr AdUnlock AdShownSnow{"AdShownSnow", 4};    // snow in the school-driving scene
inline constexpr AdUnlock AdShownnight{"AdShownnight", 5};  // night in the school-driving scene
inline constexpr AdUnlock AdShownSnoww{"AdShownSnoww", 8};  // snow in the one-touch scene
inline constexpr AdUnlock AdShownDay{"AdShownDay", 9};      // day in the one-touch scene

}  // namespace stopline::keys
