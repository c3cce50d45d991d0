// The player's consent answer survives a restart of the game on the same data directory, and the
// form is not shown again for the same notice.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/scene/type_registry.h"
#include "platform/services/ad_network.h"
#include "platform/services/pref_store.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

struct GameRun {
    explicit GameRun(const std::filesystem::path& dir, ConsentOutcome outcome) {
        StaticRegistry::instance().resetAll();
        EngineConfig c;
        c.assetsDir = STOPLINE_ASSET_DIR;
        c.dataDir = dir.string();
        c.recordTrace = false;
        engine = std::make_unique<Engine>(c);
        std::string error;
        EXPECT_TRUE(engine->loadAssets(error)) << error;
        engine->adNetwork().setConsentOutcome(outcome);
        engine->loadScene(0);
    }
    ~GameRun() {
        engine.reset();
        StaticRegistry::instance().resetAll();
    }
    // Frames until the first scene has handed over (or the limit), noting whether the form showed.
    void untilSplash(double limit) {
        while (engine->time() < limit && engine->activeSceneName() != "Splash") {
            engine->runFrame();
            formSeen = formSeen || engine->adNetwork().consentFormShowing();
        }
    }
    std::unique_ptr<Engine> engine;
    bool formSeen = false;
};

TEST(ConsentRestart, TheStoredRefusalHoldsOnTheNextStartWithoutAskingAgain) {
    TempDir root;
    const auto dir = root.path() / "data";
    {
        GameRun first(dir, ConsentOutcome::Ask);
        first.untilSplash(3);
        ASSERT_TRUE(first.formSeen);
        ASSERT_EQ(first.engine->activeSceneName(), "Start") << "the form waits for the player";
        ASSERT_TRUE(first.engine->adNetwork().answerConsentForm(ConsentChoice::Refused));
        first.untilSplash(6);
        ASSERT_EQ(first.engine->activeSceneName(), "Splash");
        first.engine->prefs().save();
    }
    GameRun second(dir, ConsentOutcome::Ask);  // nobody would answer a form now
    second.untilSplash(4);
    EXPECT_FALSE(second.formSeen);
    EXPECT_EQ(second.engine->activeSceneName(), "Splash");
    EXPECT_TRUE(second.engine->adNetwork().canRequestAds());
    EXPECT_FALSE(second.engine->adNetwork().personalisedAds());
    EXPECT_EQ(second.engine->prefs().getString(ConsentRecord::kChoiceKey, ""), "refused");
}

}  // namespace
}  // namespace stopline::testing
