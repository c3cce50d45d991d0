// The glides of the real school-driving scene: the car turns to the target at once and moves onto it
// along the in-out-sine curve in 1.2 s while its sequence goes on: the finish of level 2 and the two
// scripted stops of level 4.
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "level/gamemanager.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/type_registry.h"
#include "rules/gameplaynew.h"
#include "state/selection_record.h"

namespace stopline {
namespace {

class GlideTest : public ::testing::Test {
protected:
    // Loads the level, skips its intro and clears the car's way of the level's other zones (the car
    // stands at the start, and a glide from there would cross them).
    void startLevel(int level) {
        StaticRegistry::instance().resetAll();
        MainMenuState::School_Car = true;
        MainMenuState::LevelNo2 = level;
        EngineConfig config;
        config.assetsDir = STOPLINE_ASSET_DIR;
        config.recordTrace = false;
        engine = std::make_unique<Engine>(config);
        std::string error;
        ASSERT_TRUE(engine->loadAssets(error)) << error;
        ASSERT_TRUE(engine->loadSceneNow("School_car_driving", error)) << error;
        gm = Gamemanager::instance.get();
        gm->Skip();
        runFor(3.5);
        car = gm->playercars[0].get();
        ASSERT_TRUE(car && car->activeInHierarchy());
        judge = car->getComponent<Gameplaynew>();
        ASSERT_NE(judge, nullptr);
        gm->levelContents[level]->find("rules")->hide();
    }
    GameObject& zone(int level, const std::string& path) {
        GameObject* z = gm->levelContents[level]->find(path).get();
        if (!z) throw std::runtime_error("no zone " + path);
        return *z;
    }
    void runFor(double s) {
        double end = engine->time() + s;
        while (engine->time() < end - 1e-9) engine->runFrame();
    }
    // Starts the glide with `begin`, which must start it `delay` seconds later, and follows it.
    void expectGlide(const std::function<void()>& begin, double delay, GameObject& target) {
        glm::vec3 from = car->position();
        begin();
        runFor(delay);
        double start = engine->time();
        EXPECT_NEAR(std::abs(glm::dot(car->rotation(), target.rotation())), 1.0f, 1e-5f);
        glm::vec3 way = target.position() - from;
        for (double u : {0.25, 0.5, 0.75, 1.0}) {
            while (engine->time() < start + u * Gameplaynew::kGlideSeconds - 1e-9) engine->runFrame();
            float covered = glm::dot(car->position() - from, way) / glm::dot(way, way);
            EXPECT_NEAR(covered, (1 - std::cos(std::numbers::pi * u)) / 2, 0.02) << "at u = " << u;
        }
        EXPECT_LT(glm::length(car->position() - target.position()), 0.05f) << "it rests on the target";
    }

    std::unique_ptr<Engine> engine;
    Gamemanager* gm = nullptr;
    GameObject* car = nullptr;
    Gameplaynew* judge = nullptr;
};

TEST_F(GlideTest, FinishOfLevel2EndsOnItsFinishPoint) {
    startLevel(2);
    expectGlide([&] { judge->onTriggerEnter(zone(2, "Finish")); }, 0, *gm->Targetfinish[2]);
    runFor(0.3);
    EXPECT_TRUE(gm->schoolCongratsPanel->activeSelf()) << "the sequence went on during the glide";
}

TEST_F(GlideTest, ScriptedStopsOfLevel4ParkOnTheirTargets) {
    startLevel(4);
    auto* vc = car->getComponent<VehicleController>();
    vc->frozen = true;
    vc->speed = 0;
    expectGlide([&] { judge->onTriggerStay(zone(4, "rules/peoplemove")); }, 2, *gm->Targetlvl5);
    runFor(12);
    expectGlide([&] { judge->onTriggerStay(zone(4, "rules/peoplemove2")); }, 2, *gm->Targetlvl5of2);
}

}  // namespace
}  // namespace stopline
