#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/sequence.h"

namespace stopline {

class Component;

// Runs timed sequences and delayed calls in game time, exactly: a wait resumes at the first frame whose
// time is at or past its due time, and the steps due in one frame run in (due time, order of
// scheduling) order.
//
// Waiting steps sit in a timing wheel of buckets about 4 milliseconds wide, covering the next
// 16 seconds; steps due later wait in a heap and move into the wheel as it turns. A frame takes the
// buckets it has reached, orders each by (due time, order) and runs them: scheduling and resuming cost
// what a list of per-frame buckets costs, plus the ordering inside a bucket. A waiting step is 8 bytes
// in its bucket (where it falls inside the bucket, and its record's slot), so a bucket sorts as
// integers and only steps on the same spot are compared by their records. Records are also listed
// per owner, so stopping, asking about and forgetting an owner's records cost O(records of that owner).
class Scheduler {
public:
    using ErrorSink = std::function<void(const std::string&)>;
    explicit Scheduler(ErrorSink onError = {});
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Adopts a sequence and runs its first step at once. Returns the record slot (0 when it already ended).
    uint32_t start(Component* owner, const std::string& name, Sequence seq);
    void stop(Component* owner, const std::string& name);  // every running copy of that name
    void stopAll(Component* owner);
    int running(const Component* owner, const std::string& name) const;
    int runningTotal() const { return liveSequences_; }

    // Delayed calls: a callable run after `delay` (and then every `period` > 0 seconds until cancelled).
    void invoke(Component* owner, const std::string& name, double delay, double period, std::function<void()> fn);
    void cancelInvoke(Component* owner, const std::string& name);  // empty name: all of that owner
    bool isInvoking(const Component* owner, const std::string& name) const;
    int pendingInvokes() const { return liveInvokes_; }

    // A callable not tied to a component (engine services, the simulated ad network).
    void post(double delay, std::function<void()> fn);

    // Ends every record of an owner that is being destroyed.
    void forget(Component* owner);

    // Runs everything due at or before `now`, in order. Steps scheduled while running wait for the next call.
    void runDue(double now);
    // Marks the start of a frame: what is scheduled from here on runs no earlier than the next frame.
    void beginFrame() { frameBarrier_ = order_; }
    double now() const { return now_; }
    void setNow(double t) { now_ = t; }

    // Called by WaitFor from inside a running sequence.
    void suspendCurrent(Sequence::Handle h, double seconds);

    void clear();

private:
    enum class Kind : uint8_t { Free, Sequence, Invoke, Post };
    struct OwnerList;
    // A record has at most one waiting step at a time, so a waiting step names its record by slot alone:
    // a record that ends while its step waits keeps its slot until the step is taken, and only then is
    // the slot reused.
    // A frame's steps touch records in due order, all over the table: a record is one whole line, so a
    // step fetches one line of it rather than two for every other record.
    struct alignas(64) Record {
        Kind kind = Kind::Free;
        bool running = false;    // its step is executing right now
        bool cancelled = false;  // stopped while running: destroyed when the step returns
        bool queued = false;     // its step waits in the wheel or beyond it
        uint32_t generation = 1;     // tells an owner list's stale entries from live ones
        uint32_t name = 0;           // interned
        OwnerList* owner = nullptr;  // its owner's list, while it counts as that owner's
        Sequence::Handle handle;
        double due = 0;      // of its waiting step
        uint64_t order = 0;  // of its waiting step: ties of due time run in this order
    };
    // A waiting step in the wheel: 8 bytes, (where its due time falls inside its bucket) << 32 | slot.
    // Sorting a bucket's entries as integers sorts them by due time except where two fall on the same
    // 2^-32 of a bucket (equal due times, or steps already late when scheduled); only those are ordered
    // again by (due, order) from their records.
    using WheelEntry = uint64_t;
    // The records in pages that never move: a burst of starts grows the table without copying it, and
    // a record stays where it is while its step runs.
    class RecordTable {
    public:
        Record& operator[](uint32_t i) { return pages_[i >> kPageBits][i & (kPageSize - 1)]; }
        const Record& operator[](uint32_t i) const { return pages_[i >> kPageBits][i & (kPageSize - 1)]; }
        uint32_t size() const { return size_; }
        // Fetches for writing the record a few slots after `i`, when it is on the same page.
        void prefetchAhead(uint32_t i) {
            constexpr uint32_t kAhead = 8;
            if ((i & (kPageSize - 1)) + kAhead < kPageSize) __builtin_prefetch(&(*this)[i] + kAhead, 1);
        }
        void emplace_back() {
            if ((size_ & (kPageSize - 1)) == 0 && (size_ >> kPageBits) == pages_.size())
                pages_.push_back(std::make_unique<Record[]>(kPageSize));
            ++size_;
        }

