/*
 * Plays chosen levels with the autopilot driving and reports how each one ended. The command turns
 * its arguments into options and a list of levels, plays them in turn, prints a table and gives an
 * exit code. Each level gets an engine and a pilot of its own, but the selection record and the
 * game's counters are static and shared by the whole process. That is why they are reset and the
 * level selected before the scene loads, and why levels run one after another. While frames run,
 * the result is read from the game's own complete and fail panels.
 */
#include "app/autopilot_levels.h"
#include "platform/replay/run_recorder.h"
#include <iostream>
#include "platform/core/regular_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "app/player_car.h"
#include "level/gamemanager.h"
#include "level/gamemanager_2.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "platform/services/pref_store.h"
#include "platform/media/render_components.h"
#include "state/selection_record.h"

namespace stopline {

namespace {

// A group covers the indices first to first + count - 1.
struct GroupInfo {
    LevelGroup group;
    const char* name;
    int first, count;
};
// Driving goes on from 10 because it shares the index LevelNo2 with school, whose levels are 0 to
// 9. The order here is also the order in which all levels are played.
constexpr GroupInfo kGroups[] = {
    {LevelGroup::School, "school", 0, 10},
    {LevelGroup::Driving, "driving", 10, 5},
    {LevelGroup::Parking, "parking", 0, 20},
    {LevelGroup::OneTouch, "onetouch", 0, 5},
};

// A group not in the table gets the school entry, so the reference is valid for any value.
const GroupInfo& info(LevelGroup g) {
    for (const auto& i : kGroups)
        if (i.group == g) return i;
    return kGroups[0];
}

// What the game keeps outside any scene starts over for each level, as for a fresh start.
void resetProcessState() {
    StaticRegistry::instance().resetAll();
    PostEffect::vignetteOn = false;
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
}

// The selection record as the menu's level button leaves it.
void selectLevel(const LevelChoice& l, int carNo) {
    // Each case sets both mode flags, so nothing of an earlier selection decides the mode. School
    // and driving differ only in the index.
    MainMenuState::CarNo = carNo;
    switch (l.group) {
        case LevelGroup::School:
        case LevelGroup::Driving:
            MainMenuState::LevelNo2 = l.index;
            MainMenuState::parking_mode = false;
            MainMenuState::School_Car = true;
            break;
        case LevelGroup::Parking:
            MainMenuState::LevelNo = l.index;
            MainMenuState::parking_mode = true;
            MainMenuState::School_Car = false;
            break;
        case LevelGroup::OneTouch:
            MainMenuState::LevelNo3 = l.index;
            MainMenuState::parking_mode = false;
            MainMenuState::School_Car = false;
            break;
    }
}

// A reference that no longer leads to an object counts as hidden.
bool visible(const ObjectRef& r) {
    GameObject* o = r.get();
    return o && o->activeInHierarchy();
}

// Running also covers the time when there is no game manager to ask.
enum class Result { Running, Completed, Failed };

// Looks only at which panel is shown. Without a manager the level counts as running, so
// playLevel() goes on until its time limit. The complete panel is asked first and wins if both are
// visible.
Result resultOf(LevelGroup g) {
    if (g == LevelGroup::OneTouch) {
        Gamemanager_2* gm = Gamemanager_2::inst.get();
        if (!gm) return Result::Running;
        if (visible(gm->Completepanel)) return Result::Completed;
        if (visible(gm->FailedPnl)) return Result::Failed;
        return Result::Running;
    }
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm) return Result::Running;
    if (g == LevelGroup::Parking) {
        if (visible(gm->Completepanel_parking)) return Result::Completed;
        if (visible(gm->fail_parking)) return Result::Failed;
        return Result::Running;
    }
    if (visible(gm->Completepanel)) return Result::Completed;
    if (visible(gm->FailedPnl)) return Result::Failed;
    return Result::Running;
}

// The one-touch levels count their strikes in a separate static; the other three groups share one.
int strikesOf(LevelGroup g) {
    return g == LevelGroup::OneTouch ? Gameplay_one_TouchState::failcount : GameplaynewState::failcount;
}

// Gives the first cause that fits, for a level already known to have failed: with three strikes
// and a speed warning the answer is three strikes. Fuel and speed are considered only for school
// and driving levels.
std::string failureCause(LevelGroup g, bool speeding) {
    if (strikesOf(g) >= 3) return "three strikes";
    if (g != LevelGroup::OneTouch && g != LevelGroup::Parking) {
        Gamemanager* gm = Gamemanager::instance.get();
        // A low fuel value counts only while the fuel bar is on screen.
        if (gm && visible(gm->Fuel_bar) && fuelbarState::health <= 0.2f) return "out of fuel";
        if (speeding) return "speed limit";
    }
    return "the game failed the level";
}

}  // namespace

