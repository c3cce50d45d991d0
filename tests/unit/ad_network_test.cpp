/*
 * Checks a simulated ad network from the outside, on a clock that the tests move by hand. The
 * network hands its delayed work to a fake queue through a hook, so a request does nothing visible
 * until the test advances that queue. The usual path is to set fill, latency or consent outcome,
 * make the request, advance, then compare the events heard, the requests recorded and what is on
 * screen. Timings are probed just before and just after the moment they fall due. The consent
 * tests add a settings map that outlives one network, so that a second one can start from the
 * first one's answers.
 */
#include "platform/services/ad_network.h"
#include "platform/services/consent_form.h"

#include <map>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stopline {
namespace {

// Stands in for the engine's queue: (due, order) entries that the test runs by advancing the clock.
class FakeQueue {
public:
    // The delay counts from the queue's clock, which during a run stands at the due time of the
    // item being run. Work posted with 0.5 from an item due at 0.2 therefore falls due at 0.7,
    // however far the surrounding advance goes. The running number settles ties between equal due
    // times.
    void post(double delay, std::function<void()> fn) { items_.push_back({now_ + delay, next_++, std::move(fn)}); }

    // Runs everything due up to now + dt, earliest first and in posting order among equals, including
    // what those runs post.
    void advance(double dt) {
        // The tiny slack absorbs rounding in sums of decimal steps: after advance(0.49) and
        // advance(0.01) the clock may sit a hair under 0.5, and work due at 0.5 must still run.
        const double target = now_ + dt + 1e-9;
        for (;;) {
            // The search starts afresh each round because the item just run may have posted more
            // work, which can be due before what was already waiting. Work that kept posting
            // itself again with no delay would hold this loop forever.
            auto it = std::min_element(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (it == items_.end() || it->due > target) break;
            // The item is moved out and erased before it runs. Its function may call post, which
            // can reallocate the vector and would leave the iterator, and the function being
            // executed, pointing at freed storage.
            Item item = std::move(*it);
            items_.erase(it);
            // An item that is already overdue runs at the present time instead of turning the
            // clock back.
            now_ = std::max(now_, item.due);
            item.fn();
        }
        // The clock ends at the full step even if nothing was due, and the slack is taken off
        // again so that it does not add up over many calls.
        now_ = target - 1e-9;
    }

    size_t pending() const { return items_.size(); }

private:
    struct Item {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };
    std::vector<Item> items_;
    double now_ = 0;
    uint64_t next_ = 0;
};

using AnyAd = std::shared_ptr<FullScreenAd>;
using AnyLoad = std::function<void(AnyAd, std::optional<AdError>)>;

// Loads a full-screen ad of a kind known only at run time. The generic lambda accepts the
// differently typed handle of each load call and converts it to the common base pointer, so one
// callback serves the four kinds. FAIL returns from the function, which is why this returns void
// and why `done` is not called for a banner.
void loadKind(AdNetwork& net, AdKind kind, const std::string& unit, AnyLoad done) {
    auto forward = [done](auto ad, std::optional<AdError> error) { done(std::move(ad), std::move(error)); };
    switch (kind) {
        case AdKind::Interstitial: net.loadInterstitial(unit, {}, forward); break;
        case AdKind::Rewarded: net.loadRewarded(unit, {}, forward); break;
        case AdKind::RewardedInterstitial: net.loadRewardedInterstitial(unit, {}, forward); break;
        case AdKind::AppOpen: net.loadAppOpen(unit, {}, forward); break;
        case AdKind::Banner: FAIL() << "banners load through a view";
    }
}

// Shows an ad through its concrete type, since show is reached there with differing arguments. The
// casts are unchecked and rely on kind() matching the real class. `reward` is passed on for the
// two rewarded kinds and dropped for the others.
void showAny(FullScreenAd& ad, std::function<void(const AdReward&)> reward = {}) {
    switch (ad.kind()) {
        case AdKind::Interstitial: static_cast<InterstitialAd&>(ad).show(); break;
        case AdKind::AppOpen: static_cast<AppOpenAd&>(ad).show(); break;
        case AdKind::Rewarded: static_cast<RewardedAd&>(ad).show(std::move(reward)); break;
        case AdKind::RewardedInterstitial: static_cast<RewardedInterstitialAd&>(ad).show(std::move(reward)); break;
        case AdKind::Banner: break;
    }
}

// Holds one network wired to the queue and the two lists. `net` is declared last so that it is
// destroyed first, while the members its hooks reach through `this` still exist. The last two
// hooks are left empty, so these tests run without them.
class AdNetworkTest : public ::testing::Test {
protected:
    FakeQueue queue;
    std::vector<std::string> records;
    std::vector<std::string> logs;
    std::unique_ptr<AdNetwork> net = std::make_unique<AdNetwork>(AdNetworkHooks{
        [this](double d, std::function<void()> fn) { queue.post(d, std::move(fn)); },
        [this](const std::string& op, const std::string& kind, const std::string& unit) {
            // Requests without a kind or unit come out with two trailing spaces, for example
            // "initialize  ", and the expected lists must spell that out.
            records.push_back(op + " " + kind + " " + unit);
        },
        [this](const std::string& line) { logs.push_back(line); }, {}, {}});

    // Loads one ad of `kind` and lets the load complete.
    AnyAd loaded(AdKind kind, const std::string& unit = "unit") {
        // The callback writes to this local, so the load has to complete within the advance below;
        // latencies above 10 s do not fit this helper. The clock moves on by the full 10 s per
        // call, which matters to tests with timers. The check is EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        AnyAd result;
        loadKind(*net, kind, unit, [&](AnyAd ad, std::optional<AdError>) { result = std::move(ad); });
        queue.advance(10);
        EXPECT_TRUE(result) << "load of " << adKindName(kind) << " did not fill";
        return result;
    }

