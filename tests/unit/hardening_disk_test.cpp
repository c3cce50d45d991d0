// The disk fails under the game mid-play: the data directory turns into a file, or the disk is full.
// The game keeps running frames and changing scenes, says so once in its log, keeps every value in
// memory, and writes them all once the disk is back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "platform/services/pref_store.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

namespace fs = std::filesystem;

// A preference file is small and regular; anything else (a link to a device) reads as nothing.
std::string readBytes(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(p, ec))) return {};
    std::ifstream in(p, std::ios::binary);
    std::string bytes(1 << 20, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

struct DiskFault {
    const char* name;
    // Made again before each step of play: the store's writer may tidy up after a failed write.
    void (*hold)(PrefStore& prefs, const fs::path& dir);
    void (*repair)(PrefStore& prefs, const fs::path& dir);
};

const DiskFault kFaults[] = {
    {"DataDirectoryReplacedByAFile",
     [](PrefStore&, const fs::path& dir) {
         std::error_code ec;
         for (int i = 0; i < 100 && !fs::is_regular_file(dir); ++i) {
             fs::remove_all(dir, ec);
             std::ofstream(dir, std::ios::binary) << "not a directory";
         }
     },
     [](PrefStore&, const fs::path& dir) {
         std::error_code ec;
         fs::remove(dir, ec);
     }},
    {"DiskFull",
     [](PrefStore& prefs, const fs::path&) { prefs.simulateDiskFull(true); },  // every write fails with ENOSPC
     [](PrefStore& prefs, const fs::path&) { prefs.simulateDiskFull(false); }},
};

void PrintTo(const DiskFault& f, std::ostream* os) { *os << f.name; }

class HardeningDiskTest : public ::testing::TestWithParam<DiskFault> {
protected:
    void SetUp() override {
        StaticRegistry::instance().resetAll();
        VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
        dir_ = root_.path() / "data";
        EngineConfig c;
        c.assetsDir = STOPLINE_ASSET_DIR;
        c.dataDir = dir_.string();
        c.recordTrace = false;
        engine_ = std::make_unique<Engine>(c);
        std::string error;
        ASSERT_TRUE(engine_->loadAssets(error)) << error;
    }
    void TearDown() override {
        engine_.reset();
        StaticRegistry::instance().resetAll();
    }

    // Frames of play; the fault, when one is held, is made again before each. The writer removes its
    // temporary file after a failed write, so for a moment the disk is not "full": a write that gets
    // through then ends the episode, and the next failure is rightly a new one. Such writes are
    // counted by the main file changing.
    void play(double seconds) {
        const double end = engine_->time() + seconds;
        while (engine_->time() < end - 1e-9) {
            if (faulty_) GetParam().hold(engine_->prefs(), dir_);
            engine_->runFrame();
            if (faulty_) noteWritesThatGotThrough();
        }
    }
    void holdFault() {
        faulty_ = true;
        GetParam().hold(engine_->prefs(), dir_);
        fileDuringFault_ = readBytes(dir_ / PrefStore::kFileName);
        episodes_ = 1;
    }
    void noteWritesThatGotThrough() {
        std::string now = readBytes(dir_ / PrefStore::kFileName);
        if (now != fileDuringFault_) {
            fileDuringFault_ = now;
            ++episodes_;
        }
    }
    void saveUnderFault() {
        GetParam().hold(engine_->prefs(), dir_);
        engine_->prefs().save();
        noteWritesThatGotThrough();
    }
    // Plays until a button is there to click, and clicks it as the player would.
    void clickWhenVisible(const std::string& path, double within) {
        const double end = engine_->time() + within;
        GameObject* o = nullptr;
        while (engine_->time() < end && !((o = engine_->findByPath(path)) && o->activeInHierarchy())) play(0.1);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path << " never became visible";
        Button* b = o->getComponent<Button>();
        ASSERT_TRUE(b && b->click()) << path << " did not take the click";
    }
    void enterSchoolLevel(int level) {
        MainMenuState::School_Car = true;
        MainMenuState::parking_mode = false;
        MainMenuState::LevelNo2 = level;
        std::string error;
        ASSERT_TRUE(engine_->loadSceneNow("School_car_driving", error)) << error;
    }
    // The engine start pays +20 coins; the pause panel's home button goes back to the menu.
    void startEngineThenGoHome() {
        clickWhenVisible("/Canvas/startenginepnl/start", 60);
        clickWhenVisible("/Canvas/playerbtn/pause", 5);
        clickWhenVisible("/Canvas/pausepanel/home", 5);
        const double end = engine_->time() + 10;
        while (engine_->time() < end && engine_->activeSceneName() != "Main Menu") play(0.1);
        ASSERT_EQ(engine_->activeSceneName(), "Main Menu");
    }
    size_t prefErrors() const {
        size_t n = 0;
        for (const auto& line : engine_->logLines())
            if (line.find("preference file") != std::string::npos) ++n;
        return n;
    }
    // What the file holds, once the writer has caught up with what the game holds (a bounded wait
    // for the background writer, not a measure of its speed).
    bool fileCatchesUp() {
        const std::string want = PrefStore::serialize(engine_->prefs().snapshot());
        for (int i = 0; i < 500; ++i) {
            std::string why;
            auto onDisk = PrefStore::parse(readBytes(dir_ / PrefStore::kFileName), &why);
            if (onDisk && PrefStore::serialize(*onDisk) == want) return true;
            engine_->runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempDir root_;
    fs::path dir_;
    std::unique_ptr<Engine> engine_;
    bool faulty_ = false;
    std::string fileDuringFault_;
    int episodes_ = 0;
};

TEST_P(HardeningDiskTest, PlayGoesOnWithOneErrorAndEverythingReachesTheFileOnceTheDiskIsBack) {
    const DiskFault& fault = GetParam();

    enterSchoolLevel(1);
    ASSERT_NO_FATAL_FAILURE(startEngineThenGoHome());
    EXPECT_EQ(engine_->prefs().getInt("coins"), 20);
    engine_->prefs().save();
    ASSERT_TRUE(fileCatchesUp());
    ASSERT_EQ(prefErrors(), 0u);

    // The disk fails. The player goes on: another level, another engine start, back home, a pause.
    holdFault();
    enterSchoolLevel(2);
    ASSERT_NO_FATAL_FAILURE(startEngineThenGoHome());
    engine_->applicationPause(true);
    play(1);
    engine_->applicationPause(false);
    saveUnderFault();  // a write that must fail, whenever the writer got to it
    play(5);
    enterSchoolLevel(3);
    ASSERT_NO_FATAL_FAILURE(startEngineThenGoHome());
    saveUnderFault();
    play(1);

    EXPECT_EQ(engine_->prefs().getInt("coins"), 60);
    // One clear error for the whole episode (almost always one; see play()).
    EXPECT_GE(prefErrors(), 1u);
    EXPECT_LE(prefErrors(), static_cast<size_t>(episodes_)) << episodes_ << " episodes";
    for (const auto& line : engine_->logLines()) {
        if (line.find("preference file") != std::string::npos) {
            EXPECT_NE(line.find((dir_ / PrefStore::kFileName).string()), std::string::npos) << line;
        }
    }
    // The file still holds the last good write.
    if (std::string(fault.name) == "DiskFull" && episodes_ == 1) {
        std::string why;
        auto stale = PrefStore::parse(readBytes(dir_ / PrefStore::kFileName), &why);
        ASSERT_TRUE(stale) << why;
        EXPECT_EQ(std::get<int32_t>(stale->at("coins")), 20);
    }

    // The disk is back: the next chance writes everything, with no more errors.
    faulty_ = false;
    fault.repair(engine_->prefs(), dir_);
    play(1);
    const size_t errorsBeforeRepair = prefErrors();
    EXPECT_TRUE(fileCatchesUp());
    EXPECT_EQ(prefErrors(), errorsBeforeRepair);

    // And a new engine on the same directory starts from those values.
    engine_.reset();
    EngineConfig c;
    c.assetsDir = STOPLINE_ASSET_DIR;
    c.dataDir = dir_.string();
    c.recordTrace = false;
    engine_ = std::make_unique<Engine>(c);
    EXPECT_EQ(engine_->prefs().getInt("coins"), 60);
    EXPECT_TRUE(engine_->logLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, HardeningDiskTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stopline::testing
