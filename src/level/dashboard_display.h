#pragma once
// The school-driving dashboard: a speed needle and the speed in km/h of the chosen car, the fuel level
// while the level has a tank to watch, and the seatbelt light, lit until the belt is fastened. It only
// reads the game (the chosen car, the fuel gauge, the seatbelt buttons) and draws nothing else.
#include <string>

#include "level/found_component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"

namespace stopline {

class VehicleController;

class DashboardDisplay : public Component {
public:
    STOPLINE_TYPE_NAME(DashboardDisplay);
    ObjectRef needle;          // turned about its centre: from -sweep/2 (stopped) to +sweep/2 (topSpeed)
    CompRef<Text> speedText;   // the speed, whole km/h
    CompRef<Image> beltLight;  // lit while the belt is open
    ObjectRef beltFastened;    // active once the belt is fastened (the unfasten button)
    CompRef<Text> beltHint;    // the seatbelt panel's line: says what the belt is
    std::string openText = "Fasten your seatbelt!";
    std::string fastenedText = "Seatbelt fastened";
    CompRef<Image> fuelLight;  // the tank's level, shown while `fuelBar` is
    ObjectRef fuelBar;
    CompRef<Image> fuelGauge;
    float topSpeed = 180;      // km/h at the dial's end
    float sweep = 240;         // degrees from the dial's start to its end
    Color lit{0.95f, 0.2f, 0.15f, 1};
    Color unlit{0.35f, 0.75f, 0.4f, 1};

    void lateUpdate() override;

private:
    ObjectId carSeen_;
    uint64_t carSeenAt_ = 0;
    VehicleController* carController_ = nullptr;
    FoundComponent<Text> speedText_, beltHint_;
    FoundComponent<Image> beltLight_, fuelLight_, fuelGauge_;
    // The needle's turn for the angle it was last worked out for (a function of the angle alone).
    bool needleKnown_ = false;
    float needleDegrees_ = 0;
    glm::quat needleTurn_{1, 0, 0, 0};
};

}  // namespace stopline
