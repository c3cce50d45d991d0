/*
 * Simulates an ad service inside the process: consent, initialisation, banners and full-screen ads
 * play out as delayed callbacks whose outcome, fill and timing the caller sets. AdNetwork and the
 * ad handles are thin fronts over one shared core, which records the requests and posts its
 * delayed work through the post hook. Handles and posted work hold that core weakly, so work still
 * queued when the network goes away is dropped. A full-screen ad goes from load to the caller's
 * callback, is shown at most once, and leaves the screen by close() or the auto-close timer. A
 * consent form can go up only after a successful information update.
 */
#include "platform/services/ad_network.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace stopline {

namespace {

// Each name table here is indexed by the value of its enum, so the order of the entries must
// follow the enum's order.
constexpr std::array<std::string_view, kAdKindCount> kKindNames = {"banner", "interstitial", "rewarded",
                                                                   "rewarded_interstitial", "app_open"};
constexpr std::array<std::string_view, kAdOperationCount> kOperationNames = {
    "consent_update", "consent_form", "initialize", "load", "show", "hide", "destroy"};
constexpr std::array<std::string_view, 6> kConsentNames = {"ok", "error", "form-error", "denied", "refused", "ask"};
// answer() writes these words to the settings and loadKeptConsent() looks for them there, so
// renaming one makes answers kept earlier unreadable.
constexpr std::array<std::string_view, 4> kChoiceNames = {"", "consent", "refused", "custom"};
constexpr std::array<std::string_view, 7> kPositionNames = {"top",         "bottom",       "top_left", "top_right",
                                                            "bottom_left", "bottom_right", "center"};

// Matches the exact text, case included, and turns the position found into the enum value:
// "rewarded" is at index 2 of kKindNames and gives the AdKind with value 2. An unknown name gives
// nullopt.
template <class Enum, size_t N>
std::optional<Enum> parseName(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<Enum>(i);
    return std::nullopt;
}

int index(AdKind kind) { return static_cast<int>(kind); }

// Calls a copy: the handler may reassign itself, or destroy or release the ad that holds it.
template <class Fn, class... Args>
void fire(const Fn& handler, const Args&... args) {
    if (!handler) return;
    Fn copy = handler;
    copy(args...);
}

AdError noFill(AdKind kind, const std::string& unitId) {
    return {AdErrorCode::NoFill, "no fill for " + std::string(adKindName(kind)) + " ad unit " + unitId};
}

}  // namespace

std::string_view adKindName(AdKind kind) { return kKindNames[index(kind)]; }
std::optional<AdKind> parseAdKind(std::string_view name) { return parseName<AdKind>(kKindNames, name); }
std::string_view adOperationName(AdOperation op) { return kOperationNames[static_cast<int>(op)]; }
std::optional<AdOperation> parseAdOperation(std::string_view name) {
    return parseName<AdOperation>(kOperationNames, name);
}
std::string_view consentOutcomeName(ConsentOutcome outcome) { return kConsentNames[static_cast<int>(outcome)]; }
std::optional<ConsentOutcome> parseConsentOutcome(std::string_view name) {
    return parseName<ConsentOutcome>(kConsentNames, name);
}
std::string_view adPositionName(AdPosition position) { return kPositionNames[static_cast<int>(position)]; }

