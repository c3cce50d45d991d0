// The ad manager's creation, start-up and hand-off to the next scene, unit ids, the app-open
// advertisement and the return to the game; its registration list is at the end.
#include "ads/ads_manager.h"

#include "ads/test_ad_units.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

namespace {
// Scenarios read the instance as "AdsManager.instance"; each scenario file and test starts it empty.
[[maybe_unused]] const bool instanceRegistered = [] {
    // The auto& return type hands the registry the live instance itself; a plain auto would return
    // a copy, and resetting that would leave the real one filled.
    StaticRegistry::instance().add("AdsManager.instance", []() -> auto& { return AdsManager::instance; });
    // The result only gives the constant an initialiser, which is what makes the registration run
    // during static initialisation.
    return true;
}();
}  // namespace

void AdsManager::awake() {
    // The comparison with this keeps the registered manager from destroying itself should awake
    // run on it again.
    if (instance.valid() && instance.get() != this) {
        // The first scene loaded again: the manager of the first load stays the only one. Nothing
        // else of this copy runs, so that keeping it across scene loads cannot outlive its removal.
        engine().destroy(gameObject());
        return;
    }
    instance = CompRef<AdsManager>(this);
    // Overwrites any value minRamSize held before awake, so the threshold is changed here and not
    // in the scene data.
    minRamSize = 2048;
    deviceRam = static_cast<float>(engine().memoryMB());
    engine().dontDestroyOnLoad(gameObject());
}

// Needs both the switch and too little memory. The comparison is strict: with the threshold at
// 2048, a device reporting 2047 counts as low and one reporting 2048 does not. With the switch
// off, a device of any size gets advertising.
bool AdsManager::lowMemory() const {
    return StopShowingAdsOnLowEndDevices && deviceRam < static_cast<float>(minRamSize);
}

// Worked out anew on each call, so a change to the switch or to the refusal takes effect at the
// next load or show that asks. It does not touch advertisements already held.
bool AdsManager::advertisingOff() const {
    return lowMemory() || advertisingRefused_;
}

// Goes by the scene active at the moment of the call: from scene 0 it loads scene 1. It needs a
// scene to follow the active one. InitializeAdmob either calls it directly or leaves it to
// OnInitializationComp.
void AdsManager::loadNextScene() {
    engine().loadScene(engine().activeSceneIndex() + 1);
}

// ---------------------------------------------------------------- start-up

void AdsManager::InitializeAdmob() {
    if (advertisingOff()) {
        // The network is never started on such a device; the game goes on without advertising.
        loadNextScene();
        // Leaving before initialize means no completion handler is set up, so the next scene is
        // not requested a second time.
        return;
    }
    // Has to come before initialize, because the completion handler starts loading interstitials
    // at once and the ids must be filled by then.
    checkForAdIds();
    // The game stays in this scene until the network reports back. The status itself is ignored,
    // so start-up moves on whatever it says.
    engine().adNetwork().initialize(
        guarded([](AdsManager& m, const InitializationStatus&) { m.OnInitializationComp(); }));
}

// Replaces only empty ids, so those already set are kept.
void AdsManager::checkForAdIds() {
    // Only the first banner id gets a fallback; later entries stay as they are. The test for an
    // empty list must come first, since indexing it would be undefined.
    if (!admobBannerIds.empty() && admobBannerIds[0].empty()) admobBannerIds[0] = ads::kTestBannerId;
    // Iterates by reference so that the list itself is changed. An empty list stays empty: no
    // entries are added.
    for (std::string& id : admobInterstitialIds)
        if (id.empty()) id = ads::kTestInterstitialId;
    if (admobRewardedInterstitialID.empty()) admobRewardedInterstitialID = ads::kTestRewardedInterstitialId;
    if (admobRewardedVideoID.empty()) admobRewardedVideoID = ads::kTestRewardedVideoId;
    if (appOpenAdID.empty()) appOpenAdID = ads::kFillInAppOpenId;
}

