#pragma once

#include <string>
#include <vector>

namespace stopline {
struct RunOptions;
// The desktop backend sets this when it is linked in.
using DesktopEntry = int (*)(const RunOptions& options, const std::vector<std::string>& args);
DesktopEntry& desktopEntry();

// The `stopline` command line: play, run, autoplay.
int runCommandLine(int argc, char** argv);
}  // namespace stopline
