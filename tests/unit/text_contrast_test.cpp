// Every text of the game's scenes can be read against what it is drawn on: a contrast ratio of at
// least 4.5:1 wherever the background is an image of the interface.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "platform/ui/text_contrast.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"
#include "test_world.h"

namespace stopline::testing {

TEST(TextContrast, RatiosAsTheGuidelinesMeasureThem) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21 for
    // black and white, and equal colours give 1.
    EXPECT_NEAR(contrastRatio(Color(0, 0, 0, 1), Color(1, 1, 1, 1)), 21.0f, 1e-3f);
    EXPECT_NEAR(contrastRatio(Color(1, 1, 1, 1), Color(1, 1, 1, 1)), 1.0f, 1e-6f);
    // 0x76 is 118, and 118 / 255 = 0.4627. Its luminance is about 0.181, so 1.05 / 0.231 gives
    // 4.54, just over the 4.5 limit.
    EXPECT_NEAR(contrastRatio(Color(0.4627f, 0.4627f, 0.4627f, 1), Color(1, 1, 1, 1)), 4.54f, 0.02f) << "#767676 on white";
    Sprite gradient;
    // A gradient is judged by one flat colour, the middle of its ends: (1 + 0) / 2 = 0.5 per
    // channel.
    gradient.recipe = {{"kind", "gradient"}, {"top", {1, 1, 1}}, {"bottom", {0, 0, 0}}};
    EXPECT_EQ(spriteFill(&gradient), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(spriteFill(nullptr), Color(1));
}

TEST(TextContrast, EveryTextOfEveryScene) {
    // The driving scene is listed twice because it is checked under both settings of the mode
    // flags.
    struct Scene {
        const char* name;
        bool parking;
    } scenes[] = {{"Splash", false}, {"Main Menu", false}, {"School_car_driving", false},
                  {"School_car_driving", true}, {"GamePlay_One_Touch", false}};
    TempDir data;
    std::ostringstream faults;
    int checked = 0;
    for (const Scene& s : scenes) {
        // The reset comes before the flags are set, and both before the scene loads, so each pass
        // starts from known statics and then picks its mode.
        StaticRegistry::instance().resetAll();
        MainMenuState::School_Car = !s.parking;
        MainMenuState::parking_mode = s.parking;
        EngineConfig c;
        c.assetsDir = STOPLINE_ASSET_DIR;
        c.dataDir = (data.path() / "prefs").string();
        Engine engine(c);
        std::string error;
        ASSERT_TRUE(engine.loadAssets(error)) << error;
        ASSERT_TRUE(engine.loadSceneNow(s.name, error)) << error;
        engine.forEachObject([&](GameObject& o) {
            const Text* t = o.getComponent<Text>();
            // Text that is empty or almost fully transparent has nothing to read, so it is neither
            // measured nor counted.
            if (!t || t->text().empty() || t->color.w < 0.05f) return;
            TextBackground bg;
            std::optional<float> ratio = textContrast(o, &bg);
            if (!ratio) return;  // over the 3D view
            ++checked;
            // Faults are collected instead of failing here, so one run lists every text below the
            // limit across the scenes.
            if (*ratio < 4.5f) {
                faults << "\n  " << s.name << " | " << o.path() << " | " << *ratio << ":1 | on " << bg.on->path() << " | ink "
                       << t->color.x << " " << t->color.y << " " << t->color.z << " | ground " << bg.color.x << " "
                       << bg.color.y << " " << bg.color.z;
            }
        });
    }
    // The flags are static and would otherwise carry the last pass's mode into later tests.
    StaticRegistry::instance().resetAll();
    // Without this floor the test would also pass if no text had been measured at all.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(faults.str(), "") << "texts below 4.5:1";
}

}  // namespace stopline::testing
