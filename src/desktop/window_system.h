#pragma once
// Starting SDL's video on the window system the player has, and saying why when there is none.
#include <string>
#include <vector>

namespace stopline::desktop {

// Starts SDL's video subsystem. For a window the player sees, SDL is asked for the window system
// that DISPLAY / WAYLAND_DISPLAY name (or SDL_VIDEODRIVER, when set), never left to fall back on its
// own: tried in turn, SDL ends on "offscreen" whenever the X server does not answer at that moment,
// and the game would draw into nothing. A failed connection is tried again a few times over about
// two seconds (a server still starting, or busy); when it truly fails, `error` names the cause (no
// server listening, a server that refuses this client, no display named). For a picture (`visible`
// false) with no display at all, SDL draws off screen.
bool startVideo(bool visible, std::string& error);

// Why an X display cannot be reached, from its socket: "" when something listens there.
std::string diagnoseXDisplay(const std::string& display);

// Start-up milestones for the frame benchmark (--stats): each keeps the steady clock in seconds and the
// process's peak memory and its present anonymous (its own) and file-backed (program and libraries)
// memory in kB at that moment.
struct StartupMark {
    const char* what;
    double at;
    long peakKb, anonKb, fileKb;
};
void markStartup(const char* what);
const std::vector<StartupMark>& startupMarks();

}  // namespace stopline::desktop
