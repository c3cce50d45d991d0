/*
 * Plays the game unattended for a number of game hours and stops at the first broken rule. runSoak
 * boots an engine with a fixed frame time, then alternates the random player's turn with one
 * engine frame; at intervals a check compares object, sequence, delayed-call and memory figures
 * with their bounds, and the preference file with the values in play. The player and the check
 * share the SoakResult, and the coin ledger is fed by the preference store's change sink. Timers
 * run on game time, not wall time. The first failure is kept, ends the loop and decides the
 * verdict.
 */
#include "app/soak.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/player_car.h"
#include "platform/core/random_range.h"
#include "platform/core/temp_dir.h"
#include "platform/services/ad_network.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/services/pref_store.h"
#include "platform/media/render_components.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

namespace fs = std::filesystem;

// adFault() draws an index below kAdKindCount into this array. A kind added to the enum must be
// added here too: a missing initialiser compiles and silently repeats the enum's zero value.
constexpr std::array<AdKind, kAdKindCount> kKinds = {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded,
                                                     AdKind::RewardedInterstitial, AdKind::AppOpen};

// The second number in statm is the resident set in pages, hence the page size: 25600 pages of
// 4096 bytes give 100 MB. Where the file cannot be read the result is 0, so the growth check has
// nothing to measure.
double residentMB() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Counts scene loads, whichever way they happen (the game's buttons, the first scene's hand-over).
struct SceneCounter : EngineSystem {
    // Counts reloads of the same scene too, unlike the level count in runSoak, which looks for a
    // change of scene index.
    uint64_t loads = 0;
    void sceneLoaded() override { ++loads; }
};

// These values are static and so outlive an engine. runSoak calls this before the engine is made
// and again after it is gone, so that neither an earlier run nor this one leaks settings into the
// next.
void resetProcessState() {
    StaticRegistry::instance().resetAll();
    PostEffect::vignetteOn = false;
    VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
}

// Follows "coins" through the store's change sink: the value before the first change, and the sum
// of the differences of every change since. The engine's own "pref" trace line is still recorded.
struct CoinLedger {
    // Between changes, start + sumOfChanges equals last. From 100, writes of 150 and 120 add +50
    // and -30: the sum is 20 and last is 120.
    int start = 0;
    int last = 0;
    int64_t sumOfChanges = 0;
    uint64_t changes = 0;
    // Set when "coins" is written as something other than an int. No difference can be taken then,
    // so the sums stay as they were and the next check reports it.
    bool wrongType = false;
};

// The random player. Its choices come from one generator seeded by the caller, so adding, removing
// or reordering a draw changes everything a given seed does afterwards. It keeps references to the
// engine and the result, and both must outlive it.
class SoakPlayer {
public:
    // `ownDirectory`: the data directory is the soak's own, so a fault may replace it by a file.
    SoakPlayer(Engine& e, uint32_t seed, SoakResult& r, bool ownDirectory)
        : e_(e), result_(r), rng_(seed), ownDirectory_(ownDirectory) {}

