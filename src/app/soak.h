#pragma once
// `stopline soak`: a random player that runs the whole game headless for hours of game time and
// checks, every few minutes, that nothing grows without bound and that no coin or saved value is lost.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace stopline {

// What must hold at every check. Passing one fails the soak.
struct SoakBounds {
    size_t maxObjects = 20000;
    int maxSequences = 5000;
    int maxDelayedCalls = 5000;
    // Resident memory may grow this much past what it was at the baseline check: the first check at
    // or after one hour of game time (the first check at all in a shorter run).
    double maxRssGrowthMB = 50;
};

struct SoakOptions {
    std::string assetsDir;       // the game's assets
    // The data directory to play on; empty: a temporary one, removed afterwards. A given directory
    // is never removed or replaced: its disk faults are only the store's drill of a full disk.
    std::string dataDir;
    double hours = 10;           // of game time
    uint32_t seed = 1;           // of the player and of the engine
    int fps = 60;
    double checkMinutes = 10;    // of game time between checks
    SoakBounds bounds;
    std::ostream* out = nullptr;  // check lines and the summary; nothing when null
};

struct SoakResult {
    bool passed = false;
    std::string failure;  // the first check that failed
    double gameSeconds = 0;
    uint64_t frames = 0;
    double wallSeconds = 0;
    int checks = 0;
    // Maxima seen at the checks.
    size_t maxObjects = 0;
    int maxSequences = 0;
    int maxDelayedCalls = 0;
    double rssBaselineMB = 0;
    double maxRssMB = 0;
    // What the player did.
    uint64_t clicks = 0;
    uint64_t sceneLoads = 0;
    uint64_t levelLoads = 0;
    uint64_t pauses = 0;
    uint64_t adFaults = 0;
    uint64_t adsClosed = 0;
    uint64_t diskFaults = 0;  // episodes of a failing disk
    uint64_t coinChanges = 0;
    int startCoins = 0;
    int finalCoins = 0;
    size_t errorLines = 0;  // lines in the engine's log
};

SoakResult runSoak(const SoakOptions& options);

}  // namespace stopline
