// One million timed sequences, each waiting a random time of 0 to 10 s, started and run to completion;
// beside them the least such work can do: the same waits as ids in per-frame buckets, no coroutines;
// and between the two: the same frames (from the same pool) kept in per-frame buckets, resumed in no
// particular order within a frame, with no ordering and no owners;
// and what memory alone costs: the id buckets again with one and with three cache lines per id, in a
// table as large as the frames. Below the scheduled frames (each with its record in front), two floors of
// a coroutine itself: bare frames of a promise of their own from a plain free list through the same
// buckets, and the life of one frame (made, resumed twice, destroyed) in a loop where it stays in the
// first-level cache.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <random>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

class BenchWaiter : public Component {
public:
    STOPLINE_TYPE_NAME(BenchWaiter);
    int finished = 0;
    Sequence waitThenCount(double seconds) {
        co_await wait(seconds);
        ++finished;
    }
};
STOPLINE_COMPONENT(BenchWaiter) {}

namespace {

std::vector<double> randomWaits(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0.0, 10.0);
    std::vector<double> waits(static_cast<size_t>(n));
    for (auto& w : waits) w = d(rng);
    return waits;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::size_t frameBytes = 0, frameRequest = 0;  // of the scheduled sequences' frames, as the pool saw them
std::size_t referenceFrameBytes = 0;             // of the scheduler's frames alone in buckets
std::size_t bareFrameBytes = 0;                  // of the frames with a promise of their own
double startSeconds = 0, frameStartSeconds = 0;  // of the runs so far: starting them, before any frame
long sequenceFaults = 0, frameFaults = 0;  // page faults taken inside the timed part of the runs so far

long pageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

// Starts every sequence at time 0 and runs frames until the last has finished; returns the seconds taken.
double runSequences(const std::vector<double>& waits) {
    EngineConfig c;
    c.recordTrace = false;
    Engine e(c);
    GameObject& o = e.createObject("waiter");
    auto& waiter = o.addComponent<BenchWaiter>();
    const int n = static_cast<int>(waits.size());
    const long faults = pageFaults();
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) waiter.startSequence("w", waiter.waitThenCount(waits[static_cast<size_t>(i)]));
    frameBytes = Sequence::lastFrameBytes();
    frameRequest = Sequence::lastFrameRequest();
    startSeconds += seconds(Clock::now() - t0);
    while (waiter.finished < n) e.runFrame();
    auto t1 = Clock::now();
    sequenceFaults += pageFaults() - faults;
    if (waiter.finished != n) return -1;
    return seconds(t1 - t0);
}

// The same waits as ids in one bucket per frame (60 frames a second): each id goes into the bucket of
// the first frame at or past its time, and each frame touches the state of every id in its bucket.
double runBuckets(const std::vector<double>& waits) {
    const double frame = 1.0 / 60.0;
    const size_t n = waits.size();
    std::vector<uint32_t> state(n, 0);
    std::vector<std::vector<uint32_t>> buckets;
    auto t0 = Clock::now();
    for (size_t i = 0; i < n; ++i) {
        size_t f = static_cast<size_t>(std::ceil(waits[i] / frame - 1e-9));
        if (f == 0) f = 1;  // the first frame after the start
        if (f >= buckets.size()) buckets.resize(f + 1);
        buckets[f].push_back(static_cast<uint32_t>(i));
    }
    size_t finished = 0;
    for (size_t f = 1; finished < n; ++f) {
        if (f >= buckets.size()) break;
        for (uint32_t id : buckets[f]) ++state[id];
        finished += buckets[f].size();
        std::vector<uint32_t>().swap(buckets[f]);
    }
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(state.data());
    return finished == n ? seconds(t1 - t0) : -1;
}

// The same buckets of ids, but each id owns `lines` whole cache lines and its frame touches every one
// of them: what a step costs in memory alone when its state is that many lines of a table far larger
// than the caches (as coroutine frames and records are), fetched ahead as the scheduler does.
double runLineBuckets(const std::vector<double>& waits, int lines) {
    const double frame = 1.0 / 60.0;
    const size_t n = waits.size();
    struct alignas(64) Line {
        uint32_t count[16];
    };
    std::vector<Line> state(n * static_cast<size_t>(lines));
    std::vector<std::vector<uint32_t>> buckets;
    auto t0 = Clock::now();
    for (size_t i = 0; i < n; ++i) {
        size_t f = static_cast<size_t>(std::ceil(waits[i] / frame - 1e-9));
        if (f == 0) f = 1;
        if (f >= buckets.size()) buckets.resize(f + 1);
        buckets[f].push_back(static_cast<uint32_t>(i));
    }
    size_t finished = 0;
    for (size_t f = 1; f < buckets.size(); ++f) {
        const auto& ids = buckets[f];
        for (size_t k = 0; k < ids.size(); ++k) {
            if (k + 16 < ids.size())
                for (int l = 0; l < lines; ++l) __builtin_prefetch(&state[size_t{ids[k + 16]} * lines + l]);
            for (int l = 0; l < lines; ++l) ++state[size_t{ids[k]} * lines + l].count[0];
        }
        finished += ids.size();
        std::vector<uint32_t>().swap(buckets[f]);
    }
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(state.data());
    return finished == n ? seconds(t1 - t0) : -1;
}

