/*
 * Gives each test a fresh engine on the game's assets and loads the school-driving scene into it.
 * A test picks the mode, level and car through the static MainMenuState, which the scene reads
 * while loading, so the record must be written before load(). Time moves only when a test runs
 * frames, and the accessors look the objects up again on each call, so they follow a reload.
 */
#pragma once
// The real "School_car_driving" scene on a fresh engine, for the level controller's tests.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "level/gamemanager.h"
#include "level/panels_functions.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "state/selection_record.h"
#include "test_world.h"

namespace stopline::testing {

class SchoolScene : public ::testing::Test {
protected:
    void SetUp() override {
        StaticRegistry::instance().resetAll();
        VehicleController::controlType = VehicleController::ControlType::SteeringWheel;
        EngineConfig c;
        c.assetsDir = STOPLINE_ASSET_DIR;
        c.dataDir = (data_.path() / "prefs").string();
        engine_ = std::make_unique<Engine>(c);
        std::string error;
        ASSERT_TRUE(engine_->loadAssets(error)) << error;
    }
    void TearDown() override { StaticRegistry::instance().resetAll(); }

    // Loads the scene as the menu would after setting the record.
    void schoolLevel(int level, int car = 0) {
        MainMenuState::School_Car = true;
        MainMenuState::parking_mode = false;
        MainMenuState::LevelNo2 = level;
        MainMenuState::CarNo = car;
        load();
    }
    // Writes LevelNo, while schoolLevel writes LevelNo2. The other mode's index keeps its value.
    void parkingLevel(int level, int car = 0) {
        MainMenuState::School_Car = false;
        MainMenuState::parking_mode = true;
        MainMenuState::LevelNo = level;
        MainMenuState::CarNo = car;
        load();
    }
    void load() {
        std::string error;
        ASSERT_TRUE(engine_->loadSceneNow("School_car_driving", error)) << error;
    }
    void runFor(double seconds) {
        // The small tolerance keeps rounding in the summed frame times from costing an extra
        // frame.
        const double end = engine_->time() + seconds;
        while (engine_->time() < end - 1e-9) engine_->runFrame();
    }
    void runUntil(double t) {
        while (engine_->time() < t - 1e-9) engine_->runFrame();
    }

    Engine& engine() { return *engine_; }
    Gamemanager& gm() { return *Gamemanager::instance.get(); }
    panels_Functions& panels() { return *engine_->findComponent<panels_Functions>(); }
    // Follows CarNo, so it needs an index inside playercars.
    GameObject& car() { return *gm().playercars[MainMenuState::CarNo].get(); }
    Rigidbody& body() { return *car().getComponent<Rigidbody>(); }
    VehicleController& vehicle() { return *car().getComponent<VehicleController>(); }
    int sceneFaults() const {
        int n = 0;
        for (const auto& l : engine_->logLines()) n += l.rfind("scene fault", 0) == 0 ? 1 : 0;
        return n;
    }

private:
    // Declared before the engine so that it is destroyed after it: the preference directory
    // outlives its user.
    TempDir data_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace stopline::testing
