// Interstitials in five slots, the rewarded interstitial, the rewarded video and the combined
// rewarded operations. Load errors are silent: the next show request, check or close reloads.
#include "ads/ads_manager.h"
#include "ads/test_ad_units.h"
#include "platform/scene/engine.h"

namespace stopline {

namespace {
// Rewards are granted by the callers when they ask for the ad, not here.
void ignoreReward(const AdReward&) {}
}  // namespace

// ---------------------------------------------------------------- interstitials

void AdsManager::tryToLoadAllInterstitials() {
    // Slot 0 is requested first at delay 0.5 and slot 4 last at 2.5, so the five requests do not
    // go out together. The strings repeat the loader names in ads_manager.h, spelling included,
    // and must change with them.
    invoke("loadAdMobInterstital0", 0.5);
    invoke("loadAdMobInterstital1", 1.0);
    invoke("loadAdMobInterstital2", 1.5);
    invoke("loadAdMobInterstital3", 2.0);
    invoke("loadAdMobInterstital4", 2.5);
}

// Empties the slot, then requests a new ad, so the slot stays empty until the request completes.
// With three configured ids, slots 0 to 2 load, and slot 3 fails the size test (3 > 3) and stays
// empty. Test mode skips that test and gives all slots the same unit.
void AdsManager::loadInterstitialSlot(int slot) {
    if (advertisingOff()) return;
    InterstitialHandle& held = interstitialSlot(slot);
    if (held) {
        held->destroy();
        held.reset();
    }
    if (ShowTestAds) {
        loadInterstitialRequest(slot, ads::kTestInterstitialId);
        return;
    }
    // A slot past the end of the configured ids never loads.
    if (static_cast<int>(admobInterstitialIds.size()) > slot)
        loadInterstitialRequest(slot, admobInterstitialIds[static_cast<size_t>(slot)]);
}

// Returns before the ad is available; the callback fills the slot. A direct call through
// loadInterstitialAdCustom0 to 4 does not empty the slot first, so the old ad stays until hold
// replaces it.
void AdsManager::loadInterstitialRequest(int slot, const std::string& unitId) {
    engine().adNetwork().loadInterstitial(
        unitId, CreateAdRequest(),
        guarded([slot](AdsManager& m, InterstitialHandle ad, std::optional<AdError> error) {
            // A failed load leaves the slot as it was and schedules no retry here.
            if (!ad || error) return;
            // hold takes its own copy of the pointer, so ad is still valid for the registration
            // below.
            hold(m.interstitialSlot(slot), ad);
            m.registerInterstitialHandlers(slot, ad);
        }));
}

void AdsManager::registerInterstitialHandlers(int slot, const InterstitialHandle& ad) {
    // The flag follows the impression event, not the show() call. The rewarded formats set and
    // clear the same flag.
    ad->onImpression = guarded([](AdsManager& m) { m.isAdAlreadyShowing = true; });
    // slot is captured by value, so closing an ad reloads the slot it was loaded for.
    ad->onClosed = guarded([slot](AdsManager& m) {
        m.wentToBackground = false;
        m.loadInterstitialSlot(slot);
        m.isAdAlreadyShowing = false;
    });
}

// True means that show() was called, not that the ad has appeared. On false nothing is scheduled,
// which leaves the caller free to try another slot.
bool AdsManager::showAdmobInter(int slot) {
    InterstitialHandle& ad = interstitialSlot(slot);
    if (!ad || !ad->canShow()) return false;
    ad->show();
    tryToLoadAllInterstitials();
    return true;
}

// If slot 0 is empty, slot 1 cannot show and slot 2 can, slot 2 shows and slots 3 and 4 are not
// tried.
void AdsManager::showAdmobInterstitial() {
    if (advertisingOff()) return;
    // The lowest ready slot shows; there is no rotation.
    for (int slot = 0; slot < kInterstitialSlots; ++slot)
        if (showAdmobInter(slot)) return;
    // Reached only when no slot could show. Nothing appears for this request; the loads serve a
    // later one.
    tryToLoadAllInterstitials();
}

// ---------------------------------------------------------------- rewarded interstitial

void AdsManager::loadAdmobRewardedInterstitial() {
    if (advertisingOff()) return;
    // Clearing the field first makes the loaded check return false until the new ad arrives.
    if (rewardedInterstitialAD) {
        rewardedInterstitialAD->destroy();
        rewardedInterstitialAD.reset();
    }
    const std::string unit = ShowTestAds ? ads::kTestRewardedInterstitialId : admobRewardedInterstitialID;
    engine().adNetwork().loadRewardedInterstitial(
        unit, CreateAdRequest(),
        guarded([](AdsManager& m, std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error) {
            if (!ad || error) return;
            hold(m.rewardedInterstitialAD, ad);
            m.RegisterRewardedInterEventHandlers(ad);
        }));
}

void AdsManager::RegisterRewardedInterEventHandlers(const std::shared_ptr<RewardedInterstitialAd>& ad) {
    ad->onImpression = guarded([](AdsManager& m) { m.isAdAlreadyShowing = true; });
    // The reload destroys the ad that has just closed and leaves the field empty until its
    // replacement completes.
    ad->onClosed = guarded([](AdsManager& m) {
        m.wentToBackground = false;
        m.isAdAlreadyShowing = false;
        m.loadAdmobRewardedInterstitial();
    });
}

// Only looks: unlike CheckIfAdmobRewardedVideoIsReady, it starts no load.
bool AdsManager::checkIfAdmobRewardedInterstitialIsLoaded() {
    if (advertisingOff()) return false;
    return rewardedInterstitialAD && rewardedInterstitialAD->canShow();
}

void AdsManager::ShowAdmobRewardedInterstitial() {
    if (advertisingOff()) return;
    // Without a ready ad the call only requests one. It is not shown on arrival, so the caller has
    // to ask again.
    if (!checkIfAdmobRewardedInterstitialIsLoaded()) {
        loadAdmobRewardedInterstitial();
        return;
    }
    rewardedInterstitialAD->show(ignoreReward);
}

// ---------------------------------------------------------------- rewarded video

void AdsManager::LoadVideoAD() {
    if (advertisingOff()) return;
    if (videoAD) {
        videoAD->destroy();
        videoAD.reset();
    }
    const std::string unit = ShowTestAds ? ads::kTestRewardedVideoId : admobRewardedVideoID;
    engine().adNetwork().loadRewarded(
        unit, CreateAdRequest(),
        guarded([](AdsManager& m, std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
            if (!ad || error) return;
            hold(m.videoAD, ad);
            m.RegisterRewardedVideoEventHandlers(ad);
        }));
}

void AdsManager::RegisterRewardedVideoEventHandlers(const std::shared_ptr<RewardedAd>& ad) {
    ad->onImpression = guarded([](AdsManager& m) { m.isAdAlreadyShowing = true; });
    ad->onClosed = guarded([](AdsManager& m) {
        m.wentToBackground = false;
        m.isAdAlreadyShowing = false;
        m.LoadVideoAD();
    });
}

bool AdsManager::CheckIfAdmobRewardedVideoIsReady() {
    // An empty field, which includes a load still under way, returns false without a new request,
    // so repeated polling does not pile up loads.
    if (advertisingOff() || !videoAD) return false;
    if (videoAD->canShow()) return true;
    // Held but spent or expired: replace it.
    LoadVideoAD();
    return false;
}

void AdsManager::ShowAdmobRewardedVideoAd() {
    if (advertisingOff()) return;
    // Here an empty field does start a load, so repeated requests may overlap; hold keeps the ad
    // that completes last.
    if (!videoAD || !videoAD->canShow()) {
        LoadVideoAD();
        return;
    }
    videoAD->show(ignoreReward);
}

// ---------------------------------------------------------------- combined

bool AdsManager::CheckIfAdmobRewardVideoRewardInterIsLoaded() {
    if (advertisingOff()) return false;
    // Reads canShow() directly, because the video's own check would reload a spent ad.
    if (videoAD && videoAD->canShow()) return true;
    return checkIfAdmobRewardedInterstitialIsLoaded();
}

// The video has priority, then the rewarded interstitial. If neither can show, both are requested
// and nothing appears this time.
void AdsManager::ShowAdmobRewardVideoRewardInter() {
    if (advertisingOff()) return;
    if (videoAD && videoAD->canShow()) {
        ShowAdmobRewardedVideoAd();
        return;
    }
    if (checkIfAdmobRewardedInterstitialIsLoaded()) {
        ShowAdmobRewardedInterstitial();
        // This branch means the video was not ready, so it is requested now for the next call.
        LoadVideoAD();
        return;
    }
    LoadVideoAD();
    invoke("loadAdmobRewardedInterstitial", 1);
}

}  // namespace stopline
