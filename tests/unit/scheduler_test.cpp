// The scheduler against a model of its rules, over irregular frames: every step resumes at the first
// frame whose time reaches its due time (never in the frame that scheduled it), the steps of a frame
// run in (due time, order of scheduling) order, and the per-owner answers match the records alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/core/scheduler.h"

namespace stopline {
namespace {

struct Step {
    int id;
    double due;
    uint64_t order;
    int scheduledFrame;
};

struct Model {
    Scheduler scheduler;
    uint64_t order = 0;
    int frame = 0;
    std::map<int, Step> waiting;  // by sequence id
    std::vector<std::pair<int, Step>> resumed;  // (frame, step)
};

Sequence waiter(Model& m, int id, std::vector<double> waits) {
    for (double w : waits) {
        m.waiting[id] = Step{id, m.scheduler.now() + std::max(w, 0.0), m.order++, m.frame};
        co_await wait(w);
        m.resumed.emplace_back(m.frame, m.waiting[id]);
        m.waiting.erase(id);
    }
}

// Frames of many lengths: ordinary ones, tiny ones, and jumps past the wheel's reach.
std::vector<double> frameTimes(std::mt19937& rng, int n) {
    std::vector<double> t;
    double now = 0;
    std::uniform_int_distribution<int> kind(0, 19);
    for (int i = 0; i < n; ++i) {
        int k = kind(rng);
        now += k == 0 ? 17.5 : k == 1 ? (i % 3 ? 41.0 : 1e5) : k < 5 ? 0.001 : 1.0 / 60.0;
        t.push_back(now);
    }
    return t;
}

TEST(Scheduler, StepsResumeAtTheFirstFrameAtOrPastTheirTimeInDueThenScheduleOrder) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Model m;
        auto times = frameTimes(rng, 900);
        std::uniform_real_distribution<double> shortWait(0, 2), longWait(0, 60);
        std::uniform_int_distribution<int> pick(0, 9);
        int next = 0;
        auto startSome = [&](int count) {
            for (int i = 0; i < count; ++i) {
                std::vector<double> waits;
                for (int k = 0; k < 3; ++k) {
                    int p = pick(rng);
                    // Exactly a frame's time ahead, nothing at all, short and long waits.
                    waits.push_back(p == 0 ? 0.0 : p == 1 ? 0.5 : p < 8 ? shortWait(rng) : longWait(rng));
                }
                m.scheduler.start(nullptr, "w", waiter(m, next++, waits));
            }
        };
        std::vector<double> frameTime{0};
        for (double t : times) {
            ++m.frame;
            frameTime.push_back(t);
            m.scheduler.beginFrame();
            m.scheduler.setNow(t);
            if (m.frame % 7 == 1) startSome(40);  // started outside the due steps, in the frame's update
            m.scheduler.runDue(t);
        }
        ASSERT_GT(m.resumed.size(), 1000u);
        for (size_t i = 0; i < m.resumed.size(); ++i) {
            const auto& [f, s] = m.resumed[i];
            // The first frame after the one that scheduled it whose time reaches the due time.
            int expected = s.scheduledFrame + 1;
            while (frameTime[static_cast<size_t>(expected)] + 1e-9 < s.due) ++expected;
            ASSERT_EQ(f, expected) << "sequence " << s.id << " due at " << s.due;
            if (i > 0 && m.resumed[i - 1].first == f) {
                const Step& before = m.resumed[i - 1].second;
                ASSERT_TRUE(before.due < s.due || (before.due == s.due && before.order < s.order))
                    << "frame " << f << ": " << before.id << " before " << s.id;
            }
        }
        // What is still waiting is due after the last frame.
        for (const auto& [id, s] : m.waiting) EXPECT_GT(s.due, times.back() + 1e-9) << id;
    }
}

// Owners stand for components; the scheduler only tells them apart.
Component* owner(int i) {
    static char owners[3];
    return reinterpret_cast<Component*>(&owners[i]);
}

Sequence waitOnce(double seconds) { co_await wait(seconds); }

TEST(Scheduler, PerOwnerAnswersFollowTheRecordsAsTheyComeAndGo) {
    Scheduler s;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> w(0, 3);
    double now = 0;
    int calls = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        s.beginFrame();
        now += 1.0 / 60.0;
        s.setNow(now);
        // Many come and go on owner 0 (its list is compacted as it goes); owner 1 keeps a few.
        for (int i = 0; i < 5; ++i) s.start(owner(0), i % 2 ? "a" : "b", waitOnce(w(rng)));
        if (frame % 50 == 1) {
            s.start(owner(1), "a", waitOnce(1000));
            s.invoke(owner(1), "ping", 0.5, 0.5, [&] { ++calls; });
            s.invoke(owner(2), "ping", 100, 0, [&] { ++calls; });
        }
        s.runDue(now);
    }
    // Everything owner 0 started in the last 3 s may still run; nothing older does.
    int a = s.running(owner(0), "a"), b = s.running(owner(0), "b");
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_LE(a + b, 5 * 181);
    EXPECT_EQ(s.running(owner(1), "a"), 8);
    EXPECT_TRUE(s.isInvoking(owner(1), "ping"));
    EXPECT_TRUE(s.isInvoking(owner(1), ""));
    EXPECT_FALSE(s.isInvoking(owner(0), ""));
    EXPECT_EQ(s.runningTotal(), a + b + 8);

    s.stop(owner(0), "a");
    EXPECT_EQ(s.running(owner(0), "a"), 0);
    EXPECT_EQ(s.running(owner(0), "b"), b) << "another name of the same owner stays";
    EXPECT_EQ(s.pendingInvokes(), 8 + 8);
    s.cancelInvoke(owner(1), "ping");
    EXPECT_FALSE(s.isInvoking(owner(1), "ping"));
    EXPECT_TRUE(s.isInvoking(owner(2), "ping")) << "the same name of another owner stays";
    EXPECT_EQ(s.running(owner(1), "a"), 8) << "cancelling calls leaves the sequences";
    s.forget(owner(1));
    s.forget(owner(2));
    EXPECT_EQ(s.running(owner(1), "a"), 0);
    EXPECT_EQ(s.pendingInvokes(), 0);
    EXPECT_EQ(s.runningTotal(), b);
    s.stopAll(owner(0));
    EXPECT_EQ(s.runningTotal(), 0);
    const int before = calls;
    for (int frame = 0; frame < 120; ++frame) {
        s.beginFrame();
        now += 1.0 / 60.0;
        s.setNow(now);
        s.runDue(now);
    }
    EXPECT_EQ(calls, before) << "no ended record runs";
}

}  // namespace
}  // namespace stopline
