// `stopline` with no command: the game in a window. Sets the desktop entry of the command line when
// this backend is linked in.
#include <spawn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/cli.h"
#include "platform/core/regular_file.h"
#include "app/game_paths.h"
#include "app/scenario_runner.h"
#include "desktop/desktop_backend.h"
#include "desktop/desktop_options.h"
#include "desktop/headless_play.h"
#include "desktop/game_start.h"
#include "desktop/window_system.h"
#include "render/image_check.h"
#include "platform/scene/engine.h"
#include "platform/scene/frame_pacer.h"
#include "platform/scene/pose_blend.h"
#include "platform/replay/run_recorder.h"
#include "platform/replay/run_player.h"
#include "app/replay_command.h"
#include "level/run_review.h"

extern char** environ;

namespace stopline::desktop {

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kProcessStart = Clock::now();

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Opens web addresses with the system opener, with an argument vector and no shell.
std::vector<pid_t> gOpeners;
void openWithSystem(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return;
    std::string prog = "xdg-open";
    std::vector<char*> argv{prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) == 0) gOpeners.push_back(pid);
}
void reapOpeners() {
    std::erase_if(gOpeners, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
}

long peakMemoryKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// --stats with --screenshot: every drawn frame of the run, for the frame benchmark (bench/).
void printFrameRecords(const DesktopBackend& backend, bool phases) {
    std::vector<DesktopBackend::FrameRecord> f = backend.frameRecords();
    if (f.empty()) {
        std::printf("stopline: fewer than two frames drawn\n");
        return;
    }
    double draws = 0, tris = 0, texels = 0, mostTexels = 0;
    std::vector<double> scene, sceneCpu;
    for (const auto& r : f) {
        draws += r.drawCalls, tris += static_cast<double>(r.triangles), scene.push_back(r.sceneMs), sceneCpu.push_back(r.sceneCpuMs);
        texels += static_cast<double>(r.shadowTexels), mostTexels = std::max(mostTexels, static_cast<double>(r.shadowTexels));
    }
    std::sort(scene.begin(), scene.end());
    std::sort(sceneCpu.begin(), sceneCpu.end());
    std::sort(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.ms < b.ms; });
    double processStart = std::chrono::duration<double>(kProcessStart.time_since_epoch()).count();
    char phase[96] = "";
    if (phases)
        std::snprintf(phase, sizeof phase, " (3D view %.2f ms, calling thread %.2f ms)", scene[scene.size() / 2],
                      sceneCpu[sceneCpu.size() / 2]);
    std::printf("stopline: %zu frames, median frame %.2f ms%s, p99 frame %.2f ms, first frame after %.0f ms, "
                "peak memory %.1f MB, %.0f draw calls and %.0f triangles per frame, processor %.2f ms per frame, "
                "shadow map %.0f texels drawn per frame (%.0f at most)\n",
                f.size() + 1, f[f.size() / 2].ms, phase, f[std::min(f.size() - 1, f.size() * 99 / 100)].ms,
                (backend.firstFrameAt() - processStart) * 1000, peakMemoryKb() / 1024.0, draws / f.size(), tris / f.size(),
                backend.processorSecondsSinceFirstFrame() * 1000 / static_cast<double>(f.size()), texels / f.size(), mostTexels);
    // The triangles by where they came from, per frame.
    TriangleSplit split;
    for (const auto& r : f) {
        split.shadow += r.split.shadow, split.ground += r.split.ground, split.still += r.split.still;
        split.moving += r.split.moving, split.coarse += r.split.coarse, split.outside += r.split.outside;
    }
    const double n = static_cast<double>(f.size());
    std::printf("stopline: triangles per frame: shadow map %.0f, ground %.0f, still meshes %.0f, moving or see-through %.0f; "
                "of the still and moving ones %.0f drawn coarser as they are far; %.0f of still meshes out of the view left out\n",
                split.shadow / n, split.ground / n, split.still / n, split.moving / n, split.coarse / n, split.outside / n);
    // Shaded samples: per frame, and per pixel of the 3D view (frames that drew it).
    double opaque = 0, other = 0, pixels = 0;
    bool counted = false;
    for (const auto& r : f)
        if (r.opaqueSamples >= 0 && r.viewPixels > 0)
            counted = true, opaque += static_cast<double>(r.opaqueSamples), other += static_cast<double>(r.otherSamples),
            pixels += static_cast<double>(r.viewPixels);
    if (counted)
        std::printf("stopline: shaded samples per frame: %.0f opaque + %.0f the rest, per pixel of the 3D view %.2f + %.2f\n",
                    opaque / f.size(), other / f.size(), opaque / pixels, other / pixels);
    // Where the first frame's time and memory went: each milestone's time since the start, the
    // process's peak memory then, and the memory present then: its own and that of mapped files.
    std::string marks;
    for (const StartupMark& m : startupMarks()) {
        char one[128];
        std::snprintf(one, sizeof one, "%s%s %.0f ms %.1f MB (%.1f own + %.1f files)", marks.empty() ? "" : ", ", m.what,
                      (m.at - processStart) * 1000, m.peakKb / 1024.0, m.anonKb / 1024.0, m.fileKb / 1024.0);
        marks += one;
    }
    std::printf("stopline: start-up: %s\n", marks.c_str());
}

