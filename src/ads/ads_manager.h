#pragma once
// The game's advertising: one persistent component that starts the ad network, hands over from the
// first scene, and serves every banner, interstitial, rewarded and app-open advertisement after that.
// The rest of the game calls its public operations through ads::call (ad_calls.h) and
// never reads its fields.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_handle_field.h"
#include "ads/banner_slots.h"
#include "platform/services/ad_network.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace stopline {

class AdsManager : public Component {
public:
    STOPLINE_TYPE_NAME(AdsManager);
    using BannerHandle = std::shared_ptr<BannerView>;
    using InterstitialHandle = std::shared_ptr<InterstitialAd>;
    static constexpr int kInterstitialSlots = 5;

    // The single registered manager, for the whole run.
    static inline CompRef<AdsManager> instance;

    // ---- banner slots (see banner_slots.h for sizes, anchors and groups)
#define STOPLINE_BANNER_VIEW(S) BannerHandle bannerView##S;
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_VIEW)
#undef STOPLINE_BANNER_VIEW
#define STOPLINE_BANNER_LOADED(S) bool bannerView##S##Loaded = false;
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_LOADED)
#undef STOPLINE_BANNER_LOADED
#define STOPLINE_BANNER_SHOWING(S) bool bannerView##S##Showing = false;
    STOPLINE_BANNER_SLOTS(STOPLINE_BANNER_SHOWING)