// Gives names such as driving:12, which parseLevelChoices() reads back as the same level.
std::string levelName(const LevelChoice& l) { return std::string(info(l.group).name) + ":" + std::to_string(l.index); }

std::vector<LevelChoice> allLevels() {
    std::vector<LevelChoice> out;
    for (const auto& g : kGroups)
        for (int i = 0; i < g.count; ++i) out.push_back({g.group, g.first + i});
    return out;
}

// Adds to out without clearing it, so several arguments build up one list, and a level named twice
// is played twice. On failure out is left as it was and error says why.
bool parseLevelChoices(const std::string& text, std::vector<LevelChoice>& out, std::string& error) {
    if (text == "all") {
        auto all = allLevels();
        out.insert(out.end(), all.begin(), all.end());
        return true;
    }
    size_t colon = text.find(':');
    // Without a colon this is the whole text, and the group name alone selects all its levels.
    std::string group = text.substr(0, colon);
    for (const auto& g : kGroups) {
        if (group != g.name) continue;
        if (colon == std::string::npos) {
            for (int i = 0; i < g.count; ++i) out.push_back({g.group, g.first + i});
            return true;
        }
        std::string n = text.substr(colon + 1);
        char* end = nullptr;
        // An empty number leaves end null and so fails the next test; a number too large for long
        // comes back as the type's limit and fails the range check.
        long v = n.empty() ? -1 : std::strtol(n.c_str(), &end, 10);
        if (end && *end == '\0' && v >= 0) {
            // Driving levels are known by their school-car index (10..14) and by their place (0..4).
            if (g.group == LevelGroup::Driving && v < g.first) v += g.first;
            // For driving, 2 has become 12 by now and 12 has stayed 12, while 7 has become 17 and
            // is refused.
            if (v >= g.first && v < g.first + g.count) {
                out.push_back({g.group, static_cast<int>(v)});
                return true;
            }
        }
        error = "no level " + text + ": " + g.name + " levels are " + std::to_string(g.first) + " to " +
                std::to_string(g.first + g.count - 1);
        return false;
    }
    error = "unknown level " + text + ": give all, a group (school, driving, parking, onetouch) or GROUP:INDEX";
    return false;
}

// Seconds of game time, used by playLevel() when the options give no positive limit.
double defaultTimeLimit(LevelGroup g) {
    switch (g) {
        case LevelGroup::School: return 240;
        case LevelGroup::Driving: return 240;
        case LevelGroup::Parking: return 90;
        case LevelGroup::OneTouch: return 120;
    }
    return 240;
}

// Depends on the wording playLevel() gives the outcome: "failed: speed limit" counts, while
// "failed: time limit (driving)" and "not run: ..." do not. Otherwise one event that carries a
// penalty is enough.
bool LevelRun::penaltyMet() const {
    // A level the game failed has shown what breaking its rule costs, whatever the zone.
    const bool failedByGame = !completed && outcome.rfind("failed:", 0) == 0 && outcome.find("time limit") == std::string::npos;
    return failedByGame || std::any_of(events.begin(), events.end(), [](const RuleEvent& e) { return e.penalty; });
}