int takeScreenshot(const RunOptions& run, const DesktopOptions& o) {
    DesktopBackend backend;
    std::string error;
    if (!backend.open(o, false, error)) {
        std::cerr << "stopline: cannot take a screenshot: no display could be opened (" << printable(error) << ")\n";
        return 1;
    }
    backend.armCapture(o.script.empty() ? std::max(0.0, o.at) : o.at, !o.script.empty());
    RunReview::installed = o.review;
    if (o.review && !run.dataDir.empty()) RunRecorder::keepRunsIn(run.dataDir);
    backend.setFrameTiming(o.stats);
    backend.setPhaseTiming(o.phases);
    backend.setSampleCounting(o.overdraw);
    bool passed = true;
    if (!o.script.empty()) {
        ScenarioResult r = runScenarioFile(o.script, run);
        passed = r.passed;
        for (const auto& line : r.output) std::cout << printable(line) << "\n";
        std::cout << (r.passed ? "PASS " : "FAIL ") << printable(o.script) << (r.message.empty() ? "" : ": " + printable(r.message)) << "\n";
    } else {
        // Preferences in memory unless a directory is given: a picture never touches the player's progress.
        Engine engine(engineConfigFor(run, run.dataDir));
        if (!startGameScene(engine, o, error)) {
            std::cerr << "stopline: " << printable(error) << "\n";
            return 1;
        }
        const long limit = static_cast<long>((o.at + 1) * run.fps) + 10;
        for (long f = 0; f < limit && !backend.captured(); ++f) engine.runFrame();
    }
    if (!backend.writeCapture(o.screenshot, error)) {
        std::cerr << "stopline: screenshot not written: " << printable(error) << "\n";
        return 1;
    }
    if (o.stats) printFrameRecords(backend, o.phases);
    FrameStats s = backend.lastStats();
    std::cout << "stopline: wrote " << o.screenshot << " (" << o.width << "x" << o.height << ", " << s.meshRenderers
              << " meshes, " << s.drawCalls << " draw calls)\n";
    return passed ? 0 : 1;
}

