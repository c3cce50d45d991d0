#pragma once
// Components that panels carry so that an advertisement is asked for when the panel opens (and, for
// two of them, withdrawn when it closes). Each forwards to one operation of the ad manager's
// instance and does nothing when there is none. They have no fields.
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace stopline {

// Full-width adaptive banner at the top; it stays after the panel closes.
class AdaptiveBannerAd : public Component {
public:
    STOPLINE_DATA_NAME("Addptive");
    void onEnable() override;
};

// Marks the splash screen's objects; no behaviour.
class addssplash : public Component {
public:
    STOPLINE_TYPE_NAME(addssplash);
};

class appopen : public Component {
public:
    STOPLINE_TYPE_NAME(appopen);
    void onEnable() override;
};

// Only hides: the whole top-right group.
class Banner : public Component {
public:
    STOPLINE_TYPE_NAME(Banner);
    void onEnable() override;
};

// An interstitial one second after the panel opens; every opening starts its own wait.
class interstitial : public Component {
public:
    STOPLINE_TYPE_NAME(interstitial);
    void onEnable() override;
    Sequence adss_call();
};

// Medium rectangle at the bottom left while the panel is open.
class RectangleBannerAd : public Component {
public:
    STOPLINE_DATA_NAME("Reactangular");
    void onEnable() override;
    void onDisable() override;
};

class Rewarded : public Component {
public:
    STOPLINE_TYPE_NAME(Rewarded);
    void onEnable() override;
};

// Standard banner at the top right while the panel is open.
class Small_right : public Component {
public:
    STOPLINE_TYPE_NAME(Small_right);
    void onEnable() override;
    void onDisable() override;
};

}  // namespace stopline
