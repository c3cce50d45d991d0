#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/ad_types.h"

namespace stopline {

// The advertising network and its consent service, as the game's ad manager and consent gate call
// them, with a simulated network behind the calls.
//
// Behaviour of the simulation:
// - Every completion and event arrives later, through `AdNetworkHooks::post` (the engine's queue on
//   the main thread), never inside the call that caused it. Loads take the latency of their kind
//   (default 0.5 s); consent and initialisation take the service latency (default 0.5 s); ad events
//   (impression, closed, reward, failed-to-show) take the event delay (default 0: the next run of the
//   queue). Whether a load fills, and its latency, are decided when the request is made.
// - Every request is recorded (operation, kind, unit id), counted, and passed to `record`. Consent and
//   initialisation requests carry an empty kind and unit id.
// - Handles are owned by the caller (std::shared_ptr). The network keeps only weak references, except
//   to the full-screen ad on screen (see FullScreenAd). A handle that the caller destroys or releases
//   receives no further events; events still queued for it are dropped when they come due.
// - Handlers are std::function members. An event calls a copy of the handler while holding the
//   handle, so a handler may destroy or release its own ad, or reassign its handlers.
// - Destroying the AdNetwork drops every pending completion and event; handles left with the caller
//   stay valid and do nothing.

class AdNetwork;
namespace detail {
struct AdNetworkCore;
}

// Engine services that the network uses; injected, so the network needs no engine type.
struct AdNetworkHooks {
    // Runs fn on the main thread after a delay of game time. Required.
    std::function<void(double delaySeconds, std::function<void()>)> post;
    // One recorded request: the trace line "ad op kind unit". Optional.
    std::function<void(const std::string& op, const std::string& kind, const std::string& unitId)> record;
    // Diagnostics of the simulation (misuse such as showing a destroyed ad). Optional; not the game's
    // error log, which only the game's own code writes.
    std::function<void(const std::string&)> log;
    // Where the consent service keeps the player's answer across runs (the game's preference store):
    // read a text value ("" when absent), write one. Optional: without them the answer lasts the run.
    std::function<std::string(const std::string& key)> readSetting;
    std::function<void(const std::string& key, const std::string& value)> writeSetting;
};

// The answer the consent service keeps, and the keys it keeps it under.
struct ConsentRecord {
    ConsentChoice choice = ConsentChoice::None;
    std::array<bool, kConsentPurposeCount> purposes{};  // the switches of "Manage options"
    int noticeVersion = 0;                               // the notice the answer was given to
    // Ads may use personal data: "Consent", or options with storage and personalised ads both on.
    bool personalised() const;
    static constexpr const char* kChoiceKey = "consentChoice";      // "consent", "refused", "custom"
    static constexpr const char* kPurposesKey = "consentPurposes";  // one 0/1 per purpose
    static constexpr const char* kNoticeKey = "consentNotice";      // the notice's version
};

// Only the network constructs handles; the key keeps the constructors usable by make_shared.
class AdHandleKey {
    AdHandleKey() = default;
    friend struct detail::AdNetworkCore;
};

// A banner view of one size at one anchor. It is on screen as soon as a load has filled (a load puts
// it on screen even when it was hidden while loading); hide() and show() take it off and back on.
// A later loadAd supersedes an earlier one still in flight. After destroy() (or once the caller has
// released it) none of its events fire, a load in flight included.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(AdHandleKey, std::weak_ptr<detail::AdNetworkCore> core, std::string unitId, AdSize size,
               AdPosition position);

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    void destroy();

    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool isLoaded() const { return loaded_ && !destroyed_; }
    bool isOnScreen() const;
    bool isDestroyed() const { return destroyed_; }

    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onFailedToLoad;

private:
    friend struct detail::AdNetworkCore;
    std::weak_ptr<detail::AdNetworkCore> core_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    uint64_t loadSerial_ = 0;  // only the latest load completes
    bool loaded_ = false;
    bool visible_ = true;
    bool destroyed_ = false;
};

// What the full-screen kinds share. An ad shows once: from show() it is on screen (impression event)
// until it is closed (AdNetwork::close or the automatic close), which fires the reward callback of
// the rewarded kinds and then onClosed. Show fails with onFailedToShow when the ad has been shown
// already, has expired, or another full-screen ad is on screen.
//
// Once on screen, the presentation belongs to the network, as on a phone: destroying or releasing the
// handle does not take the ad off screen, and its impression, reward and closed events still arrive
// (the game's close handlers depend on them even after a slot reload has destroyed the shown ad).
// A caller whose handlers must not run any more clears them. Apart from that presentation, a
// destroyed or released ad receives no events.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    AdKind kind() const { return kind_; }
    const std::string& unitId() const { return unitId_; }
    // Not destroyed, not expired, not shown yet.
    bool canShow() const;
    void destroy();
    bool isDestroyed() const { return destroyed_; }
    bool isOnScreen() const { return onScreen_; }

    std::function<void()> onImpression;
    std::function<void()> onClosed;
    std::function<void(const AdError&)> onFailedToShow;

protected:
    FullScreenAd(std::weak_ptr<detail::AdNetworkCore> core, AdKind kind, std::string unitId);
    ~FullScreenAd() = default;
    void present(std::function<void(const AdReward&)> onReward);

private:
    friend struct detail::AdNetworkCore;
    std::weak_ptr<detail::AdNetworkCore> core_;
    AdKind kind_;
    std::string unitId_;
    std::function<void(const AdReward&)> onReward_;  // held from show until close
    bool expired_ = false;
    bool shown_ = false;
    bool onScreen_ = false;
    bool destroyed_ = false;
};