namespace detail {

// How loads of one kind turn out: whether they are filled, the seconds until they report and, when
// set, the seconds from an ad's arrival to its expiry.
struct KindSettings {
    bool fill = true;
    double latency = 0.5;
    std::optional<double> expiry;
};

// The state behind an AdNetwork. It must be owned by a shared_ptr, as the AdNetwork constructor
// arranges, because later() and the ad handles reach it through weak_from_this().
struct AdNetworkCore : std::enable_shared_from_this<AdNetworkCore> {
    AdNetworkHooks hooks;
    std::array<KindSettings, kAdKindCount> kinds{};
    // Seconds until consent and initialise requests complete.
    double serviceLatency = 0.5;
    // Seconds until the impression, failure, reward and closed events of a full-screen ad reach
    // their handlers.
    double eventDelay = 0;
    // Seconds an ad stays up before it closes itself; without a value it stays until close().
    std::optional<double> autoClose;
    ConsentOutcome consentOutcome = ConsentOutcome::Ok;
    // Set by an information update whose outcome was not Error; until then both form requests
    // fail.
    bool consentInfoUpdated = false;
    bool canRequestAds = false;
    ConsentRecord consent;           // kept answer, or this run's
    bool formShowing = false;
    // When true, a new form waits for answerConsentForm() instead of being answered by a timer.
    bool formInteractive = false;
    ConsentCallback formDone;        // the completion of the form on screen
    std::array<std::optional<bool>, kAdKindCount> lastPersonalised;
    bool initialized = false;
    int screenWidth = 640;
    int screenHeight = 360;

    // Per operation, per kind; the last column counts requests without a kind (consent, initialise).
    std::array<std::array<int, kAdKindCount + 1>, kAdOperationCount> counts{};
    std::array<std::optional<std::string>, kAdKindCount> lastLoad;

    std::vector<std::weak_ptr<BannerView>> banners;  // creation order, for drawing
    std::vector<std::weak_ptr<FullScreenAd>> held;   // loaded full-screen ads, for expire()
    std::shared_ptr<FullScreenAd> onScreen;          // the presentation keeps its ad alive
    // Goes up with each presentation, so that an auto-close timer can tell its own from a later
    // one.
    uint64_t showSerial = 0;

    KindSettings& settings(AdKind kind) { return kinds[index(kind)]; }

    // ---- consent: what is kept, the form on screen, the answer ----
    bool answerKept() const {
        // An answer given to another version of the notice does not count, so the player is asked
        // again.
        return consent.choice != ConsentChoice::None && consent.noticeVersion == AdNetwork::kNoticeVersion;
    }

    // Rebuilds the answer from its three settings in a fresh record, and replaces the current one
    // only if a known choice was found. Without a readSetting hook nothing changes.
    void loadKeptConsent() {
        if (!hooks.readSetting) return;
        ConsentRecord r;
        const std::string choice = hooks.readSetting(ConsentRecord::kChoiceKey);
        for (size_t i = 1; i < kChoiceNames.size(); ++i)
            if (choice == kChoiceNames[i]) r.choice = static_cast<ConsentChoice>(i);
        const std::string purposes = hooks.readSetting(ConsentRecord::kPurposesKey);
        // One character per purpose in index order: "10" turns the first on and the second off. A
        // short text leaves the remaining purposes as a new record has them, and extra characters
        // are ignored.
        for (size_t i = 0; i < r.purposes.size() && i < purposes.size(); ++i) r.purposes[i] = purposes[i] == '1';
        const std::string notice = hooks.readSetting(ConsentRecord::kNoticeKey);
        // Compared as text, so a malformed setting needs no number parsing; a text other than the
        // current version is stored as 0.
        r.noticeVersion = notice == std::to_string(AdNetwork::kNoticeVersion) ? AdNetwork::kNoticeVersion : 0;
        if (r.choice != ConsentChoice::None) consent = r;
    }

    // Puts the form up and keeps `done` until answer() takes it. Both the required form and the
    // privacy options come through here.
    void presentForm(ConsentCallback done) {
        if (formShowing && formDone) {
            // A second request while the form is up answers the first as closed without a change.
            auto previous = std::move(formDone);
            // Posted rather than called, so that the first caller's completion does not run in the
            // middle of the second request.
            later(0, [previous = std::move(previous)](AdNetworkCore&) { previous(std::nullopt); });
        }
        formShowing = true;
        formDone = std::move(done);
        // No timer is started here, so the form stays up until answerConsentForm() is called.
        if (formInteractive || consentOutcome == ConsentOutcome::Ask) return;
        // Nobody at the screen: the outcome answers for the player after the service's latency.
        const ConsentChoice choice =
            consentOutcome == ConsentOutcome::Refused ? ConsentChoice::Refused : ConsentChoice::Consent;
        later(serviceLatency, [choice](AdNetworkCore& core) {
            // If no form is up when the wait ends, the simulated answer is dropped.
            if (core.formShowing) core.answer(choice, {}, /*deferCompletion=*/false);
        });
    }

