/*
 * Turns slider positions into robot movement and tutorial steps. The three ops read the slider
 * through value() and change the tutorial's objects, most of them held by Gamemanager, only at
 * their own thresholds. Reaching 1 starts a sequence that, after a wait, shows the panels and
 * markers which robotclose() and robotdumkmy() later hide.
 */
#include "frontend/slider_control.h"

#include "level/gamemanager.h"
#include "platform/scene/field_traits.h"
#include "platform/media/render_components.h"
#include "state/selection_record.h"

namespace stopline {

void sliderControl::start() { slider = CompRef<Slider>(gameObject().getComponent<Slider>()); }

float sliderControl::value() {
    // An event can come before start when the slider is moved by the game in the same frame.
    if (!slider) start();
    return slider->value();
}

void sliderControl::moveRobot(float v) const {
    if (auto* a = robot.getComponent<Animator>())
        a->setFloat("PositionValus", v);
    else
        reportSceneFault("sliderControl.robot has no Animator");
}

ObjectRef sliderControl::marker(int c) const {
    Gamemanager& gm = *Gamemanager::instance;
    GameObject* level = gm.levelContents[MainMenuState::LevelNo2].get();
    if (!level) {
        reportSceneFault("the current level has no object for the tutorial markers");
        return {};
    }
    // A level object without a first child gives an empty reference, not a reported fault.
    ObjectRef markers = level->child(0);
    return markers ? markers.child(c) : ObjectRef{};
}

void sliderControl::robotpositioncontoller() {
    const float v = value();
    moveRobot(v);
    // At 0.99 the robot has moved but the panels stay as they are.
    if (v != 1.0f) return;  // only the exact end advances the tutorial
    Gamemanager& gm = *Gamemanager::instance;
    gm.All_pnls[8].hide();
    gm.All_pnls[9].show();
    if (GameObject* first = gm.All_Slides[0].get()) {
        // Only these three children go now; slide 0 itself stays until the sequence hides it after
        // the wait.
        for (int c = 0; c < 3; ++c) first->child(c).hide();
    } else {
        reportSceneFault("tutorial slide 0 is missing");
    }
    gm.All_Slides[1].hide();
    gm.All_Slides[2].show();
    // The name must match the one registered for the sequence at the end of the file.
    startSequence("robotpositioncontoller_call");
}

Sequence sliderControl::robotpositioncontoller_call() {
    co_await wait(4);
    // Fetched after the wait, so the steps below use the instance current at that moment.
    Gamemanager& gm = *Gamemanager::instance;
    gm.All_pnls[9].hide();
    gm.All_Slides[2].hide();
    gm.All_Slides[3].show();
    gm.All_Slides[0].hide();
    gm.All_pnls[10].show();
    gm.All_pnls[11].show();
    marker(0).hide();
    marker(1).show();
    marker(2).show();
}

void sliderControl::robotclose() {
    const float v = value();
    moveRobot(v);
    if (v != 0.0f) return;
    Gamemanager& gm = *Gamemanager::instance;
    gm.Start_engine_btn.show();
    gm.All_pnls[10].hide();
    gm.All_pnls[11].hide();
    gm.All_Slides[3].hide();
    marker(1).hide();
}

void sliderControl::robotdumkmy() {
    // Does not move the robot; marker 2 stays at 0.95 and goes at 0.9 or lower.
    if (value() <= 0.9f) marker(2).hide();
}

STOPLINE_COMPONENT(sliderControl) {
    t.field("slider", &sliderControl::slider).field("robot", &sliderControl::robot);
    t.op("robotpositioncontoller", &sliderControl::robotpositioncontoller)
        .op("robotclose", &sliderControl::robotclose)
        .op("robotdumkmy", &sliderControl::robotdumkmy)
        .sequence("robotpositioncontoller_call", &sliderControl::robotpositioncontoller_call);
}

}  // namespace stopline
