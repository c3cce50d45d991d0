#pragma once
// The robot slider of the driving-mode tutorial (level 12): the slider moves the robot through its
// animator; pushed fully right it advances the tutorial, pulled fully back it closes it.
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"

namespace stopline {

class sliderControl : public Component {
public:
    STOPLINE_TYPE_NAME(sliderControl);
    CompRef<Slider> slider;  // the slider on this object, taken at start
    ObjectRef robot;         // its animator has the float "PositionValus"

    void start() override;

    void robotpositioncontoller();
    void robotclose();
    void robotdumkmy();
    Sequence robotpositioncontoller_call();

private:
    float value();
    void moveRobot(float v) const;
    // The first child of the current level's object: the tutorial markers 0, 1 and 2.
    ObjectRef marker(int c) const;
};

}  // namespace stopline
