// The scheduler against models of its rules, over irregular frames: every step resumes at the first
// frame whose time reaches its due time (never in the frame that scheduled it), the steps of a frame
// run in (due time, order of scheduling) order, and the per-owner answers match the records alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>

#include "platform/core/scheduler.h"

namespace stopline {
namespace {

// Owners stand for components; the scheduler only tells them apart.
Component* owner(int i) {
    static char owners[4];
    return reinterpret_cast<Component*>(&owners[i]);
}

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


// Sequences of four owners under two names, and delayed calls, over frames of many lengths, with due
// times that often coincide (the same wait started in one frame, waits of whole frames) or fall in one
// narrow stretch of a bucket, and with records stopped while they wait, while their frame's steps are
// being run, and by themselves. Every step that runs must be due, in the first frame it could run in,
// in (due, order) order across sequences and calls, and no ended record may run again; the per-owner
// counts follow. Ended records hand their slots on, so this also runs steps in reused slots.
struct Mixed {
    Scheduler scheduler;
    uint64_t order = 0;
    int frame = 0;
    struct Waiting {
        Step step;
        int owner;
        int name;
        bool call;  // a delayed call rather than a sequence
    };
    std::map<int, Waiting> waiting;  // by id
    std::vector<std::pair<int, Step>> ran;  // (frame, step)
    std::vector<int> ranAfterEnd;
    std::map<int, bool> ended;  // ids that must not run again
    std::map<std::pair<int, int>, int> live;  // (owner, name) -> sequences alive
    std::mt19937 rng{5};
    std::vector<double> frameTime{0};

