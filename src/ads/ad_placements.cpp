/*
 * Panel components that turn being enabled, and for two of them being disabled, into calls on the
 * ad manager. The manager is looked up afresh for each call, so no component here keeps a pointer
 * to it between events.
 */
#include "ads/ad_placements.h"

#include "ads/ads_manager.h"

namespace stopline {

namespace {
template <class Fn>
void withManager(Fn fn) {
    if (AdsManager* m = AdsManager::instance.get()) fn(*m);
}
}  // namespace

void AdaptiveBannerAd::onEnable() {
    withManager([](AdsManager& m) { m.showAdmobAdpativeBannerTop(); });
}

void appopen::onEnable() {
    withManager([](AdsManager& m) { m.ShowAdmobAppOpenAd(); });
}

void Banner::onEnable() {
    withManager([](AdsManager& m) { m.hideAdmobTopRightBanner(); });
}

void interstitial::onEnable() {
    // This name must match the one given to t.sequence in the registration below.
    startSequence("adss_call");
}

Sequence interstitial::adss_call() {
    co_await wait(1);
    // The lookup comes after the wait, so what counts is whether a manager exists then, not when
    // the panel opened.
    withManager([](AdsManager& m) { m.showAdmobInterstitial(); });
}

void RectangleBannerAd::onEnable() {
    withManager([](AdsManager& m) { m.showAdMobRectangleBannerBottomLeft(); });
}

void RectangleBannerAd::onDisable() {
    withManager([](AdsManager& m) { m.hideAdmobBottomLeftBanner(); });
}

void Rewarded::onEnable() {
    withManager([](AdsManager& m) { m.ShowAdmobRewardedVideoAd(); });
}

void Small_right::onEnable() {
    withManager([](AdsManager& m) { m.showAdMobBannerTopRight(); });
}

void Small_right::onDisable() {
    withManager([](AdsManager& m) { m.hideAdmobTopRightBanner(); });
}

STOPLINE_COMPONENT(AdaptiveBannerAd) {}
STOPLINE_COMPONENT(addssplash) {}
STOPLINE_COMPONENT(appopen) {}
STOPLINE_COMPONENT(Banner) {}
STOPLINE_COMPONENT(interstitial) {
    t.sequence("adss_call", &interstitial::adss_call);
}
STOPLINE_COMPONENT(RectangleBannerAd) {}
STOPLINE_COMPONENT(Rewarded) {}
STOPLINE_COMPONENT(Small_right) {}

}  // namespace stopline