    // A player's press completes the form on the next run of the queue, never inside the press; the
    // simulated answer completes at once, as the form's own completion.
    bool answer(ConsentChoice choice, std::array<bool, kConsentPurposeCount> purposes, bool deferCompletion = true) {
        // Without a form on screen there is nothing to answer, and None is not an answer; neither
        // case changes the record or the settings.
        if (!formShowing || choice == ConsentChoice::None) return false;
        consent.choice = choice;
        // The caller's purposes count for Custom only: Consent turns all of them on and Refused
        // leaves all of them off, whatever was passed.
        consent.purposes = choice == ConsentChoice::Custom ? purposes : std::array<bool, kConsentPurposeCount>{};
        if (choice == ConsentChoice::Consent) consent.purposes.fill(true);
        consent.noticeVersion = AdNetwork::kNoticeVersion;
        if (hooks.writeSetting) {
            std::string bits;
            // The same order and characters that loadKeptConsent() reads back; a refusal writes
            // zeros throughout.
            for (bool on : consent.purposes) bits += on ? '1' : '0';
            hooks.writeSetting(ConsentRecord::kChoiceKey, std::string(kChoiceNames[static_cast<int>(choice)]));
            hooks.writeSetting(ConsentRecord::kPurposesKey, bits);
            hooks.writeSetting(ConsentRecord::kNoticeKey, std::to_string(AdNetwork::kNoticeVersion));
        }
        // "Do not consent" still allows ads that use no personal data.
        canRequestAds = true;
        formShowing = false;
        // Taken out and emptied before the call, because the completion may request the form again
        // and store a new one here. The explicit nullptr matters, since a moved-from std::function
        // is not sure to be empty and presentForm() tests it.
        auto done = std::move(formDone);
        formDone = nullptr;
        if (!done) return true;
        if (deferCompletion)
            later(0, [done = std::move(done)](AdNetworkCore&) { done(std::nullopt); });
        else
            done(std::nullopt);
        return true;
    }

    // Callers record a request before they check whether it can be met, so the load of a destroyed
    // banner or a show that fails is counted too.
    void record(AdOperation op, std::optional<AdKind> kind, const std::string& unitId) {
        ++counts[static_cast<int>(op)][kind ? index(*kind) : kAdKindCount];
        if (op == AdOperation::Load && kind) {
            lastLoad[index(*kind)] = unitId;
            // Taken at the moment of the request, so a later change of consent does not alter what
            // this load reports.
            lastPersonalised[index(*kind)] = consent.personalised();
        }
        if (hooks.record)
            hooks.record(std::string(adOperationName(op)), kind ? std::string(adKindName(*kind)) : std::string(),
                         unitId);
    }

    void log(const std::string& line) const {
        if (hooks.log) hooks.log(line);
    }

    // Runs fn(core) on the engine's queue after `delay`, unless the network is gone by then.
    template <class Fn>
    void later(double delay, Fn fn) {
        // Holding the core weakly keeps queued work from prolonging the network's life. The lock
        // then keeps the core alive while fn runs, even if a handler called from it destroys the
        // AdNetwork.
        hooks.post(std::max(0.0, delay), [weak = weak_from_this(), fn = std::move(fn)]() {
            if (auto core = weak.lock()) fn(*core);
        });
    }

    std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size, AdPosition position) {
        auto view = std::make_shared<BannerView>(AdHandleKey{}, weak_from_this(), unitId, size, position);
        // The list does not keep views alive; entries whose owner let go are cleared on each
        // creation, so it does not grow without end.
        std::erase_if(banners, [](const auto& w) { return w.expired(); });
        banners.push_back(view);
        return view;
    }