#undef STOPLINE_BANNER_SHOWING

    // ---- full-screen advertisements
    InterstitialHandle interstitialAd0, interstitialAd1, interstitialAd2, interstitialAd3, interstitialAd4;
    std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAD;
    std::shared_ptr<RewardedAd> videoAD;
    std::shared_ptr<AppOpenAd> thisAppOpenAd;

    // ---- configuration (first scene data)
    bool showAppOpenAd = false;
    bool StopShowingAdsOnLowEndDevices = false;
    std::vector<std::string> admobBannerIds;
    std::vector<std::string> admobInterstitialIds;
    std::string admobRewardedInterstitialID;
    std::string admobRewardedVideoID;
    std::string appOpenAdID;
    bool ShowTestAds = false;

    // ---- runtime state
    int minRamSize = 2048;
    bool isAdAlreadyShowing = false;
    float deviceRam = 0;
    bool wentToBackground = false;
    int bannerInc = 0;
    bool isShowingAppOpenAd = false;

    void awake() override;
    void onApplicationPause(bool paused) override;

    // ---- start-up and app-open
    void InitializeAdmob();
    void checkForAdIds();
    void OnInitializationComp();
    AdRequest CreateAdRequest() const { return AdRequest{}; }
    void LoadAppOpenAd();
    void RegisterAppOpenEventHandlers(const std::shared_ptr<AppOpenAd>& ad);
    bool IsAdAvailable() const { return thisAppOpenAd && thisAppOpenAd->canShow(); }
    void ShowAdmobAppOpenAd();
    void DelayInAppOpen();
    // The consent service said that ads may not be requested: advertising stays off for this run.
    void advertisingRefused() { advertisingRefused_ = true; }
    // The low-memory rule, or a refused consent: load, show and report operations do nothing.
    bool advertisingOff() const;

    // ---- banners
    void showAdMobBannerTop() { showBannerSlot(ads::BannerSlot::Top); }
    void showAdMobBannerBottom() { showBannerSlot(ads::BannerSlot::Bottom); }
    void showAdMobBannerTopLeft() { showBannerSlot(ads::BannerSlot::TopLeft); }
    void showAdMobBannerTopRight() { showBannerSlot(ads::BannerSlot::TopRight); }
    void showAdMobBannerBottomLeft() { showBannerSlot(ads::BannerSlot::BottomLeft); }
    void showAdMobBannerBottomRight() { showBannerSlot(ads::BannerSlot::BottomRight); }
    void showAdMobBannerCenter() { showBannerSlot(ads::BannerSlot::Center); }
    void showAdMobRectangleBannerTop() { showBannerSlot(ads::BannerSlot::RectangleTop); }
    void showAdMobRectangleBannerBottom() { showBannerSlot(ads::BannerSlot::RectangleBottom); }
    void showAdMobRectangleBannerTopLeft() { showBannerSlot(ads::BannerSlot::RectangleTopLeft); }
    void showAdMobRectangleBannerTopRight() { showBannerSlot(ads::BannerSlot::RectangleTopRight); }
    void showAdMobRectangleBannerBottomLeft() { showBannerSlot(ads::BannerSlot::RectangleBottomLeft); }
    void showAdMobRectangleBannerBottomRight() { showBannerSlot(ads::BannerSlot::RectangleBottomRight); }
    void showAdMobRectangleBannerCenter() { showBannerSlot(ads::BannerSlot::RectangleCenter); }
    void showAdmobAdpativeBannerCenter() { showBannerSlot(ads::BannerSlot::FullAdaptiveCentre); }
    void showAdmobAdpativeBannerTop() { showBannerSlot(ads::BannerSlot::FullAdaptiveTop); }
    void showAdmobAdpativeBannerBottom() { showBannerSlot(ads::BannerSlot::FullAdaptiveBottom); }
    void showAdmobAdpativeBannerTopCustomWidth() { showBannerSlot(ads::BannerSlot::CustomWidthAdaptiveTop); }
    void showAdmobAdpativeBannerTopLeftCustomWidth() {
        showBannerSlot(ads::BannerSlot::CustomWidthAdaptiveTopLeft);
    }
    void showAdmobAdpativeBannerTopRightCustomWidth() {
        showBannerSlot(ads::BannerSlot::CustomWidthAdaptiveTopRight);
    }
    void showAdmobAdpativeBannerBottomCustomWidth() {
        showBannerSlot(ads::BannerSlot::CustomWidthAdaptiveBottom);
    }
    void showAdmobAdpativeBannerBottomLeftCustomWidth() {
        showBannerSlot(ads::BannerSlot::CustomWidthAdaptiveBottomLeft);
    }
    void showAdmobAdpativeBannerBottomRightCustomWidth() {
        showBannerSlot(ads::BannerSlot::CustomWidthAdaptiveBottomRight);
    }
    void showAdmobSmartBannerTop() { showBannerSlot(ads::BannerSlot::SmartTop); }
    void showAdmobSmartBannerBottom() { showBannerSlot(ads::BannerSlot::SmartBottom); }

    void hideAllAdmobBanners();
    void hideAdmobTopBanner();
    void hideAdmobBottomBanner();
    void hideAdmobBottomLeftBanner();
    void hideAdmobBottomRightBanner();
    void hideAdmobCenterBanner();
    void hideAdmobTopLeftBanner();
    void hideAdmobTopRightBanner();

    // The banner builder: destroys `view`, creates and loads a new one with the next unit id.
    BannerHandle showAdmobBanner(BannerHandle view, AdSize size, AdPosition position);
    void ListenToAdEvents(const BannerHandle& view);
    // Sets both flags of the slot that holds this very view; nothing when no slot holds it.
    void changeBannerBools(const BannerView* view, bool state);
    void HideBannersForAppOpenAd();
    void ShowBannersForAppOpenAd();

    // ---- interstitials
    void tryToLoadAllInterstitials();
    void loadAdMobInterstital0() { loadInterstitialSlot(0); }
    void loadAdMobInterstital1() { loadInterstitialSlot(1); }
    void loadAdMobInterstital2() { loadInterstitialSlot(2); }
    void loadAdMobInterstital3() { loadInterstitialSlot(3); }
    void loadAdMobInterstital4() { loadInterstitialSlot(4); }
    // Slot n's load request for a unit id, and the registration of its two handlers.
    void loadInterstitialAdCustom0(const std::string& unitId) { loadInterstitialRequest(0, unitId); }
    void loadInterstitialAdCustom1(const std::string& unitId) { loadInterstitialRequest(1, unitId); }
    void loadInterstitialAdCustom2(const std::string& unitId) { loadInterstitialRequest(2, unitId); }
    void loadInterstitialAdCustom3(const std::string& unitId) { loadInterstitialRequest(3, unitId); }
    void loadInterstitialAdCustom4(const std::string& unitId) { loadInterstitialRequest(4, unitId); }
    void RegisterInterEvents0(const InterstitialHandle& ad) { registerInterstitialHandlers(0, ad); }
    void RegisterInterEvents1(const InterstitialHandle& ad) { registerInterstitialHandlers(1, ad); }
    void RegisterInterEvents2(const InterstitialHandle& ad) { registerInterstitialHandlers(2, ad); }
    void RegisterInterEvents3(const InterstitialHandle& ad) { registerInterstitialHandlers(3, ad); }
    void RegisterInterEvents4(const InterstitialHandle& ad) { registerInterstitialHandlers(4, ad); }
    void showAdmobInterstitial();
    bool showAdmobInter0() { return showAdmobInter(0); }
    bool showAdmobInter1() { return showAdmobInter(1); }
    bool showAdmobInter2() { return showAdmobInter(2); }
    bool showAdmobInter3() { return showAdmobInter(3); }
    bool showAdmobInter4() { return showAdmobInter(4); }

    // ---- rewarded interstitial and rewarded video
    void loadAdmobRewardedInterstitial();
    void RegisterRewardedInterEventHandlers(const std::shared_ptr<RewardedInterstitialAd>& ad);
    bool checkIfAdmobRewardedInterstitialIsLoaded();
    void ShowAdmobRewardedInterstitial();
    void LoadVideoAD();
    void RegisterRewardedVideoEventHandlers(const std::shared_ptr<RewardedAd>& ad);
    bool CheckIfAdmobRewardedVideoIsReady();
    void ShowAdmobRewardedVideoAd();
    bool CheckIfAdmobRewardVideoRewardInterIsLoaded();
    void ShowAdmobRewardVideoRewardInter();

    // The slot's three fields.
    BannerHandle& bannerView(ads::BannerSlot slot);
    bool& bannerLoaded(ads::BannerSlot slot);
    bool& bannerShowing(ads::BannerSlot slot);
    InterstitialHandle& interstitialSlot(int slot);

    // Button and scenario entries for the checks: their result goes nowhere, their loads happen.
    template <bool (AdsManager::*Check)()>
    void runCheck() { (void)(this->*Check)(); }

