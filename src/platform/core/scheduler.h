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

// Runs timed sequences and delayed calls in game time. A priority queue keyed by (due time, order of
// scheduling): starting, waiting and resuming cost O(log n).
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
    struct Record {
        Kind kind = Kind::Free;
        uint32_t generation = 1;
        bool running = false;    // its step is executing right now
        bool cancelled = false;  // stopped while running: destroyed when the step returns
        uint32_t name = 0;       // interned
        Component* owner = nullptr;
        Sequence::Handle handle;
        double period = 0;
    };
    struct Entry {
        double due;
        uint64_t order;
        uint32_t slot;
        uint32_t generation;
        bool operator>(const Entry& o) const { return due != o.due ? due > o.due : order > o.order; }
    };

    uint32_t allocate(Kind kind, Component* owner, uint32_t name);
    uint32_t intern(const std::string& name);
    bool lookup(const std::string& name, uint32_t& id) const;
    void release(uint32_t slot);
    void push(uint32_t slot, double due);
    void resume(uint32_t slot);
    void endRecord(uint32_t slot);

    std::vector<Record> records_;
    std::unordered_map<uint32_t, std::function<void()>> calls_;  // the callables of delayed calls and posts
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t> nameIds_;
    std::vector<uint32_t> free_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue_;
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
