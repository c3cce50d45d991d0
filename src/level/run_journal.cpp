// What the run recorder needs to know of the game: which scenes are levels, what a level is called,
// where the player car is, and which panels and hints are the judge's decisions.
#include "level/gamemanager.h"
#include "level/gamemanager_2.h"
#include "level/run_review.h"
#include "platform/replay/run_recorder.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

namespace {

std::string levelLabel() {
    if (MainMenuState::parking_mode) return "Parking " + std::to_string(MainMenuState::LevelNo + 1);
    if (MainMenuState::School_Car) {
        const int n = MainMenuState::LevelNo2;
        return n < 10 ? "School " + std::to_string(n + 1) : "Driving " + std::to_string(n - 9);
    }
    return "One touch " + std::to_string(MainMenuState::LevelNo3 + 1);
}

// A hint reads as its text where it has one.
std::string hintText(GameObject& o) {
    if (auto* t = o.getComponentInChildren<Text>(); t && !t->getText().empty()) return t->getText();
    return "";
}

RunRecorder::LevelView viewLevel(Engine&) {
    RunRecorder::LevelView v;
    auto add = [&](const ObjectRef& r, const char* kind, const std::string& what) {
        if (GameObject* o = r.get()) v.watches.push_back({o->id(), kind, what});
    };
    if (Gamemanager* g = Gamemanager::instance.get()) {
        if (GameObject* car = g->playercars[MainMenuState::CarNo].get()) v.subject = car->id();
        for (int i = 0; i < static_cast<int>(g->startscenecpnls.size()); ++i)
            if (GameObject* o = g->startscenecpnls[i].get()) v.watches.push_back({o->id(), "hint", hintText(*o)});
        add(g->losspnl, "failure", "level failed");
        add(g->fail_parking, "failure", "level failed");
        add(g->schoolCongratsPanel, "complete", "level complete");
        add(g->victorypnl, "complete", "level complete");
    } else if (Gamemanager_2* g2 = Gamemanager_2::inst.get()) {
        if (GameObject* car = g2->playercars[MainMenuState::CarNo].get()) v.subject = car->id();
        add(g2->losspnl, "failure", "level failed");
        add(g2->victorypnl, "complete", "level complete");
    }
    return v;
}

// Puts the review on the canvas of every level scene while the game plays in its window.
class ReviewInstaller : public EngineSystem {
public:
    explicit ReviewInstaller(Engine& e) : engine_(e) {}
    void sceneLoaded() override {
        if (!RunReview::installed || engine_.config().background) return;
        const std::string& scene = engine_.activeSceneName();
        const bool menu = scene == "Main Menu";
        if (scene != "School_car_driving" && scene != "GamePlay_One_Touch" && !menu) {
            RunReview::pending.reset();
            return;
        }
        GameObject* canvas = engine_.findByPath("/Canvas");
        if (!canvas) return;
        GameObject& o = engine_.createObject("RunReview", canvas);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
        o.addComponent<RunReview>().menu = menu;
    }

private:
    Engine& engine_;
};

[[maybe_unused]] const bool installed = [] {
    registerEngineSystem(950, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<ReviewInstaller>(e); });
    RunRecorder::setLevelScenes({"School_car_driving", "GamePlay_One_Touch"});
    RunRecorder::setLabeller(levelLabel);
    RunRecorder::setLevelViewer(viewLevel);
    return true;
}();

}  // namespace

}  // namespace stopline