private:
    bool lowMemory() const;
    void showBannerSlot(ads::BannerSlot slot);
    template <size_t N>
    void hideGroup(const std::array<ads::BannerSlot, N>& group);
    // The five slots share one body each for loading, requesting, handlers and showing.
    void loadInterstitialSlot(int slot);
    void loadInterstitialRequest(int slot, const std::string& unitId);
    void registerInterstitialHandlers(int slot, const InterstitialHandle& ad);
    bool showAdmobInter(int slot);
    void loadNextScene();

    // Wraps a network callback so that it reaches this manager only while it exists: completions and
    // the events of an ad on screen may arrive after the manager is gone.
    template <class Fn>
    auto guarded(Fn fn) {
        return [self = CompRef<AdsManager>(this), fn](auto&&... args) {
            if (AdsManager* m = self.get()) fn(*m, std::forward<decltype(args)>(args)...);
        };
    }
    // Stores a completed load in its field. A completion can find the field filled when two loads
    // of one slot overlapped; the older ad is destroyed, not dropped.
    template <class Ad>
    static void hold(std::shared_ptr<Ad>& field, std::shared_ptr<Ad> ad) {
        if (field && field != ad) field->destroy();
        field = std::move(ad);
    }

    bool advertisingRefused_ = false;
};

}  // namespace stopline
