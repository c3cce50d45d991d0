/*
 * Brings up SDL's video subsystem on a display chosen from the environment, and turns a failure
 * into a sentence that names the cause. startVideo() lists the drivers to try, checks a local X
 * socket through diagnoseXDisplay() before SDL is touched, then goes through the list in several
 * rounds and diagnoses again if all fail. Separately, markStartup() appends clock and memory
 * readings to gMarks, which has no lock: marks and their readers belong on one thread.
 */
#include "desktop/window_system.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <SDL.h>

namespace stopline::desktop {

namespace {

// A variable set to the empty string counts as unset, so DISPLAY="" names no display here.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

bool canConnect(const std::string& path, bool abstractName) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    size_t offset = abstractName ? 1 : 0;  // an abstract name starts with a zero byte
    if (path.size() + offset >= sizeof addr.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(addr.sun_path + offset, path.data(), path.size());
    // A path counts its closing zero, an abstract name its leading one: for "/tmp/.X11-unix/X0"
    // (17 bytes) both come to 2 + 17 + 1 = 20 on Linux. A closing zero counted in an abstract name
    // would become part of the name.
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstractName ? 0 : 1));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

// A null driver leaves the hint alone and the choice to SDL. The error text is written only on
// failure.
bool tryDriver(const char* driver, std::string& error) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
    return false;
}

std::vector<StartupMark> gMarks;

}  // namespace

void markStartup(const char* what) {
    // Only the pointer `what` is kept, so it must outlive gMarks, as a string literal does. The
    // memory figures stay 0 when the status file cannot be opened.
    StartupMark m{what, std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(), 0, 0, 0};
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) m.peakKb = std::atol(line + 6);
            if (std::strncmp(line, "RssAnon:", 8) == 0) m.anonKb = std::atol(line + 8);
            if (std::strncmp(line, "RssFile:", 8) == 0) m.fileKb = std::atol(line + 8);
        }
        std::fclose(f);
    }
    gMarks.push_back(m);
}

const std::vector<StartupMark>& startupMarks() { return gMarks; }

std::string diagnoseXDisplay(const std::string& display) {
    // ":N", ":N.S", "unix:N": a local server listens on /tmp/.X11-unix/XN (and, on Linux, on the
    // abstract name of the same path). Over the network ("host:N") there is no socket to look at.
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return "DISPLAY=\"" + display + "\" names no X display";
    const std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    // Cuts off the screen: ":0.1" leaves "0", hence the socket X0.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return "DISPLAY=\"" + display + "\" names no X display";
    // For a remote host "" means only that nothing can be told from here, not that the server
    // answers.
    if (!host.empty() && host != "unix") return "";
    const std::string socket = "/tmp/.X11-unix/X" + number;
    if (canConnect(socket, false) || canConnect(socket, true)) return "";
    return "no X server listens on DISPLAY=" + display + " (nothing answers at " + socket + ")";
}

bool startVideo(bool visible, std::string& error) {
    // `error` has a meaning only when false comes back: a failed first try may leave its text
    // there although "offscreen" then started.
    const char* chosen = env("SDL_VIDEODRIVER");
    const char* x11 = env("DISPLAY");
    const char* wayland = env("WAYLAND_DISPLAY");
    if (!visible && !chosen && !x11 && !wayland) {
        // A picture needs no window: draw off screen (EGL) rather than probe for a display.
        return tryDriver("offscreen", error);
    }
    if (!visible && !chosen) return tryDriver(nullptr, error) || tryDriver("offscreen", error);
    std::vector<const char*> drivers;
    if (chosen) drivers.push_back(chosen);
    else {
        if (wayland) drivers.push_back("wayland");
        if (x11) drivers.push_back("x11");
    }
    if (drivers.empty()) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // Xlib reaches a local display only through its socket: when nothing listens there, SDL cannot
    // succeed, and is not started at all.
    if (x11 && !chosen && !wayland) {
        // A silent socket ends the start at once, before the retries below. With WAYLAND_DISPLAY
        // set too this check is skipped, since Wayland may still start.
        const std::string cause = diagnoseXDisplay(x11);
        if (!cause.empty()) {
            error = cause;
            return false;
        }
    }
    std::string sdlError;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first round starts at once; rounds 2 to 5 wait 200, 400, 800 and 1600 ms, 3 s in
        // all.
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 << attempt));
        for (const char* d : drivers) {
            if (!tryDriver(d, sdlError)) continue;
            // SDL_VIDEODRIVER may itself name a driver that draws nowhere; for play that is no display.
            const char* current = SDL_GetCurrentVideoDriver();
            const std::string name = current ? current : "";
            if (visible && (name == "offscreen" || name == "dummy" || name == "evdev")) {
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                error = "no window system (SDL_VIDEODRIVER asks for \"" + name + "\", which draws no window)";
                return false;
            }
            return true;
        }
    }
    if (x11 && !chosen) {
        // Asked again because the server may have gone during the rounds, or because the first
        // check was skipped for Wayland.
        const std::string cause = diagnoseXDisplay(x11);
        if (!cause.empty())
            error = cause;
        else
            error = "the X server on DISPLAY=" + std::string(x11) +
                    " is there but did not let the game connect (an authorization that does not match, "
                    "see XAUTHORITY: often another X server that took the same display number; or a server "
                    "out of connections): SDL says \"" + sdlError + "\"";
    } else {
        error = "the window system did not start: SDL says \"" + sdlError + "\"";
    }
    return false;
}

}  // namespace stopline::desktop