// Spreads the first loads out: interstitials and, if enabled, the app-open ad are requested now,
// the rewarded video after a delay of 5 and the rewarded interstitial after 6. The names passed to
// invoke must match the invokable entries in the registration.
void AdsManager::OnInitializationComp() {
    // These loads come due after the scene change: the manager survives it.
    invoke("LoadVideoAD", 5);
    tryToLoadAllInterstitials();
    invoke("loadAdmobRewardedInterstitial", 6);
    if (showAppOpenAd) LoadAppOpenAd();
    loadNextScene();
}

// ---------------------------------------------------------------- app-open

void AdsManager::LoadAppOpenAd() {
    if (advertisingOff()) return;
    // The old ad is destroyed before the new one is requested, so the field is empty while the
    // request runs and stays empty if it fails.
    if (thisAppOpenAd) {
        thisAppOpenAd->destroy();
        thisAppOpenAd.reset();
    }
    // In test mode the configured id is passed over even when it is filled in.
    const std::string unit = ShowTestAds ? ads::kTestModeAppOpenId : appOpenAdID;
    engine().adNetwork().loadAppOpen(
        unit, CreateAdRequest(),
        guarded([](AdsManager& m, std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
            // An ad is kept only when no error came with it. A reply with both, or with neither,
            // goes to the log line below.
            if (ad && !error) {
                hold(m.thisAppOpenAd, ad);
                // Each loaded ad is a separate object, so its handlers have to be attached again
                // after every load.
                m.RegisterAppOpenEventHandlers(ad);
                return;
            }
            // Nothing retries from here; a later ShowAdmobAppOpenAd asks again when it finds no ad
            // available.
            engine().logError("app-open ad failed to load: " +
                              (error ? error->message : std::string("no ad")));
        }));
}

// A shown ad ends in onClosed or onFailedToShow. Both must clear isShowingAppOpenAd, which would
// otherwise block every later ShowAdmobAppOpenAd, and both bring the banners back.
void AdsManager::RegisterAppOpenEventHandlers(const std::shared_ptr<AppOpenAd>& ad) {
    // Handlers name their ad by address only (no ownership cycle); the network holds the ad while
    // one of its events runs.
    const AppOpenAd* self = ad.get();
    // Raised by the impression and not by the show call, so a show that fails before its
    // impression leaves the flag false.
    ad->onImpression = guarded([](AdsManager& m) { m.isShowingAppOpenAd = true; });
    ad->onClosed = guarded([self](AdsManager& m) {
        // A DelayInAppOpen still pending from the resume finds this false and does not open
        // another app-open ad straight after the one just closed.
        m.wentToBackground = false;
        // The spent ad is let go without a destroy call; a newer ad in the field is left to the load.
        if (m.thisAppOpenAd.get() == self) m.thisAppOpenAd.reset();
        m.isShowingAppOpenAd = false;
        // Must follow the reset above: LoadAppOpenAd destroys whatever the field still holds,
        // which would then be the spent ad.
        m.LoadAppOpenAd();
        m.ShowBannersForAppOpenAd();
    });
    // Unlike a close, a failed show starts no new load; that is left to a later
    // ShowAdmobAppOpenAd.
    ad->onFailedToShow = guarded([self](AdsManager& m, const AdError&) {
        if (m.thisAppOpenAd.get() == self) m.thisAppOpenAd.reset();
        m.isShowingAppOpenAd = false;
        // Without this call a failed show would leave hidden the banners that ShowAdmobAppOpenAd
        // took down.
        m.ShowBannersForAppOpenAd();
    });
}

void AdsManager::ShowAdmobAppOpenAd() {
    if (advertisingOff()) return;
    if (!IsAdAvailable()) LoadAppOpenAd();  // discards a spent or expired ad and asks for a new one
    // Asked a second time because the load may already have been answered. If the answer comes
    // later, this call shows nothing and the new ad is kept for the next call.
    if (IsAdAvailable() && !isShowingAppOpenAd) {
        thisAppOpenAd->show();
        // These two groups stay hidden after the app-open ad; the others come back when it ends.
        hideAdmobTopLeftBanner();
        hideAdmobBottomLeftBanner();
        // Undone by ShowBannersForAppOpenAd when the ad closes or fails to show.
        HideBannersForAppOpenAd();
    }
}

