/*
 * Reads the command line and hands control to one command. One pass over the arguments takes out
 * the shared options and the command word, wherever they stand, and leaves the rest in order for
 * the command to read itself. The chosen branch then copies the shared options into the form its
 * command wants and returns that command's exit status. With no command word, control goes to the
 * desktop entry if one was set. Mistakes found here in the arguments end with status 2.
 */
#include "app/cli.h"
#include "platform/core/regular_file.h"

#include <algorithm>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/autopilot_levels.h"
#include "app/soak.h"
#include "app/replay_command.h"
#include "app/scenario_runner.h"
#include "app/game_paths.h"

namespace stopline {

// Returns a reference so that the desktop backend can assign to it. The static lives inside the
// function, so it is ready at the first call even if that comes from another file's static
// initialiser. It stays null in a build without a window, and callers test for that.
DesktopEntry& desktopEntry() {
    static DesktopEntry entry = nullptr;
    return entry;
}

namespace {

void usage(std::ostream& out) {
    out << "usage:\n"
           "  stopline                         play in a window, from the first scene\n"
           "  stopline run FILE... [--trace]   run scenario files headless\n"
           "  stopline autoplay [LEVEL|all]    let the autopilot drive levels headless\n"
           "      LEVEL: GROUP:INDEX (school 0-9, driving 10-14, parking 0-19, onetouch 0-4) or a GROUP;\n"
           "      --reckless  break the rules instead of keeping them;  --car N;  --limit SECONDS;  --verbose\n"
           "      --keyboard  drive with the arrow keys and space only, as a player at a keyboard\n"
           "      --runs DIR  write each level's recorded run there (LEVEL.run)\n"
           "  stopline replay FILE [--trace]   play a recorded run back headless (--window: on screen)\n"
           "  stopline soak [--hours H]        a random player for H hours of game time (default 10)\n"
           "options: --data DIR  --seed N  --fps N  --assets DIR\n"
           "  --data DIR: the preference directory of every command (default: the player's for play in\n"
           "  a window; in memory for autoplay, the window-less fall-back and pictures; a temporary one\n"
           "  per file for run and for soak)\n";
}

// 64 bits wide everywhere: a long is 32 bits in the browser build, too narrow for a seed.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    // An empty string needs its own test: strtoll would give 0 and leave `end` at the terminator,
    // which looks like a good number.
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for this one.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // Text left over after the digits is refused, so "12x" fails, and so does "1001" with a range
    // of 1 to 1000. `out` is written only on success.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    RunOptions options;
    options.assetsDir = defaultAssetsDir();
    std::string command;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures `i` by reference and moves it on, so the loop does not read the value again as
        // an argument. The next word is taken whatever it looks like: in `--seed --trace` the
        // value is "--trace", which parseInt then refuses.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "stopline: " << printable(a) << " needs " << what << "\n";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else if (a == "--data") {
            const char* v = value("a directory");
            if (!v) return 2;
            options.dataDir = v;
        } else if (a == "--assets") {
            const char* v = value("a directory");
            if (!v) return 2;
            options.assetsDir = v;
        } else if (a == "--seed") {
            const char* v = value("a number");
            long long n;
            if (!v || !parseInt(v, 0, 4294967295LL, n)) {
                std::cerr << "stopline: --seed takes a whole number from 0 to 4294967295\n";
                return 2;
            }
            // The range check above ends at the largest 32-bit value, so the cast loses nothing.
            options.seed = static_cast<uint32_t>(n);
        } else if (a == "--fps") {
            const char* v = value("a number");
            long long n;
            if (!v || !parseInt(v, 1, 1000, n)) {
                std::cerr << "stopline: --fps takes a whole number from 1 to 1000\n";
                return 2;
            }
            options.fps = static_cast<int>(n);
        } else if (a == "--trace") {
            options.trace = true;
        } else if (command.empty() && a == "soak") {
            command = a;
        } else if (command.empty() && (a == "run" || a == "autoplay" || a == "replay")) {
            // A command word counts only while none has been chosen; in `run replay` the second
            // word is an argument of run.
            command = a;
        } else if (!a.empty() && a[0] == '-' && command.empty()) {
            // Options of the desktop game (--screenshot ...) are read there.
            args.push_back(a);
        } else {
            // Options of a single command, such as --car or --hours, also land here with their
            // values, and the command checks them.
            args.push_back(a);
        }
    }
    if (command == "run") {
        if (args.empty()) {
            std::cerr << "stopline: run needs at least one scenario file\n";
            return 2;
        }
        return runScenarioFiles(args, options, std::cout);
    }
    if (command == "replay") {
        // In the window (--window) the drive plays back on screen; otherwise headless.
        bool window = std::find(args.begin(), args.end(), "--window") != args.end();
        if (window) {
            // This must come before runReplayCommand, which refuses arguments that start with a
            // dash. The args passed on still contain "--window".
            if (DesktopEntry entry = desktopEntry()) return entry(options, args);
            std::cerr << "stopline: this build has no desktop window\n";
            return 2;
        }
        return runReplayCommand(args, options, std::cout, std::cerr);
    }
    if (command == "soak") {
        SoakOptions soak;
        soak.assetsDir = options.assetsDir;
        soak.dataDir = options.dataDir;
        soak.seed = options.seed;
        soak.fps = options.fps;
        soak.out = &std::cout;
        for (size_t k = 0; k < args.size(); ++k) {
            char* end = nullptr;
            // `end` stays null when no value follows, so a bare `--hours` fails the test below
            // without a read past the list.
            double h = k + 1 < args.size() ? std::strtod(args[k + 1].c_str(), &end) : 0;
            // The whole value must be a number, so "2.5" is taken and "2x" is not. The two
            // comparisons also keep out NaN and infinity, which strtod accepts.
            if (args[k] == "--hours" && end && *end == '\0' && h > 0 && h <= 10000) {
                soak.hours = h;
                // Steps over the value just used; otherwise the next round would refuse it as an
                // unknown argument.
                ++k;
            } else {
                std::cerr << "stopline: soak takes --hours H (more than 0, at most 10000), not " << printable(args[k]) << "\n";
                return 2;
            }
        }
        return runSoak(soak).passed ? 0 : 1;
    }
    if (command == "autoplay") {
        AutoplayOptions autoplay;
        autoplay.assetsDir = options.assetsDir;
        autoplay.dataDir = options.dataDir;
        autoplay.seed = options.seed;
        autoplay.fps = options.fps;
        return runAutoplayCommand(args, autoplay, std::cout, std::cerr);
    }
    // Words that are no command also arrive here, in `args`, and are left to the desktop entry.
    if (DesktopEntry entry = desktopEntry()) return entry(options, args);
    std::cout << "stopline: this build has no desktop window; `stopline run FILE.scn` runs scenarios headless\n";
    return 0;
}

}  // namespace stopline
