#pragma once
#include <cstdint>
#include <functional>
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
// Waiting steps sit in a timing wheel of buckets a little under a millisecond wide, covering the next
// 16 seconds; steps due later wait in a heap and move into the wheel as it turns. A frame takes the
// buckets it has reached, orders each by (due time, order) and runs them: scheduling and resuming cost
// what a list of per-frame buckets costs, plus the ordering inside a bucket. Records are also listed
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
    struct Record {  // 32 bytes: a frame's steps touch records in due order, all over the table
        Kind kind = Kind::Free;
        bool running = false;    // its step is executing right now
        bool cancelled = false;  // stopped while running: destroyed when the step returns
        uint32_t generation = 1;
        uint32_t name = 0;           // interned
        OwnerList* owner = nullptr;  // its owner's list, while it counts as that owner's
        Sequence::Handle handle;
    };
    struct Entry {
        double due;
        uint64_t order;
        uint32_t slot;
        uint32_t generation;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : order > o.order; }
        bool operator<(const Entry& o) const { return due != o.due ? due < o.due : order < o.order; }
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

    static constexpr int kWheelBits = 14;
    static constexpr uint64_t kWheelSize = uint64_t{1} << kWheelBits;  // buckets
    static constexpr double kBucketsPerSecond = 1024;  // a power of two: bucket numbers are exact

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
    void place(const Entry& e);
    void resume(uint32_t slot);
    void endRecord(uint32_t slot);
    static uint64_t bucketOf(double due);
    void collectDue(double limit, std::vector<Entry>& ready);

    std::vector<Record> records_;
    std::unordered_map<uint32_t, Call> calls_;  // the callables of delayed calls and posts
    std::unordered_map<const Component*, OwnerList> owners_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t> nameIds_;
    uint32_t lastName_ = 0;  // the name interned last: a burst of starts often repeats one name
    std::vector<uint32_t> free_;
    std::vector<std::vector<Entry>> wheel_;  // bucket b (absolute) lives at b % kWheelSize
    uint64_t cursor_ = 0;                    // buckets below this one are empty
    size_t inWheel_ = 0;                     // entries in the wheel's buckets
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> later_;  // beyond the wheel
    std::vector<Entry> ready_;  // the steps of the frame being run (kept for its capacity)
    const Component* lastOwner_ = nullptr;  // the owner linked last and its list: starts come in bursts
    OwnerList* lastList_ = nullptr;
    uint64_t order_ = 0;
    uint64_t frameBarrier_ = 0;  // entries scheduled at or after this order wait for the next frame
    double now_ = 0;
    int liveSequences_ = 0;
    int liveInvokes_ = 0;
    ErrorSink onError_;
};

// The scheduler of the running engine, used by WaitFor.
Scheduler*& currentScheduler();

}  // namespace stopline
