#pragma once
// `stopline autoplay`: the autopilot plays levels headless, each in a fresh engine started the way the
// menu starts a level (the selection record set, the gameplay scene loaded), and reports how each
// went: completed or failed and how, game time, coins gained, strikes and the rule events met.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/autopilot_witness.h"

namespace stopline {

enum class LevelGroup { School, Driving, Parking, OneTouch };

// A level by its group and its index in the selection record: school 0..9 and driving 10..14
// (MainMenu.LevelNo2), parking 0..19 (MainMenu.LevelNo), one-touch 0..4 (MainMenu.LevelNo3).
struct LevelChoice {
    LevelGroup group = LevelGroup::School;
    int index = 0;
    friend bool operator==(const LevelChoice&, const LevelChoice&) = default;
};

std::string levelName(const LevelChoice& level);  // "school:3", "driving:12", "parking:7", "onetouch:0"
std::vector<LevelChoice> allLevels();             // the forty levels, group by group
// "all", a group ("parking"), or GROUP:INDEX; driving levels may be given as 10..14 or 0..4.
bool parseLevelChoices(const std::string& text, std::vector<LevelChoice>& out, std::string& error);

struct AutoplayOptions {
    std::string assetsDir;
    std::string dataDir;  // where the levels' preferences go; empty: in memory, nothing saved
    uint32_t seed = 1;
    int fps = 60;
    int carNo = 0;  // MainMenu.CarNo, as the garage left it
    DrivingStyle style = DrivingStyle::Careful;
    double timeLimit = 0;  // seconds of game time per level; 0: a limit by the kind of level
    std::ostream* log = nullptr;  // when set, each change of what the autopilot does, with the car's place
    bool keyboard = false;  // drive with the keys only, as a player at a keyboard
    bool recordRun = false;       // keep the run (LevelRun::run) with its trace lines
    std::string runsDir;          // when set, each level's run is written there as LEVEL.run
};

// Seconds of game time a level of this kind may take before it counts as failed.
double defaultTimeLimit(LevelGroup group);

struct LevelRun {
    LevelChoice level;
    bool completed = false;
    std::string outcome;  // "completed", "failed: three strikes", "failed: time limit (...)" ...
    double gameTime = 0;  // seconds from the scene's start to the result panel
    int coins = 0;        // coins gained; negative when the level cost more than it paid
    int strikes = 0;
    std::vector<RuleEvent> events;
    double wallSeconds = 0;
    std::string run;                  // the recorded run file, when asked for
    std::vector<std::string> runTrace;  // the trace lines of the run, when asked for
    bool penaltyMet() const;
};

LevelRun playLevel(const LevelChoice& level, const AutoplayOptions& options);
std::vector<LevelRun> playLevels(const std::vector<LevelChoice>& levels, const AutoplayOptions& options);

void printAutoplayTable(const std::vector<LevelRun>& runs, DrivingStyle style, std::ostream& out);

// The command: `autoplay [LEVEL|GROUP|all]... [--reckless] [--car N] [--limit SECONDS] [--verbose]`.
// Careful runs exit 0 only when every level was completed; reckless runs only when every level
// came to a result the game gave (completed, or failed by its rules), none to the time limit.
int runAutoplayCommand(const std::vector<std::string>& args, const AutoplayOptions& base, std::ostream& out,
                       std::ostream& err);

}  // namespace stopline
