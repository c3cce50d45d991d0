// The one-touch scene on the real assets: what the controller builds at scene start, the judge's
// finish take-over where scenarios cannot look (poses, the simulated press), the scene data every
// level needs, and the judge and route on their own where the scene data is missing.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "level/gamemanager_2.h"
#include "level/one_touch_route.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui_components.h"
#include "rules/gameplay_one_touch.h"
#include "state/selection_record.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

constexpr const char* kScene = "GamePlay_One_Touch";

// An engine on the game's own assets with the one-touch scene loaded for a level and a car.
class OneTouchScene : public ::testing::Test {
protected:
    void SetUp() override { StaticRegistry::instance().resetAll(); }

    // `before` runs on the new engine before the scene loads.
    void load(int level, int car = 0, int control = 0, const std::function<void()>& before = {}) {
        engine_.reset();  // one engine at a time
        StaticRegistry::instance().resetAll();
        MainMenuState::LevelNo3 = level;
        MainMenuState::CarNo = car;
        EngineConfig c;
        c.assetsDir = STOPLINE_ASSET_DIR;
        engine_ = std::make_unique<Engine>(c);
        std::string error;
        ASSERT_TRUE(engine_->loadAssets(error)) << error;
        Prefs::setInt(keys::Control, control);
        if (before) before();
        ASSERT_TRUE(engine_->loadSceneNow(kScene, error)) << error;
        gm_ = Gamemanager_2::inst.get();
        ASSERT_NE(gm_, nullptr);
    }
    GameObject& obj(const std::string& path) {
        GameObject* o = engine_->findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    GameObject& car() { return *gm_->chosenCar().get(); }
    Gameplay_one_Touch& judge() { return *car().getComponent<Gameplay_one_Touch>(); }
    GameObject& levelObject() { return *gm_->levelContents[MainMenuState::LevelNo3].get(); }
    GameObject& childNamed(GameObject& parent, const std::string& name) {
        for (int i = 0; i < parent.childCount(); ++i)
            if (GameObject* c = parent.child(i).get(); c && c->name == name) return *c;
        throw std::runtime_error(parent.path() + " has no child " + name);
    }
    int faults() const {
        int n = 0;
        for (const auto& l : engine_->logLines()) n += l.find("scene fault") != std::string::npos;
        return n;
    }

    std::unique_ptr<Engine> engine_;
    Gamemanager_2* gm_ = nullptr;
};

void expectSamePose(const GameObject& a, const GameObject& b) {
    EXPECT_NEAR(glm::distance(a.position(), b.position()), 0.0f, 1e-4f) << a.path() << " vs " << b.path();
    EXPECT_NEAR(std::abs(glm::dot(a.rotation(), b.rotation())), 1.0f, 1e-5f) << a.path() << " vs " << b.path();
}

TEST_F(OneTouchScene, EveryLevelPutsTheChosenCarOnItsStartPointWithTheSteeringWheel) {
    struct Case {
        int level, car;
    };
    for (Case k : {Case{0, 0}, Case{1, 4}, Case{2, 2}, Case{3, 1}, Case{4, 3}}) {
        SCOPED_TRACE("level " + std::to_string(k.level) + " car " + std::to_string(k.car));
        // The player chose the arrow buttons in the menu.
        VehicleController::controlType = VehicleController::ControlType::ArrowButtons;
        load(k.level, k.car, 1);
        EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
        expectSamePose(car(), *gm_->startpos[k.level].get());
        for (int c = 0; c < gm_->playercars.size(); ++c)
            EXPECT_EQ(gm_->playercars[c]->activeSelf(), c == k.car) << "car " << c;
        for (int l = 0; l < gm_->levelContents.size(); ++l)
            EXPECT_EQ(gm_->levelContents[l]->activeSelf(), l == k.level) << "level " << l;
        // The city was created from its template.
        EXPECT_NE(engine_->findByPath("/City/Roads"), nullptr);
        // The judge on the shown car is the current one, with its strikes reset.
        EXPECT_EQ(Gameplay_one_Touch::instgame.get(), &judge());
        EXPECT_EQ(faults(), 0);
    }
}

TEST_F(OneTouchScene, JudgeCreationResetsTheStrikesAndTheTimeScale) {
    load(0, 0, 0, [] {
        Gameplay_one_TouchState::failcount = 2;
        engine().setTimeScale(0.5f);
    });
    EXPECT_EQ(Gameplay_one_TouchState::failcount, 0);
    EXPECT_FLOAT_EQ(engine_->timeScale(), 1.0f);
}

TEST_F(OneTouchScene, FinishPutsTheCarOnTheRepositioningPointAndPressesTheButtonObject) {
    load(3);
    // A button object that reports the press it is sent.
    GameObject& probe = engine_->createObject("PressProbe");
    probe.addComponent<RectTransform>();
    auto& trigger = probe.addComponent<PointerTrigger>();
    gm_->Button = ObjectRef(&probe);

    GameObject& finish = childNamed(levelObject(), "Finish");
    judge().onTriggerStay(finish);
    expectSamePose(car(), *gm_->speed_car_pos[3].get());
    EXPECT_TRUE(trigger.held) << "the simulated pointer-down reached the Button object";
    EXPECT_EQ(judge().cube, ObjectRef(&finish));
    EXPECT_EQ(faults(), 0);
}

TEST_F(OneTouchScene, TheCarCameraRigSitsBehindTheChosenCarAndLooksAtIt) {
    load(2, 4);
    for (int i = 0; i < 10; ++i) engine_->runFrame();
    GameObject& cam = *gm_->drivecam.get();
    const glm::vec3 toCar = car().position() - cam.position();
    EXPECT_LT(glm::dot(-toCar, car().forward()), -5.0f) << "behind the car";
    EXPECT_GT(cam.position().y, car().position().y + 1.0f) << "above it";
    EXPECT_GT(glm::dot(glm::normalize(toCar), cam.forward()), 0.95f) << "looking at it";
}

// Every level's scene data: what the controller, the judge and the route need.
TEST_F(OneTouchScene, EachLevelHasItsRouteZonesObstaclesAndPoints) {
    load(0);
    ASSERT_EQ(gm_->levelContents.size(), 5);
    ASSERT_EQ(gm_->startpos.size(), 5);
    ASSERT_EQ(gm_->speed_car_pos.size(), 5);
    ASSERT_EQ(gm_->playercars.size(), 5);
    for (int l = 0; l < 5; ++l) {
        SCOPED_TRACE("level " + std::to_string(l));
        GameObject& level = *gm_->levelContents[l].get();
        GameObject& route = childNamed(level, "route");
        EXPECT_GE(route.childCount(), 2);
        int checkpoints = 0, instructions = 0, finishes = 0, obstacles = 0;
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            auto* box = o.getComponent<BoxCollider>();
            if (o.name == "checkpoint" || o.name == "instration" || o.name == "Finish") {
                ASSERT_NE(box, nullptr) << o.path();
                EXPECT_TRUE(box->isTrigger()) << o.path();
            }
            checkpoints += o.name == "checkpoint";
            instructions += o.name == "instration";
            if (o.name == "Finish") {
                ++finishes;
                ASSERT_GE(o.childCount(), 1);
                EXPECT_FALSE(o.child(0)->activeSelf()) << "the first child shows only at the finish";
            }
            if (o.tag == "fail") {
                ++obstacles;
                ASSERT_NE(box, nullptr) << o.path();
                EXPECT_FALSE(box->isTrigger()) << o.path();
            }
            for (int i = 0; i < o.childCount(); ++i) walk(*o.child(i).get());
        };
        walk(level);
        EXPECT_GE(checkpoints, 2);
        EXPECT_EQ(instructions, 1);
        EXPECT_EQ(finishes, 1);
        EXPECT_GE(obstacles, 3);
        // The car leaves the finish along the road: the repositioning point lies ahead of the zone.
        GameObject& finish = childNamed(level, "Finish");
        GameObject& leave = *gm_->speed_car_pos[l].get();
        EXPECT_GT(glm::dot(leave.position() - finish.position(), leave.forward()), 0.0f);
    }
    for (int c = 0; c < 5; ++c) {
        GameObject& carObj = *gm_->playercars[c].get();
        SCOPED_TRACE(carObj.path());
        EXPECT_NE(carObj.getComponent<Rigidbody>(), nullptr);
        EXPECT_NE(carObj.getComponent<VehicleController>(), nullptr);
        EXPECT_NE(carObj.getComponent<OneTouchRoute>(), nullptr);
        auto* j = carObj.getComponent<Gameplay_one_Touch>();
        ASSERT_NE(j, nullptr);
        EXPECT_GE(j->heaalthbar.size(), 3);
        EXPECT_GE(j->sprites.size(), 1);
        EXPECT_GE(j->effects.size(), 1);
        GameObject* drive = j->streeing.get();
        ASSERT_NE(drive, nullptr);
        EXPECT_NE(drive->getComponent<DriveControl>(), nullptr);
        EXPECT_NE(drive->getComponent("Streeing"), nullptr);
        EXPECT_NE(drive->getComponent<PointerTrigger>(), nullptr);
    }
}

