#include "frontend/splash.h"

#include "ads/ad_calls.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void Splash::start() {
    if (ads::managerExists()) ads::call(&AdsManager::hideAdmobTopLeftBanner);
    startSequence("functioncall");
}

Sequence Splash::functioncall() {
    co_await wait(4);
    logo.hide();
    descrptionn.show();
    co_await wait(4);
    descrptionn.hide();
    // The notice stays until the player consents; the consent is asked again at every launch.
    privacypnl.show();
}

void Splash::OK() {
    startSequence("loadiingcall");
}

Sequence Splash::loadiingcall() {
    privacypnl.hide();
    advertidemnt.show();
    co_await wait(3);
    advertidemnt.hide();
    SPEEDPNL.show();
    co_await wait(7);
    SPEEDPNL.hide();
    loadingpnl.show();
    co_await wait(3);
    engine().loadScene("Main Menu");
}

// The engine opens http and https addresses only, without a shell.
void Splash::OpenUrl(std::string url) {
    engine().openUrl(url);
}

STOPLINE_COMPONENT(Splash) {
    t.field("logo", &Splash::logo)
        .field("descrptionn", &Splash::descrptionn)
        .field("privacypnl", &Splash::privacypnl)
        .field("advertidemnt", &Splash::advertidemnt)
        .field("SPEEDPNL", &Splash::SPEEDPNL)
        .field("loadingpnl", &Splash::loadingpnl)
        .op("OK", &Splash::OK)
        .op("OpenUrl", &Splash::OpenUrl)
        .sequence("functioncall", &Splash::functioncall)
        .sequence("loadiingcall", &Splash::loadiingcall);
}

}  // namespace stopline