// The same waits as the scheduler's coroutine frames (from its pool, each with its record in front,
// left unused) in one bucket per frame, the buckets holding the frames themselves: what is left of the
// scheduler's cost once exact ordering, owners and names are taken away.
struct FrameBuckets {
    const double frame = 1.0 / 60.0;
    std::vector<std::vector<Sequence::Handle>> buckets;
};

struct BucketWait {
    FrameBuckets* b;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const {
        size_t f = static_cast<size_t>(std::ceil(seconds / b->frame - 1e-9));
        if (f == 0) f = 1;
        if (f >= b->buckets.size()) b->buckets.resize(f + 1);
        b->buckets[f].push_back(h);
    }
    void await_resume() const noexcept {}
};

// Its frame falls in the same size class as the scheduled sequence's (the bench shows both).
Sequence bucketWaitThenCount(FrameBuckets& b, int& finished, double seconds) {
    co_await BucketWait{&b, seconds};
    ++finished;
}

double runCoroutineBuckets(const std::vector<double>& waits) {
    const size_t n = waits.size();
    FrameBuckets b;
    int finished = 0;
    const long faults = pageFaults();
    auto t0 = Clock::now();
    for (size_t i = 0; i < n; ++i) bucketWaitThenCount(b, finished, waits[i]).release().resume();
    referenceFrameBytes = Sequence::lastFrameBytes();
    frameStartSeconds += seconds(Clock::now() - t0);
    for (size_t f = 1; f < b.buckets.size(); ++f) {
        const auto& frames = b.buckets[f];
        for (size_t k = 0; k < frames.size(); ++k) {
            if (k + 16 < frames.size()) {
                __builtin_prefetch(frames[k + 16].address());
                __builtin_prefetch(static_cast<char*>(frames[k + 16].address()) + 64);
            }
            auto h = frames[k];
            h.resume();
            if (h.done()) h.destroy();
        }
        std::vector<Sequence::Handle>().swap(b.buckets[f]);
    }
    auto t1 = Clock::now();
    frameFaults += pageFaults() - faults;
    return finished == static_cast<int>(n) ? seconds(t1 - t0) : -1;
}