// The reset comes before the selection, and both before the scene load, so that the level starts
// from fresh statics with its own selection in place. The results are gathered inside the inner
// block, while the engine and the pilot still exist.
LevelRun playLevel(const LevelChoice& level, const AutoplayOptions& options) {
    auto wallStart = std::chrono::steady_clock::now();
    LevelRun run;
    run.level = level;
    resetProcessState();
    selectLevel(level, options.carNo);
    {
        // The pilot is declared first so that it outlives the engine it drives in: the engine tells
        // its systems about every object it destroys on the way out.
        std::unique_ptr<Autopilot> pilot;
        EngineConfig config;
        config.assetsDir = options.assetsDir;
        config.dataDir = options.dataDir;
        // Each frame advances the game by the same time, 1/60 s at 60 fps, however long it takes
        // to compute. The lower bound of 1 keeps a zero or negative rate from spoiling the
        // division.
        config.fixedFrameTime = 1.0 / std::max(1, options.fps);
        config.seed = options.seed;
        config.recordTrace = false;
        auto engine = std::make_unique<Engine>(config);
        if (RunRecorder* r = RunRecorder::of(*engine)) r->keepLines(options.recordRun);
        std::string error;
        const std::string scene = level.group == LevelGroup::OneTouch ? "GamePlay_One_Touch" : "School_car_driving";
        // A failed load ends the run before any frame, with an outcome that penaltyMet() does not
        // take for a failure by the game.
        if (!engine->loadAssets(error) || !engine->loadSceneNow(scene, error)) {
            run.outcome = "not run: " + error;
            resetProcessState();
            return run;
        }
        pilot = std::make_unique<Autopilot>(*engine, options.style);
        pilot->useKeyboard(options.keyboard);
        RunRecorder* recorder = RunRecorder::of(*engine);
        // Coins are kept in the preferences, so the level's own share is a difference: 500 before
        // and 650 after gives 150.
        const int coinsBefore = engine->prefs().getInt("coins", 0);
        const double limit = options.timeLimit > 0 ? options.timeLimit : defaultTimeLimit(level.group);
        // Speed warnings are read from the game's counter rather than witnessed by the pilot, so
        // they are collected apart and merged after the run.
        std::vector<WitnessedEvent> speeding;
        int lastLatch = GameplaynewState::counterForSpeed;
        Result result = Result::Running;
        std::string lastActivity;
        // The result is read after each frame, so one that appears in the very frame that reaches
        // the limit still counts.
        while (result == Result::Running && engine->time() < limit) {
            engine->runFrame();
            // One line for each change of activity, not one for each frame. If no car is found,
            // its position and speed are printed as zeros.
            if (options.log && pilot->activity() != lastActivity) {
                lastActivity = pilot->activity();
                glm::vec3 p{0};
                float kmh = 0;
                if (GameObject* car = findPlayerCar(*engine).get()) {
                    p = car->position();
                    if (auto* vc = car->getComponent<VehicleController>()) kmh = vc->speed;
                }
                char line[256];
                std::snprintf(line, sizeof line, "  %s %7.2fs  (%7.1f, %7.1f) %5.1f km/h  %s\n", levelName(level).c_str(),
                              engine->time(), p.x, p.z, kmh, lastActivity.c_str());
                *options.log << line;
            }
            // Only a change of the counter to 1 is noted, so a warning that stays up for many
            // frames becomes one event.
            if (GameplaynewState::counterForSpeed != lastLatch) {
                lastLatch = GameplaynewState::counterForSpeed;
                if (lastLatch == 1) speeding.push_back({WitnessedEvent::Kind::Enter, engine->time(), kSpeedWarning, "", 0, {}});
            }
            result = resultOf(level.group);
        }
        run.gameTime = engine->time();
        // Asking for a runs directory is enough to take the snapshot, even when recordRun is off.
        if (recorder && (options.recordRun || !options.runsDir.empty())) {
            run.run = recorder->snapshot().write();
            run.runTrace = recorder->lines();
            if (!options.runsDir.empty()) {
                // A colon is not allowed in Windows file names, so school:3 is written as
                // school-3.run. Two runs of one level in the same command share that name.
                std::string name = levelName(level);
                for (char& ch : name)
                    if (ch == ':') ch = '-';
                std::string why;
                // A file that cannot be written is reported, and the level's result is kept all
                // the same.
                if (!writeFileAtomically(options.runsDir + "/" + name + ".run", run.run, why))
                    std::cerr << "stopline: " << why << "\n";
            }
        }
        run.completed = result == Result::Completed;
        // Read before the reset at the end, which starts the game's counters over.
        run.strikes = strikesOf(level.group);
        run.coins = engine->prefs().getInt("coins", 0) - coinsBefore;
        std::vector<WitnessedEvent> events = pilot->witnessed();
        events.insert(events.end(), speeding.begin(), speeding.end());
        // The sort is stable, so at equal times the pilot's events stay ahead of the speed
        // warnings.
        std::stable_sort(events.begin(), events.end(),
                         [](const WitnessedEvent& a, const WitnessedEvent& b) { return a.time < b.time; });
        run.events = ruleEvents(events);
        // The words "time limit" are searched for in penaltyMet() and in the exit code of
        // runAutoplayCommand(), so a change of wording has to be made in all three places. The
        // pilot's last activity shows where it got stuck.
        if (result == Result::Completed)
            run.outcome = "completed";
        else if (result == Result::Failed)
            run.outcome = "failed: " + failureCause(level.group, !speeding.empty());
        else
            run.outcome = "failed: time limit (" + pilot->activity() + ")";
    }
    // The block has ended, so the engine is already gone and cannot touch the statics after they
    // are reset.
    resetProcessState();
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return run;
}

// Must stay sequential, since playLevel() works on statics of the whole process. The results keep
// the order of the levels.
std::vector<LevelRun> playLevels(const std::vector<LevelChoice>& levels, const AutoplayOptions& options) {
    std::vector<LevelRun> runs;
    runs.reserve(levels.size());
    for (const auto& l : levels) runs.push_back(playLevel(l, options));
    return runs;
}