TEST_F(OneTouchScene, EverythingUnderTheCanvasIsPlacedOnTheReferenceScreen) {
    load(0);
    GameObject& canvas = obj("/Canvas");
    ASSERT_NE(canvas.getComponent<Canvas>(), nullptr);
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        EXPECT_NE(o.getComponent<RectTransform>(), nullptr) << o.path();
        for (int i = 0; i < o.childCount(); ++i) walk(*o.child(i).get());
    };
    walk(canvas);
}

// The asset store keeps one asset per name: a list that declares a name another list has already
// silently replaces it. The one-touch list must only add names of its own.
TEST(OneTouchAssets, TheAssetListReusesSharedNamesInsteadOfRedeclaringThem) {
    namespace fs = std::filesystem;
    auto names = [](const fs::path& p) {
        std::set<std::string> out;
        nlohmann::json j = nlohmann::json::parse(std::ifstream(p));
        for (auto it = j.begin(); it != j.end(); ++it)
            for (const auto& e : it.value()) out.insert(it.key() + ":" + e["name"].get<std::string>());
        return out;
    };
    const fs::path dir = STOPLINE_ASSET_DIR;
    const std::set<std::string> mine = names(dir / "onetouch.assets.json");
    ASSERT_FALSE(mine.empty());
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string f = e.path().filename().string();
        if (!f.ends_with(".assets.json") || f == "onetouch.assets.json") continue;
        for (const std::string& n : names(e.path())) EXPECT_EQ(mine.count(n), 0u) << n << " is also in " << f;
    }
}