    // Attaches handlers that append their event names to `events`.
    static void listen(FullScreenAd& ad, std::vector<std::string>& events) {
        // The handlers keep a reference to `events`, so the list must live until the last queue
        // run that can reach them.
        ad.onImpression = [&events] { events.push_back("impression"); };
        ad.onClosed = [&events] { events.push_back("closed"); };
        ad.onFailedToShow = [&events](const AdError& e) {
            events.push_back("failed:" + std::to_string(static_cast<int>(e.code)));
        };
    }
    // Builds the same text as the handler in listen, so that expected and received failures
    // compare as strings.
    static std::string failed(AdErrorCode code) { return "failed:" + std::to_string(static_cast<int>(code)); }
};

// --- Timing

TEST_F(AdNetworkTest, LoadCompletesThroughTheQueueAfterItsLatency) {
    // The default interstitial latency is 0.5 s: nothing at 0.49, done at 0.50.
    bool done = false;
    net->loadInterstitial("i", {}, [&](auto, auto) { done = true; });
    EXPECT_FALSE(done);
    queue.advance(0.49);
    EXPECT_FALSE(done);
    queue.advance(0.01);
    EXPECT_TRUE(done);

    // Even without latency the completion never runs inside the call.
    net->setLatency(AdKind::Rewarded, 0);
    // With zero latency the completion is still posted, so it takes an advance of 0 to run it.
    // Callers can rely on their own code after the load call running first.
    done = false;
    net->loadRewarded("r", {}, [&](auto, auto) { done = true; });
    EXPECT_FALSE(done);
    queue.advance(0);
    EXPECT_TRUE(done);
}

TEST_F(AdNetworkTest, CompletionsArriveByDueTimeThenRequestOrder) {
    // The due times are r1 at 0.2, b1 at 0.6, and i1 and i2 both at 1.0. The last two tie, so the
    // order of the requests decides between them, although b1 was requested in between.
    net->setLatency(AdKind::Interstitial, 1.0);
    net->setLatency(AdKind::Rewarded, 0.2);
    net->setLatency(AdKind::Banner, 0.6);
    std::vector<std::string> order;
    net->loadInterstitial("i1", {}, [&](auto ad, auto) { order.push_back(ad->unitId()); });
    net->loadRewarded("r1", {}, [&](auto ad, auto) { order.push_back(ad->unitId()); });
    auto banner = net->createBannerView("b1", AdSize::banner(), AdPosition::Top);
    banner->onLoaded = [&] { order.push_back("b1"); };
    banner->loadAd({});
    net->loadInterstitial("i2", {}, [&](auto ad, auto) { order.push_back(ad->unitId()); });
    queue.advance(2);
    EXPECT_EQ(order, (std::vector<std::string>{"r1", "b1", "i1", "i2"}));
}

TEST_F(AdNetworkTest, FillAndLatencyAreFixedWhenTheRequestIsMade) {
    std::optional<AdError> error;
    bool filled = false;
    net->loadAppOpen("a", {}, [&](auto ad, auto e) {
        filled = ad != nullptr;
        error = e;
    });
    // Both settings change while the load is in flight. Had the request read them late, it would
    // have failed for lack of fill, or not have completed by 0.5 s at all.
    net->setFill(AdKind::AppOpen, false);
    net->setLatency(AdKind::AppOpen, 5);
    queue.advance(0.5);
    EXPECT_TRUE(filled);
    EXPECT_FALSE(error);
}

// --- Fill, per kind

class FullScreenKindTest : public AdNetworkTest, public ::testing::WithParamInterface<AdKind> {};

TEST_P(FullScreenKindTest, FillOffGivesALoadErrorForThatKindOnly) {
    const AdKind kind = GetParam();
    // Any kind other than the one under test will do; it shows that switching fill off for one
    // kind leaves another alone.
    const AdKind other = kind == AdKind::Interstitial ? AdKind::AppOpen : AdKind::Interstitial;
    net->setFill(kind, false);

    bool called = false;
    AnyAd ad;
    std::optional<AdError> error;
    loadKind(*net, kind, "u1", [&](AnyAd a, std::optional<AdError> e) {
        called = true;
        ad = a;
        error = e;
    });
    queue.advance(1);
    ASSERT_TRUE(called);
    EXPECT_EQ(ad, nullptr);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AdErrorCode::NoFill);
    EXPECT_FALSE(error->message.empty());

    // This runs while fill is still off for the kind under test.
    AnyAd otherAd = loaded(other);
    EXPECT_TRUE(otherAd && otherAd->canShow());

    net->setFill(kind, true);
    AnyAd filled = loaded(kind, "u2");
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->kind(), kind);
    EXPECT_EQ(filled->unitId(), "u2");
    EXPECT_TRUE(filled->canShow());
}

TEST_P(FullScreenKindTest, ShowGivesImpressionAndStaysOnScreenUntilClosed) {
    const AdKind kind = GetParam();
    AnyAd ad = loaded(kind);
    std::vector<std::string> events;
    listen(*ad, events);

    // The empty reward handler matters to the rewarded kinds only; showAny drops it for the rest.
    showAny(*ad, [](const AdReward&) {});
    EXPECT_TRUE(events.empty()) << "events arrive later, not inside show";
    EXPECT_TRUE(net->showing(kind));
    EXPECT_EQ(net->showingKind(), kind);
    EXPECT_FALSE(ad->canShow());
    queue.advance(0);
    EXPECT_EQ(events, std::vector<std::string>{"impression"});

    // An hour on the clock would bring out any automatic close, as well as a repeated impression.
    queue.advance(3600);
    EXPECT_TRUE(net->showing(kind)) << "headless ads stay until closed by default";
    EXPECT_EQ(events.size(), 1u);

    // The close takes effect on the screen state at once, while the closed event waits for the
    // queue. A second close finds nothing and says so through its return value.
    EXPECT_TRUE(net->close());
    EXPECT_FALSE(net->showing(kind));
    EXPECT_FALSE(net->close()) << "nothing left to close";
    queue.advance(0);
    EXPECT_EQ(events, (std::vector<std::string>{"impression", "closed"}));

    // An ad shows once.
    showAny(*ad, [](const AdReward&) {});
    queue.advance(0);
    EXPECT_EQ(events.back(), failed(AdErrorCode::AlreadyShown));
    EXPECT_FALSE(net->showing(kind));
}