    // Called before every frame.
    void act() {
        // Endings that are due come first, ahead of the wait for the next action, so a pause, a
        // held pointer or an ad ends on time however far off that action is.
        const double now = e_.time();
        if (paused_ && now >= resumeAt_) {
            e_.applicationPause(false);
            paused_ = false;
        }
        // The release goes to the point of the press, even when the pointer was dragged in
        // between. The flag is cleared even without an input system, or later presses would be
        // blocked for good.
        if (pointerHeld_ && now >= releaseAt_) {
            if (Input* in = e_.system<Input>()) in->referencePointerUp(pointerAt_);
            pointerHeld_ = false;
        }
        // A full-screen ad stays until the player closes it; the player does, after a while.
        if (e_.adNetwork().showingKind()) {
            // A negative closeAt_ means no closing time has been drawn. It is drawn once, on the
            // first frame the ad is seen; drawing it on each frame would keep moving the moment.
            if (closeAt_ < 0) closeAt_ = now + uniform(0.5, 25.0);
            if (now >= closeAt_) {
                // Only a close that succeeds is counted. If the ad is still showing on the next
                // frame, a new time is drawn and the player tries again.
                if (e_.adNetwork().close()) ++result_.adsClosed;
                closeAt_ = -1;
            }
        } else {
            // The ad may have gone without the player closing it. Forgetting the time keeps the
            // next ad from being closed by the old one's deadline.
            closeAt_ = -1;
        }
        // Both calls stand before the early return because they must run on every frame: the
        // driving inputs are held between actions, and the disk fault has its own timetable.
        driveCar();
        diskFaults(now);
        if (now < nextAction_) return;
        // Actions are 0.1 to 2.5 s apart, 1.3 s on average before rounding up to a whole frame.
        nextAction_ = now + uniform(0.1, 2.5);
        int pick = below(100);
        // The limits are cumulative, so each share is the distance from the limit before: 45 in
        // 100 click, 3 move a slider, 7 press a driving control (53 to 59), and the remaining 23
        // go to adFault(). Widening one branch means shifting the limits after it.
        if (pick < 45) clickSomething();
        else if (pick < 48) moveSlider();
        else if (pick < 50) typeText();
        else if (pick < 53) tapAnywhere();
        else if (pick < 60) pressDriveControl();
        else if (pick < 70) chooseDriving();
        else if (pick < 73) pauseApplication();
        else if (pick < 77) e_.setInternet(!e_.internetReachable());
        else adFault();
    }

private:
    double uniform(double lo, double hi) { return uniformReal(rng_, lo, hi); }
    // Gives 0 to n - 1, so n must be at least 1. Callers that pick from a list return early when
    // it is empty.
    int below(int n) { return uniformInt(rng_, 0, n - 1); }

    void clickSomething() {
        std::vector<Button*> buttons;
        // The buttons are gathered first and clicked after the walk, because a click can run game
        // code that changes the very objects being walked. The raw pointers are not kept past this
        // call for the same reason.
        e_.forEachObject([&](GameObject& o) {
            if (auto* b = o.getComponent<Button>())
                if (b->interactable && b->isActiveAndEnabled()) buttons.push_back(b);
        });
        if (buttons.empty()) return;
        if (buttons[below(static_cast<int>(buttons.size()))]->click()) ++result_.clicks;
    }

    void moveSlider() {
        std::vector<Slider*> sliders;
        e_.forEachObject([&](GameObject& o) {
            if (auto* s = o.getComponent<Slider>())
                if (s->interactable && s->isActiveAndEnabled()) sliders.push_back(s);
        });
        if (sliders.empty()) return;
        Slider* s = sliders[below(static_cast<int>(sliders.size()))];
        // The range is one unit wider at both ends, so values outside the slider's limits are
        // tried as well: a slider from 0 to 1 is given -1 to 2.
        s->setValue(static_cast<float>(uniform(s->minValue - 1.0, s->maxValue + 1.0)));
    }

    // Names as players type them: empty, long, odd bytes and quotes included.
    void typeText() {
        std::vector<InputField*> fields;
        e_.forEachObject([&](GameObject& o) {
            if (auto* f = o.getComponent<InputField>())
                if (f->interactable && f->isActiveAndEnabled()) fields.push_back(f);
        });
        if (fields.empty()) return;
        std::string text;
        // One text in four has 0 to 299 bytes, the others 0 to 11. Each byte is, one time in
        // three, any value from 0 to 255, zero and broken UTF-8 included; otherwise it is a letter
        // from a to z.
        const int length = below(4) == 0 ? below(300) : below(12);
        for (int i = 0; i < length; ++i) text += static_cast<char>(below(3) == 0 ? below(256) : 'a' + below(26));
        fields[below(static_cast<int>(fields.size()))]->type(text);
    }

    // A press and release anywhere on the screen, through the input system as a finger would.
    void tapAnywhere() {
        Input* in = e_.system<Input>();
        // There is one pointer. A tap during a held press would end that press early and leave its
        // planned release without a partner.
        if (!in || pointerHeld_) return;
        glm::vec2 p(static_cast<float>(uniform(0, Input::kReferenceWidth)),
                    static_cast<float>(uniform(0, Input::kReferenceHeight)));
        // Both events arrive before the same frame runs, so the game has to cope with a press that
        // never lasts a whole frame.
        in->referencePointerDown(p);
        in->referencePointerUp(p);
    }