// ---- the judge and the route on a scene of their own, with no controller ----

const char* kBareScene = R"({"objects": [
  {"name": "Face", "components": [{"type": "Image", "enabled": false}]},
  {"name": "Drive", "components": [{"type": "DriveControl"}, {"type": "PointerTrigger"}]},
  {"name": "Car", "components": [
     {"type": "Rigidbody", "drag": 0.01}, {"type": "VehicleController"},
     {"type": "Gameplay_one_Touch", "imageemoji": "Face", "streeing": "Drive"},
     {"type": "OneTouchRoute", "control": "Drive"}]},
  {"name": "Finish"},
  {"name": "Cone", "tag": "fail"}
]})";

TEST(OneTouchJudgeAlone, MissingSceneDataIsLoggedAndNeverStopsTheRules) {
    TestWorld w({{"Bare", kBareScene}});
    w.load("Bare");
    auto* j = w.obj("/Car").getComponent<Gameplay_one_Touch>();
    ASSERT_NE(j, nullptr);
    for (int i = 0; i < 3; ++i) j->onCollisionEnter(w.obj("/Cone"));
    EXPECT_EQ(Gameplay_one_TouchState::failcount, 3);
    EXPECT_EQ(j->runningSequences("failcall"), 1);
    // A finish zone without a collider or a first child, and no controller to take the car over.
    j->onTriggerStay(w.obj("/Finish"));
    EXPECT_EQ(Prefs::getInt(keys::coins), 500);
    EXPECT_FLOAT_EQ(w.obj("/Car").getComponent<VehicleController>()->maxspeed, 2500);
    EXPECT_TRUE(w.obj("/Drive").getComponent<DriveControl>()->pressed);
    w.frames(60 * 8);
    EXPECT_FALSE(w.obj("/Car").activeSelf()) << "the failure still ran to its end";
    int faults = 0;
    for (const auto& l : w.engine().logLines()) faults += l.find("scene fault") != std::string::npos;
    EXPECT_GT(faults, 0);
    // The route has nothing to follow: the wheel stays straight.
    EXPECT_FLOAT_EQ(w.obj("/Car").getComponent<VehicleController>()->steer, 0);
}

TEST(OneTouchRouteSteering, TurnsTowardsThePointAndClampsAtFullLock) {
    struct Case {
        glm::vec3 heading, target;
        float expected;
    };
    const glm::vec3 at(10, 0, 10);
    for (Case k : {Case{{0, 0, 1}, {10, 0, 30}, 0.0f},        // straight ahead
                   Case{{0, 0, 1}, {20, 0, 20}, 1.0f},        // 45 degrees to the right: past full lock
                   Case{{0, 0, 1}, {0, 0, 20}, -1.0f},        // 45 degrees to the left
                   Case{{1, 0, 0}, {30, 0, 10 - 5.3589f}, 0.5f},  // 15 degrees right of a heading +x
                   Case{{0, 0, 1}, {10, 0, -5}, 1.0f},        // right behind: turn, never divide by zero
                   Case{{0, 0, 1}, {10, 0, 10}, 0.0f}}) {     // on the point itself
        EXPECT_NEAR(OneTouchRoute::steerTowards(at, k.heading, k.target, 30), k.expected, 1e-3f)
            << "heading " << k.heading.x << "," << k.heading.z << " target " << k.target.x << "," << k.target.z;
    }
}

}  // namespace
}  // namespace stopline::testing
