// The ad manager's rules that scenarios cannot reach: return values of the ready checks, the
// low-memory matrix over every operation, the banner id rotation table, the identity test of banner
// events, overlapping loads, handlers that outlive the manager, and its fields in scene files.
#include "ads/ads_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ad_calls.h"
#include "ads/test_ad_units.h"
#include "platform/services/ad_network.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// A first scene holding only an ad manager (configured per test) and an empty next scene. Without a
// consent gate nothing starts by itself: tests call the manager.
std::string managerScene(const nlohmann::json& fields) {
    // The caller's fields are merged over the type entry and the component is wrapped in a single
    // object, so a test lists just the fields it cares about and the manager keeps its own
    // defaults for the rest.
    nlohmann::json manager = {{"type", "AdsManager"}};
    manager.update(fields);
    nlohmann::json objects = nlohmann::json::array({{{"name", "AdsManager"}, {"components", {manager}}}});
    return nlohmann::json{{"objects", objects}}.dump();
}

class AdsWorld {
public:
    // Memory is set before the scene is loaded: the low-memory test reads deviceRam straight after
    // construction, so the manager has to find the right figure during the load.
    explicit AdsWorld(const nlohmann::json& fields, int memoryMB = 4096)
        : world_({{"Start", managerScene(fields)}, {"Next", R"({"objects": []})"}}) {
        world_.engine().setMemoryMB(memoryMB);
        world_.load("Start");
    }
    Engine& engine() { return world_.engine(); }
    AdNetwork& net() { return world_.engine().adNetwork(); }
    // Goes through the static instance instead of a kept pointer, so a call made after the manager
    // is destroyed throws and fails the test. A reference taken earlier has no such protection.
    AdsManager& manager() {
        AdsManager* m = AdsManager::instance.get();
        if (!m) throw std::runtime_error("no ad manager");
        return *m;
    }
    // Frames until game time reaches t (absolute).
    void until(double t) {
        while (engine().time() + 1e-9 < t) engine().runFrame();
    }
    // Whole frames are run, so the clock may pass the target by less than one frame. The 1e-9 in
    // until keeps rounding in the summed time from costing an extra frame.
    void wait(double seconds) { until(engine().time() + seconds); }
    // Counts requests since the start or the last resetCounts, whether or not they have completed.
    int loads(AdKind kind) { return net().count(AdOperation::Load, kind); }

private:
    TestWorld world_;
};

// ---------------------------------------------------------------- low-memory rule

struct MemoryCase {
    int memoryMB;
    bool switchOn;
    bool advertising;  // the network is initialised and requests are made
};

// Empty on purpose: each case builds its own world. The plain TEST of the same name further down
// does not clash, because these cases are registered under the prefix AdsMemory/.
class AdsLowMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(AdsLowMemory, DecidesWhetherTheNetworkStartsAndAnythingLoads) {
    const MemoryCase& c = GetParam();
    AdsWorld w(
        {{"StopShowingAdsOnLowEndDevices", c.switchOn}, {"ShowTestAds", true}, {"showAppOpenAd", true}},
        c.memoryMB);
    AdsManager& m = w.manager();
    EXPECT_EQ(m.deviceRam, static_cast<float>(c.memoryMB));
    m.InitializeAdmob();
    // A tenth of a second is judged only on the path without ads, which hands over at once. With
    // ads the scene is checked at 10 s, when the start-up loads have had time to finish.
    w.until(0.1);
    if (!c.advertising) {
        EXPECT_EQ(w.engine().activeSceneName(), "Next") << "the next scene loads at once";
    }
    w.until(10);
    EXPECT_EQ(w.net().count(AdOperation::Initialize), c.advertising ? 1 : 0);
    EXPECT_EQ(w.engine().activeSceneName(), "Next");
    // Five interstitials, the video, the rewarded interstitial and the app-open ad.
    EXPECT_EQ(w.net().count(AdOperation::Load), c.advertising ? 8 : 0);
    EXPECT_EQ(m.CheckIfAdmobRewardedVideoIsReady(), c.advertising);
    EXPECT_EQ(m.checkIfAdmobRewardedInterstitialIsLoaded(), c.advertising);
    EXPECT_EQ(m.CheckIfAdmobRewardVideoRewardInterIsLoaded(), c.advertising);
}