    // Starts a load that reports through the view's own handlers. A view that its owner drops,
    // destroys or loads again before the latency has passed hears nothing from this load.
    void loadBanner(BannerView& view) {
        record(AdOperation::Load, AdKind::Banner, view.unitId_);
        if (view.destroyed_) return;
        // Marks this load as the latest. With loads 1 and 2 both under way, the callback of load 1
        // finds 2 in the view and returns, so only load 2 reports.
        const uint64_t serial = ++view.loadSerial_;
        const KindSettings& s = settings(AdKind::Banner);
        // The fill is copied now, so setFill() does not change the result of a load already under
        // way.
        later(s.latency, [weakView = view.weak_from_this(), serial, fill = s.fill](AdNetworkCore&) {
            auto view = weakView.lock();
            if (!view || view->destroyed_ || view->loadSerial_ != serial) return;
            // A reload without fill clears this as well, which takes a banner that was on screen
            // off it.
            view->loaded_ = fill;
            if (fill) {
                // A filled load shows the banner by itself, even after an earlier hide().
                view->visible_ = true;
                fire(view->onLoaded);
            } else {
                fire(view->onFailedToLoad, noFill(AdKind::Banner, view->unitId_));
            }
        });
    }

    // Loads one full-screen ad and hands it to `done`, or a null ad with a NoFill error. The core
    // keeps only weak pointers to it, so an ad that the callback does not store is destroyed at
    // once. Unlike banner loads, several may be under way together and each one reports.
    template <class Ad>
    void loadFullScreen(AdKind kind, const std::string& unitId, AdLoadCallback<Ad> done) {
        record(AdOperation::Load, kind, unitId);
        const KindSettings& s = settings(kind);
        later(s.latency, [kind, unitId, fill = s.fill, done = std::move(done)](AdNetworkCore& core) {
            if (!fill) {
                if (done) done(nullptr, noFill(kind, unitId));
                return;
            }
            auto ad = std::make_shared<Ad>(AdHandleKey{}, core.weak_from_this(), unitId);
            std::erase_if(core.held, [](const auto& w) { return w.expired(); });
            core.held.push_back(ad);
            // Unlike the fill, the expiry is read when the ad arrives, and its time runs from
            // here. The timer holds the ad weakly, so it does not keep an unwanted ad alive.
            if (auto expiry = core.settings(kind).expiry) {
                core.later(*expiry, [weakAd = std::weak_ptr<FullScreenAd>(ad)](AdNetworkCore&) {
                    if (auto a = weakAd.lock()) a->expired_ = true;
                });
            }
            if (done) done(std::move(ad), std::nullopt);
        });
    }

    // Puts the ad on screen, or reports through onFailedToShow why it could not. A destroyed ad
    // gets a log line and no event.
    void show(FullScreenAd& ad, std::function<void(const AdReward&)> onReward) {
        record(AdOperation::Show, ad.kind_, ad.unitId_);
        if (ad.destroyed_) {
            log("ad network: show of a destroyed " + std::string(adKindName(ad.kind_)) + " ignored");
            return;
        }
        std::optional<AdError> failure;
        // The order decides which error is given: showing the ad that is on screen right now is
        // AlreadyShown, not AnotherAdShowing.
        if (ad.shown_)
            failure = AdError{AdErrorCode::AlreadyShown, "the ad has been shown already"};
        else if (ad.expired_)
            failure = AdError{AdErrorCode::Expired, "the ad has expired"};
        else if (onScreen)
            failure = AdError{AdErrorCode::AnotherAdShowing, "another full-screen ad is on screen"};
        if (failure) {
            // The ad is held weakly and checked again, so one that was dropped or destroyed during
            // the delay gets no failure event.
            later(eventDelay, [weakAd = ad.weak_from_this(), error = *failure](AdNetworkCore&) {
                auto a = weakAd.lock();
                if (a && !a->destroyed_) fire(a->onFailedToShow, error);
            });
            return;
        }
        // Set at once rather than with the impression event, so a second show() during the event
        // delay is already refused.
        ad.shown_ = true;
        ad.onScreen_ = true;
        ad.onReward_ = std::move(onReward);
        onScreen = ad.shared_from_this();
        const uint64_t serial = ++showSerial;
        // Holds the ad strongly, so the impression arrives even if the ad was closed and let go by
        // its owner in the meantime.
        later(eventDelay, [a = onScreen](AdNetworkCore&) { fire(a->onImpression); });
        if (autoClose) {
            // The timer is not cancelled when the ad is closed by hand. If presentation 4 was
            // closed early and 5 is now up, the timer of 4 sees the different serial and leaves 5
            // alone.
            later(*autoClose, [serial](AdNetworkCore& core) {
                if (core.showSerial == serial) core.closeOnScreen();
            });
        }
    }