    void pressDriveControl() {
        Input* in = e_.system<Input>();
        if (!in || pointerHeld_) return;
        std::vector<GameObject*> controls;
        e_.forEachObject([&](GameObject& o) {
            if (auto* c = o.getComponent<DriveControl>())
                if (c->isActiveAndEnabled()) controls.push_back(&o);
        });
        if (controls.empty()) return;
        // The press lands in the middle of the control: corners (100, 50) and (300, 150) give
        // (200, 100). The point is kept in pointerAt_ because act() needs it for the release.
        ScreenRect r = Input::screenRect(*controls[below(static_cast<int>(controls.size()))]);
        pointerAt_ = (r.min + r.max) * 0.5f;
        in->referencePointerDown(pointerAt_);
        // A wheel is dragged while it is held.
        if (below(2) == 0) in->referencePointerMove(pointerAt_ + glm::vec2(static_cast<float>(uniform(-200, 200)), 0));
        // From here act() owns the release, 0.2 to 6 s later. Until then tapAnywhere() and this
        // method do nothing.
        pointerHeld_ = true;
        releaseAt_ = e_.time() + uniform(0.2, 6.0);
    }

    // Only chooses the values; driveCar() applies them on each frame until the next choice. The
    // brake is used one time in five, so that the car spends most of its time free to move.
    void chooseDriving() {
        throttle_ = static_cast<float>(uniform(-1.0, 1.0));
        steer_ = static_cast<float>(uniform(-1.0, 1.0));
        brake_ = below(5) == 0 ? static_cast<float>(uniform(0.0, 1.0)) : 0.f;
    }

    void driveCar() {
        // The car is looked up again after every scene change; the handle reads empty once it is gone.
        if (e_.activeSceneIndex() != carScene_ || !car_.get()) {
            // While no car is found the handle stays empty, so the search repeats on each frame
            // and also finds a car that appears after the scene has loaded.
            carScene_ = e_.activeSceneIndex();
            car_ = findPlayerCar(e_);
        }
        GameObject* car = car_.get();
        if (!car) return;
        if (auto* vc = car->getComponent<VehicleController>()) {
            vc->throttle = throttle_;
            vc->steer = steer_;
            vc->brake = brake_;
        }
    }

    // Now and then the disk fails under the game for a few minutes: the data directory turns into a
    // file, or the disk is full. Play goes on; one error per episode; once the disk is back,
    // everything in play reaches the file.
    void diskFaults(double now) {
        // Two states: with a good disk, wait for nextDiskFault_; with a fault held, wait for
        // diskRepairAt_. A fault lasts 20 to 600 s and the next starts 600 to 3600 s after the
        // repair.
        if (disk_ == Disk::Good) {
            if (now >= nextDiskFault_) startDiskFault(now);
            return;
        }
        if (now >= diskRepairAt_) endDiskFault(now);
    }

    void startDiskFault(double now) {
        PrefStore& prefs = e_.prefs();
        // The save comes before the snapshot and the error count. Otherwise changes still unsaved
        // from before the fault would be missing from the disk but counted as already stored.
        prefs.save();  // what the disk holds when the fault comes
        beforeFault_ = PrefStore::serialize(prefs.snapshot());
        errorsBeforeFault_ = prefErrors();
        // The draw is made before ownDirectory_ is looked at, so the random sequence is the same
        // for both kinds of directory. A directory supplied by the caller is never deleted; it
        // only gets the full disk.
        disk_ = below(2) == 0 && ownDirectory_ ? Disk::DirectoryIsAFile : Disk::Full;
        std::error_code ec;
        if (disk_ == Disk::DirectoryIsAFile) {
            // With a plain file in the directory's place, no path beneath it can be opened or
            // created. The values survive in memory and are written back after the repair.
            fs::remove_all(prefs.directory(), ec);
            std::ofstream(prefs.directory(), std::ios::binary) << "not a directory";
        } else {
            prefs.simulateDiskFull(true);  // every write fails with ENOSPC until the repair
            fileStamp_ = stampOfFile();
        }
        // The fault itself is the first episode. noteWritesThatGotThrough() can raise the number,
        // and with it the errors allowed.
        episodes_ = 1;
        ++result_.diskFaults;
        diskRepairAt_ = now + uniform(20.0, 600.0);
    }

