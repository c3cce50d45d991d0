#pragma once
// The consent form as the player sees it: the notice with three equal choices ("Consent", "Do not
// consent", "Manage options") and the options page (one switch per purpose, all off until the player
// turns one on, then "Confirm choices" or "Back"). Laid out on the 1920 x 1080 reference screen
// (y from the bottom); the drawing and the press handling both read this layout, so what is drawn is
// what a press hits. The window draws it; no GL here.
#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/services/ad_types.h"

namespace stopline {

class AdNetwork;

struct ConsentFormElement {
    enum class Kind { Panel, Title, Body, Button, Switch, SwitchTitle, SwitchDetail } kind;
    glm::vec2 min, max;
    std::string label;
    enum class Action { None, Consent, Refuse, ManageOptions, Confirm, Back, Toggle } action = Action::None;
    int purpose = -1;   // Toggle and switch texts: which purpose
    bool on = false;    // Switch: its state
    bool primary = false;  // Button: drawn filled (the two answers are drawn alike)
};

class ConsentFormView {
public:
    // The elements of the page on screen, front last.
    std::vector<ConsentFormElement> layout() const;
    // A press at a reference position: switches the page or a purpose, or answers the form.
    // True when it hit a control.
    bool press(AdNetwork& net, glm::vec2 reference);
    // Back to the first page with every switch off: a form shown anew starts there.
    void reset();
    bool optionsPage() const { return optionsPage_; }

    static constexpr const char* kNotice =
        "Stopline keeps its data on this device only: coins, unlocked levels, cars and paint, settings, your "
        "profile and this choice. Its ad network is simulated inside the game and receives only the kind of "
        "ad, its unit id and whether ads may be personalised. Choose what it may use; you can change this at "
        "any time under Settings > Privacy options.";

private:
    bool optionsPage_ = false;
    std::array<bool, kConsentPurposeCount> purposes_{};
};

}  // namespace stopline
