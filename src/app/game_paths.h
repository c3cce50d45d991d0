#pragma once
#include <string>

namespace stopline {
// The game's assets: next to the executable when installed, else the source tree's.
std::string defaultAssetsDir();
// $XDG_DATA_HOME/stopline, else ~/.local/share/stopline.
std::string defaultDataDir();
}  // namespace stopline