    // Marks ads that have arrived and were not shown yet. A load still under way is not in the
    // list, so its ad arrives unexpired.
    void expire(AdKind kind) {
        for (const auto& weak : held)
            if (auto ad = weak.lock(); ad && ad->kind_ == kind && !ad->shown_) ad->expired_ = true;
    }

    // Takes the ad off the screen, then posts its reward and closed events. Returns false when no
    // ad is up.
    bool closeOnScreen() {
        if (!onScreen) return false;
        // The slot is emptied before the events are posted, so a handler that runs later can show
        // the next ad. This pointer and those captured below keep the closed ad alive until its
        // events have run.
        std::shared_ptr<FullScreenAd> ad = std::exchange(onScreen, nullptr);
        ad->onScreen_ = false;
        // Taken out of the ad so that it is paid once. Both events have the same delay and the
        // reward is posted first, so a queue that keeps the order of equal delays delivers it
        // before onClosed.
        if (auto reward = std::exchange(ad->onReward_, nullptr)) {
            later(eventDelay, [ad, reward](AdNetworkCore&) { reward(AdReward{}); });
        }
        later(eventDelay, [ad](AdNetworkCore&) { fire(ad->onClosed); });
        return true;
    }
};

}  // namespace detail

// --- BannerView

BannerView::BannerView(AdHandleKey, std::weak_ptr<detail::AdNetworkCore> core, std::string unitId, AdSize size,
                       AdPosition position)
    : core_(std::move(core)), unitId_(std::move(unitId)), size_(size), position_(position) {}

void BannerView::loadAd(const AdRequest&) {
    if (auto core = core_.lock()) core->loadBanner(*this);
}

void BannerView::show() {
    if (auto core = core_.lock()) core->record(AdOperation::Show, AdKind::Banner, unitId_);
    // Visible alone is not enough: before a filled load the banner stays off screen, since
    // isOnScreen() also asks for loaded_.
    if (!destroyed_) visible_ = true;
}

void BannerView::hide() {
    if (auto core = core_.lock()) core->record(AdOperation::Hide, AdKind::Banner, unitId_);
    visible_ = false;
}

// Final for the view: a load under way finds destroyed_ set and does not report, and later loads
// are recorded but do nothing.
void BannerView::destroy() {
    if (auto core = core_.lock()) core->record(AdOperation::Destroy, AdKind::Banner, unitId_);
    destroyed_ = true;
    loaded_ = false;
    visible_ = false;
}

// The network must still exist, so a view that outlives it no longer counts as on screen.
bool BannerView::isOnScreen() const { return !destroyed_ && loaded_ && visible_ && !core_.expired(); }

// --- FullScreenAd

FullScreenAd::FullScreenAd(std::weak_ptr<detail::AdNetworkCore> core, AdKind kind, std::string unitId)
    : core_(std::move(core)), kind_(kind), unitId_(std::move(unitId)) {}

// Does not look at the screen, so present() can still end in AnotherAdShowing when this is true.
bool FullScreenAd::canShow() const { return !destroyed_ && !expired_ && !shown_ && !core_.expired(); }

// Does not close a presentation: an ad on screen stays there until close() or the auto-close
// timer.
void FullScreenAd::destroy() {
    if (auto core = core_.lock()) core->record(AdOperation::Destroy, kind_, unitId_);
    destroyed_ = true;
}