    private:
        static constexpr uint32_t kPageBits = 12;
        static constexpr uint32_t kPageSize = uint32_t{1} << kPageBits;
        std::vector<std::unique_ptr<Record[]>> pages_;
        uint32_t size_ = 0;
    };
    struct Later {  // a step due beyond the wheel's reach
        double due;
        uint64_t order;
        uint32_t slot;
        bool operator>(const Later& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    // An owner's records in the order they began, as (slot, generation). Ending a record leaves its
    // entry behind (ending touches nothing but the record); the list is compacted when it holds twice
    // as many entries as live records, so walking it costs O(records of that owner).
    struct OwnerList {
        const Component* owner = nullptr;
        std::vector<std::pair<uint32_t, uint32_t>> items;
        uint32_t live = 0;
    };
    struct Call {
        std::function<void()> fn;
        double period = 0;
    };


    uint32_t allocate(Kind kind, Component* owner, uint32_t name);
    uint32_t intern(const std::string& name);
    bool lookup(const std::string& name, uint32_t& id) const;
    void release(uint32_t slot);
    void link(uint32_t slot, Component* owner);
    void unlink(uint32_t slot);
    bool listed(const std::pair<uint32_t, uint32_t>& item, const OwnerList* list) const {
        const Record& r = records_[item.first];
        return r.generation == item.second && r.owner == list;
    }
    void compact(OwnerList& list);
    // The slots of an owner's records that match; ended one by one, so that an ending may start others.
    template <class Match>
    void endMatching(const Component* owner, Match match);
    void push(uint32_t slot, double due);
    void place(uint32_t slot);
    void resume(uint32_t slot);
    void endRecord(uint32_t slot);
    static uint64_t bucketOf(double due);
    static uint32_t offsetIn(double due, uint64_t bucket);
    bool before(uint32_t a, uint32_t b) const {
        const Record& x = records_[a];
        const Record& y = records_[b];
        return x.due != y.due ? x.due < y.due : x.order < y.order;
    }
    void sortBucket(WheelEntry* first, WheelEntry* last);
    void collectDue(double limit, std::vector<WheelEntry>& ready);

    RecordTable records_;
    std::unordered_map<uint32_t, Call> calls_;  // the callables of delayed calls and posts
    std::unordered_map<const Component*, OwnerList> owners_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t> nameIds_;
    uint32_t lastName_ = 0;  // the name interned last: a burst of starts often repeats one name
    std::vector<uint32_t> free_;
    std::vector<std::vector<WheelEntry>> wheel_;  // bucket b (absolute) lives at b % kWheelSize
    uint64_t cursor_ = 0;                    // buckets below this one are empty
    size_t inWheel_ = 0;                     // entries in the wheel's buckets
    std::priority_queue<Later, std::vector<Later>, std::greater<Later>> later_;  // beyond the wheel
    std::vector<WheelEntry> dealt_;       // scratch of sortBucket
    std::vector<uint32_t> dealCounts_;  // scratch of sortBucket
    std::vector<WheelEntry> ready_;  // the steps of the frame being run (kept for its capacity)
    const Component* lastOwner_ = nullptr;  // the owner linked last and its list: starts come in bursts
    OwnerList* lastList_ = nullptr;
    uint64_t order_ = 0;
    uint64_t frameBarrier_ = 0;  // entries scheduled at or after this order wait for the next frame
    double now_ = 0;
    int runDepth_ = 0;  // runDue calls under way (a step may run the scheduler again)
    int liveSequences_ = 0;
    int liveInvokes_ = 0;
    ErrorSink onError_;
};

// The scheduler of the running engine, used by WaitFor.
Scheduler*& currentScheduler();

}  // namespace stopline