TEST_P(FullScreenKindTest, ExpireMakesTheHeldAdsOfThatKindUnshowable) {
    const AdKind kind = GetParam();
    const AdKind other = kind == AdKind::Rewarded ? AdKind::AppOpen : AdKind::Rewarded;
    // Two ads of the same kind are held, so that expiry is seen to reach each of them and not just
    // the latest.
    AnyAd first = loaded(kind, "a");
    AnyAd second = loaded(kind, "b");
    AnyAd unrelated = loaded(other);

    net->expire(kind);
    EXPECT_FALSE(first->canShow());
    EXPECT_FALSE(second->canShow());
    EXPECT_TRUE(unrelated->canShow());

    std::vector<std::string> events;
    listen(*first, events);
    // The reward handler writes to the same list, so the exact match below also proves that a
    // refused show pays no reward.
    showAny(*first, [&](const AdReward&) { events.push_back("reward"); });
    EXPECT_FALSE(net->showing(kind));
    queue.advance(0);
    EXPECT_EQ(events, std::vector<std::string>{failed(AdErrorCode::Expired)});

    AnyAd fresh = loaded(kind, "c");
    EXPECT_TRUE(fresh->canShow()) << "expiry applies to the ads held at the time";
}

// The kind's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants each name to be unique, so a new kind needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Kinds, FullScreenKindTest,
                         ::testing::Values(AdKind::Interstitial, AdKind::Rewarded, AdKind::RewardedInterstitial,
                                           AdKind::AppOpen),
                         [](const auto& info) { return std::string(adKindName(info.param)); });

// --- Full-screen details

TEST_F(AdNetworkTest, TimedExpiryCountsFromTheLoad) {
    net->setExpirySeconds(AdKind::AppOpen, 10);
    AnyAd ad = loaded(AdKind::AppOpen);  // completes at 0.5, the fixture then stands at 10
    EXPECT_TRUE(ad->canShow());
    // The ad expires at 0.5 + 10 = 10.5 s, and this moves the clock to 10.6. Counted from the
    // request instead, it would have run out at 10, where the check above still finds it showable.
    queue.advance(0.6);
    EXPECT_FALSE(ad->canShow());

    // No value means no timed expiry, tried here over a million seconds.
    net->setExpirySeconds(AdKind::AppOpen, std::nullopt);
    AnyAd lasting = loaded(AdKind::AppOpen);
    queue.advance(1e6);
    EXPECT_TRUE(lasting->canShow());
}

TEST_F(AdNetworkTest, OneFullScreenAdAtATime) {
    AnyAd shown = loaded(AdKind::Interstitial, "a");
    AnyAd waiting = loaded(AdKind::Rewarded, "b");
    std::vector<std::string> events;
    listen(*waiting, events);

    // Both shows happen before the queue runs, so the second is refused on the state that the
    // first set at once, not on its impression event.
    showAny(*shown);
    showAny(*waiting, [](const AdReward&) {});
    queue.advance(0);
    EXPECT_EQ(events, std::vector<std::string>{failed(AdErrorCode::AnotherAdShowing)});
    EXPECT_TRUE(net->showing(AdKind::Interstitial));
    EXPECT_FALSE(net->showing(AdKind::Rewarded));
    EXPECT_TRUE(waiting->canShow()) << "a refused show does not use the ad up";

    net->close();
    // No advance is needed between the close and this show: the screen is free as soon as close
    // returns, even with the closed event still queued.
    showAny(*waiting, [](const AdReward&) {});
    EXPECT_TRUE(net->showing(AdKind::Rewarded));
}

TEST_F(AdNetworkTest, AutoCloseClosesOnlyTheAdItWasSetFor) {
    net->setAutoCloseSeconds(3);
    AnyAd a = loaded(AdKind::Interstitial, "a");
    AnyAd b = loaded(AdKind::Interstitial, "b");
    std::vector<std::string> events;
    listen(*b, events);

    // Counting from here, a's timer is due at 3 s, but a is closed by hand at 1 s. Then b is shown
    // at 2 s, so its own timer is due at 5 s. The checks fall at 3.5 s, past a's timer, and at 5.1
    // s, past b's.
    showAny(*a);
    queue.advance(1);
    net->close();
    queue.advance(1);
    showAny(*b);  // a's automatic close is still queued, due 1 s from now
    queue.advance(1.5);
    EXPECT_TRUE(net->showing(AdKind::Interstitial)) << "a's timer must not close b";
    queue.advance(1.6);
    EXPECT_FALSE(net->showing(AdKind::Interstitial));
    EXPECT_EQ(events, (std::vector<std::string>{"impression", "closed"}));
}

TEST_F(AdNetworkTest, EventDelayAppliesToAdEvents) {
    // The delay of 0.3 s applies to the impression and then afresh to the closed event; each is
    // probed at 0.29 and at 0.31 s after its cause.
    net->setEventDelay(0.3);
    AnyAd ad = loaded(AdKind::Interstitial);
    std::vector<std::string> events;
    listen(*ad, events);
    showAny(*ad);
    queue.advance(0.29);
    EXPECT_TRUE(events.empty());
    queue.advance(0.02);
    EXPECT_EQ(events, std::vector<std::string>{"impression"});
    net->close();
    queue.advance(0.29);
    EXPECT_EQ(events.size(), 1u);
    queue.advance(0.02);
    EXPECT_EQ(events.back(), "closed");
}