    void endDiskFault(double now) {
        PrefStore& prefs = e_.prefs();
        // Everything up to the verdict must happen while the fault is still on. Lifting it sooner
        // would let this save succeed and hide a store that never reported its error.
        prefs.save();  // still under the fault: fails when anything changed since the fault came
        if (disk_ == Disk::Full) noteWritesThatGotThrough();
        // A difference of two counts over the whole log, so it relies on log lines not being
        // dropped during the fault.
        const size_t errors = prefErrors() - errorsBeforeFault_;
        // Compares only the two ends. A value that changed and went back counts as unchanged, and
        // one error is still accepted then.
        const bool changed = PrefStore::serialize(prefs.snapshot()) != beforeFault_;
        const char* what = disk_ == Disk::Full ? "disk full" : "data directory replaced by a file";
        // At most one error per episode, and at least one if values changed. With one episode, 1
        // error passes, 2 fail, and 0 pass only when nothing changed.
        if (errors > episodes_ || (changed && errors == 0))
            failure_ = std::to_string(errors) + " preference errors in " + std::to_string(episodes_) +
                       " episodes of a disk fault (" + what + ")" + (changed ? " in which values changed" : "");
        std::error_code ec;
        if (disk_ == Disk::DirectoryIsAFile) fs::remove(prefs.directory(), ec);
        else prefs.simulateDiskFull(false);
        disk_ = Disk::Good;
        prefs.save();  // the next chance: the checks compare the file with what is in play
        nextDiskFault_ = now + uniform(600.0, 3600.0);
    }

    // A write that got through while the fault was held would end the episode, and the next failure
    // would rightly be a new one: each such write put a new file in place. With the store's drill
    // none does; the count guards the check all the same.
    void noteWritesThatGotThrough() {
        const uintmax_t stamp = stampOfFile();
        if (stamp != fileStamp_) {
            fileStamp_ = stamp;
            ++episodes_;
        }
    }

    // A stamp that differs when the file has been replaced or rewritten; 0 means there is no file.
    // lstat looks at the path itself, so a symbolic link is stamped as the link and not as its
    // target.
    uintmax_t stampOfFile() const {
        struct stat st {};
        if (::lstat(e_.prefs().filePath().c_str(), &st) != 0) return 0;
        // With the time of the write: an inode number may be used again by a later file.
        return static_cast<uintmax_t>(st.st_ino) * 1000003u ^ static_cast<uintmax_t>(st.st_mtim.tv_nsec) ^
               static_cast<uintmax_t>(st.st_mtim.tv_sec) << 20;
    }


    // Matches by the wording of the message. If the store words its errors differently, this text
    // must follow, or a fault with changed values is reported as having raised no error.
    size_t prefErrors() const {
        size_t n = 0;
        for (const auto& line : e_.logLines())
            if (line.find("preference file") != std::string::npos) ++n;
        return n;
    }

public:
    bool diskFaulty() const { return disk_ != Disk::Good; }
    // For the end of the run: a fault still held is judged and lifted ahead of its time, so that a
    // closing check can read the file.
    void endDiskFaultNow() {
        if (diskFaulty()) endDiskFault(e_.time());
    }
    // A fault the player itself saw, for the next check to report.
    const std::string& failure() const { return failure_; }

private:
    void pauseApplication() {
        if (paused_) return;
        e_.applicationPause(true);
        paused_ = true;
        ++result_.pauses;
        resumeAt_ = e_.time() + uniform(0.5, 20.0);
    }

