#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace stopline {

// Plain value types of the advertising interface (the simulated network in ad_network.h).

enum class AdKind { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
inline constexpr int kAdKindCount = 5;

// What the network records for every request; the names are those of the trace and of `ads count`.
enum class AdOperation { ConsentUpdate, ConsentForm, Initialize, Load, Show, Hide, Destroy };
inline constexpr int kAdOperationCount = 7;

// Outcome of the simulated consent service when nobody is at the screen to answer its form. Ok: the
// player presses "Consent". Refused: the player presses "Do not consent" (ads are still requested, but
// without personal data). Denied: the flow completes without error, but ads may not be requested at
// all. Ask: the form waits for an answer (AdNetwork::answerConsentForm), as in the window.
enum class ConsentOutcome { Ok, Error, FormError, Denied, Refused, Ask };

// The player's answer on the consent form.
enum class ConsentChoice { None, Consent, Refused, Custom };

// The purposes the form's "Manage options" page lists, each with a switch that starts off.
enum class ConsentPurpose { StoreOnDevice, PersonalisedAds, MeasureAds };
inline constexpr int kConsentPurposeCount = 3;
struct ConsentPurposeText {
    const char* title;
    const char* detail;
};
ConsentPurposeText consentPurposeText(ConsentPurpose purpose);

// The seven screen anchors of a banner view.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// "banner", "interstitial", "rewarded", "rewarded_interstitial", "app_open".
std::string_view adKindName(AdKind kind);
std::optional<AdKind> parseAdKind(std::string_view name);
// "consent_update", "consent_form", "initialize", "load", "show", "hide", "destroy".
std::string_view adOperationName(AdOperation op);
std::optional<AdOperation> parseAdOperation(std::string_view name);
// "ok", "error", "form-error", "denied", "refused", "ask".
std::string_view consentOutcomeName(ConsentOutcome outcome);
std::optional<ConsentOutcome> parseConsentOutcome(std::string_view name);
// "top", "bottom", "top_left", "top_right", "bottom_left", "bottom_right", "center".
std::string_view adPositionName(AdPosition position);

// A banner size as the game asks for it. Sizes whose width or height the network chooses (adaptive,
// smart) are resolved against the screen when the banner is drawn (AdNetwork::resolveSize).
struct AdSize {
    enum class Type { Standard, MediumRectangle, Custom, AnchoredAdaptive, Smart };
    static constexpr int kFullWidth = -1;  // adaptive width: the whole screen width

    Type type = Type::Standard;
    int width = 320;
    int height = 50;  // 0: chosen by the network

    static AdSize banner() { return {Type::Standard, 320, 50}; }
    static AdSize mediumRectangle() { return {Type::MediumRectangle, 300, 250}; }
    static AdSize custom(int width, int height) { return {Type::Custom, width, height}; }
    // Anchored adaptive size for the current screen orientation; `width` may be kFullWidth.
    static AdSize anchoredAdaptive(int width) { return {Type::AnchoredAdaptive, width, 0}; }
    static AdSize smartBanner() { return {Type::Smart, kFullWidth, 0}; }

    bool operator==(const AdSize&) const = default;
};

enum class AdErrorCode {
    NoFill,                   // the network had no ad for the request
    Expired,                  // the held ad may no longer be shown
    AlreadyShown,             // a full-screen ad shows once
    AnotherAdShowing,         // one full-screen ad at a time
    ConsentInfoUpdateFailed,  // the consent information could not be updated
    ConsentFormFailed,        // the consent form could not be loaded or shown
};

struct AdError {
    AdErrorCode code = AdErrorCode::NoFill;
    std::string message;  // one readable line, e.g. for the error log
};

// Passed to the reward callback of the rewarded kinds.
struct AdReward {
    std::string type = "reward";
    double amount = 1;
};

// An ad request. The game adds nothing to it (no keywords, no extras).
struct AdRequest {};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

// Passed to the initialisation callback; the game does not inspect it.
struct InitializationStatus {
    bool complete = true;
};

// One banner on screen, for the desktop drawing: its anchor, the size it was asked with, the size it
// takes in screen units and its unit id.
struct BannerOnScreen {
    AdPosition position = AdPosition::Top;
    AdSize size;
    int width = 0;
    int height = 0;
    std::string unitId;
};

}  // namespace stopline
