#pragma once
// The fuel gauge: starts half full when it is first shown, drains with game time, and fails the level
// (the judge's driving failure) when it runs dry. Nothing refills it; it stops once the level is
// finished or failed, so a finished level is never failed afterwards.
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

// Inherits the record static, so `fuelbar::health` is the one shared by all gauges.
class fuelbar : public Component, public fuelbarState {
public:
    STOPLINE_TYPE_NAME(fuelbar);

    // Fuel taken per second of game time, and the fill at or below which the tank counts as dry. The
    // gauge was tuned at 0.005 a frame at 60 frames a second: from half full it lasts 166 s whatever
    // the frame rate, several times the drive from the fuel zone to the finish.
    static constexpr float kDrainPerSecond = 0.005f * 60;
    static constexpr double kDryFill = 0.002;

    void awake() override;
    void update() override;

    bool ranDry() const { return ranDry_; }
    bool stopped() const { return stopped_; }

private:
    CompRef<Image> healthBar;  // the gauge image on this object
    float maxhealth = 100;
    float halfhealth = 50;
    bool ranDry_ = false;  // the failure has been started: once per gauge, not once per frame
    bool stopped_ = false;  // the level came to its result: the gauge holds what it shows

    friend void describeFuelbar(TypeBuilder<fuelbar>&);
};

}  // namespace stopline