class RewardedKindTest : public AdNetworkTest, public ::testing::WithParamInterface<AdKind> {};

TEST_P(RewardedKindTest, RewardArrivesWhenTheShownAdClosesJustBeforeClosed) {
    // The reward belongs to the close, not to time spent watching: 100 s on screen brings none. It
    // must come before the closed event, since a close handler may already act on whether the
    // reward was earned.
    AnyAd ad = loaded(GetParam());
    std::vector<std::string> events;
    listen(*ad, events);
    double amount = 0;
    showAny(*ad, [&](const AdReward& r) {
        events.push_back("reward");
        amount = r.amount;
    });
    queue.advance(100);
    EXPECT_EQ(events, std::vector<std::string>{"impression"}) << "no reward while the ad is still on screen";
    net->close();
    queue.advance(0);
    EXPECT_EQ(events, (std::vector<std::string>{"impression", "reward", "closed"}));
    EXPECT_GT(amount, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RewardedKindTest, ::testing::Values(AdKind::Rewarded, AdKind::RewardedInterstitial),
                         [](const auto& info) { return std::string(adKindName(info.param)); });

// --- Destroyed and released handles

TEST_F(AdNetworkTest, DestroyedOrReleasedBannerNeverHearsItsLoad) {
    // Both outcomes are tried because success and failure reach the view through different
    // handlers, and each must stay silent.
    for (bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "fill on" : "fill off");
        net->setFill(AdKind::Banner, fill);
        int events = 0;
        auto destroyed = net->createBannerView("d", AdSize::banner(), AdPosition::Top);
        destroyed->onLoaded = [&] { ++events; };
        destroyed->onFailedToLoad = [&](const AdError&) { ++events; };
        destroyed->loadAd({});
        destroyed->destroy();

        // The handlers point into state that is gone by the time the completion comes due.
        auto state = std::make_unique<int>(0);
        auto released = net->createBannerView("r", AdSize::banner(), AdPosition::Top);
        // The handler holds a bare pointer and does not keep the counter alive. Once `state` is
        // reset below, a late call would write to freed memory, so the network must drop the
        // completion when the last handle goes.
        released->onLoaded = [p = state.get()] { ++*p; };
        released->onFailedToLoad = [p = state.get()](const AdError&) { ++*p; };
        released->loadAd({});
        released.reset();
        state.reset();

        queue.advance(1);
        EXPECT_EQ(events, 0);
        EXPECT_FALSE(destroyed->isLoaded());
        EXPECT_TRUE(net->bannersOnScreen().empty());
    }
}

TEST_F(AdNetworkTest, DestroyedAdHearsNoFailedToShow) {
    AnyAd ad = loaded(AdKind::Interstitial);
    std::vector<std::string> events;
    listen(*ad, events);
    // Expiry makes the show fail, which queues a failure event. The destroy comes before that
    // event is delivered and must silence it.
    net->expire(AdKind::Interstitial);
    showAny(*ad);
    ad->destroy();
    queue.advance(1);
    EXPECT_TRUE(events.empty());

    // Showing an ad after destroying it is ignored.
    ad->destroy();
    showAny(*ad);
    queue.advance(1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(net->showing(AdKind::Interstitial));
    // The misuse raises no event, so the log is the one place where it leaves a trace.
    EXPECT_FALSE(logs.empty());
}

TEST_F(AdNetworkTest, AdOnScreenFinishesItsPresentationAfterDestroyAndRelease) {
    // As when the game reloads the slot of the interstitial that is on screen.
    AnyAd ad = loaded(AdKind::Interstitial);
    std::vector<std::string> events;
    listen(*ad, events);
    showAny(*ad);
    // The test gives up its handle as well as destroying the ad, so the presentation and its
    // handlers have to be kept alive by the network until the closed event has been delivered. The
    // destroy is still counted.
    ad->destroy();
    ad.reset();
    queue.advance(1);
    EXPECT_TRUE(net->showing(AdKind::Interstitial));
    EXPECT_TRUE(net->close());
    queue.advance(0);
    EXPECT_EQ(events, (std::vector<std::string>{"impression", "closed"}));
    EXPECT_EQ(net->count(AdOperation::Destroy, AdKind::Interstitial), 1);
}

TEST_F(AdNetworkTest, HandlerMayDestroyAndReplaceItsOwnAd) {
    // The game's close handler destroys the closed ad and loads the next into the same field.
    AnyAd slot = loaded(AdKind::Interstitial, "first");
    int closed = 0;
    // The network must not run the handler straight from the ad's member: clearing that member
    // would destroy the closure in the middle of its run, and the lines after it still use the
    // captures. The ad must likewise survive the reset until the handler returns.
    slot->onClosed = [&] {
        ++closed;
        slot->onClosed = nullptr;  // reassigns the running handler
        slot->destroy();
        slot.reset();  // releases the ad whose handler is running
        loadKind(*net, AdKind::Interstitial, "second", [&](AnyAd a, auto) { slot = std::move(a); });
    };
    showAny(*slot);
    net->close();
    // One advance covers the whole chain: the closed event runs at once, its handler posts the
    // second load, and that load falls due 0.5 s later, within the same second.
    queue.advance(1);
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->unitId(), "second");
    EXPECT_TRUE(slot->canShow());
}