// A coroutine with nothing of the scheduler's: its promise holds nothing, and its frames come from a
// plain free list of one size (the frames of one coroutine), with no record in front of them.
struct BareFrame {
    struct promise_type {
        BareFrame get_return_object() { return BareFrame{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
        static void* operator new(std::size_t size) {
            bareBytes = size;
            std::vector<void*>& free = freeFrames(size);
            if (free.empty()) return ::operator new(size);
            void* p = free.back();
            free.pop_back();
            return p;
        }
        static void operator delete(void* p, std::size_t size) noexcept { freeFrames(size).push_back(p); }
        // A list per frame size, found by a compare or two (two coroutines use these).
        static std::vector<void*>& freeFrames(std::size_t size) {
            struct List {
                std::size_t size = 0;
                std::vector<void*> frames;
            };
            static List lists[4];
            for (List& l : lists) {
                if (l.size == 0) l.size = size;
                if (l.size == size) return l.frames;
            }
            std::abort();
        }
        static inline std::size_t bareBytes = 0;
    };
    std::coroutine_handle<promise_type> h;
};
using BareHandle = std::coroutine_handle<BareFrame::promise_type>;

struct BareBuckets {
    const double frame = 1.0 / 60.0;
    std::vector<std::vector<BareHandle>> buckets;
};

struct BareWait {
    BareBuckets* b;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(BareHandle h) const {
        size_t f = static_cast<size_t>(std::ceil(seconds / b->frame - 1e-9));
        if (f == 0) f = 1;
        if (f >= b->buckets.size()) b->buckets.resize(f + 1);
        b->buckets[f].push_back(h);
    }
    void await_resume() const noexcept {}
};

BareFrame bareWaitThenCount(BareBuckets& b, int& finished, double seconds) {
    co_await BareWait{&b, seconds};
    ++finished;
}

double runBareBuckets(const std::vector<double>& waits) {
    const size_t n = waits.size();
    BareBuckets b;
    int finished = 0;
    auto t0 = Clock::now();
    for (size_t i = 0; i < n; ++i) bareWaitThenCount(b, finished, waits[i]).h.resume();
    bareFrameBytes = BareFrame::promise_type::bareBytes;
    for (size_t f = 1; f < b.buckets.size(); ++f) {
        const auto& frames = b.buckets[f];
        for (size_t k = 0; k < frames.size(); ++k) {
            if (k + 16 < frames.size()) {
                __builtin_prefetch(frames[k + 16].address());
                __builtin_prefetch(static_cast<char*>(frames[k + 16].address()) + 64);
            }
            auto h = frames[k];
            h.resume();
            if (h.done()) h.destroy();
        }
        std::vector<BareHandle>().swap(b.buckets[f]);
    }
    auto t1 = Clock::now();
    return finished == static_cast<int>(n) ? seconds(t1 - t0) : -1;
}

struct HotWait {
    bool await_ready() const noexcept { return false; }
    void await_suspend(BareHandle) const noexcept {}
    void await_resume() const noexcept {}
};

BareFrame hotWaitThenCount(int& finished) {
    co_await HotWait{};
    ++finished;
}

// One frame's life, n times over the same memory: made, resumed to its wait, resumed to its end,
// destroyed. What a coroutine costs when nothing misses the cache.
double runHotFrames(size_t n) {
    int finished = 0;
    auto t0 = Clock::now();
    for (size_t i = 0; i < n; ++i) {
        BareHandle h = hotWaitThenCount(finished).h;
        h.resume();
        h.resume();
        h.destroy();
    }
    auto t1 = Clock::now();
    return finished == static_cast<int>(n) ? seconds(t1 - t0) : -1;
}

}  // namespace

static void BM_MillionSequences(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto waits = randomWaits(n);
    double total = 0;
    for (auto _ : state) {
        double s = runSequences(waits);
        if (s < 0) state.SkipWithError("not every sequence finished");
        total += s;
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_sequence"] = total / static_cast<double>(state.iterations()) / n * 1e9;
}
BENCHMARK(BM_MillionSequences)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_BucketBaseline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto waits = randomWaits(n);
    double total = 0;
    for (auto _ : state) {
        double s = runBuckets(waits);
        if (s < 0) state.SkipWithError("not every id came due");
        total += s;
        state.SetIterationTime(s);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_id"] = total / static_cast<double>(state.iterations()) / n * 1e9;
}
BENCHMARK(BM_BucketBaseline)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// All three in turn within each iteration, so the ratios compare runs under the same load.
static void BM_SequencesOverBuckets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto waits = randomWaits(n);
    double seq = 0, buckets = 0, frames = 0, line = 0, threeLines = 0, bare = 0, hot = 0;
    startSeconds = frameStartSeconds = 0;
    sequenceFaults = frameFaults = 0;
    for (auto _ : state) {
        double b = runBuckets(waits);
        double l1 = runLineBuckets(waits, 1);
        double l3 = runLineBuckets(waits, 3);
        double c = runCoroutineBuckets(waits);
        double bf = runBareBuckets(waits);
        double hf = runHotFrames(waits.size());
        double s = runSequences(waits);
        if (s < 0 || b < 0 || c < 0 || l1 < 0 || l3 < 0 || bf < 0 || hf < 0) state.SkipWithError("a run did not finish");
        bare += bf;
        hot += hf;
        seq += s;
        buckets += b;
        frames += c;
        line += l1;
        threeLines += l3;
        state.SetIterationTime(s);
    }
    const double runs = static_cast<double>(state.iterations()) * n;
    state.counters["ns_per_sequence"] = seq / runs * 1e9;
    state.counters["ns_per_bucket_id"] = buckets / runs * 1e9;
    state.counters["ns_per_bucket_frame"] = frames / runs * 1e9;
    state.counters["ns_per_bare_frame"] = bare / runs * 1e9;
    state.counters["ns_hot_frame_life"] = hot / runs * 1e9;
    state.counters["bare_over_ids"] = bare / buckets;
    state.counters["hot_over_ids"] = hot / buckets;
    state.counters["bare_own_frame_bytes"] = static_cast<double>(bareFrameBytes);
    state.counters["ns_per_id_line"] = line / runs * 1e9;
    state.counters["ns_per_id_3lines"] = threeLines / runs * 1e9;
    state.counters["ns_starting_sequence"] = startSeconds / runs * 1e9;
    state.counters["ns_starting_frame"] = frameStartSeconds / runs * 1e9;
    state.counters["faults_per_1k_sequences"] = static_cast<double>(sequenceFaults) / runs * 1000;
    state.counters["faults_per_1k_frames"] = static_cast<double>(frameFaults) / runs * 1000;
    state.counters["ratio"] = seq / buckets;
    state.counters["frames_over_ids"] = frames / buckets;
    state.counters["line_over_ids"] = line / buckets;
    state.counters["3lines_over_ids"] = threeLines / buckets;
    state.counters["frame_bytes"] = static_cast<double>(frameBytes);
    state.counters["frame_request"] = static_cast<double>(frameRequest);
    state.counters["bare_frame_bytes"] = static_cast<double>(referenceFrameBytes);
}
BENCHMARK(BM_SequencesOverBuckets)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace stopline

BENCHMARK_MAIN();