void AdsManager::onApplicationPause(bool paused) {
    if (paused) {
        wentToBackground = true;
        return;
    }
    // Several resumes close together give one check, after the last.
    cancelInvoke("DelayInAppOpen");
    // For example, resumes at 0 and 0.10 give one check at 0.25: the second cancels the check due
    // at 0.15 and starts the delay again.
    invoke("DelayInAppOpen", 0.15);
}

void AdsManager::DelayInAppOpen() {
    // isAdAlreadyShowing is a different flag from isShowingAppOpenAd, which ShowAdmobAppOpenAd
    // tests for itself. Calling that operation directly skips the three conditions here.
    if (wentToBackground && showAppOpenAd && !isAdAlreadyShowing) ShowAdmobAppOpenAd();
}

// ---------------------------------------------------------------- slot fields

namespace {
// Holds pointers to members, not addresses inside one manager, so a single constant table serves
// any instance. It lets code reach by slot the fields that registration needs under separate
// names.
struct BannerFields {
    AdsManager::BannerHandle AdsManager::*view;
    bool AdsManager::*loaded;
    bool AdsManager::*showing;
};
// Rows come out in the order of STOPLINE_BANNER_SLOTS while the accessors index by BannerSlot
// value, so the two orders must agree. A slot written X gives bannerViewX, bannerViewXLoaded and
// bannerViewXShowing. Fewer rows than kBannerSlotCount would still compile and leave null member
// pointers at the end.
const std::array<BannerFields, ads::kBannerSlotCount> kBannerFields = {{
#define STOPLINE_BANNER_FIELDS(S) \
    {&AdsManager::bannerView##S, &AdsManager::bannerView##S##Loaded, &AdsManager::bannerView##S##Showing},
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_FIELDS)
#undef STOPLINE_BANNER_FIELDS
}};
// Position is the slot number: index 3 is interstitialAd3. Raising kInterstitialSlots needs a new
// entry here too, or the last ones are null member pointers.
const std::array<AdsManager::InterstitialHandle AdsManager::*, AdsManager::kInterstitialSlots>
    kInterstitialFields = {&AdsManager::interstitialAd0, &AdsManager::interstitialAd1,
                           &AdsManager::interstitialAd2, &AdsManager::interstitialAd3,
                           &AdsManager::interstitialAd4};
}  // namespace

// Returns the field itself, so assigning through the result replaces the handle the manager holds.
// The slot must be below kBannerSlotCount; the index is not checked.
AdsManager::BannerHandle& AdsManager::bannerView(ads::BannerSlot slot) {
    return this->*kBannerFields[static_cast<size_t>(slot)].view;
}
bool& AdsManager::bannerLoaded(ads::BannerSlot slot) {
    return this->*kBannerFields[static_cast<size_t>(slot)].loaded;
}
bool& AdsManager::bannerShowing(ads::BannerSlot slot) {
    return this->*kBannerFields[static_cast<size_t>(slot)].showing;
}
// Takes 0 to kInterstitialSlots - 1. The index is not checked, and a negative slot becomes a huge
// one in the cast to size_t.
AdsManager::InterstitialHandle& AdsManager::interstitialSlot(int slot) {
    return this->*kInterstitialFields[static_cast<size_t>(slot)];
}

// ---------------------------------------------------------------- registration

