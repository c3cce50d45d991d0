#pragma once
// The desktop game's own command-line options (after the common ones that src/app reads).
#include <string>
#include <utility>
#include <vector>

namespace stopline::desktop {

struct DesktopOptions {
    std::string screenshot;  // --screenshot FILE: draw one frame to a PNG and exit
    double at = -1;          // --at SECONDS: game time of that frame (default: the first frame, or the end of --script)
    std::string script;      // --script SCENARIO: run a scenario file instead of the game
    std::string scene;       // --scene NAME: start from this scene instead of build index 0
    std::vector<std::pair<std::string, std::string>> records;  // --record Class.field=VALUE before the start
    int width = 1280, height = 720;  // --size WxH
    bool fullscreen = false;         // --fullscreen
    double quitAfter = -1;           // --quit-after SECONDS of game time (for measuring)
    bool stats = false;              // --stats: frame times and memory at exit
    bool phases = false;             // --phases: with --stats, time the 3D view, interface and present apart
    bool overdraw = false;           // --overdraw: with --stats, count the samples the 3D view shades
    bool mute = false;               // --mute
    int antiAliasing = -1;           // --aa on|off: 1 or 0; -1 follows the player's setting
    double renderScale = -1;         // --render-scale 0.5..1: the 3D view's resolution; -1 follows the player's setting
    bool shadowRedrawAlways = false; // --shadow-redraw always: the shadow map drawn whole every frame (for the window test)
    bool fullDetail = false;         // --detail full: far round parts drawn in full too (for the window test)
    bool fullShading = false;        // --shading full: every mesh with the whole mesh program (for the window test)
    bool review = false;             // --review: screenshots show the run review on level scenes (play always does)
    std::vector<std::string> imageStats;  // --image-stats FILE [OTHER]: describe or compare PNGs
    std::vector<int> imageRegion;         // --region X,Y,W,H: with --image-stats, only that rectangle (from the top left)
    bool clipStats = false;               // --clip-stats: generate every sound clip of the assets and describe it
};

// False with a one-line message naming the bad argument.
bool parseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& out, std::string& error);

}  // namespace stopline::desktop