// With the network gone there is no queue to report on, so neither the ad nor a failure event
// appears.
void FullScreenAd::present(std::function<void(const AdReward&)> onReward) {
    if (auto core = core_.lock()) core->show(*this, std::move(onReward));
}

// --- AdNetwork

AdNetwork::AdNetwork(AdNetworkHooks hooks) : core_(std::make_shared<detail::AdNetworkCore>()) {
    // later() calls post without testing it, so it has to be there from the start; the record, log
    // and settings hooks are tested where they are used and may be left out. The check comes
    // before the move, which takes the hook out of the parameter.
    if (!hooks.post) throw std::invalid_argument("AdNetwork needs a post hook");
    core_->hooks = std::move(hooks);
}

AdNetwork::~AdNetwork() = default;

// The outcome is taken when the update is requested, so setConsentOutcome() during the wait
// applies to the next one.
void AdNetwork::requestConsentInfoUpdate(const ConsentRequestParameters&, ConsentCallback done) {
    core_->record(AdOperation::ConsentUpdate, std::nullopt, "");
    core_->later(core_->serviceLatency,
                 [outcome = core_->consentOutcome, done = std::move(done)](detail::AdNetworkCore& core) {
                     core.consentInfoUpdated = outcome != ConsentOutcome::Error;
                     // A failed update withdraws the permission to request ads. A successful one
                     // does not grant it: that is left to the form step, even when a kept answer
                     // is read here.
                     if (!core.consentInfoUpdated) core.canRequestAds = false;
                     if (core.consentInfoUpdated) core.loadKeptConsent();
                     if (!done) return;
                     if (core.consentInfoUpdated)
                         done(std::nullopt);
                     else
                         done(AdError{AdErrorCode::ConsentInfoUpdateFailed, "consent information update failed"});
                 });
}

void AdNetwork::loadAndShowConsentFormIfRequired(ConsentCallback done) {
    core_->record(AdOperation::ConsentForm, std::nullopt, "");
    std::optional<AdError> failure;
    // The update must have completed, not merely been requested, because the flag is set in its
    // delayed callback.
    if (!core_->consentInfoUpdated)
        failure = AdError{AdErrorCode::ConsentFormFailed, "consent form requested before the information update"};
    else if (core_->consentOutcome == ConsentOutcome::FormError)
        failure = AdError{AdErrorCode::ConsentFormFailed, "consent form could not be shown"};
    // Evaluated now but completed after the service latency, so the caller's completion is not
    // called from inside this request.
    if (failure || core_->consentOutcome == ConsentOutcome::Denied || core_->answerKept()) {
        // Nothing to ask: a failure, ads that may not be requested at all, or an answer already kept.
        core_->later(core_->serviceLatency, [outcome = core_->consentOutcome, failure,
                                             done = std::move(done)](detail::AdNetworkCore& core) {
            // A kept answer permits ads whatever it was: even a kept refusal gives true, as it
            // does in answer(). A failure or Denied gives false.
            core.canRequestAds = !failure && outcome != ConsentOutcome::Denied;
            if (done) done(failure);
        });
        return;
    }
    core_->presentForm(std::move(done));
}

// Asks again even when an answer is kept, so that the player can change it. A failure here leaves
// canRequestAds as it was.
void AdNetwork::showPrivacyOptionsForm(ConsentCallback done) {
    core_->record(AdOperation::ConsentForm, std::nullopt, "");
    if (!core_->consentInfoUpdated || core_->consentOutcome == ConsentOutcome::FormError) {
        core_->later(core_->serviceLatency, [done = std::move(done)](detail::AdNetworkCore&) {
            if (done) done(AdError{AdErrorCode::ConsentFormFailed, "the privacy options could not be shown"});
        });
        return;
    }
    core_->presentForm(std::move(done));
}

bool AdNetwork::consentFormShowing() const { return core_->formShowing; }