    void adFault() {
        AdNetwork& ads = e_.adNetwork();
        AdKind kind = kKinds[below(kAdKindCount)];
        // Counts draws, not breakages: the cases that restore fill or the 0.5 s latency are
        // included.
        ++result_.adFaults;
        // Breaking and mending are mixed so that ads do not stay dead for the whole run: fill for
        // all kinds comes back on two times in three, and latency returns to 0.5 s in its own
        // case.
        switch (below(7)) {
            case 0: ads.setFill(kind, false); break;
            case 1: ads.setFill(kind, true); break;
            case 2: ads.setFillAll(below(3) != 0); break;
            case 3: ads.setLatency(kind, uniform(0.0, 30.0)); break;
            case 4: ads.setLatency(kind, 0.5); break;
            case 5: ads.expire(kind); break;
            default: ads.setLatencyAll(below(2) ? 30.0 : 0.5); break;
        }
    }

    Engine& e_;
    SoakResult& result_;
    std::mt19937 rng_;
    double nextAction_ = 0;
    bool paused_ = false;
    double resumeAt_ = 0;
    bool pointerHeld_ = false;
    double releaseAt_ = 0;
    glm::vec2 pointerAt_{0};
    double closeAt_ = -1;
    enum class Disk { Good, DirectoryIsAFile, Full };
    Disk disk_ = Disk::Good;
    // The first fault comes after 15 minutes of game time, so a shorter run sees none.
    double nextDiskFault_ = 900;
    double diskRepairAt_ = 0;
    // This and the next three fields have meaning only while disk_ is not Good; startDiskFault()
    // fills them.
    std::string beforeFault_;
    size_t errorsBeforeFault_ = 0;
    size_t episodes_ = 0;
    uintmax_t fileStamp_ = 0;
    std::string failure_;
    float throttle_ = 0, steer_ = 0, brake_ = 0;
    int carScene_ = -2;
    ObjectRef car_;
    bool ownDirectory_ = true;
};

std::string mb(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << v;
    return s.str();
}

}  // namespace