TEST_F(AdNetworkTest, DestroyingTheNetworkDropsPendingWork) {
    // One counter takes the events of a show, a banner load, an interstitial load and the
    // initialisation, all pending when the network goes.
    int calls = 0;
    AnyAd ad = loaded(AdKind::Rewarded);
    ad->onImpression = [&] { ++calls; };
    ad->onClosed = [&] { ++calls; };
    auto banner = net->createBannerView("b", AdSize::banner(), AdPosition::Bottom);
    banner->onLoaded = [&] { ++calls; };
    banner->loadAd({});
    net->loadInterstitial("i", {}, [&](auto, auto) { ++calls; });
    net->initialize([&](const auto&) { ++calls; });
    showAny(*ad, [&](const AdReward&) { ++calls; });
    ASSERT_GT(queue.pending(), 0u);

    // The posted functions stay in the queue, which the fixture owns, and do run in the advance
    // below. They have to notice that the network is gone and do nothing.
    net.reset();
    queue.advance(10);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(ad->canShow());
    EXPECT_FALSE(banner->isOnScreen());
    banner->show();  // handles outlive the network harmlessly
    banner->loadAd({});
    ad->destroy();
    // The advance had already emptied the queue, so zero here means that the calls on the orphaned
    // handles posted nothing new.
    EXPECT_EQ(queue.pending(), 0u);
}

// --- Banners

TEST_F(AdNetworkTest, BannerIsOnScreenOnceLoadedAtItsAnchorAndSize) {
    auto view = net->createBannerView("ban-1", AdSize::mediumRectangle(), AdPosition::BottomLeft);
    int loadedEvents = 0;
    view->onLoaded = [&] { ++loadedEvents; };
    // No show call follows: completing the load is enough to put the banner on screen.
    view->loadAd({});
    EXPECT_TRUE(net->bannersOnScreen().empty());
    EXPECT_FALSE(view->isOnScreen());
    queue.advance(0.5);
    EXPECT_EQ(loadedEvents, 1);
    ASSERT_EQ(net->bannersOnScreen().size(), 1u);
    const BannerOnScreen b = net->bannersOnScreen()[0];
    EXPECT_EQ(b.position, AdPosition::BottomLeft);
    EXPECT_EQ(b.size, AdSize::mediumRectangle());
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, 250);
    EXPECT_EQ(b.unitId, "ban-1");
}

TEST_F(AdNetworkTest, BannerHideShowDestroy) {
    auto view = net->createBannerView("b", AdSize::banner(), AdPosition::TopRight);
    view->hide();  // hidden while loading: the load still puts it on screen
    view->loadAd({});
    queue.advance(1);
    EXPECT_TRUE(view->isOnScreen());

    view->hide();
    EXPECT_FALSE(view->isOnScreen());
    EXPECT_TRUE(view->isLoaded()) << "hiding keeps the loaded ad";
    EXPECT_TRUE(net->bannersOnScreen().empty());
    view->show();
    EXPECT_TRUE(view->isOnScreen());

    view->destroy();
    EXPECT_FALSE(view->isOnScreen());
    view->show();
    EXPECT_FALSE(view->isOnScreen()) << "a destroyed view never comes back";
    EXPECT_TRUE(net->bannersOnScreen().empty());
    // The two shows include the one refused after destroy, and the two hides include the one made
    // before loading. The appearance caused by the load itself is not counted as a show.
    EXPECT_EQ(net->count(AdOperation::Show, AdKind::Banner), 2);
    EXPECT_EQ(net->count(AdOperation::Hide, AdKind::Banner), 2);
    EXPECT_EQ(net->count(AdOperation::Destroy, AdKind::Banner), 1);
}

TEST_F(AdNetworkTest, BannerLoadFailureLeavesItOffScreen) {
    net->setFill(AdKind::Banner, false);
    auto view = net->createBannerView("b", AdSize::banner(), AdPosition::Center);
    std::optional<AdError> error;
    view->onFailedToLoad = [&](const AdError& e) { error = e; };
    view->loadAd({});
    queue.advance(1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AdErrorCode::NoFill);
    EXPECT_FALSE(view->isLoaded());
    EXPECT_TRUE(net->bannersOnScreen().empty());
}

TEST_F(AdNetworkTest, LaterBannerLoadSupersedesOneInFlight) {
    auto view = net->createBannerView("b", AdSize::banner(), AdPosition::Top);
    int loadedEvents = 0;
    view->onLoaded = [&] { ++loadedEvents; };
    // The first load would be due at 0.5 s, the second, requested at 0.3, at 0.8. At 0.6 nothing
    // may have arrived, and at 0.9 exactly one event has.
    view->loadAd({});
    queue.advance(0.3);
    view->loadAd({});
    queue.advance(0.3);
    EXPECT_EQ(loadedEvents, 0) << "the first load was superseded";
    queue.advance(0.3);
    EXPECT_EQ(loadedEvents, 1);
}

TEST_F(AdNetworkTest, BannersOnScreenListsEveryVisibleViewInCreationOrder) {
    auto a = net->createBannerView("a", AdSize::banner(), AdPosition::Top);
    auto b = net->createBannerView("b", AdSize::custom(300, 300), AdPosition::TopLeft);
    auto c = net->createBannerView("c", AdSize::smartBanner(), AdPosition::Bottom);
    // The braces copy the handles, but the copies end with the loop. Otherwise the reset of `a`
    // further down would not release its last handle and the view would stay listed.
    for (auto& v : {a, b, c}) v->loadAd({});
    queue.advance(1);
    b->hide();
    auto units = [&] {
        std::vector<std::string> out;
        for (const auto& s : net->bannersOnScreen()) out.push_back(s.unitId);
        return out;
    };
    EXPECT_EQ(units(), (std::vector<std::string>{"a", "c"}));
    a.reset();  // released without destroy: gone with its handle
    EXPECT_EQ(units(), std::vector<std::string>{"c"});
}