// 2047 and 2048 stand on either side of the default limit: below it ads are off, at 2048 they are
// on. The last two cases have the switch off, so even 512 MB initialises the network and makes all
// eight loads.
INSTANTIATE_TEST_SUITE_P(AdsMemory, AdsLowMemory,
                         ::testing::Values(MemoryCase{2047, true, false}, MemoryCase{2048, true, true},
                                           MemoryCase{2047, false, true}, MemoryCase{512, false, true}));

TEST(AdsLowMemory, EveryOperationButTheHidesDoesNothingAndChecksReportFalse) {
    // Ads loaded on a normal device; then the threshold is raised so that the rule holds with
    // everything ready: each guard has to be there for this to come out empty.
    AdsWorld w(nlohmann::json{
        {"StopShowingAdsOnLowEndDevices", true}, {"ShowTestAds", true}, {"showAppOpenAd", true}});
    AdsManager& m = w.manager();
    m.InitializeAdmob();
    m.showAdMobBannerTop();
    w.until(10);
    // If nothing were ready here, the false results below would prove nothing, so the test stops
    // unless the setup has worked.
    ASSERT_TRUE(m.CheckIfAdmobRewardedVideoIsReady());
    ASSERT_TRUE(m.IsAdAvailable());
    // The world gives the device 4096 MB. A limit of 8192 makes the same device low on memory, and
    // the manager has to heed that at its next call although its ads are already loaded.
    m.minRamSize = 8192;
    w.net().resetCounts();

    EXPECT_FALSE(m.CheckIfAdmobRewardedVideoIsReady());
    EXPECT_FALSE(m.checkIfAdmobRewardedInterstitialIsLoaded());
    EXPECT_FALSE(m.CheckIfAdmobRewardVideoRewardInterIsLoaded());
    EXPECT_EQ(m.showAdmobBanner(nullptr, AdSize::banner(), AdPosition::Top), nullptr);
    // Walks the registered operations instead of a written list, so an operation added to the type
    // is covered without touching this test. The counts are reset for each one, so a failure names
    // the operation that caused it.
    for (const OperationInfo& op : m.type().operations) {
        // Hides always clear flags; starting up under the rule is the table above.
        if (op.name.rfind("hide", 0) == 0 || op.name == "InitializeAdmob") continue;
        w.net().resetCounts();
        op.call(&m, Value());
        w.wait(3);  // delayed loads that an operation might have scheduled come due
        EXPECT_EQ(w.net().count(AdOperation::Load), 0) << op.name;
        EXPECT_EQ(w.net().count(AdOperation::Show), 0) << op.name;
        EXPECT_EQ(w.net().count(AdOperation::Initialize), 0) << op.name;
    }
    // Leaving the app and coming back must not bring up the app-open ad that the setup loaded.
    m.onApplicationPause(true);
    m.onApplicationPause(false);
    w.wait(1);
    EXPECT_EQ(w.net().count(AdOperation::Show), 0);
}

// ---------------------------------------------------------------- banner ids

struct BannerIdCase {
    const char* what;
    std::vector<std::string> ids;
    bool testMode;
    std::vector<std::string> units;  // the unit ids of four successive requests
    // Index of the next id to hand out after the four requests: with three ids 4 wraps round to 1,
    // with two ids to 0.
    int bannerIncAfter;
};

class AdsBannerIds : public ::testing::TestWithParam<BannerIdCase> {};

