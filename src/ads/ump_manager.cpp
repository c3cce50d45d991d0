#include "ads/ump_manager.h"

#include "ads/ads_manager.h"
#include "platform/services/ad_network.h"
#include "platform/scene/engine.h"

namespace stopline {

namespace {
void loadNextScene() {
    engine().loadScene(engine().activeSceneIndex() + 1);
}

// Consent answers may arrive after the first scene has gone; they then have nothing to do.
template <class Fn>
auto whileAlive(UmpManager* gate, Fn fn) {
    return [self = CompRef<UmpManager>(gate), fn](std::optional<AdError> error) {
        if (UmpManager* g = self.get()) fn(*g, std::move(error));
    };
}
}  // namespace

void UmpManager::awake() {
    invoke("FuncStart", 0.25);
}

void UmpManager::FuncStart() {
    ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    engine().adNetwork().requestConsentInfoUpdate(
        request, whileAlive(this, [](UmpManager& g, std::optional<AdError> error) {
            g.OnConsentInfoUpdated(std::move(error));
        }));
}

void UmpManager::OnConsentInfoUpdated(std::optional<AdError> error) {
    if (error) {
        loadNextScene();
        engine().logError(error->message);
        return;
    }
    engine().adNetwork().loadAndShowConsentFormIfRequired(whileAlive(
        this,
        [](UmpManager& g, std::optional<AdError> formError) { g.onConsentFormDone(std::move(formError)); }));
}

void UmpManager::onConsentFormDone(std::optional<AdError> formError) {
    if (formError) {
        engine().logError(formError->message);
        loadNextScene();
        return;
    }
    AdsManager* manager = AdsManager::instance.get();
    if (manager && engine().adNetwork().canRequestAds()) {
        manager->InitializeAdmob();  // it loads the next scene in its turn
        return;
    }
    // Consent refused (or no manager): the player must not be left on the first scene. Without
    // consent no ad is requested for the rest of the run.
    if (manager) manager->advertisingRefused();
    loadNextScene();
}

STOPLINE_COMPONENT(UmpManager) {
    t.op("FuncStart", &UmpManager::FuncStart).invokable("FuncStart", &UmpManager::FuncStart);
}

}  // namespace stopline