TEST_F(AdNetworkTest, BannerSizesResolveAgainstTheScreen) {
    net->setScreenSize(800, 400);
    struct Case {
        AdSize size;
        int width;
        int height;
    };
    // Fixed sizes keep their own measures, while the adaptive and smart ones depend on the 800 by
    // 400 screen. The adaptive height also varies with the width: 60 at 500 wide, 50 at 200.
    const Case cases[] = {
        {AdSize::banner(), 320, 50},
        {AdSize::mediumRectangle(), 300, 250},
        {AdSize::custom(300, 300), 300, 300},
        {AdSize::anchoredAdaptive(AdSize::kFullWidth), 800, 60},
        {AdSize::anchoredAdaptive(500), 500, 60},
        {AdSize::anchoredAdaptive(200), 200, 50},
        {AdSize::smartBanner(), 800, 32},
    };
    for (const Case& c : cases) {
        auto [w, h] = net->resolveSize(c.size);
        EXPECT_EQ(w, c.width) << static_cast<int>(c.size.type) << " " << c.size.width;
        EXPECT_EQ(h, c.height) << static_cast<int>(c.size.type) << " " << c.size.width;
    }
}

// --- Recorded requests

TEST_F(AdNetworkTest, EveryRequestIsRecordedAndCounted) {
    net->requestConsentInfoUpdate({}, {});
    queue.advance(1);
    net->loadAndShowConsentFormIfRequired({});
    net->initialize({});
    auto banner = net->createBannerView("b1", AdSize::banner(), AdPosition::Top);
    banner->loadAd({});
    banner->hide();
    banner->show();
    banner->destroy();
    net->setFill(AdKind::Interstitial, false);
    net->loadInterstitial("i1", {}, {});  // failed loads are requests too
    net->loadInterstitial("i2", {}, {});
    net->loadRewarded("r1", {}, {});
    queue.advance(1);

    // Creating a view and changing fill leave no record. The four loads counted below are b1, i1,
    // i2 and r1, the failed i1 included.
    EXPECT_EQ(records, (std::vector<std::string>{
                           "consent_update  ", "consent_form  ", "initialize  ", "load banner b1",
                           "hide banner b1", "show banner b1", "destroy banner b1", "load interstitial i1",
                           "load interstitial i2", "load rewarded r1"}));
    EXPECT_EQ(net->count(AdOperation::Load), 4);
    EXPECT_EQ(net->count(AdOperation::Load, AdKind::Interstitial), 2);
    EXPECT_EQ(net->count(AdOperation::Load, AdKind::AppOpen), 0);
    EXPECT_EQ(net->count(AdOperation::ConsentUpdate), 1);
    EXPECT_EQ(net->count(AdOperation::Initialize), 1);
    EXPECT_EQ(net->lastLoadUnit(AdKind::Interstitial), "i2");
    EXPECT_EQ(net->lastLoadUnit(AdKind::Banner), "b1");
    EXPECT_EQ(net->lastLoadUnit(AdKind::AppOpen), std::nullopt);

    net->resetCounts();
    EXPECT_EQ(net->count(AdOperation::Load), 0);
    EXPECT_EQ(net->count(AdOperation::ConsentUpdate), 0);
    EXPECT_EQ(net->lastLoadUnit(AdKind::Interstitial), std::nullopt);
    // The count is read without advancing, because a request is recorded when it is made and not
    // when it completes.
    net->loadAppOpen("a1", {}, {});
    EXPECT_EQ(net->count(AdOperation::Load), 1);
    EXPECT_EQ(net->lastLoadUnit(AdKind::AppOpen), "a1");
}

TEST_F(AdNetworkTest, FullScreenShowsAndDestroysAreRecordedEvenWhenRefused) {
    AnyAd ad = loaded(AdKind::AppOpen, "ao");
    net->expire(AdKind::AppOpen);
    showAny(*ad);
    ad->destroy();
    EXPECT_EQ(net->count(AdOperation::Show, AdKind::AppOpen), 1);
    EXPECT_EQ(net->count(AdOperation::Destroy, AdKind::AppOpen), 1);
    EXPECT_EQ(records.back(), "destroy app_open ao");
}

// --- Consent and initialisation

TEST_F(AdNetworkTest, ConsentOutcomes) {
    struct Case {
        ConsentOutcome outcome;
        bool updateFails;
        bool formFails;
        bool canRequestAds;
        bool personalised;
    };
    // In the first row the update and the form both succeed and ads are personalised. A failed
    // update means that the form is never reached. Denied completes without an error and yet
    // allows no ads, so callers must ask canRequestAds and not judge by the missing error.
    const Case cases[] = {
        {ConsentOutcome::Ok, false, false, true, true},
        {ConsentOutcome::Error, true, false, false, false},
        {ConsentOutcome::FormError, false, true, false, false},
        {ConsentOutcome::Denied, false, false, false, false},
        {ConsentOutcome::Refused, false, false, true, false},  // "Do not consent": ads without personal data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(consentOutcomeName(c.outcome)));
        // Each case gets a fresh network, so that no consent state carries over from the one
        // before. Only the post hook is set.
        net = std::make_unique<AdNetwork>(AdNetworkHooks{
            [this](double d, std::function<void()> fn) { queue.post(d, std::move(fn)); }, {}, {}, {}, {}});
        net->setConsentOutcome(c.outcome);
        EXPECT_FALSE(net->canRequestAds());

        // The consent gate's flow: the form only after a successful update.
        std::optional<AdError> updateError, formError;
        bool updateDone = false, formDone = false;
        net->requestConsentInfoUpdate({}, [&](std::optional<AdError> e) {
            updateDone = true;
            updateError = e;
            if (e) return;
            net->loadAndShowConsentFormIfRequired([&](std::optional<AdError> fe) {
                formDone = true;
                formError = fe;
            });
        });
        queue.advance(0.49);
        EXPECT_FALSE(updateDone);
        queue.advance(2);
        ASSERT_TRUE(updateDone);
        EXPECT_EQ(updateError.has_value(), c.updateFails);
        if (updateError) {
            EXPECT_EQ(updateError->code, AdErrorCode::ConsentInfoUpdateFailed);
        }
        EXPECT_EQ(formDone, !c.updateFails);
        EXPECT_EQ(formError.has_value(), c.formFails);
        if (formError) {
            EXPECT_EQ(formError->code, AdErrorCode::ConsentFormFailed);
        }
        EXPECT_EQ(net->canRequestAds(), c.canRequestAds);
        EXPECT_EQ(net->personalisedAds(), c.personalised);
        EXPECT_FALSE(net->consentFormShowing());
        EXPECT_EQ(net->count(AdOperation::ConsentForm), c.updateFails ? 0 : 1);
        if (c.canRequestAds) {
            net->loadInterstitial("i", {}, {});
            EXPECT_EQ(net->lastLoadPersonalised(AdKind::Interstitial), c.personalised);
        }
    }
}