TEST_P(AdsBannerIds, RequestsTakeTheIdsInTurnAcrossSlots) {
    const BannerIdCase& c = GetParam();
    AdsWorld w(nlohmann::json{{"ShowTestAds", c.testMode}, {"admobBannerIds", c.ids}});
    AdsManager& m = w.manager();
    // Four different slots draw on one shared index. A rotation kept per slot would ask for "a"
    // four times instead of a, b, c, a.
    void (AdsManager::*shows[])() = {
        &AdsManager::showAdMobBannerTop, &AdsManager::showAdMobRectangleBannerCenter,
        &AdsManager::showAdmobSmartBannerBottom, &AdsManager::showAdmobAdpativeBannerTopLeftCustomWidth};
    std::vector<std::string> units;
    for (auto show : shows) {
        (m.*show)();
        // The unit is empty until some banner has been requested; the placeholder then makes the
        // comparison fail with a readable value.
        units.push_back(w.net().lastLoadUnit(AdKind::Banner).value_or("(none)"));
    }
    EXPECT_EQ(units, c.units) << c.what;
    EXPECT_EQ(m.bannerInc, c.bannerIncAfter) << c.what;
}

const std::string kTestBanner = ads::kTestBannerId;
// An empty id still uses up its turn: the test id is requested in its place and the next request
// goes back to "a". In test mode the index stays at 0, where a rotation over three ids would have
// left it at 1.
INSTANTIATE_TEST_SUITE_P(
    AdsIds, AdsBannerIds,
    ::testing::Values(
        BannerIdCase{"three ids", {"a", "b", "c"}, false, {"a", "b", "c", "a"}, 1},
        BannerIdCase{"an id and an empty one", {"a", ""}, false, {"a", kTestBanner, "a", kTestBanner}, 0},
        BannerIdCase{"no ids", {}, false, {kTestBanner, kTestBanner, kTestBanner, kTestBanner}, 0},
        BannerIdCase{
            "test mode", {"a", "b", "c"}, true, {kTestBanner, kTestBanner, kTestBanner, kTestBanner}, 0}));

TEST(AdsBannerIds, OnlyAnEmptyFirstIdIsFilledIn) {
    // The two lists follow different rules. Of two empty banner ids just the first is filled in,
    // while the interstitial list gets its empty second id replaced as well.
    AdsWorld w(nlohmann::json{{"admobBannerIds", {"", ""}}, {"admobInterstitialIds", {"x", ""}}});
    AdsManager& m = w.manager();
    m.checkForAdIds();
    EXPECT_EQ(m.admobBannerIds, (std::vector<std::string>{ads::kTestBannerId, ""}));
    EXPECT_EQ(m.admobInterstitialIds, (std::vector<std::string>{"x", ads::kTestInterstitialId}));
    EXPECT_EQ(m.appOpenAdID, ads::kFillInAppOpenId);

    // The manager is reached through the static instance, so from here on that must be the second
    // world's: the first world's banner list is not empty.
    AdsWorld empty(nlohmann::json{{"admobBannerIds", nlohmann::json::array()}});
    empty.manager().checkForAdIds();
    EXPECT_TRUE(empty.manager().admobBannerIds.empty()) << "an absent element 0 stays absent";
}

// ---------------------------------------------------------------- banner events

TEST(AdsBannerEvents, OnlyTheViewASlotHoldsNowChangesItsFlags) {
    AdsWorld w(nlohmann::json::object());
    AdsManager& m = w.manager();
    m.showAdMobBannerTopRight();
    // Holding the first view keeps it alive after the slot lets go of it, so it can still be asked
    // whether it was destroyed, and its address cannot be reused by the second view.
    std::shared_ptr<BannerView> first = m.bannerViewTopRight;
    m.showAdMobBannerTopRight();  // before the first has loaded: replaced
    ASSERT_NE(m.bannerViewTopRight, first);
    EXPECT_TRUE(first->isDestroyed());

    // A late event of the replaced view. No slot holds that pointer any more, so no flag may
    // change; otherwise the slot would count as loaded while its new view is still loading.
    m.changeBannerBools(first.get(), true);
    EXPECT_FALSE(m.bannerViewTopRightLoaded);
    EXPECT_FALSE(m.bannerViewTopRightShowing);

    m.changeBannerBools(m.bannerViewTopRight.get(), true);
    EXPECT_TRUE(m.bannerViewTopRightLoaded);
    EXPECT_TRUE(m.bannerViewTopRightShowing);
    EXPECT_FALSE(m.bannerViewRectangleTopRightLoaded) << "one slot only";

    m.changeBannerBools(m.bannerViewTopRight.get(), false);
    EXPECT_FALSE(m.bannerViewTopRightLoaded);
    EXPECT_FALSE(m.bannerViewTopRightShowing);
}

