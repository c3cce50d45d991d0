/*
 * Runs scenario files and reports which passed. runScenarioFiles calls runScenarioFile per path,
 * which reads the text and hands it to runScenarioText, where the work is done: parse everything,
 * gather the settings, build a new engine and context, then run the commands in order until one
 * fails. A run passes when its message is still empty at the end. Process-wide state is reset
 * before and after a run, and the engine is destroyed before the extension states it may still
 * use.
 */
#include "app/scenario_runner.h"

#include "platform/core/regular_file.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include <stdlib.h>

#include "app/scenario_context.h"
#include "app/scenario_table.h"
#include "platform/core/temp_dir.h"
#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"

namespace stopline {

namespace {

// 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
constexpr uintmax_t kMaxScenarioBytes = 64u << 20;

// What the commands before the first boot or load fix for the whole file.
struct FileSettings {
    std::string assetsDir;
    uint32_t seed = 1;
    int fps = 60;
    int memoryMB = 4096;
};

// Starts from the caller's options and lets the file's own commands override them, a later one
// replacing an earlier one. It looks no further than the first boot or load.
bool readSettings(const ParsedScenario& parsed, const std::string& name, const RunOptions& options, FileSettings& s,
                  std::string& error) {
    s.assetsDir = options.assetsDir;
    s.seed = options.seed;
    s.fps = options.fps > 0 ? options.fps : 60;
    for (const auto& c : parsed.commands) {
        if (c.name == "boot" || c.name == "load") break;
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(c.line) + ": " + what;
            return false;
        };
        const ScenarioArg* a = c.args.empty() ? nullptr : &c.args[0];
        if (c.name == "assets") {
            // Relative to the scenario file, so that a suite runs from any directory.
            std::filesystem::path p(a->text);
            // With the file suite/a.txt, the folder ../data becomes suite/../data, which the next
            // line shortens to data without touching the disk.
            if (p.is_relative()) p = std::filesystem::path(name).parent_path() / p;
            s.assetsDir = p.lexically_normal().string();
        } else if (c.name == "seed") {
            // Tested before the cast, which would wrap 4294967296 to seed 0.
            if (a->intValue > 4294967295LL) return fail("seed takes a whole number from 0 to 4294967295");
            s.seed = static_cast<uint32_t>(a->intValue);
        } else if (c.name == "fps") {
            // The lower bound also keeps 1.0 / settings.fps in runScenarioText a finite frame
            // time.
            if (a->intValue < 1 || a->intValue > 1000) return fail("fps takes a whole number from 1 to 1000");
            s.fps = static_cast<int>(a->intValue);
        } else if (c.name == "memory") {
            if (a->intValue < 1 || a->intValue > (1 << 24)) return fail("memory takes megabytes from 1 to 16777216");
            s.memoryMB = static_cast<int>(a->intValue);
        }
    }
    return true;
}

// Process-wide state that the game keeps outside any scene starts over with each file.
void resetProcessState() {
    StaticRegistry::instance().resetAll();
    PostEffect::vignetteOn = false;
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
}

}  // namespace

ScenarioResult runScenarioText(const std::string& text, const std::string& name, const RunOptions& options) {
    ScenarioResult result;
    ParsedScenario parsed = parseScenario(text, name);
    if (!parsed.ok) {
        result.message = parsed.error;
        return result;
    }
    FileSettings settings;
    if (!readSettings(parsed, name, options, settings, result.message)) return result;

    // Declared outside the engine's block, so it outlives the engine that works in its directory.
    TempDir temp("stopline-scenario");  // a data directory of its own for each file
    std::string dataDir = options.dataDir.empty() ? temp.path().string() : options.dataDir;
    if (dataDir.empty()) {
        result.message = name + ": cannot make a temporary data directory";
        return result;
    }
    resetProcessState();
    // Extension state outlives the engine: it may hold systems that the engine calls while it ends.
    std::map<std::string, std::shared_ptr<void>> extensionStates;
    {
        EngineConfig config;
        config.assetsDir = settings.assetsDir;
        config.dataDir = dataDir;
        config.fixedFrameTime = 1.0 / settings.fps;
        config.seed = settings.seed;
        config.memoryMB = settings.memoryMB;
        auto engine = std::make_unique<Engine>(config);
        // Declared after the engine it refers to, so it is destroyed first.
        ScenarioContext ctx(*engine, name);
        std::string assetsError;
        // Missing assets do not end the run here; the context keeps the error and the commands
        // still start.
        if (!engine->loadAssets(assetsError)) ctx.setAssetsError(assetsError);
        for (const auto& hook : scenarioSetupHooks()) hook(ctx);

        auto& table = scenarioCommands();
        for (const auto& cmd : parsed.commands) {
            ctx.setLine(cmd.line);
            std::string error;
            bool ok = false;
            auto it = table.find(cmd.name);
            try {
                // A handler that throws fails its own line like one that returns false, so the
                // trace and output so far are still collected.
                if (it == table.end() || !it->second.handler)
                    error = "unknown command " + cmd.name;
                else
                    ok = it->second.handler(ctx, cmd, error);
            } catch (const std::exception& e) {
                error = cmd.name + " ended by an error: " + e.what();
                ok = false;
            } catch (...) {
                error = cmd.name + " ended by an unknown error";
                ok = false;
            }
            if (!ok) {
                // Must not leave the message empty, because an empty message counts as a pass
                // below; hence "failed" when a handler gives no reason.
                result.message = name + ":" + std::to_string(cmd.line) + ": " + (error.empty() ? "failed" : error);
                break;
            }
        }
        result.passed = result.message.empty();
        // Taken for failed runs too, and before the block ends, since the trace belongs to the
        // engine.
        result.trace = engine->trace().lines();
        result.output = ctx.notes();
        extensionStates = ctx.takeStates();
    }
    extensionStates.clear();
    resetProcessState();
    return result;
}

ScenarioResult runScenarioFile(const std::string& path, const RunOptions& options) {
    std::string text, why;
    // A named pipe or a device is refused without blocking; so is anything too large to be a scenario.
    if (readRegularFile(path, kMaxScenarioBytes, text, why) != ReadFileResult::Ok) {
        ScenarioResult r;
        r.message = path + ": " + why;
        return r;
    }
    return runScenarioText(text, path, options);
}

// A failing file does not stop the ones after it. If options.dataDir is set, the files share that
// directory. An empty list prints "0 passed, 0 failed" and returns 0.
int runScenarioFiles(const std::vector<std::string>& files, const RunOptions& options, std::ostream& out) {
    size_t failed = 0;
    for (const auto& f : files) {
        ScenarioResult r = runScenarioFile(f, options);
        // Scene data, file names and typed text reach the terminal escaped, never as its commands.
        for (const auto& line : r.output) out << printable(line) << "\n";
        if (options.trace)
            for (const auto& line : r.trace) out << printable(line) << "\n";
        if (r.passed)
            out << "PASS " << printable(f) << "\n";
        else
            out << "FAIL " << printable(f) << ": " << printable(r.message) << "\n";
        if (!r.passed) ++failed;
    }
    out << (files.size() - failed) << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace stopline