bool AdNetwork::answerConsentForm(ConsentChoice choice, std::array<bool, kConsentPurposeCount> purposes) {
    return core_->answer(choice, purposes);
}

const ConsentRecord& AdNetwork::consentRecord() const { return core_->consent; }
bool AdNetwork::personalisedAds() const { return core_->consent.personalised(); }
// Read when a form goes up, so a form already on screen keeps waiting for its timer or for the
// player as before.
void AdNetwork::setConsentFormInteractive(bool interactive) { core_->formInteractive = interactive; }

std::optional<bool> AdNetwork::lastLoadPersonalised(AdKind kind) const { return core_->lastPersonalised[index(kind)]; }

// A Custom answer needs both storage and personalised ads: with one of the two off the result is
// false. MeasureAds plays no part.
bool ConsentRecord::personalised() const {
    if (choice == ConsentChoice::Consent) return true;
    if (choice != ConsentChoice::Custom) return false;
    return purposes[static_cast<int>(ConsentPurpose::StoreOnDevice)] &&
           purposes[static_cast<int>(ConsentPurpose::PersonalisedAds)];
}

ConsentPurposeText consentPurposeText(ConsentPurpose purpose) {
    switch (purpose) {
        case ConsentPurpose::StoreOnDevice:
            return {"Store information on this device", "Lets the ad network keep an identifier for you."};
        case ConsentPurpose::PersonalisedAds:
            return {"Personalised advertising", "Ads picked from what the network knows of you."};
        case ConsentPurpose::MeasureAds:
            return {"Measure advertising", "Counts which ads were seen and tapped."};
    }
    return {"", ""};
}

bool AdNetwork::canRequestAds() const { return core_->canRequestAds; }

// Only sets a flag after the service latency; consent is not checked, and loads do not wait for
// it.
void AdNetwork::initialize(std::function<void(const InitializationStatus&)> done) {
    core_->record(AdOperation::Initialize, std::nullopt, "");
    core_->later(core_->serviceLatency, [done = std::move(done)](detail::AdNetworkCore& core) {
        core.initialized = true;
        if (done) done(InitializationStatus{});
    });
}

bool AdNetwork::isInitialized() const { return core_->initialized; }

std::shared_ptr<BannerView> AdNetwork::createBannerView(const std::string& unitId, AdSize size,
                                                        AdPosition position) {
    return core_->createBanner(unitId, size, position);
}

// The content of the request has no effect in these loaders; each one pairs its ad type with the
// matching kind.
void AdNetwork::loadInterstitial(const std::string& unitId, const AdRequest&, AdLoadCallback<InterstitialAd> done) {
    core_->loadFullScreen<InterstitialAd>(AdKind::Interstitial, unitId, std::move(done));
}

void AdNetwork::loadRewarded(const std::string& unitId, const AdRequest&, AdLoadCallback<RewardedAd> done) {
    core_->loadFullScreen<RewardedAd>(AdKind::Rewarded, unitId, std::move(done));
}

void AdNetwork::loadRewardedInterstitial(const std::string& unitId, const AdRequest&,
                                         AdLoadCallback<RewardedInterstitialAd> done) {
    core_->loadFullScreen<RewardedInterstitialAd>(AdKind::RewardedInterstitial, unitId, std::move(done));
}

void AdNetwork::loadAppOpen(const std::string& unitId, const AdRequest&, AdLoadCallback<AppOpenAd> done) {
    core_->loadFullScreen<AppOpenAd>(AdKind::AppOpen, unitId, std::move(done));
}

void AdNetwork::setFill(AdKind kind, bool fill) { core_->settings(kind).fill = fill; }

void AdNetwork::setFillAll(bool fill) {
    for (auto& s : core_->kinds) s.fill = fill;
}

// Applies to loads requested from now on; a negative time counts as 0.
void AdNetwork::setLatency(AdKind kind, double seconds) { core_->settings(kind).latency = std::max(0.0, seconds); }

void AdNetwork::setLatencyAll(double seconds) {
    for (auto& s : core_->kinds) s.latency = std::max(0.0, seconds);
}