class InterstitialAd : public FullScreenAd {
public:
    InterstitialAd(AdHandleKey, std::weak_ptr<detail::AdNetworkCore> core, std::string unitId)
        : FullScreenAd(std::move(core), AdKind::Interstitial, std::move(unitId)) {}
    void show() { present({}); }
};

class AppOpenAd : public FullScreenAd {
public:
    AppOpenAd(AdHandleKey, std::weak_ptr<detail::AdNetworkCore> core, std::string unitId)
        : FullScreenAd(std::move(core), AdKind::AppOpen, std::move(unitId)) {}
    void show() { present({}); }
};

class RewardedAd : public FullScreenAd {
public:
    RewardedAd(AdHandleKey, std::weak_ptr<detail::AdNetworkCore> core, std::string unitId)
        : FullScreenAd(std::move(core), AdKind::Rewarded, std::move(unitId)) {}
    // onUserEarnedReward fires when the ad closes after it was shown, just before onClosed.
    void show(std::function<void(const AdReward&)> onUserEarnedReward) { present(std::move(onUserEarnedReward)); }
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    RewardedInterstitialAd(AdHandleKey, std::weak_ptr<detail::AdNetworkCore> core, std::string unitId)
        : FullScreenAd(std::move(core), AdKind::RewardedInterstitial, std::move(unitId)) {}
    // As RewardedAd::show.
    void show(std::function<void(const AdReward&)> onUserEarnedReward) { present(std::move(onUserEarnedReward)); }
};

// Load completion: the ad, or nullptr and the error.
template <class Ad>
using AdLoadCallback = std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)>;
using ConsentCallback = std::function<void(std::optional<AdError>)>;

class AdNetwork {
public:
    explicit AdNetwork(AdNetworkHooks hooks);  // throws std::invalid_argument without a post hook
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // --- Consent service. The update fails under the outcome "error"; the form fails under
    // "form-error" (and when the information was never updated). canRequestAds() becomes true when
    // the form flow completes under "ok"; under "denied" it completes without error and stays false.
    void requestConsentInfoUpdate(const ConsentRequestParameters& params, ConsentCallback done);
    // The form is required when no answer is kept for the current notice version; otherwise the
    // kept answer applies and the flow completes without showing it.
    void loadAndShowConsentFormIfRequired(ConsentCallback done);
    // The form again, from the game's settings, whatever is kept; the new answer applies to the
    // requests made after it. Fails when the consent information was never updated.
    void showPrivacyOptionsForm(ConsentCallback done);
    bool canRequestAds() const;
    // Whether the form is on screen, waiting for an answer.
    bool consentFormShowing() const;
    // The player's answer to the form on screen; false when there is none. Options take the
    // switches of "Manage options" (PersonalisedAds needs StoreOnDevice to personalise).
    bool answerConsentForm(ConsentChoice choice, std::array<bool, kConsentPurposeCount> purposes = {});
    // What is kept (or was answered this run).
    const ConsentRecord& consentRecord() const;
    // Ads requested now may use personal data.
    bool personalisedAds() const;
    // The version of the privacy notice; an answer to an older version asks again.
    static constexpr int kNoticeVersion = 1;
    // The form waits for the player (the window) rather than answering itself by the outcome.
    void setConsentFormInteractive(bool interactive);

    // --- The SDK. Loads do not wait for initialisation, as with the real thing.
    void initialize(std::function<void(const InitializationStatus&)> done);
    bool isInitialized() const;

    std::shared_ptr<BannerView> createBannerView(const std::string& unitId, AdSize size, AdPosition position);
    void loadInterstitial(const std::string& unitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> done);
    void loadRewarded(const std::string& unitId, const AdRequest& request, AdLoadCallback<RewardedAd> done);
    void loadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                  AdLoadCallback<RewardedInterstitialAd> done);
    void loadAppOpen(const std::string& unitId, const AdRequest& request, AdLoadCallback<AppOpenAd> done);

    // --- Simulation settings.
    void setFill(AdKind kind, bool fill);
    void setFillAll(bool fill);
    void setLatency(AdKind kind, double seconds);
    void setLatencyAll(double seconds);
    void setServiceLatency(double seconds);  // consent update, consent form, initialisation
    void setEventDelay(double seconds);      // show -> impression, close -> reward/closed, failed-to-show
    void setConsentOutcome(ConsentOutcome outcome);
    // The held (loaded, not yet shown) ads of that kind become not showable. No effect on banners.
    void expire(AdKind kind);
    // Ads of that kind loaded from now on expire that long after their load (default: never).
    void setExpirySeconds(AdKind kind, std::optional<double> seconds);
    // Headless close of full-screen ads that long after their show (default: never, until close()).
    void setAutoCloseSeconds(std::optional<double> seconds);
    // Closes the full-screen ad on screen; false when there is none.
    bool close();
    // Screen size in the SDK's units, for full-width and smart banners (default 640 x 360).
    void setScreenSize(int width, int height);

    // --- Queries.
    int count(AdOperation op, std::optional<AdKind> kind = std::nullopt) const;
    std::optional<std::string> lastLoadUnit(AdKind kind) const;
    // Whether the last load request of that kind could use personal data (none recorded: nullopt).
    std::optional<bool> lastLoadPersonalised(AdKind kind) const;
    bool showing(AdKind kind) const;
    std::optional<AdKind> showingKind() const;
    std::vector<BannerOnScreen> bannersOnScreen() const;  // in creation order
    // Forgets the recorded requests: counts and last load units.
    void resetCounts();
    // The size a banner of `size` takes on the current screen.
    std::pair<int, int> resolveSize(AdSize size) const;

private:
    std::shared_ptr<detail::AdNetworkCore> core_;
};

}  // namespace stopline
