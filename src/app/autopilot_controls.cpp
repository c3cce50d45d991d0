// The autopilot's hands on the screen: the buttons a player presses on the way to the finish, the
// robot's slider of the tutorial, and the one-touch drive control it holds and lets go.
#include <algorithm>
#include <cmath>

#include "app/autopilot.h"
#include "level/gamemanager_2.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {
constexpr float kKmh = 1 / 3.6f;
constexpr double kReaction = 0.3;      // seconds between a button appearing and the press
constexpr double kSliderHold = 5;      // the tutorial's check runs 4 s before the bar may go back
constexpr double kPedalMinPeriod = 0.12;
}  // namespace

void Autopilot::pressButtons() {
    const double now = engine_.time();
    for (auto& p : presses_) {
        GameObject* o = p.object.get();
        if (!o || !p.button) continue;
        const bool visible = o->activeInHierarchy() && p.button->enabled() && p.button->interactable;
        if (visible && !p.wasVisible) {
            p.visibleSince = now;
            p.pressed = false;
        }
        p.wasVisible = visible;
        // Once each time it comes up, after a moment to read it, as a player would.
        if (visible && !p.pressed && now - p.visibleSince >= kReaction) {
            p.pressed = true;
            if (Input* in = engine_.system<Input>()) in->click(*p.button);
            else p.button->click();
        }
    }
}

// The hands go through input, so that a recorded run repeats them.
void Autopilot::setSlider(Slider& s, float value) {
    if (Input* in = engine_.system<Input>()) in->setSlider(s, value);
    else s.setValue(value);
}

void Autopilot::slideRobot() {
    if (slideStage_ >= 2) return;  // slid there and back: nothing more to do
    GameObject* o = slider_.get();
    auto* s = o ? o->getComponent<Slider>() : nullptr;
    if (!s || !o->activeInHierarchy() || !s->interactable) return;
    const double now = engine_.time();
    if (slideStage_ == 0) {
        if (slideAt_ < 0) slideAt_ = now;
        if (now - slideAt_ < kReaction) return;
        setSlider(*s, s->maxValue);  // all the way to the right: the robot checks the car
        slideStage_ = 1;
        slideAt_ = now;
    } else if (slideStage_ == 1 && now - slideAt_ >= kSliderHold) {
        setSlider(*s, s->minValue);  // and back: the tutorial closes and the engine button comes
        slideStage_ = 2;
    }
}

void Autopilot::holdPedal(bool down) {
    if (down == pedalDown_) return;
    const double now = engine_.time();
    if (pedalChanged_ >= 0 && now - pedalChanged_ < kPedalMinPeriod) return;
    GameObject* pedal = pedal_.get();
    Input* in = engine_.system<Input>();
    if (!pedal || !in) return;
    ScreenRect r = Input::screenRect(*pedal);
    glm::vec2 centre = (r.min + r.max) * 0.5f;
    if (down)
        in->referencePointerDown(centre);
    else
        in->referencePointerUp(centre);
    pedalDown_ = down;
    pedalChanged_ = now;
}

void Autopilot::driveOneTouch() {
    GameObject* car = car_.get();
    if (!car || !car->activeInHierarchy()) return;
    auto* vc = car->getComponent<VehicleController>();
    if (!vc) return;
    if (auto* gm = Gamemanager_2::inst.get(); gm && gm->Button.get()) pedal_ = gm->Button;
    if (finished_) {
        // The game holds the control from here; a release now would take its press away.
        activity_ = "finished";
        return;
    }
    if (!controlsShown()) {
        activity_ = "waiting for the drive control";
        holdPedal(false);
        return;
    }
    if (style_ == DrivingStyle::Reckless) {
        activity_ = "holding the pedal down";
        holdPedal(true);
        return;
    }
    glm::vec2 pos = pilot::flat(car->position());
    s_ = placed_ ? route_.project(pos, s_ - 4, s_ + 30) : route_.project(pos, 0, route_.length());
    placed_ = true;
    const float v = vc->speed * kKmh;
    activity_ = "driving";
    float stopAt = 1e9f;
    float allowed = allowedSpeed(s_, v, stopAt);
    // Letting go brakes hard in this scene: hold while below the speed allowed, let go above it.
    if (v < allowed - 0.3f)
        holdPedal(true);
    else if (v > allowed + 0.4f)
        holdPedal(false);
}

}  // namespace stopline