void AdNetwork::setServiceLatency(double seconds) { core_->serviceLatency = std::max(0.0, seconds); }
void AdNetwork::setEventDelay(double seconds) { core_->eventDelay = std::max(0.0, seconds); }
// Read at once by the next form request, while an information update under way keeps the outcome
// it started with.
void AdNetwork::setConsentOutcome(ConsentOutcome outcome) { core_->consentOutcome = outcome; }

void AdNetwork::expire(AdKind kind) { core_->expire(kind); }

// Without a value, ads that arrive later do not expire by time; timers already started still run
// out.
void AdNetwork::setExpirySeconds(AdKind kind, std::optional<double> seconds) {
    core_->settings(kind).expiry = seconds ? std::optional<double>(std::max(0.0, *seconds)) : std::nullopt;
}

// Read when an ad is shown, so an ad already on screen keeps the timer it has, or none.
void AdNetwork::setAutoCloseSeconds(std::optional<double> seconds) {
    core_->autoClose = seconds ? std::optional<double>(std::max(0.0, *seconds)) : std::nullopt;
}

bool AdNetwork::close() { return core_->closeOnScreen(); }

void AdNetwork::setScreenSize(int width, int height) {
    core_->screenWidth = std::max(1, width);
    core_->screenHeight = std::max(1, height);
}

// Without a kind the whole row is summed, including the last column; that is where consent and
// initialise requests are found, so those are asked for without a kind.
int AdNetwork::count(AdOperation op, std::optional<AdKind> kind) const {
    const auto& row = core_->counts[static_cast<int>(op)];
    if (kind) return row[index(*kind)];
    int total = 0;
    for (int n : row) total += n;
    return total;
}

std::optional<std::string> AdNetwork::lastLoadUnit(AdKind kind) const { return core_->lastLoad[index(kind)]; }

bool AdNetwork::showing(AdKind kind) const { return core_->onScreen && core_->onScreen->kind() == kind; }

std::optional<AdKind> AdNetwork::showingKind() const {
    if (!core_->onScreen) return std::nullopt;
    return core_->onScreen->kind();
}

// Lists the banners in creation order. Sizes are worked out on each call, so they follow the
// latest setScreenSize().
std::vector<BannerOnScreen> AdNetwork::bannersOnScreen() const {
    std::vector<BannerOnScreen> out;
    for (const auto& weak : core_->banners) {
        auto view = weak.lock();
        if (!view || !view->isOnScreen()) continue;
        auto [w, h] = resolveSize(view->size());
        out.push_back({view->position(), view->size(), w, h, view->unitId()});
    }
    return out;
}

// Clears what was recorded and nothing else: ads, consent and settings stay as they are.
void AdNetwork::resetCounts() {
    core_->counts = {};
    core_->lastLoad = {};
    core_->lastPersonalised = {};
}

std::pair<int, int> AdNetwork::resolveSize(AdSize size) const {
    const int screenW = core_->screenWidth;
    const int screenH = core_->screenHeight;
    switch (size.type) {
        case AdSize::Type::AnchoredAdaptive: {
            // Our own rule: a band of about 15% of the shorter side, between 50 and 90 units.
            const int w = size.width == AdSize::kFullWidth ? screenW : size.width;
            // On a 640 x 360 screen a full-width banner takes 360 * 0.15 = 54, giving 640 x 54. A
            // width of 320 gives 48, raised to 50; on 1280 x 720 full width gives 108, cut to 90.
            const int h = static_cast<int>(std::lround(std::min(w, screenH) * 0.15));
            return {w, std::clamp(h, 50, 90)};
        }
        case AdSize::Type::Smart:
            // The height goes in steps by screen height: 400 still gives 32, 401 to 720 give 50,
            // and 721 gives 90.
            return {screenW, screenH <= 400 ? 32 : screenH <= 720 ? 50 : 90};
        default:
            return {size.width, size.height};
    }
}

}  // namespace stopline