// For the reckless style the events with a penalty come first and all events follow in brackets.
void printAutoplayTable(const std::vector<LevelRun>& runs, DrivingStyle style, std::ostream& out) {
    const bool reckless = style == DrivingStyle::Reckless;
    char line[512];
    std::snprintf(line, sizeof line, "%-12s %-34s %8s %7s %7s  %s\n", "level", "outcome", "time", "coins", "strikes",
                  reckless ? "penalties (rule events met)" : "rule events met");
    out << line;
    double game = 0, wall = 0;
    int completed = 0;
    for (const auto& r : runs) {
        game += r.gameTime;
        wall += r.wallSeconds;
        if (r.completed) ++completed;
        std::string events = reckless ? summarizeEvents(r.events, true) + "  (" + summarizeEvents(r.events) + ")"
                                      : summarizeEvents(r.events);
        // The outcome is cut to the 34 characters of its column. The events can be of any length,
        // so they go straight to the stream and not through the fixed buffer.
        std::snprintf(line, sizeof line, "%-12s %-34s %7.1fs %+7d %7d  ", levelName(r.level).c_str(),
                      printable(r.outcome).substr(0, 34).c_str(), r.gameTime, r.coins, r.strikes);
        out << line << events << "\n";
    }
    // Everything not completed is counted as failed here, including levels that could not be
    // loaded. The speed factor is 0 when no wall time was measured.
    std::snprintf(line, sizeof line, "%zu levels: %d completed, %zu failed; %.1f s of game time in %.2f s (%.0fx real time)\n",
                  runs.size(), completed, runs.size() - static_cast<size_t>(completed), game, wall,
                  wall > 0 ? game / wall : 0.0);
    out << line;
}

// Returns 0 for success, 1 when a level did not end as the style demands and 2 for a bad argument.
// All arguments are read before the first level starts, so a mistake in the last one costs no
// playing time. When an option is repeated, the later one wins.
int runAutoplayCommand(const std::vector<std::string>& args, const AutoplayOptions& base, std::ostream& out,
                       std::ostream& err) {
    AutoplayOptions options = base;
    std::vector<LevelChoice> levels;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as a level. Both bounds are allowed, and trailing text such as 90s is refused.
        auto number = [&](double lo, double hi, double& v) {
            if (i + 1 >= args.size()) return false;
            char* end = nullptr;
            v = std::strtod(args[++i].c_str(), &end);
            return end && *end == '\0' && v >= lo && v <= hi;
        };
        double v = 0;
        if (a == "--reckless") {
            options.style = DrivingStyle::Reckless;
        } else if (a == "--verbose") {
            options.log = &err;
        } else if (a == "--runs") {
            if (i + 1 >= args.size()) {
                err << "stopline: --runs takes a directory\n";
                return 2;
            }
            options.runsDir = args[++i];
        } else if (a == "--keyboard") {
            options.keyboard = true;
        } else if (a == "--careful") {
            options.style = DrivingStyle::Careful;
        } else if (a == "--car") {
            // The comparison with the truncated value refuses fractions such as 2.5.
            if (!number(0, 4, v) || v != static_cast<int>(v)) {
                err << "stopline: --car takes a car number from 0 to 4\n";
                return 2;
            }
            options.carNo = static_cast<int>(v);
        } else if (a == "--limit") {
            if (!number(1, 3600, v)) {
                err << "stopline: --limit takes seconds of game time from 1 to 3600\n";
                return 2;
            }
            options.timeLimit = v;
        } else {
            // Whatever is not a known option is taken for a level, so a misspelt option is
            // reported as an unknown level.
            std::string error;
            if (!parseLevelChoices(a, levels, error)) {
                err << "stopline: " << printable(error) << "\n";
                return 2;
            }
        }
    }
    if (levels.empty()) levels = allLevels();
    std::vector<LevelRun> runs = playLevels(levels, options);
    printAutoplayTable(runs, options.style, out);
    // A reckless run is there to show what breaking the rules costs: it fails only when the
    // reckless driver got stuck somewhere instead of reaching a result the game gave.
    if (options.style == DrivingStyle::Reckless)
        return std::none_of(runs.begin(), runs.end(), [](const LevelRun& r) { return r.outcome.find("time limit") != std::string::npos; }) ? 0 : 1;
    // The careful driver has to complete every level; a single failure or a level that did not
    // load gives 1.
    return std::all_of(runs.begin(), runs.end(), [](const LevelRun& r) { return r.completed; }) ? 0 : 1;
}

}  // namespace stopline