TEST(AdsBannerEvents, EachSlotAsksForItsOwnSizeAndAnchor) {
    AdsWorld w(nlohmann::json::object());
    AdsManager& m = w.manager();
    m.showAdMobBannerTopLeft();
    m.showAdMobRectangleBannerBottomRight();
    m.showAdmobAdpativeBannerCenter();
    m.showAdmobAdpativeBannerBottomCustomWidth();
    m.showAdmobSmartBannerTop();
    // The scene sets no sizes here, so 300 by 300, and the width of 500 further down, are the
    // manager's own defaults.
    EXPECT_EQ(m.bannerViewTopLeft->size(), AdSize::custom(300, 300));
    EXPECT_EQ(m.bannerViewTopLeft->position(), AdPosition::TopLeft);
    EXPECT_EQ(m.bannerViewRectangleBottomRight->size(), AdSize::mediumRectangle());
    EXPECT_EQ(m.bannerViewRectangleBottomRight->position(), AdPosition::BottomRight);
    EXPECT_EQ(m.bannerViewFullAdaptiveCentre->size(), AdSize::anchoredAdaptive(AdSize::kFullWidth));
    EXPECT_EQ(m.bannerViewFullAdaptiveCentre->position(), AdPosition::Center);
    EXPECT_EQ(m.bannerViewCustomWidthAdaptiveBottom->size(), AdSize::anchoredAdaptive(500));
    EXPECT_EQ(m.bannerViewSmartTop->size(), AdSize::smartBanner());
}

// ---------------------------------------------------------------- full-screen ads

TEST(AdsFullScreen, OverlappingLoadsOfOneSlotLeaveOneAdAndDestroyTheOther) {
    AdsWorld w(nlohmann::json{{"ShowTestAds", true}});
    AdsManager& m = w.manager();
    m.loadAdMobInterstital0();
    // Short enough that the first load is still under way when the second is asked for. Both have
    // completed after the further second below.
    w.wait(0.2);
    m.loadAdMobInterstital0();  // the slot is still empty: nothing to destroy yet
    EXPECT_EQ(w.net().count(AdOperation::Destroy, AdKind::Interstitial), 0);
    w.wait(1);
    ASSERT_TRUE(m.interstitialAd0);
    // Two completed loads and one slot: the ad that loses its place must be destroyed, not merely
    // let go, and the one that stays must still be showable.
    EXPECT_EQ(w.net().count(AdOperation::Destroy, AdKind::Interstitial), 1) << "the first ad is not dropped";
    EXPECT_TRUE(m.interstitialAd0->canShow());
}

TEST(AdsFullScreen, ChecksReportReadinessWithoutLoading) {
    AdsWorld w(nlohmann::json{{"ShowTestAds", true}});
    AdsManager& m = w.manager();
    EXPECT_FALSE(m.CheckIfAdmobRewardVideoRewardInterIsLoaded());
    EXPECT_FALSE(m.CheckIfAdmobRewardedVideoIsReady());
    EXPECT_EQ(w.net().count(AdOperation::Load), 0);

    m.loadAdmobRewardedInterstitial();
    w.wait(0.6);
    EXPECT_TRUE(m.CheckIfAdmobRewardVideoRewardInterIsLoaded()) << "the rewarded interstitial stands in";
    m.LoadVideoAD();
    w.wait(0.6);
    // Expiring the two ads one after the other tells them apart: with the rewarded interstitial
    // gone, the true result has to come from the video, and with both gone it must turn false.
    w.net().expire(AdKind::RewardedInterstitial);
    EXPECT_TRUE(m.CheckIfAdmobRewardVideoRewardInterIsLoaded());
    w.net().expire(AdKind::Rewarded);
    EXPECT_FALSE(m.CheckIfAdmobRewardVideoRewardInterIsLoaded());
    EXPECT_EQ(w.loads(AdKind::Rewarded), 1) << "the combined check starts no load";
}

