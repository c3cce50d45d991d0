/*
 * Builds the two pages of the ad consent form as a flat list of rectangles and turns a press into
 * a page change, a flipped switch or an answer to the ad network. layout() derives the list afresh
 * from optionsPage_ and purposes_, so no element outlives a change of state. press() walks that
 * same list and changes the two fields, which the next layout() shows. Once an answer has been
 * sent, reset() puts the form back to its starting state.
 */
#include "platform/services/consent_form.h"

#include "platform/services/ad_network.h"

namespace stopline {

namespace {
constexpr float kW = 1920, kH = 1080;
constexpr glm::vec2 kPanelMin{kW * 0.22f, kH * 0.16f}, kPanelMax{kW * 0.78f, kH * 0.86f};
constexpr float kButtonW = 300, kButtonH = 100, kGap = 36;

// Centres a row of equal buttons across the screen and returns the one at the zero-based slot.
// With three slots the row is 3 * 300 + 2 * 36 = 972 wide, so slot 0 starts at x = 474 and slot 1
// at 810; with two, each button is 380 wide and slot 0 starts at 562.
ConsentFormElement button(int slot, int slots, const char* label, ConsentFormElement::Action action, bool primary) {
    const float w = slots == 3 ? kButtonW : kButtonW + 80;
    const float total = slots * w + (slots - 1) * kGap;
    const float x0 = (kW - total) / 2 + slot * (w + kGap);
    const float y0 = kPanelMin.y + 50;
    ConsentFormElement e{ConsentFormElement::Kind::Button, {x0, y0}, {x0 + w, y0 + kButtonH}, label, action};
    e.primary = primary;
    return e;
}
}  // namespace

std::vector<ConsentFormElement> ConsentFormView::layout() const {
    using K = ConsentFormElement::Kind;
    using A = ConsentFormElement::Action;
    std::vector<ConsentFormElement> out;
    out.push_back({K::Panel, kPanelMin, kPanelMax, ""});
    const glm::vec2 titleMin{kPanelMin.x + 50, kPanelMax.y - 130}, titleMax{kPanelMax.x - 50, kPanelMax.y - 30};
    if (!optionsPage_) {
        out.push_back({K::Title, titleMin, titleMax, "Your privacy"});
        out.push_back({K::Body, {kPanelMin.x + 60, kPanelMin.y + 190}, {kPanelMax.x - 60, kPanelMax.y - 150}, kNotice});
        // Refusing is as easy as agreeing: the same size, the same look, side by side.
        out.push_back(button(0, 3, "Consent", A::Consent, true));
        out.push_back(button(1, 3, "Do not consent", A::Refuse, true));
        out.push_back(button(2, 3, "Manage options", A::ManageOptions, false));
        return out;
    }
    out.push_back({K::Title, titleMin, titleMax, "Manage options"});
    // Rows run downwards 140 apart, the first with its top 170 below the panel's upper edge. All
    // three elements of a row carry its purpose, but only the switch has an action.
    for (int p = 0; p < kConsentPurposeCount; ++p) {
        const ConsentPurposeText t = consentPurposeText(static_cast<ConsentPurpose>(p));
        const float top = kPanelMax.y - 170 - p * 140.f;
        ConsentFormElement title{K::SwitchTitle, {kPanelMin.x + 70, top - 60}, {kPanelMax.x - 330, top}, t.title};
        ConsentFormElement detail{K::SwitchDetail, {kPanelMin.x + 70, top - 110}, {kPanelMax.x - 330, top - 60}, t.detail};
        ConsentFormElement sw{K::Switch, {kPanelMax.x - 220, top - 100}, {kPanelMax.x - 70, top - 20}, "", A::Toggle};
        title.purpose = detail.purpose = sw.purpose = p;
        sw.on = purposes_[static_cast<size_t>(p)];
        out.push_back(title);
        out.push_back(detail);
        out.push_back(sw);
    }
    out.push_back(button(0, 2, "Back", A::Back, false));
    out.push_back(button(1, 2, "Confirm choices", A::Confirm, true));
    return out;
}

bool ConsentFormView::press(AdNetwork& net, glm::vec2 p) {
    using A = ConsentFormElement::Action;
    for (const ConsentFormElement& e : layout()) {
        // Elements without an action are passed over; otherwise the panel, first in the list,
        // would swallow each press inside it. Edges count as hits.
        if (e.action == A::None || p.x < e.min.x || p.x > e.max.x || p.y < e.min.y || p.y > e.max.y) continue;
        switch (e.action) {
            case A::Consent: net.answerConsentForm(ConsentChoice::Consent); reset(); break;
            case A::Refuse: net.answerConsentForm(ConsentChoice::Refused); reset(); break;
            case A::ManageOptions: optionsPage_ = true; break;
            // Going back leaves purposes_ alone, so the switches are as the player left them when
            // the options page is opened again.
            case A::Back: optionsPage_ = false; break;
            case A::Toggle: purposes_[static_cast<size_t>(e.purpose)] = !purposes_[static_cast<size_t>(e.purpose)]; break;
            // The answer goes out before reset(), which clears the very switches being handed
            // over.
            case A::Confirm: net.answerConsentForm(ConsentChoice::Custom, purposes_); reset(); break;
            case A::None: break;
        }
        return true;
    }
    return false;
}

void ConsentFormView::reset() {
    optionsPage_ = false;
    purposes_ = {};
}

}  // namespace stopline