int playInWindow(DesktopBackend& backend, const RunOptions& runOptions, const DesktopOptions& o, const RunFile* replay = nullptr) {
    RunOptions run = runOptions;
    if (replay) {
        run.seed = replay->seed;
        run.fps = replay->fps;
    }
    // A replay never touches the player's progress: its store is the engine's own temporary one.
    std::string dataDir = replay ? std::string() : run.dataDir.empty() ? defaultDataDir() : run.dataDir;
    Engine engine(engineConfigFor(run, dataDir));
    engine.urlOpener = openWithSystem;
    if (!replay) RunRecorder::keepRunsIn(dataDir);
    RunReview::installed = !replay;  // the last runs of each level, for the review from the level list
    std::string error;
    std::unique_ptr<RunPlayer> player;
    if (replay) {
        player = std::make_unique<RunPlayer>(engine, *replay);
        if (!engine.loadAssets(error) || !player->start(error)) {
            std::cerr << "stopline: " << printable(error) << "\n";
            return 1;
        }
    } else if (!startGameScene(engine, o, error)) {
        std::cerr << "stopline: " << printable(error) << "\n";
        return 1;
    }
    if (!o.mute) backend.openAudio();
    backend.setPhaseTiming(o.phases);
    std::vector<double> frameTimes;
    double firstFrame = -1;
    auto last = Clock::now();
    // A fixed step whatever the display's rate: whole engine frames, the picture drawn between the
    // last two, the player's input given to the frame it was made before.
    FramePacer pacer(engine.frameTicks());
    PacedInput queue;
    PoseBlend poses;
    backend.setPaced(true);
    uint32_t lastMs = SDL_GetTicks();
    double endedAt = -1;
    for (;;) {
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        FramePacer::Plan plan = pacer.advance(firstFrame < 0 ? 1.0 / run.fps : dt);
        const uint32_t nowMs = SDL_GetTicks();
        if (!backend.pumpEvents(engine, plan, lastMs, nowMs, queue)) {
            engine.quit();
            break;
        }
        lastMs = nowMs;
        if (player) {
            // A replay takes no input but the window's close: the run's own events drive it.
            queue = PacedInput{};
            if (player->done()) {
                if (endedAt < 0) endedAt = secondsSince(kProcessStart);
                if (secondsSince(kProcessStart) - endedAt > 2) break;
            }
        }
        for (int k = 1; k <= plan.frames; ++k) {
            queue.runDue(pacer.frameEnd(plan, k));
            // The pose before the newest frame, for a picture drawn between the two.
            if (k == plan.frames && plan.blend < 1.0) poses.capture(engine);
            else if (k == plan.frames) poses.clear();
            if (player) {
                std::string why;
                if (!player->done() && !player->step(why) && !why.empty()) std::cerr << "stopline: " << why << "\n";
            } else {
                engine.runFrame();
            }
            if (engine.quitRequested()) break;
        }
        backend.drawBlended(engine, plan.blend, &poses);
        backend.present();
        if (firstFrame < 0) firstFrame = secondsSince(kProcessStart);
        else frameTimes.push_back(secondsSince(now));
        reapOpeners();
        if (engine.quitRequested()) break;
        if (o.quitAfter >= 0 && engine.time() >= o.quitAfter) break;
    }
    if (o.stats) {
        std::sort(frameTimes.begin(), frameTimes.end());
        double median = frameTimes.empty() ? 0 : frameTimes[frameTimes.size() / 2];
        std::printf("stopline: %zu frames, median frame %.2f ms, first frame after %.0f ms, peak memory %.1f MB\n",
                    frameTimes.size() + 1, median * 1000, firstFrame * 1000, peakMemoryKb() / 1024.0);
        if (o.phases) std::printf("stopline: %s\n", backend.phaseReport().c_str());
    }
    return 0;
}

int desktopMain(const RunOptions& run, const std::vector<std::string>& allArgs) {
#if defined(__GLIBC__)
    // One heap for every thread of the window's process. Otherwise each thread that allocates while
    // another holds the heap (the GL driver's drawing threads, the threads that make pictures) gets a
    // heap of its own, which keeps what was freed in it: about 3 MB of a lesson's peak. The drawing
    // threads allocate little, and the frame time was the same either way.
    mallopt(M_ARENA_MAX, 1);
#endif
    DesktopOptions o;
    std::string error;
    // `stopline replay FILE --window`: the run plays back on screen.
    std::vector<std::string> args;
    std::string replayFile;
    const bool replaying = std::find(allArgs.begin(), allArgs.end(), "--window") != allArgs.end();
    for (const auto& a : allArgs) {
        if (a == "--window") continue;
        if (replaying && replayFile.empty() && a.rfind("--", 0) != 0) replayFile = a;
        else args.push_back(a);
    }
    if (!parseDesktopOptions(args, o, error)) {
        std::cerr << "stopline: " << printable(error) << "\n";
        return 2;
    }
    if (!o.imageStats.empty()) return imageStats(o.imageStats, std::cout, o.imageRegion);
    if (o.clipStats) return clipStats(run.assetsDir, std::cout);
    if (!replayFile.empty()) {
        RunFile recorded;
        if (!readRunFile(replayFile, recorded, error)) {
            std::cerr << "stopline: " << error << "\n";
            return 1;
        }
        int status = 1;
        {
            DesktopBackend backend;
            if (!backend.open(o, true, error)) {
                std::cerr << "stopline: no display could be opened (" << error << ")\n";
            } else {
                status = playInWindow(backend, run, o, &recorded);
            }
        }
        SDL_Quit();
        return status;
    }
    if (!o.screenshot.empty()) return takeScreenshot(run, o);
    if (!o.script.empty()) {
        std::cerr << "stopline: --script goes with --screenshot; `stopline run FILE` runs a scenario headless\n";
        return 2;
    }
    int status = -1;
    {
        // The backend lets go of its window and GL objects before SDL itself goes.
        DesktopBackend backend;
        if (backend.open(o, true, error)) status = playInWindow(backend, run, o);
    }
    if (status >= 0) {
        SDL_Quit();
        return status;
    }
    std::cout << "stopline: no window could be opened: " << printable(error)
              << "; playing without a window (nothing is saved)\n";
    SDL_Quit();
    return playWithoutWindow(run, o);
}

[[maybe_unused]] const bool installed = (desktopEntry() = &desktopMain, true);

}  // namespace

}  // namespace stopline::desktop
