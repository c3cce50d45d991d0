// The school-driving dashboard shows the speed of the car chosen now and what the seatbelt is,
// whatever changed since it last looked: the speed, the choice of car, the belt.
#include <cmath>
#include <functional>
#include <string>

#include "level/dashboard_display.h"
#include "level_scene.h"
#include "platform/ui/ui_components.h"

namespace stopline::testing {
namespace {

TEST_F(SchoolScene, DashboardShowsTheChosenCarsSpeedAndTheBelt) {
    schoolLevel(0);
    runFor(0.5);
    auto* dash = engine().findComponent<DashboardDisplay>();
    ASSERT_NE(dash, nullptr);
    ASSERT_TRUE(dash->speedText.get() && dash->beltHint.get() && dash->beltFastened.get());
    Text* other = nullptr;  // a text of the interface that is none of the dashboard's
    for (Component* c : engine().componentsOfType("Text"))
        if (c != dash->speedText.get() && c != dash->beltHint.get()) other = static_cast<Text*>(c);
    ASSERT_NE(other, nullptr);
    auto speedOf = [&](int carNo) -> float& {
        return gm().playercars[carNo]->getComponent<VehicleController>()->speed;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* speed;  // what the dial's text reads after it
        bool fastened;
    };
    const Step steps[] = {
        {"a speed", [&] { speedOf(0) = 42.4f; }, "42", false},
        {"the same again", [] {}, "42", false},
        {"backwards, rounded", [&] { speedOf(0) = -57.6f; }, "58", false},
        // The choice of car is a value of the menu's record: the tree stays as it was.
        {"another car chosen", [&] {
             speedOf(1) = 13;
             MainMenuState::CarNo = 1;
         }, "13", false},
        {"the first car's speed, no longer chosen", [&] { speedOf(0) = 80; }, "13", false},
        {"the chosen car's speed", [&] { speedOf(1) = 99.5f; }, "100", false},
        {"the belt fastened", [&] { dash->beltFastened->setActive(true); }, "100", true},
        {"the first car chosen again", [] { MainMenuState::CarNo = 0; }, "80", true},
        {"the belt opened", [&] { dash->beltFastened->setActive(false); }, "80", false},
        {"the text written by someone else", [&] { dash->speedText->setText("7"); }, "80", false},
        {"the speed shown on another text", [&] { dash->speedText = CompRef<Text>(other); }, "80", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        dash->lateUpdate();
        EXPECT_EQ(dash->speedText->text(), s.speed);
        EXPECT_EQ(dash->beltHint->text(), s.fastened ? dash->fastenedText : dash->openText);
    }
}

}  // namespace
}  // namespace stopline::testing