    static const char* nameOf(int n) { return n ? "b" : "a"; }
    void noteRun(int id) {
        if (ended.count(id)) ranAfterEnd.push_back(id);
        auto it = waiting.find(id);
        if (it == waiting.end()) return;
        ran.emplace_back(frame, it->second.step);
        waiting.erase(it);
    }
    // Ends what the scheduler ends: sequences of an owner (one name or all), calls of an owner, or both.
    void endModel(int o, int name, bool sequences, bool calls) {
        for (auto it = waiting.begin(); it != waiting.end();) {
            const Waiting& w = it->second;
            if (w.owner == o && (name < 0 || w.name == name) && (w.call ? calls : sequences)) {
                ended[w.step.id] = true;
                if (!w.call) --live[{w.owner, w.name}];
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
    }
    void stopSome() {
        const int o = std::uniform_int_distribution<int>(0, 3)(rng);
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
            case 0: {
                const int name = std::uniform_int_distribution<int>(0, 1)(rng);
                endModel(o, name, true, false);
                scheduler.stop(owner(o), nameOf(name));
                break;
            }
            case 1:
                endModel(o, -1, true, false);
                scheduler.stopAll(owner(o));
                break;
            case 2:
                endModel(o, -1, false, true);
                scheduler.cancelInvoke(owner(o), "");
                break;
            default:
                endModel(o, -1, true, true);
                scheduler.forget(owner(o));
                break;
        }
    }
};

double mixedWait(Mixed& m) {
    static const double kSame[] = {0.0, 1.0 / 60.0, 0.25, 0.5, 2.0, 17.0};
    const int p = std::uniform_int_distribution<int>(0, 9)(m.rng);
    if (p < 4) return kSame[std::uniform_int_distribution<int>(0, 5)(m.rng)];
    // Within a few nanoseconds of each other: the same spot of a bucket, distinct due times.
    if (p < 6) return 0.3 + std::uniform_int_distribution<int>(0, 3)(m.rng) * 1e-15;
    if (p < 9) return std::uniform_real_distribution<double>(0, 2)(m.rng);
    return std::uniform_real_distribution<double>(0, 40)(m.rng);
}

Sequence mixedSequence(Mixed& m, int id, int o, int name, int steps) {
    for (int k = 0; k < steps; ++k) {
        const double w = mixedWait(m);
        m.waiting[id] = Mixed::Waiting{Step{id, m.scheduler.now() + w, m.order++, m.frame}, o, name, false};
        co_await wait(w);
        m.noteRun(id);
        if (std::uniform_int_distribution<int>(0, 29)(m.rng) == 0) {
            m.waiting[id] = Mixed::Waiting{Step{id, 0, 0, m.frame}, o, name, false};  // ended with the rest
            m.stopSome();  // from inside a step: may end steps still to run in this frame, or this one
            if (m.ended.count(id)) {
                m.waiting.erase(id);
                co_await wait(mixedWait(m));  // an ended sequence that waits again never resumes
                m.ranAfterEnd.push_back(id);
            }
            m.waiting.erase(id);
        }
    }
    m.ended[id] = true;
    --m.live[{o, name}];
}

TEST(Scheduler, StepsStayExactWhileRecordsEndAndTheirSlotsAreReused) {
    Mixed m;
    std::uniform_int_distribution<int> pick(0, 99);
    int next = 0;
    auto times = frameTimes(m.rng, 1500);
    for (double t : times) {
        ++m.frame;
        m.frameTime.push_back(t);
        m.scheduler.beginFrame();
        m.scheduler.setNow(t);
        const int starts = m.frame % 5 == 1 ? 30 : 2;
        for (int i = 0; i < starts; ++i) {
            const int o = pick(m.rng) % 4, name = pick(m.rng) % 2, id = next++;
            if (pick(m.rng) < 15) {  // a delayed call, once or repeating
                const double delay = mixedWait(m), period = pick(m.rng) < 50 ? 0.0 : mixedWait(m) + 0.001;
                m.waiting[id] = Mixed::Waiting{Step{id, t + delay, m.order++, m.frame}, o, name, true};
                m.scheduler.invoke(owner(o), Mixed::nameOf(name), delay, period, [&m, id, period, o, name] {
                    const Step s = m.waiting[id].step;
                    m.noteRun(id);
                    if (period > 0)
                        m.waiting[id] = Mixed::Waiting{Step{id, s.due + period, m.order++, m.frame}, o, name, true};
                    else
                        m.ended[id] = true;
                });
            } else {
                ++m.live[{o, name}];
                m.scheduler.start(owner(o), Mixed::nameOf(name), mixedSequence(m, id, o, name, 1 + pick(m.rng) % 4));
            }
        }
        if (pick(m.rng) < 10) m.stopSome();  // from outside the steps
        m.scheduler.runDue(t);
        for (int o = 0; o < 4; ++o)
            for (int name = 0; name < 2; ++name)
                ASSERT_EQ(m.scheduler.running(owner(o), Mixed::nameOf(name)), (m.live[{o, name}]))
                    << "frame " << m.frame << " owner " << o << " name " << name;
    }
    EXPECT_TRUE(m.ranAfterEnd.empty()) << "an ended record ran: " << m.ranAfterEnd.front();
    ASSERT_GT(m.ran.size(), 3000u);
    size_t sameFrameTies = 0;
    for (size_t i = 0; i < m.ran.size(); ++i) {
        const auto& [f, s] = m.ran[i];
        int expected = s.scheduledFrame + 1;
        while (m.frameTime[static_cast<size_t>(expected)] + 1e-9 < s.due) ++expected;
        ASSERT_EQ(f, expected) << "step of " << s.id << " due at " << s.due;
        if (i > 0 && m.ran[i - 1].first == f) {
            const Step& before = m.ran[i - 1].second;
            if (before.due == s.due) ++sameFrameTies;
            ASSERT_TRUE(before.due < s.due || (before.due == s.due && before.order < s.order))
                << "frame " << f << ": " << before.id << " before " << s.id;
        }
    }
    EXPECT_GT(sameFrameTies, 100u) << "the fixture should run many steps of equal due times in one frame";
    // What still waits is due after the last frame, but for repeating calls, which run once a frame
    // and fall behind over the long jumps.
    for (const auto& [id, w] : m.waiting)
        if (!w.call) {
            EXPECT_GT(w.step.due, times.back() + 1e-9) << id;
        }
}

// Frames come from pools and go back in due order; once a whole burst has ended they are laid out
// again. Each sequence keeps a pattern of its own in its frame across its waits: a frame handed to two
// sequences at once shows as a broken pattern.
Sequence keepPattern(int id, double first, double second, int& broken, int& finished) {
    uint32_t pattern[12];
    for (uint32_t& p : pattern) p = static_cast<uint32_t>(id) * 2654435761u;
    co_await wait(first);
    for (uint32_t p : pattern) broken += p != static_cast<uint32_t>(id) * 2654435761u;
    co_await wait(second);
    for (uint32_t p : pattern) broken += p != static_cast<uint32_t>(id) * 2654435761u;
    ++finished;
}

TEST(Scheduler, PooledFramesAreNeverSharedAcrossBurstsAndStops) {
    Scheduler s;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> w(0, 1);
    int broken = 0, finished = 0, id = 0;
    double now = 0;
    auto frames = [&](int count) {
        for (int f = 0; f < count; ++f) {
            s.beginFrame();
            now += 1.0 / 60.0;
            s.setNow(now);
            s.runDue(now);
        }
    };
    // A burst that ends entirely (its frames are laid out again), then bursts that overlap, with some
    // stopped while they wait.
    for (int round = 0; round < 4; ++round) {
        const int n = round == 0 ? 20000 : 6000;
        for (int i = 0; i < n; ++i) s.start(owner(i % 3), "p", keepPattern(id++, w(rng), w(rng), broken, finished));
        frames(round == 0 ? 200 : 40);
        if (round == 2) s.stopAll(owner(1));
    }
    frames(200);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(s.runningTotal(), 0);
    EXPECT_GT(finished, 30000);
}

// Frames of several sizes, started interleaved, each keeping a pattern of its own across its waits.
// A frame's block (its record in front of it) lies within one cache line when it fits one, and begins
// on one when it is of whole lines.
template <int Words>
Sequence keepWords(int id, double first, double second, int& broken, int& finished) {
    uint32_t pattern[Words];
    for (uint32_t& p : pattern) p = static_cast<uint32_t>(id) * 2654435761u + Words;
    co_await wait(first);
    for (uint32_t p : pattern) broken += p != static_cast<uint32_t>(id) * 2654435761u + Words;
    co_await wait(second);
    for (uint32_t p : pattern) broken += p != static_cast<uint32_t>(id) * 2654435761u + Words;
    ++finished;
}

TEST(Scheduler, FramesOfEverySizeKeepTheirOwnMemoryAndSpanNoMoreLinesThanTheyNeed) {
    using Make = Sequence (*)(int, double, double, int&, int&);
    const Make makers[] = {&keepWords<1>, &keepWords<3>, &keepWords<6>, &keepWords<10>, &keepWords<17>, &keepWords<40>};
    Scheduler s;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> w(0, 0.5);
    int broken = 0, finished = 0, started = 0, straddling = 0, offLine = 0;
    std::map<size_t, int> sizes;  // frame bytes -> frames of that size
    double now = 0;
    for (int frame = 0; frame < 120; ++frame) {
        s.beginFrame();
        now += 1.0 / 60.0;
        s.setNow(now);
        for (int i = 0; i < 60; ++i) {
            Sequence seq = makers[(i + frame) % 6](started, w(rng), w(rng), broken, finished);
            const size_t bytes = Sequence::lastFrameBytes();
            Sequence::Handle h = seq.release();
            const auto at = reinterpret_cast<uintptr_t>(Sequence::recordOf(h));
            ++sizes[bytes];
#if !defined(__SANITIZE_ADDRESS__)  // frames are not pooled there
            if (bytes <= 64 && at / 64 != (at + bytes - 1) / 64) ++straddling;
            if (bytes % 64 == 0 && at % 64 != 0) ++offLine;
#endif
            s.start(owner(i % 3), "k", Sequence(h));
            ++started;
        }
        if (frame == 60) s.stopAll(owner(2));  // some end while they wait: their frames go back early
        s.runDue(now);
    }
    for (int frame = 0; frame < 60; ++frame) {
        s.beginFrame();
        now += 1.0 / 60.0;
        s.setNow(now);
        s.runDue(now);
    }
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(s.runningTotal(), 0);
    EXPECT_GT(finished, started / 2);
    EXPECT_GE(sizes.size(), 4u) << "the fixture should make frames of several size classes";
    EXPECT_EQ(straddling, 0) << "a block that fits a line should lie within one";
    EXPECT_EQ(offLine, 0) << "a block of whole lines should begin on a line";
}

// A sequence stopped while it waits ends at once, but its block (record and frame) stays out of the
// pool until its waiting step has been dropped: a sequence started meanwhile gets other memory, and the
// step never resumes that one in its place. Once dropped, the block is the next one handed out. A
// sequence started from inside another's step runs its first step at once and its wait of 0 in the next
// frame.
Sequence note(std::vector<std::pair<int, std::string>>& log, const int& frame, std::string name, double w) {
    co_await wait(w);
    log.emplace_back(frame, name);
}

Sequence noteThenStart(Scheduler& s, std::vector<std::pair<int, std::string>>& log, const int& frame, double w) {
    co_await wait(w);
    log.emplace_back(frame, "starter");
    s.start(owner(2), "d", note(log, frame, "d", 0));
}

TEST(Scheduler, AStoppedSequencesBlockGoesBackToThePoolOnlyOnceItsWaitingStepIsDropped) {
    Scheduler s;
    std::vector<std::pair<int, std::string>> log;
    int frame = 0;
    double now = 0;
    auto frames = [&](int count) {
        for (int f = 0; f < count; ++f) {
            ++frame;
            s.beginFrame();
            now += 0.125;
            s.setNow(now);
            s.runDue(now);
        }
    };
    auto startNoted = [&](int o, const char* name, double w) {
        Sequence::Handle h = note(log, frame, name, w).release();
        s.start(owner(o), name, Sequence(h));
        return h.address();
    };
    // A sequence of the same size that waits throughout, so the pool's blocks are never all free again
    // (and so never laid out afresh) during the test: the pool hands out the block it took back last.
    startNoted(3, "keeper", 100);
    void* a = startNoted(0, "a", 0.5);
    s.stopAll(owner(0));
    EXPECT_EQ(s.runningTotal(), 1);
    void* b = startNoted(1, "b", 0.25);
#if !defined(__SANITIZE_ADDRESS__)  // blocks are not pooled there
    EXPECT_NE(b, a) << "a stopped sequence's block was handed out while its step still waited";
#endif
    frames(8);  // to 1.0 s: b's step at 0.25 s, then a's dropped at 0.5 s
    const std::vector<std::pair<int, std::string>> bOnly{{2, "b"}};
    EXPECT_EQ(log, bOnly);
    void* c = startNoted(2, "c", 0.25);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(c, a) << "the block of the dropped step should be the next one handed out";
#endif
    s.start(owner(2), "starter", noteThenStart(s, log, frame, 0.25));
    frames(3);  // c and the starter at frame 10 (1.25 s); the starter starts d, whose wait of 0 resumes in frame 11
    const std::vector<std::pair<int, std::string>> expected{{2, "b"}, {10, "c"}, {10, "starter"}, {11, "d"}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(s.runningTotal(), 1);  // the keeper
    s.stopAll(owner(3));  // held until the scheduler ends: its end gives the block back (a leak check sees it)
    EXPECT_EQ(s.runningTotal(), 0);
}

// A sequence's error ends that sequence alone and is reported with its name, however steps nest: an
// error is never charged to another sequence resumed before or after it, nor to the one whose step
// started the failing one.
struct Failing {
    std::vector<std::string> errors;
    std::vector<std::string> log;
    Scheduler scheduler{[this](const std::string& e) { errors.push_back(e); }};
};

Sequence failAfter(Failing& f, std::string name, int waits) {
    for (int i = 0; i < waits; ++i) co_await wait(0.1);
    f.log.push_back(name + " throws");
    throw std::runtime_error("broke " + name);
}

Sequence fine(Failing& f, std::string name) {
    co_await wait(0.1);
    f.log.push_back(name + " ran");
}

Sequence starter(Failing& f, std::string inner, int innerWaits, bool throwAfter) {
    co_await wait(0.1);
    f.scheduler.start(owner(1), inner, failAfter(f, inner, innerWaits));  // may fail inside this step
    f.log.push_back("starter goes on");
    co_await wait(0.1);
    if (throwAfter) throw std::runtime_error("broke starter");
    f.log.push_back("starter ran");
}

TEST(Scheduler, AnErrorEndsItsOwnSequenceAndIsReportedWithItsName) {
    struct Case {
        const char* what;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"first step", {"sequence a ended by an error: broke a"}},
        {"after waits", {"sequence a ended by an error: broke a"}},
        {"inside another's step", {"sequence inner ended by an error: broke inner"}},
        {"inside another's step, which fails later",
         {"sequence inner ended by an error: broke inner", "sequence s ended by an error: broke starter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Failing f;
        const std::string what = c.what;
        f.scheduler.start(owner(0), "before", fine(f, "before"));
        if (what == "first step") f.scheduler.start(owner(0), "a", failAfter(f, "a", 0));
        if (what == "after waits") f.scheduler.start(owner(0), "a", failAfter(f, "a", 2));
        if (what.rfind("inside", 0) == 0)
            f.scheduler.start(owner(0), "s", starter(f, "inner", 0, what.find("later") != std::string::npos));
        f.scheduler.start(owner(0), "after", fine(f, "after"));
        double now = 0;
        for (int frame = 0; frame < 40; ++frame) {
            f.scheduler.beginFrame();
            now += 1.0 / 60.0;
            f.scheduler.setNow(now);
            f.scheduler.runDue(now);
        }
        EXPECT_EQ(f.errors, c.errors);
        EXPECT_EQ(f.scheduler.runningTotal(), 0);
        EXPECT_NE(std::find(f.log.begin(), f.log.end(), "before ran"), f.log.end());
        EXPECT_NE(std::find(f.log.begin(), f.log.end(), "after ran"), f.log.end());
        if (what.rfind("inside", 0) == 0) {
            EXPECT_NE(std::find(f.log.begin(), f.log.end(), "starter goes on"), f.log.end());
        }
        if (what == "inside another's step") {
            EXPECT_NE(std::find(f.log.begin(), f.log.end(), "starter ran"), f.log.end());
        }
    }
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