TEST(AdsFullScreen, HandlersThatOutliveTheManagerDoNothing) {
    AdsWorld w(nlohmann::json{{"ShowTestAds", true}, {"showAppOpenAd", true}});
    AdsManager& m = w.manager();
    m.loadAdMobInterstital0();
    w.wait(0.6);
    m.showAdmobInterstitial();
    w.wait(0.1);
    ASSERT_TRUE(w.net().showing(AdKind::Interstitial));
    m.LoadVideoAD();         // its completion comes after the manager is gone
    m.showAdMobBannerTop();  // so does this banner's loaded event
    // The reference m must not be used after this; the remaining checks go through the network and
    // the engine.
    w.engine().destroy(m.gameObject());
    w.wait(0.1);
    ASSERT_FALSE(AdsManager::instance.valid());
    // The interstitial, the video and the banner are already counted. A rise during the next 3 s,
    // which leave room for a delayed reload, would come from a handler still acting for the
    // destroyed manager.
    const int loadsBefore = w.net().count(AdOperation::Load);
    EXPECT_TRUE(w.net().close());
    w.wait(3);
    EXPECT_EQ(w.net().count(AdOperation::Load), loadsBefore) << "the close handler did not reload";
}

// ---------------------------------------------------------------- consent gate, calls, fields

TEST(AdsConsentGate, WithoutAManagerTheFirstSceneStillHandsOver) {
    TestWorld w({{"Start", R"({"objects": [{"name": "Gate", "components": [{"type": "UmpManager"}]}]})"},
                 {"Next", R"({"objects": []})"}});
    w.load("Start");
    // 90 frames at 60 a second are 1.5 s, half a second more than consent and form need together.
    for (int i = 0; i < 90; ++i) w.engine().runFrame();  // consent and form take 0.5 s each
    EXPECT_EQ(w.engine().activeSceneName(), "Next");
    EXPECT_EQ(w.engine().adNetwork().count(AdOperation::Initialize), 0);
}

TEST(AdsCalls, ReachTheInstanceWhileOneExists) {
    AdsWorld w(nlohmann::json::object());
    EXPECT_TRUE(ads::managerExists());
    ads::call(&AdsManager::showAdMobBannerTopRight);
    EXPECT_EQ(w.loads(AdKind::Banner), 1);
    EXPECT_TRUE(w.manager().bannerViewTopRight);
    const size_t logged = w.engine().logLines().size();
    w.engine().destroy(w.manager().gameObject());
    // Destruction takes effect within a frame, so one has to run before the manager counts as
    // gone.
    w.engine().runFrame();
    EXPECT_FALSE(ads::managerExists());
    ads::call(&AdsManager::showAdMobBannerTop);  // nothing to call: no fault, no load
    EXPECT_EQ(w.loads(AdKind::Banner), 1);
    EXPECT_EQ(w.engine().logLines().size(), logged);
}

TEST(AdsFields, HandlesAreNotSceneData) {
    // A null handle is accepted in a scene file, while a real value for it makes the whole load
    // fail.
    TestWorld w({{"Good", managerScene({{"videoAD", nullptr}, {"bannerViewTop", nullptr}})},
                 {"Bad", managerScene({{"videoAD", "some-ad"}})}});
    w.load("Good");
    std::string error;
    EXPECT_FALSE(w.engine().loadSceneNow("Bad", error));
    EXPECT_NE(error.find("videoAD"), std::string::npos) << error;

    // The failed load left the Good scene in place, which is why there is still a manager at the
    // front of this list.
    const FieldInfo* f = w.engine().componentsOfType("AdsManager").front()->type().field("videoAD");
    ASSERT_NE(f, nullptr);
    std::string setError;
    // Setting the handle through its field is refused even with an empty Value, and the refusal
    // has to give a reason.
    EXPECT_FALSE(f->set(AdsManager::instance.get(), Value(), setError));
    EXPECT_FALSE(setError.empty());
}

}  // namespace
}  // namespace stopline::testing
