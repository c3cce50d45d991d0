#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/sequence.h"

namespace stopline {

class Component;

// An owner's records in the order they began. An ended record leaves a null behind; the list is
// compacted when it holds twice as many entries as live records, so walking it costs O(records of that
// owner). While it is walked (`walking`), it is neither compacted nor dropped.
struct OwnerRecords {
    const Component* owner = nullptr;
    std::vector<StepRecord*> items;
    uint32_t live = 0;
    uint32_t walking = 0;
};

// Runs timed sequences and delayed calls in game time, exactly: a wait resumes at the first frame whose
// time is at or past its due time, and the steps due in one frame run in (due time, order of
// scheduling) order.
//
// Waiting steps sit in a timing wheel of buckets about 4 milliseconds wide, covering the next
// 16 seconds; steps due later wait in a heap and move into the wheel as it turns. A frame takes the
// buckets it has reached, orders each by (due time, order) and runs them: scheduling and resuming cost
// what a list of per-frame buckets costs, plus the ordering inside a bucket. A waiting step is 8 bytes
// in its bucket (where it falls inside the bucket, and its record's address), so a bucket sorts as
// integers and only steps on the same spot are compared by their records. A sequence's record is in
// front of its coroutine frame (see StepRecord), so a step fetches one block. Records are also listed
// per owner, so stopping, asking about and forgetting an owner's records cost O(records of that owner).
class Scheduler {
public:
    using ErrorSink = std::function<void(const std::string&)>;
    explicit Scheduler(ErrorSink onError = {});
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Adopts a sequence and runs its first step at once. Returns whether it still runs after that step.
    bool start(Component* owner, const std::string& name, Sequence seq);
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
    using Kind = StepRecord::Kind;
    using Record = StepRecord;
    // A waiting step in the wheel: 8 bytes, (where its due time falls inside its bucket) << 44 | its
    // record's address / 16. Sorting a bucket's entries as integers sorts them by due time except where
    // two fall on the same 2^-20 of a bucket (equal due times, or steps already late when scheduled);
    // only those are ordered again by (due, order) from their records.
    using WheelEntry = uint64_t;
    static constexpr int kAddressBits = 44;  // records lie below 2^48 and on 16 bytes
    static WheelEntry entry(uint32_t offset, const Record* r) {
        return uint64_t{offset} << kAddressBits | static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r)) >> 4;
    }
    static Record* recordIn(WheelEntry e) {
        return reinterpret_cast<Record*>(static_cast<uintptr_t>(e & ((uint64_t{1} << kAddressBits) - 1)) << 4);
    }
    static uint32_t offsetOf(WheelEntry e) { return static_cast<uint32_t>(e >> kAddressBits); }
    // The records of delayed calls, in pages that never move.
    class RecordTable {
    public:
        ~RecordTable() {
            for (Record* p : pages_) ::operator delete(p, std::align_val_t{alignof(Record)});
        }
        Record* make() {
            if (used_ == kPageSize || pages_.empty()) {
                pages_.push_back(static_cast<Record*>(::operator new(sizeof(Record) * kPageSize, std::align_val_t{alignof(Record)})));
                used_ = 0;
            }
            return new (pages_.back() + used_++) Record();
        }

    private:
        static constexpr uint32_t kPageSize = 256;
        static_assert(std::is_trivially_destructible_v<Record>);
        std::vector<Record*> pages_;
        uint32_t used_ = 0;
    };
    struct Later {  // a step due beyond the wheel's reach
        double due;
        uint64_t order;
        Record* record;
        bool operator>(const Later& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    struct Call {
        std::function<void()> fn;
        double period = 0;
    };

    Record* makeCall(Kind kind, Component* owner, uint32_t name);
    uint32_t intern(const std::string& name);
    bool lookup(const std::string& name, uint32_t& id) const;
    void release(Record* r);
    void drop(Record* r);  // a step taken off the wheel whose record has ended
    void link(Record* r, const Component* owner);
    void unlink(Record* r);
    void compact(OwnerRecords& list);
    void eraseIfEmpty(OwnerRecords* list);
    // The matching records of an owner; ended one by one, so that an ending may start or end others.
    template <class Match>
    void endMatching(const Component* owner, Match match);
    void push(Record* r, double due);
    void place(Record* r);
    bool resume(Record* r);
    void endRecord(Record* r);
    static uint64_t bucketOf(double due);
    static uint32_t offsetIn(double due, uint64_t bucket);
    static bool before(const Record* x, const Record* y) {
        return x->due != y->due ? x->due < y->due : x->order < y->order;
    }
    void sortBucket(WheelEntry* first, WheelEntry* last);
    void collectDue(double limit, std::vector<WheelEntry>& ready);

    RecordTable callRecords_;
    std::vector<Record*> freeCalls_;
    std::unordered_map<const Record*, Call> calls_;  // the callables of delayed calls and posts
    std::unordered_map<const Component*, OwnerRecords> owners_;  // records without an owner under null
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t> nameIds_;
    uint32_t lastName_ = 0;  // the name interned last: a burst of starts often repeats one name
    std::vector<std::vector<WheelEntry>> wheel_;  // bucket b (absolute) lives at b % kWheelSize
    uint64_t cursor_ = 0;                    // buckets below this one are empty
    size_t inWheel_ = 0;                     // entries in the wheel's buckets
    std::priority_queue<Later, std::vector<Later>, std::greater<Later>> later_;  // beyond the wheel
    std::vector<WheelEntry> dealt_;       // scratch of sortBucket
    std::vector<uint32_t> dealCounts_;  // scratch of sortBucket
    std::vector<WheelEntry> ready_;  // the steps of the frame being run (kept for its capacity)
    OwnerRecords* lastList_ = nullptr;  // the list linked to last: starts come in bursts
    uint64_t order_ = 0;
    uint64_t started_ = 0;
    uint64_t frameBarrier_ = 0;  // entries scheduled at or after this order wait for the next frame
    double now_ = 0;
    int liveSequences_ = 0;
    int liveInvokes_ = 0;
    ErrorSink onError_;
};

// The scheduler of the running engine, used by WaitFor.
Scheduler*& currentScheduler();

}  // namespace stopline