// The consent service over a settings map standing in for the preference store: each network is
// one run of the game on the same data.
class ConsentKeptTest : public ::testing::Test {
protected:
    FakeQueue queue;
    std::map<std::string, std::string> settings;

    std::unique_ptr<AdNetwork> run(ConsentOutcome outcome) {
        AdNetworkHooks hooks;
        hooks.post = [this](double d, std::function<void()> fn) { queue.post(d, std::move(fn)); };
        // The lookup tests for the key first, so that reading a missing setting gives an empty
        // string without adding an entry to the map.
        hooks.readSetting = [this](const std::string& k) { return settings.count(k) ? settings[k] : ""; };
        hooks.writeSetting = [this](const std::string& k, const std::string& v) { settings[k] = v; };
        auto net = std::make_unique<AdNetwork>(std::move(hooks));
        net->setConsentOutcome(outcome);
        // The raw pointer stays valid after the return, because only ownership moves to the caller
        // and not the object. A reference to the local `net` would dangle.
        net->requestConsentInfoUpdate({}, [n = net.get()](std::optional<AdError> e) {
            if (!e) n->loadAndShowConsentFormIfRequired({});
        });
        queue.advance(0.6);  // the update is in; the form is up (or the kept answer applied)
        return net;
    }
};

TEST_F(ConsentKeptTest, TheAnswerIsKeptAndAskedAgainOnlyForANewNotice) {
    auto first = run(ConsentOutcome::Ask);
    ASSERT_TRUE(first->consentFormShowing());
    EXPECT_FALSE(first->canRequestAds());
    // The form leaves the screen as soon as it is answered, so a second answer is rejected and
    // cannot overwrite the first. Whether ads may be requested is checked after a further advance.
    ASSERT_TRUE(first->answerConsentForm(ConsentChoice::Refused));
    EXPECT_FALSE(first->answerConsentForm(ConsentChoice::Consent)) << "no form is on screen any more";
    queue.advance(0.1);
    EXPECT_TRUE(first->canRequestAds());
    EXPECT_FALSE(first->personalisedAds());
    EXPECT_EQ(settings[ConsentRecord::kChoiceKey], "refused");
    // The first network goes before the next starts, so only the settings map can carry the answer
    // over.
    first.reset();

    // Next start: the kept answer applies; the form is not shown although nobody would answer it.
    auto second = run(ConsentOutcome::Ask);
    EXPECT_FALSE(second->consentFormShowing());
    queue.advance(1);
    EXPECT_TRUE(second->canRequestAds());
    EXPECT_FALSE(second->personalisedAds());
    second.reset();

    // An answer to an older notice asks again.
    settings[ConsentRecord::kNoticeKey] = std::to_string(AdNetwork::kNoticeVersion - 1);
    auto third = run(ConsentOutcome::Ask);
    EXPECT_TRUE(third->consentFormShowing());
}

