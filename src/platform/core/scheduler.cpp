#include "platform/core/scheduler.h"

#include <cassert>

namespace stopline {

namespace {
// Game times are sums of frame times; a due time within this of the frame time counts as reached.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Scheduler*& currentScheduler() {
    static thread_local Scheduler* s = nullptr;
    return s;
}

void WaitFor::await_suspend(Sequence::Handle h) const {
    Scheduler* s = currentScheduler();
    assert(s && "a sequence waited outside of a running engine");
    s->suspendCurrent(h, seconds);
}

Scheduler::Scheduler(ErrorSink onError) : onError_(std::move(onError)) {
    records_.emplace_back();  // slot 0 is never used, so 0 can mean "none"
    names_.emplace_back();    // name 0 is the empty name
    nameIds_[""] = 0;
}

uint32_t Scheduler::intern(const std::string& name) {
    auto it = nameIds_.find(name);
    if (it != nameIds_.end()) return it->second;
    uint32_t id = static_cast<uint32_t>(names_.size());
    names_.push_back(name);
    nameIds_.emplace(name, id);
    return id;
}

bool Scheduler::lookup(const std::string& name, uint32_t& id) const {
    auto it = nameIds_.find(name);
    if (it == nameIds_.end()) return false;
    id = it->second;
    return true;
}

Scheduler::~Scheduler() { clear(); }

void Scheduler::clear() {
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.kind != Kind::Free && !r.running) release(i);
    }
    queue_ = {};
}

uint32_t Scheduler::allocate(Kind kind, Component* owner, uint32_t name) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[slot];
    r.kind = kind;
    r.owner = owner;
    r.name = name;
    r.running = false;
    r.cancelled = false;
    r.period = 0;
    if (kind == Kind::Sequence) ++liveSequences_;
    if (kind == Kind::Invoke) ++liveInvokes_;
    return slot;
}

void Scheduler::release(uint32_t slot) {
    Record& r = records_[slot];
    if (r.kind == Kind::Sequence) --liveSequences_;
    if (r.kind == Kind::Invoke) --liveInvokes_;
    if (r.handle) {
        auto h = r.handle;
        r.handle = {};
        h.destroy();
    }
    if (r.kind == Kind::Invoke || r.kind == Kind::Post) calls_.erase(slot);
    r.kind = Kind::Free;
    r.owner = nullptr;
    r.name = 0;
    ++r.generation;
    if (r.generation == 0) r.generation = 1;
    free_.push_back(slot);
}

void Scheduler::push(uint32_t slot, double due) {
    queue_.push(Entry{due, order_++, slot, records_[slot].generation});
}

uint32_t Scheduler::start(Component* owner, const std::string& name, Sequence seq) {
    auto h = seq.release();
    if (!h) return 0;
    uint32_t slot = allocate(Kind::Sequence, owner, intern(name));
    records_[slot].handle = h;
    h.promise().slot = slot;
    resume(slot);
    return records_[slot].kind == Kind::Sequence && records_[slot].handle == h ? slot : 0;
}

void Scheduler::suspendCurrent(Sequence::Handle h, double seconds) {
    uint32_t slot = h.promise().slot;
    if (seconds < 0) seconds = 0;
    push(slot, now_ + seconds);
}

void Scheduler::resume(uint32_t slot) {
    Record& r = records_[slot];
    auto h = r.handle;
    r.running = true;
    Scheduler* previous = currentScheduler();
    currentScheduler() = this;
    h.resume();
    currentScheduler() = previous;
    Record& after = records_[slot];  // records_ may have grown
    after.running = false;
    if (h.promise().error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(h.promise().error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        if (onError_) onError_("sequence " + names_[after.name] + " ended by an error: " + what);
        release(slot);
        return;
    }
    if (h.done() || after.cancelled) release(slot);
}

void Scheduler::stop(Component* owner, const std::string& text) {
    uint32_t name;
    if (!lookup(text, name)) return;
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.kind == Kind::Sequence && r.owner == owner && r.name == name) endRecord(i);
    }
}

void Scheduler::stopAll(Component* owner) {
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.kind == Kind::Sequence && r.owner == owner) endRecord(i);
    }
}

void Scheduler::endRecord(uint32_t slot) {
    Record& r = records_[slot];
    if (r.running) {
        r.cancelled = true;  // its frame is executing; it ends when this step returns
    } else {
        release(slot);  // its queue entry now has a stale generation and is skipped
    }
}

int Scheduler::running(const Component* owner, const std::string& text) const {
    int n = 0;
    uint32_t name;
    if (!lookup(text, name)) return 0;
    for (uint32_t i = 1; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (r.kind == Kind::Sequence && !r.cancelled && r.owner == owner && r.name == name) ++n;
    }
    return n;
}

void Scheduler::invoke(Component* owner, const std::string& name, double delay, double period,
                       std::function<void()> fn) {
    uint32_t slot = allocate(Kind::Invoke, owner, intern(name));
    calls_[slot] = std::move(fn);
    records_[slot].period = period;
    push(slot, now_ + (delay < 0 ? 0 : delay));
}

void Scheduler::post(double delay, std::function<void()> fn) {
    uint32_t slot = allocate(Kind::Post, nullptr, 0);
    calls_[slot] = std::move(fn);
    push(slot, now_ + (delay < 0 ? 0 : delay));
}

void Scheduler::cancelInvoke(Component* owner, const std::string& text) {
    uint32_t name = 0;
    if (!text.empty() && !lookup(text, name)) return;
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.kind == Kind::Invoke && r.owner == owner && (text.empty() || r.name == name)) endRecord(i);
    }
}

bool Scheduler::isInvoking(const Component* owner, const std::string& text) const {
    uint32_t name = 0;
    if (!text.empty() && !lookup(text, name)) return false;
    for (uint32_t i = 1; i < records_.size(); ++i) {
        const Record& r = records_[i];
        if (r.kind == Kind::Invoke && !r.cancelled && r.owner == owner && (text.empty() || r.name == name))
            return true;
    }
    return false;
}

void Scheduler::forget(Component* owner) {
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.kind != Kind::Free && r.owner == owner) endRecord(i);
    }
}

void Scheduler::runDue(double now) {
    now_ = now;
    std::vector<Entry> deferred;
    while (!queue_.empty()) {
        Entry e = queue_.top();
        if (e.due > now + kTimeEpsilon) break;
        queue_.pop();
        Record& r = records_[e.slot];
        if (r.kind == Kind::Free || r.generation != e.generation) continue;  // ended meanwhile
        if (e.order >= frameBarrier_) {
            deferred.push_back(e);  // a wait of 0 started in this frame resumes in the next
            continue;
        }
        switch (r.kind) {
            case Kind::Sequence:
                resume(e.slot);
                break;
            case Kind::Invoke: {
                r.running = true;
                auto fn = calls_[e.slot];  // the call may cancel itself
                fn();
                Record& after = records_[e.slot];
                after.running = false;
                if (after.cancelled || after.period <= 0) {
                    release(e.slot);
                } else {
                    push(e.slot, e.due + after.period);
                }
                break;
            }
            case Kind::Post: {
                auto fn = std::move(calls_[e.slot]);
                release(e.slot);
                fn();
                break;
            }
            case Kind::Free:
                break;
        }
    }
    for (const Entry& e : deferred) queue_.push(e);
}

}  // namespace stopline
