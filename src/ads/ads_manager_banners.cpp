// Banner slots: a slot's show operation requests a banner until one has loaded, then only shows it
// again; hides work on whole position groups; app-open ads suspend and restore what is on screen.
#include "ads/ads_manager.h"
#include "ads/test_ad_units.h"
#include "platform/scene/engine.h"

namespace stopline {

void AdsManager::showBannerSlot(ads::BannerSlot slot) {
    if (advertisingOff()) return;
    const ads::BannerSlotInfo& info = ads::kBannerSlots[static_cast<size_t>(slot)];
    BannerHandle& view = bannerView(slot);
    if (!bannerLoaded(slot)) {
        // Never loaded, still loading or failed: a new request replaces whatever the slot holds.
        view = showAdmobBanner(view, ads::bannerAdSize(info.size), info.position);
    } else if (view) {
        view->show();
        bannerShowing(slot) = true;
    }
}

AdsManager::BannerHandle AdsManager::showAdmobBanner(BannerHandle view, AdSize size, AdPosition position) {
    if (advertisingOff()) return nullptr;
    if (view) view->destroy();
    std::string unit = ads::kTestBannerId;
    if (!ShowTestAds) {
        // The ids are used in turn across all slots; an empty entry or a missing one falls back to
        // the test id and still takes its turn.
        const int i = bannerInc;
        const int count = static_cast<int>(admobBannerIds.size());
        if (i >= 0 && i < count && !admobBannerIds[static_cast<size_t>(i)].empty())
            unit = admobBannerIds[static_cast<size_t>(i)];
        bannerInc = i + 1 >= count ? 0 : i + 1;
    }
    BannerHandle fresh = engine().adNetwork().createBannerView(unit, size, position);
    fresh->loadAd(CreateAdRequest());
    ListenToAdEvents(fresh);
    return fresh;
}

void AdsManager::ListenToAdEvents(const BannerHandle& view) {
    // A weak reference: the view owns these listeners, and the slot owns the view.
    std::weak_ptr<BannerView> weak = view;
    view->onLoaded = guarded([weak](AdsManager& m) {
        if (auto v = weak.lock()) m.changeBannerBools(v.get(), true);
    });
    view->onFailedToLoad = guarded([weak](AdsManager& m, const AdError&) {
        if (auto v = weak.lock()) m.changeBannerBools(v.get(), false);
    });
}

void AdsManager::changeBannerBools(const BannerView* view, bool state) {
    if (!view) return;
    for (const ads::BannerSlotInfo& info : ads::kBannerSlots) {
        if (bannerView(info.slot).get() != view) continue;
        bannerLoaded(info.slot) = state;
        bannerShowing(info.slot) = state;
        return;
    }
    // No slot holds it any more: an event of a replaced banner changes nothing.
}

template <size_t N>
void AdsManager::hideGroup(const std::array<ads::BannerSlot, N>& group) {
    // Hides do not test the low-memory rule: clearing the showing flags is always safe.
    for (ads::BannerSlot slot : group) {
        if (BannerHandle& view = bannerView(slot)) view->hide();
        bannerShowing(slot) = false;
    }
}

void AdsManager::hideAdmobTopBanner() {
    hideGroup(ads::kTopGroup);
}
void AdsManager::hideAdmobBottomBanner() {
    hideGroup(ads::kBottomGroup);
}
void AdsManager::hideAdmobBottomLeftBanner() {
    hideGroup(ads::kBottomLeftGroup);
}
void AdsManager::hideAdmobBottomRightBanner() {
    hideGroup(ads::kBottomRightGroup);
}
void AdsManager::hideAdmobCenterBanner() {
    hideGroup(ads::kCenterGroup);
}
void AdsManager::hideAdmobTopLeftBanner() {
    hideGroup(ads::kTopLeftGroup);
}
void AdsManager::hideAdmobTopRightBanner() {
    hideGroup(ads::kTopRightGroup);
}

void AdsManager::hideAllAdmobBanners() {
    hideAdmobTopBanner();
    hideAdmobBottomBanner();
    hideAdmobBottomLeftBanner();
    hideAdmobBottomRightBanner();
    hideAdmobCenterBanner();
    hideAdmobTopLeftBanner();
    hideAdmobTopRightBanner();
}

void AdsManager::HideBannersForAppOpenAd() {
    if (advertisingOff()) return;
    // The flags stay: they say what comes back when the app-open ad ends.
    for (const ads::BannerSlotInfo& info : ads::kBannerSlots)
        if (BannerHandle& view = bannerView(info.slot); view && bannerShowing(info.slot)) view->hide();
}

void AdsManager::ShowBannersForAppOpenAd() {
    if (advertisingOff()) return;
    for (const ads::BannerSlotInfo& info : ads::kBannerSlots)
        if (BannerHandle& view = bannerView(info.slot); view && bannerShowing(info.slot)) view->show();
}

}  // namespace stopline