SoakResult runSoak(const SoakOptions& options) {
    SoakResult result;
    auto wallStart = std::chrono::steady_clock::now();
    // Keeps the first reason only. Later ones in the same check are often consequences of it.
    auto fail = [&](const std::string& why) {
        if (result.failure.empty()) result.failure = why;
    };
    // Declared outside the engine's block so that the directory is still there while the engine
    // shuts down.
    std::optional<TempDir> temp;
    if (options.dataDir.empty()) temp.emplace("stopline-soak");  // the soak's own data directory
    const std::string dataDir = temp ? temp->path().string() : options.dataDir;
    if (dataDir.empty()) {
        fail("cannot make a temporary data directory");
        return result;
    }
    resetProcessState();
    {
        // Declared before the engine so that they outlive it: the engine tells its systems of every
        // object it destroys on the way out.
        SceneCounter scenes;
        CoinLedger coins;
        EngineConfig config;
        config.assetsDir = options.assetsDir;
        config.dataDir = dataDir;
        // Each frame moves game time by a fixed step, 1/60 s at 60 fps, however long it really
        // takes. The lower limit of 1 avoids a division by zero.
        config.fixedFrameTime = 1.0 / std::max(1, options.fps);
        config.seed = options.seed;
        config.recordTrace = false;  // hours of trace would be the leak
        auto engine = std::make_unique<Engine>(config);
        Engine& e = *engine;
        // Added before the first scene is loaded, so that this load can be counted too.
        e.addSystem(&scenes);
        std::string error;
        if (!e.loadAssets(error) || !e.loadSceneNow(0, error)) {
            fail("the game does not boot: " + error);
        } else {
            // Read after the first scene has loaded and before the sink is set: coins written
            // during the boot belong to the start value, not to the changes.
            coins.start = coins.last = e.prefs().getInt("coins", 0);
            e.prefs().setChangeSink([&e, &coins](const std::string& key, const PrefValue& v) {
                if (key != "coins") return;
                if (auto i = std::get_if<int32_t>(&v)) {
                    e.record("pref", "coins " + std::to_string(*i));
                    // Widened before subtracting: going from -2000000000 to 2000000000 is a change
                    // of 4000000000, which does not fit in 32 bits.
                    coins.sumOfChanges += static_cast<int64_t>(*i) - coins.last;
                    coins.last = *i;
                    ++coins.changes;
                } else {
                    coins.wrongType = true;
                }
            });
            SoakPlayer player(e, options.seed, result, options.dataDir.empty());
            const double end = options.hours * 3600.0;
            // At least one second between checks, so a checkMinutes of 0 does not leave the next
            // check standing at the same time for ever.
            const double period = std::max(1.0, options.checkMinutes * 60.0);
            double nextCheck = period;
            bool haveBaseline = false;
            uint64_t levelScenesSeen = 0;
            int lastScene = -1;
            auto check = [&]() {
                ++result.checks;
                const size_t objects = e.objectCount();
                const int sequences = e.scheduler().runningTotal();
                const int delayed = e.scheduler().pendingInvokes();
                const double rss = residentMB();
                result.maxObjects = std::max(result.maxObjects, objects);
                result.maxSequences = std::max(result.maxSequences, sequences);
                result.maxDelayedCalls = std::max(result.maxDelayedCalls, delayed);
                result.maxRssMB = std::max(result.maxRssMB, rss);
                // Memory is measured from the first check at or after one hour, when start-up
                // growth has settled; with checks every 25 minutes that is the third, at 75. A run
                // shorter than an hour uses its first check. The small margin absorbs rounding in
                // the summed frame times.
                if (!haveBaseline && (e.time() >= 3600.0 - 1e-6 || end < 3600.0)) {
                    haveBaseline = true;
                    result.rssBaselineMB = rss;
                }
                if (!player.failure().empty()) fail(player.failure());
                // What is on disk parses, and is what the game holds (unless the disk is failing now).
                const bool diskHeld = player.diskFaulty();
                std::optional<PrefMap> onDisk;
                if (!diskHeld) {
                    // Saved first, so that the comparison is about what the store writes and not
                    // about changes still waiting to be written.
                    e.prefs().save();
                    std::error_code ec;
                    // symlink_status does not follow links, so a link in the file's place is
                    // reported even if it leads to a good file.
                    const bool regular = fs::is_regular_file(fs::symlink_status(e.prefs().filePath(), ec));
                    std::ifstream in;
                    if (regular) in.open(e.prefs().filePath(), std::ios::binary);
                    std::stringstream bytes;
                    bytes << in.rdbuf();
                    std::string why;
                    if (in) onDisk = PrefStore::parse(bytes.str(), &why);
                    if (!regular) fail("the preference file is not a regular file");
                    else if (!in) fail("the preference file cannot be read");
                    else if (!onDisk) fail("the preference file does not parse: " + why);
                    else if (PrefStore::serialize(*onDisk) != PrefStore::serialize(e.prefs().snapshot()))
                        fail("the preference file differs from the values in play");
                }
                const int held = e.prefs().getInt("coins", 0);
                // An absent key reads as 0 in play too; a value of another type matches nothing.
                std::optional<int> filed;
                if (onDisk) {
                    auto it = onDisk->find("coins");
                    if (it == onDisk->end()) filed = 0;
                    else if (auto i = std::get_if<int32_t>(&it->second)) filed = *i;
                }
                if (coins.wrongType) fail("\"coins\" was written with a type other than int");
                // Catches coins that changed without passing the sink. With start 100 and changes
                // of 20, a held value of 120 passes and 170 fails.
                if (coins.start + coins.sumOfChanges != held || coins.last != held)
                    fail("coins " + std::to_string(held) + " is not the start " + std::to_string(coins.start) +
                         " plus the changes " + std::to_string(coins.sumOfChanges));
                // An empty optional differs from any int, so a stored value of another type fails
                // here as well.
                if (onDisk && filed != held)
                    fail("coins on disk " + (filed ? std::to_string(*filed) : std::string("not an int")) +
                         ", in play " + std::to_string(held));
                // The bounds are exclusive: with a bound of 500, 499 passes and 500 fails.
                if (objects >= options.bounds.maxObjects) fail("live objects " + std::to_string(objects));
                if (sequences >= options.bounds.maxSequences) fail("running sequences " + std::to_string(sequences));
                if (delayed >= options.bounds.maxDelayedCalls) fail("pending delayed calls " + std::to_string(delayed));
                if (haveBaseline && rss - result.rssBaselineMB >= options.bounds.maxRssGrowthMB)
                    fail("resident memory grew from " + mb(result.rssBaselineMB) + " MB to " + mb(rss) + " MB");
                if (options.out) {
                    *options.out << "soak " << std::fixed << std::setprecision(2) << e.time() / 3600.0
                                 << " h: objects " << objects << ", sequences " << sequences << ", delayed calls "
                                 << delayed << ", rss " << mb(rss) << " MB, prefs file "
                                 << (diskHeld ? "not checked: disk fault held" : onDisk ? "parses" : "BAD") << " ("
                                 << (onDisk ? onDisk->size() : 0) << " values), coins " << held << " = "
                                 << coins.start << " + " << coins.sumOfChanges << " over " << coins.changes
                                 << " changes, scene \"" << e.activeSceneName() << "\", scene loads "
                                 << scenes.loads << ", log lines " << e.logLines().size()
                                 << (result.failure.empty() ? "" : ", FAILED: " + result.failure) << "\n"
                                 << std::flush;
                }
            };
            while (e.time() < end && result.failure.empty()) {
                player.act();
                e.runFrame();
                ++result.frames;
                // Looks at the scene index after each frame, so reloading the level already in
                // play adds to the scene loads but not to this count.
                if (e.activeSceneIndex() != lastScene) {
                    lastScene = e.activeSceneIndex();
                    const std::string& name = e.activeSceneName();
                    if (name == "School_car_driving" || name == "GamePlay_One_Touch") ++levelScenesSeen;
                }
                // The margin keeps rounding in the summed time from pushing a check to the next
                // frame. Adding the period, rather than starting from the current time, keeps the
                // checks from drifting.
                if (e.time() + 1e-9 >= nextCheck) {
                    check();
                    nextCheck += period;
                }
            }
            player.endDiskFaultNow();
            // The run ends with a check, unless one was just made.
            if (result.failure.empty() && nextCheck - period + 1e-9 < e.time()) check();
            // The figures are copied out here because the engine, the counter and the ledger end
            // with the block.
            result.gameSeconds = e.time();
            result.sceneLoads = scenes.loads;
            result.levelLoads = levelScenesSeen;
            result.coinChanges = coins.changes;
            result.startCoins = coins.start;
            result.finalCoins = e.prefs().getInt("coins", 0);
            // The size of the whole log, whatever its lines say.
            result.errorLines = e.logLines().size();
        }
        e.removeSystem(&scenes);
    }
    resetProcessState();
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    result.passed = result.failure.empty();
    if (options.out) {
        *options.out << "soak " << (result.passed ? "passed" : "FAILED: " + result.failure) << ": "
                     << std::setprecision(2) << result.gameSeconds / 3600.0 << " h of game time in "
                     << std::setprecision(0) << result.wallSeconds << " s, " << result.frames << " frames, "
                     << result.checks << " checks; maxima: objects " << result.maxObjects << " (bound "
                     << options.bounds.maxObjects << "), sequences " << result.maxSequences << " (bound "
                     << options.bounds.maxSequences << "), delayed calls " << result.maxDelayedCalls << " (bound "
                     << options.bounds.maxDelayedCalls << "), rss " << mb(result.maxRssMB) << " MB (baseline "
                     << mb(result.rssBaselineMB) << " MB, growth bound " << mb(options.bounds.maxRssGrowthMB)
                     << " MB); " << result.clicks << " clicks, " << result.sceneLoads << " scene loads ("
                     << result.levelLoads << " into a level), " << result.pauses << " pauses, " << result.adFaults
                     << " ad faults, " << result.adsClosed << " ads closed, " << result.diskFaults
                     << " disk faults, " << result.coinChanges
                     << " coin changes (" << result.startCoins << " -> " << result.finalCoins << "), "
                     << result.errorLines << " log lines\n";
    }
    return result;
}

}  // namespace stopline