TEST_F(ConsentKeptTest, PrivacyOptionsReopenTheFormAndTheNewAnswerAppliesToLaterRequests) {
    auto net = run(ConsentOutcome::Ok);
    queue.advance(1);
    ASSERT_TRUE(net->personalisedAds());
    net->loadRewarded("r", {}, {});
    EXPECT_EQ(net->lastLoadPersonalised(AdKind::Rewarded), true);

    // The answer so far came from the Ok outcome without anyone pressing a button. Ask makes the
    // reopened form wait for an answer, which the test then gives.
    net->setConsentOutcome(ConsentOutcome::Ask);
    bool closed = false;
    net->showPrivacyOptionsForm([&](std::optional<AdError> e) { closed = !e; });
    ASSERT_TRUE(net->consentFormShowing());
    // Options: personalised ads on but no storage on the device is not personalised.
    std::array<bool, kConsentPurposeCount> purposes{};
    purposes[static_cast<int>(ConsentPurpose::PersonalisedAds)] = true;
    ASSERT_TRUE(net->answerConsentForm(ConsentChoice::Custom, purposes));
    EXPECT_FALSE(closed) << "the answer completes the form later, not inside the press";
    queue.advance(0.1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(settings[ConsentRecord::kChoiceKey], "custom");
    // The middle digit is the personalised ads purpose. The first is storage on the device, as the
    // "100" in the view test below shows, and it is off here, so later loads are not personalised.
    EXPECT_EQ(settings[ConsentRecord::kPurposesKey], "010");
    net->loadRewarded("r", {}, {});
    EXPECT_EQ(net->lastLoadPersonalised(AdKind::Rewarded), false);
}

TEST(ConsentFormView, ManageOptionsStartsWithEverySwitchOffAndConfirmsWhatWasSwitched) {
    FakeQueue queue;
    std::map<std::string, std::string> settings;
    AdNetworkHooks hooks;
    hooks.post = [&](double d, std::function<void()> fn) { queue.post(d, std::move(fn)); };
    hooks.writeSetting = [&](const std::string& k, const std::string& v) { settings[k] = v; };
    AdNetwork net(std::move(hooks));
    net.setConsentOutcome(ConsentOutcome::Ask);
    net.requestConsentInfoUpdate({}, [&](std::optional<AdError>) { net.loadAndShowConsentFormIfRequired({}); });
    queue.advance(1);
    ASSERT_TRUE(net.consentFormShowing());

    ConsentFormView view;
    // Finds where to press: by text if a label is given, otherwise by the purpose of a switch. The
    // test on the first character keeps an empty label from matching elements that have no text.
    // The layout is asked for anew on each call because a press can change the page.
    auto centre = [&](const char* label, int purpose = -1) {
        for (const ConsentFormElement& e : view.layout())
            if ((label[0] && e.label == label) || (purpose >= 0 && e.kind == ConsentFormElement::Kind::Switch &&
                                                   e.purpose == purpose))
                return (e.min + e.max) * 0.5f;
        ADD_FAILURE() << "no element " << label << " " << purpose;
        return glm::vec2(-1);
    };
    // The two answers are drawn alike, side by side.
    std::vector<ConsentFormElement> answers;
    for (const ConsentFormElement& e : view.layout())
        if (e.label == "Consent" || e.label == "Do not consent") answers.push_back(e);
    ASSERT_EQ(answers.size(), 2u);
    // Equal size and equal emphasis keep the form from steering the user towards either answer.
    EXPECT_EQ(answers[0].max - answers[0].min, answers[1].max - answers[1].min);
    EXPECT_EQ(answers[0].primary, answers[1].primary);

    ASSERT_TRUE(view.press(net, centre("Manage options")));
    ASSERT_TRUE(view.optionsPage());
    for (const ConsentFormElement& e : view.layout())
        if (e.kind == ConsentFormElement::Kind::Switch) {
            EXPECT_FALSE(e.on) << "purpose " << e.purpose;
        }
    view.press(net, centre("", static_cast<int>(ConsentPurpose::StoreOnDevice)));
    view.press(net, centre("", static_cast<int>(ConsentPurpose::MeasureAds)));
    view.press(net, centre("", static_cast<int>(ConsentPurpose::MeasureAds)));  // and off again
    EXPECT_TRUE(net.consentFormShowing()) << "switching answers nothing";
    view.press(net, centre("Confirm choices"));
    EXPECT_FALSE(net.consentFormShowing());
    // Storage was switched on once and measuring twice, which leaves only the first digit set. The
    // setting is read without an advance, so the press itself must have written it.
    EXPECT_EQ(settings[ConsentRecord::kPurposesKey], "100");
    EXPECT_FALSE(net.personalisedAds());
    EXPECT_FALSE(view.optionsPage()) << "a form shown anew starts on its first page";
}

TEST_F(AdNetworkTest, ConsentFormWithoutAnUpdateFails) {
    std::optional<AdError> error;
    // The form depends on an earlier successful update; without one the callback gets an error and
    // ads stay barred.
    net->loadAndShowConsentFormIfRequired([&](std::optional<AdError> e) { error = e; });
    queue.advance(1);
    ASSERT_TRUE(error);
    EXPECT_FALSE(net->canRequestAds());
}

TEST_F(AdNetworkTest, InitialisationCompletesAfterTheServiceLatency) {
    // Service latency is set apart from the latency per ad kind. The probes fall at 1.9 and 2.1 s
    // around the 2 s set here.
    net->setServiceLatency(2);
    bool done = false;
    net->initialize([&](const InitializationStatus&) { done = true; });
    queue.advance(1.9);
    EXPECT_FALSE(done);
    EXPECT_FALSE(net->isInitialized());
    queue.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_TRUE(net->isInitialized());
}

TEST(AdTypes, NamesOfTheScenarioLanguageParse) {
    // Each kind's name must parse back to the same kind, so the two functions have to be changed
    // together.
    for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded, AdKind::RewardedInterstitial,
                     AdKind::AppOpen})
        EXPECT_EQ(parseAdKind(adKindName(k)), k);
    EXPECT_EQ(parseAdKind("rewarded_interstitial"), AdKind::RewardedInterstitial);
    EXPECT_EQ(parseAdOperation("consent_update"), AdOperation::ConsentUpdate);
    EXPECT_EQ(parseAdOperation("destroy"), AdOperation::Destroy);
    EXPECT_EQ(parseConsentOutcome("form-error"), ConsentOutcome::FormError);
    EXPECT_EQ(parseConsentOutcome("denied"), ConsentOutcome::Denied);
    EXPECT_EQ(parseConsentOutcome("refused"), ConsentOutcome::Refused);
    EXPECT_EQ(parseConsentOutcome("ask"), ConsentOutcome::Ask);
    // Parsing is exact: capitals are refused, and consent outcomes are spelt with a hyphen where
    // ad kinds and operations use an underscore.
    EXPECT_EQ(parseAdKind("all"), std::nullopt);
    EXPECT_EQ(parseAdOperation("Load"), std::nullopt);
    EXPECT_EQ(parseConsentOutcome("form_error"), std::nullopt);
}

TEST(AdNetworkHooksTest, PostHookIsRequired) {
    // Completions and events are delivered through the post hook, so a network without one is
    // refused at construction instead of failing at its first request.
    EXPECT_THROW(AdNetwork(AdNetworkHooks{}), std::invalid_argument);
}

}  // namespace
}  // namespace stopline
