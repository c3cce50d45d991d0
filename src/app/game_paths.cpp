/*
 * Picks the default directories for assets and player data from the executable's place, the build
 * setting and the environment.
 */
#include "app/game_paths.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace stopline {

std::string defaultAssetsDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the error code leads to the fallback below instead of an
    // exception.
    if (!ec) {
        fs::path beside = exe.parent_path() / "assets";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
#ifdef STOPLINE_ASSET_DIR
    return STOPLINE_ASSET_DIR;
#else
    return "assets";
#endif
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
    if (xdg && *xdg == '/') return std::string(xdg) + "/stopline";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/stopline";
    return ".stopline-data";
}

}  // namespace stopline
