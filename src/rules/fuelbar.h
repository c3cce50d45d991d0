#pragma once
// The fuel gauge: starts half full when it is first shown, drains a little every frame, and fails the
// level (the judge's driving failure) when it runs dry. Nothing refills it.
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

// Inherits the record static, so `fuelbar::health` is the one shared by all gauges.
class fuelbar : public Component, public fuelbarState {
public:
    STOPLINE_TYPE_NAME(fuelbar);

    // Fuel taken per rendered frame, and the fill at or below which the tank counts as dry. The drain is
    // per frame as the gauge was tuned: from half full it lasts 166 s at 60 frames per second and still
    // 69 s at 144, several times the drive from the fuel zone to the finish.
    static constexpr float kDrainPerFrame = 0.005f;
    static constexpr double kDryFill = 0.002;

    void awake() override;
    void update() override;

    bool ranDry() const { return ranDry_; }

private:
    CompRef<Image> healthBar;  // the gauge image on this object
    float maxhealth = 100;
    float halfhealth = 50;
    bool ranDry_ = false;  // the failure has been started: once per gauge, not once per frame

    friend void describeFuelbar(TypeBuilder<fuelbar>&);
};

}  // namespace stopline