STOPLINE_COMPONENT(AdsManager) {
// #S turns the slot into text and neighbouring literals join, so slot X is registered as
// "bannerViewX", the member's own name. The slot list also builds kBannerFields, so a slot added
// there is registered and indexed together.
#define STOPLINE_BANNER_VIEW_FIELD(S) t.field("bannerView" #S, &AdsManager::bannerView##S);
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_VIEW_FIELD)
#undef STOPLINE_BANNER_VIEW_FIELD
#define STOPLINE_BANNER_LOADED_FIELD(S) t.field("bannerView" #S "Loaded", &AdsManager::bannerView##S##Loaded);
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_LOADED_FIELD)
#undef STOPLINE_BANNER_LOADED_FIELD
#define STOPLINE_BANNER_SHOWING_FIELD(S) \
    t.field("bannerView" #S "Showing", &AdsManager::bannerView##S##Showing);
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_SHOWING_FIELD)
#undef STOPLINE_BANNER_SHOWING_FIELD
    t.field("interstitialAd0", &AdsManager::interstitialAd0)
        .field("interstitialAd1", &AdsManager::interstitialAd1)
        .field("interstitialAd2", &AdsManager::interstitialAd2)
        .field("interstitialAd3", &AdsManager::interstitialAd3)
        .field("interstitialAd4", &AdsManager::interstitialAd4)
        .field("rewardedInterstitialAD", &AdsManager::rewardedInterstitialAD)
        .field("videoAD", &AdsManager::videoAD)
        .field("thisAppOpenAd", &AdsManager::thisAppOpenAd)
        .field("showAppOpenAd", &AdsManager::showAppOpenAd)
        .field("StopShowingAdsOnLowEndDevices", &AdsManager::StopShowingAdsOnLowEndDevices)
        .field("admobBannerIds", &AdsManager::admobBannerIds)
        .field("admobInterstitialIds", &AdsManager::admobInterstitialIds)
        .field("admobRewardedInterstitialID", &AdsManager::admobRewardedInterstitialID)
        .field("admobRewardedVideoID", &AdsManager::admobRewardedVideoID)
        .field("appOpenAdID", &AdsManager::appOpenAdID)
        .field("ShowTestAds", &AdsManager::ShowTestAds)
        .field("minRamSize", &AdsManager::minRamSize)
        .field("isAdAlreadyShowing", &AdsManager::isAdAlreadyShowing)
        .field("deviceRam", &AdsManager::deviceRam)
        .field("wentToBackground", &AdsManager::wentToBackground)
        .field("bannerInc", &AdsManager::bannerInc)
        .field("isShowingAppOpenAd", &AdsManager::isShowingAppOpenAd);

    // Public operations.
    t.op("InitializeAdmob", &AdsManager::InitializeAdmob)
        .op("LoadAppOpenAd", &AdsManager::LoadAppOpenAd)
        .op("ShowAdmobAppOpenAd", &AdsManager::ShowAdmobAppOpenAd)
        .op("showAdMobBannerTop", &AdsManager::showAdMobBannerTop)
        .op("showAdMobBannerBottom", &AdsManager::showAdMobBannerBottom)
        .op("showAdMobBannerTopLeft", &AdsManager::showAdMobBannerTopLeft)
        .op("showAdMobBannerTopRight", &AdsManager::showAdMobBannerTopRight)
        .op("showAdMobBannerBottomLeft", &AdsManager::showAdMobBannerBottomLeft)
        .op("showAdMobBannerBottomRight", &AdsManager::showAdMobBannerBottomRight)
        .op("showAdMobBannerCenter", &AdsManager::showAdMobBannerCenter)
        .op("showAdMobRectangleBannerTop", &AdsManager::showAdMobRectangleBannerTop)
        .op("showAdMobRectangleBannerBottom", &AdsManager::showAdMobRectangleBannerBottom)
        .op("showAdMobRectangleBannerTopLeft", &AdsManager::showAdMobRectangleBannerTopLeft)
        .op("showAdMobRectangleBannerTopRight", &AdsManager::showAdMobRectangleBannerTopRight)
        .op("showAdMobRectangleBannerBottomLeft", &AdsManager::showAdMobRectangleBannerBottomLeft)
        .op("showAdMobRectangleBannerBottomRight", &AdsManager::showAdMobRectangleBannerBottomRight)
        .op("showAdMobRectangleBannerCenter", &AdsManager::showAdMobRectangleBannerCenter)
        .op("showAdmobAdpativeBannerCenter", &AdsManager::showAdmobAdpativeBannerCenter)
        .op("showAdmobAdpativeBannerTop", &AdsManager::showAdmobAdpativeBannerTop)
        .op("showAdmobAdpativeBannerBottom", &AdsManager::showAdmobAdpativeBannerBottom)
        .op("showAdmobAdpativeBannerTopCustomWidth", &AdsManager::showAdmobAdpativeBannerTopCustomWidth)
        .op("showAdmobAdpativeBannerTopLeftCustomWidth",
            &AdsManager::showAdmobAdpativeBannerTopLeftCustomWidth)
        .op("showAdmobAdpativeBannerTopRightCustomWidth",
            &AdsManager::showAdmobAdpativeBannerTopRightCustomWidth)
        .op("showAdmobAdpativeBannerBottomCustomWidth", &AdsManager::showAdmobAdpativeBannerBottomCustomWidth)
        .op("showAdmobAdpativeBannerBottomLeftCustomWidth",
            &AdsManager::showAdmobAdpativeBannerBottomLeftCustomWidth)
        .op("showAdmobAdpativeBannerBottomRightCustomWidth",
            &AdsManager::showAdmobAdpativeBannerBottomRightCustomWidth)
        .op("showAdmobSmartBannerTop", &AdsManager::showAdmobSmartBannerTop)
        .op("showAdmobSmartBannerBottom", &AdsManager::showAdmobSmartBannerBottom)
        .op("hideAllAdmobBanners", &AdsManager::hideAllAdmobBanners)
        .op("hideAdmobTopBanner", &AdsManager::hideAdmobTopBanner)
        .op("hideAdmobBottomBanner", &AdsManager::hideAdmobBottomBanner)
        .op("hideAdmobBottomLeftBanner", &AdsManager::hideAdmobBottomLeftBanner)
        .op("hideAdmobBottomRightBanner", &AdsManager::hideAdmobBottomRightBanner)
        .op("hideAdmobCenterBanner", &AdsManager::hideAdmobCenterBanner)
        .op("hideAdmobTopLeftBanner", &AdsManager::hideAdmobTopLeftBanner)
        .op("hideAdmobTopRightBanner", &AdsManager::hideAdmobTopRightBanner)
        .op("showAdmobInterstitial", &AdsManager::showAdmobInterstitial)
        .op("checkIfAdmobRewardedInterstitialIsLoaded",
            &AdsManager::runCheck<&AdsManager::checkIfAdmobRewardedInterstitialIsLoaded>)
        .op("ShowAdmobRewardedInterstitial", &AdsManager::ShowAdmobRewardedInterstitial)
        .op("ShowAdmobRewardedVideoAd", &AdsManager::ShowAdmobRewardedVideoAd)
        .op("CheckIfAdmobRewardedVideoIsReady",
            &AdsManager::runCheck<&AdsManager::CheckIfAdmobRewardedVideoIsReady>)
        .op("CheckIfAdmobRewardVideoRewardInterIsLoaded",
            &AdsManager::runCheck<&AdsManager::CheckIfAdmobRewardVideoRewardInterIsLoaded>)
        .op("ShowAdmobRewardVideoRewardInter", &AdsManager::ShowAdmobRewardVideoRewardInter);

    // Targets of the manager's own delayed calls.
    t.invokable("LoadVideoAD", &AdsManager::LoadVideoAD)
        .invokable("loadAdmobRewardedInterstitial", &AdsManager::loadAdmobRewardedInterstitial)
        .invokable("loadAdMobInterstital0", &AdsManager::loadAdMobInterstital0)
        .invokable("loadAdMobInterstital1", &AdsManager::loadAdMobInterstital1)
        .invokable("loadAdMobInterstital2", &AdsManager::loadAdMobInterstital2)
        .invokable("loadAdMobInterstital3", &AdsManager::loadAdMobInterstital3)
        .invokable("loadAdMobInterstital4", &AdsManager::loadAdMobInterstital4)
        .invokable("DelayInAppOpen", &AdsManager::DelayInAppOpen);
}

}  // namespace stopline
