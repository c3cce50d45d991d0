#include "platform/core/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace stopline {

namespace {
// Game times are sums of frame times; a due time within this of the frame time counts as reached.
constexpr double kTimeEpsilon = 1e-9;
constexpr uint64_t kFarBucket = uint64_t{1} << 62;  // every due time too large to number
}  // namespace

Scheduler*& currentScheduler() {
    static Scheduler* s = nullptr;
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
    if (names_[lastName_] == name) return lastName_;
    auto it = nameIds_.find(name);
    if (it != nameIds_.end()) return lastName_ = it->second;
    uint32_t id = static_cast<uint32_t>(names_.size());
    names_.push_back(name);
    nameIds_.emplace(name, id);
    return lastName_ = id;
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
    for (auto& bucket : wheel_) bucket.clear();
    inWheel_ = 0;
    later_ = {};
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
    r.name = name;
    r.running = false;
    r.cancelled = false;
    link(slot, owner);
    if (kind == Kind::Sequence) ++liveSequences_;
    if (kind == Kind::Invoke) ++liveInvokes_;
    return slot;
}

void Scheduler::release(uint32_t slot) {
    unlink(slot);
    Record& r = records_[slot];
    if (r.kind == Kind::Sequence) --liveSequences_;
    if (r.kind == Kind::Invoke) --liveInvokes_;
    if (r.handle) {
        auto h = r.handle;
        r.handle = {};
        h.destroy();
    }
    Record& after = records_[slot];  // the frame's end may have scheduled more
    if (after.kind == Kind::Invoke || after.kind == Kind::Post) calls_.erase(slot);
    after.kind = Kind::Free;
    after.name = 0;
    ++after.generation;
    if (after.generation == 0) after.generation = 1;
    free_.push_back(slot);
}

void Scheduler::link(uint32_t slot, Component* owner) {
    if (!owner) return;
    OwnerList* list = lastList_;
    if (owner != lastOwner_) {
        list = &owners_[owner];  // references into the map survive its growth
        list->owner = owner;
        lastOwner_ = owner;
        lastList_ = list;
    }
    if (list->items.size() >= 2 * static_cast<size_t>(list->live) + 16) compact(*list);
    Record& r = records_[slot];
    list->items.emplace_back(slot, r.generation);
    ++list->live;
    r.owner = list;
}

void Scheduler::compact(OwnerList& list) {
    std::erase_if(list.items, [&](const auto& item) { return !listed(item, &list); });
}

void Scheduler::unlink(uint32_t slot) {
    Record& r = records_[slot];
    OwnerList* list = r.owner;
    if (!list) return;
    r.owner = nullptr;  // its entry in the list is now stale
    if (--list->live == 0) {
        if (lastList_ == list) lastOwner_ = nullptr, lastList_ = nullptr;
        owners_.erase(list->owner);
    }
}

template <class Match>
void Scheduler::endMatching(const Component* owner, Match match) {
    auto it = owners_.find(owner);
    if (it == owners_.end()) return;
    const OwnerList* list = &it->second;
    // Gathered first: ending a record destroys its frame, and the list may go with its last record.
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    for (const auto& item : list->items)
        if (listed(item, list) && match(records_[item.first])) slots.push_back(item);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i + 4 < slots.size())  // the frames to end lie all over memory: fetch a few ahead
            if (void* frame = records_[slots[i + 4].first].handle.address()) __builtin_prefetch(frame);
        auto [s, generation] = slots[i];
        const Record& r = records_[s];
        if (r.kind != Kind::Free && r.generation == generation) endRecord(s);
    }
}

uint64_t Scheduler::bucketOf(double due) {
    double b = due * kBucketsPerSecond;  // exact: the factor is a power of two
    if (!(b >= 0)) return 0;
    if (b >= static_cast<double>(kFarBucket)) return kFarBucket;
    return static_cast<uint64_t>(b);
}

void Scheduler::push(uint32_t slot, double due) {
    if (std::isnan(due)) due = now_;
    place(Entry{due, order_++, slot, records_[slot].generation});
}

void Scheduler::place(const Entry& e) {
    if (wheel_.empty()) wheel_.resize(kWheelSize);
    uint64_t b = std::max(bucketOf(e.due), cursor_);  // already due: the current bucket
    if (b - cursor_ < kWheelSize) {
        wheel_[b & (kWheelSize - 1)].push_back(e);
        ++inWheel_;
    } else {
        later_.push(e);
    }
}

void Scheduler::collectDue(double limit, std::vector<Entry>& ready) {
    if (wheel_.empty()) return;
    const uint64_t reached = std::max(bucketOf(limit), cursor_);
    auto takeSorted = [&](size_t from) {
        auto first = ready.begin() + static_cast<std::ptrdiff_t>(from);
        if (!std::is_sorted(first, ready.end())) std::sort(first, ready.end());
    };
    for (;;) {
        if (inWheel_ == 0) {  // an empty wheel turns at once to the next step beyond it (a long frame)
            const uint64_t next = later_.empty() ? reached : std::min(reached, bucketOf(later_.top().due));
            cursor_ = std::max(cursor_, next);
        }
        // Steps waiting beyond the wheel enter it once it covers their bucket.
        while (!later_.empty() && bucketOf(later_.top().due) - cursor_ < kWheelSize) {
            wheel_[bucketOf(later_.top().due) & (kWheelSize - 1)].push_back(later_.top());
            ++inWheel_;
            later_.pop();
        }
        const uint64_t end = std::min(reached, cursor_ + kWheelSize - 1);
        for (uint64_t b = cursor_; b < end && inWheel_ > 0; ++b) {  // whole buckets: all of it is due
            auto& bucket = wheel_[b & (kWheelSize - 1)];
            if (bucket.empty()) continue;
            size_t from = ready.size();
            ready.insert(ready.end(), bucket.begin(), bucket.end());
            inWheel_ -= bucket.size();
            bucket.clear();
            takeSorted(from);
        }
        cursor_ = end;
        if (end == reached) break;
    }
    // The bucket `limit` falls in: only what is due by then.
    auto& bucket = wheel_[reached & (kWheelSize - 1)];
    size_t from = ready.size();
    size_t kept = 0;
    for (const Entry& e : bucket) {
        if (e.due <= limit) ready.push_back(e);
        else bucket[kept++] = e;
    }
    inWheel_ -= bucket.size() - kept;
    bucket.resize(kept);
    takeSorted(from);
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
    endMatching(owner, [name](const Record& r) { return r.kind == Kind::Sequence && r.name == name; });
}

void Scheduler::stopAll(Component* owner) {
    endMatching(owner, [](const Record& r) { return r.kind == Kind::Sequence; });
}

void Scheduler::endRecord(uint32_t slot) {
    Record& r = records_[slot];
    if (r.running) {
        r.cancelled = true;  // its frame is executing; it ends when this step returns
        unlink(slot);        // and it no longer counts as its owner's
    } else {
        release(slot);  // its queue entry now has a stale generation and is skipped
    }
}

int Scheduler::running(const Component* owner, const std::string& text) const {
    uint32_t name;
    if (!lookup(text, name)) return 0;
    auto it = owners_.find(owner);
    if (it == owners_.end()) return 0;
    int n = 0;
    for (const auto& item : it->second.items) {
        const Record& r = records_[item.first];
        if (listed(item, &it->second) && r.kind == Kind::Sequence && !r.cancelled && r.name == name) ++n;
    }
    return n;
}

void Scheduler::invoke(Component* owner, const std::string& name, double delay, double period,
                       std::function<void()> fn) {
    uint32_t slot = allocate(Kind::Invoke, owner, intern(name));
    calls_[slot] = Call{std::move(fn), period};
    push(slot, now_ + (delay < 0 ? 0 : delay));
}

void Scheduler::post(double delay, std::function<void()> fn) {
    uint32_t slot = allocate(Kind::Post, nullptr, 0);
    calls_[slot] = Call{std::move(fn), 0};
    push(slot, now_ + (delay < 0 ? 0 : delay));
}

void Scheduler::cancelInvoke(Component* owner, const std::string& text) {
    uint32_t name = 0;
    if (!text.empty() && !lookup(text, name)) return;
    const bool all = text.empty();
    endMatching(owner, [name, all](const Record& r) { return r.kind == Kind::Invoke && (all || r.name == name); });
}

bool Scheduler::isInvoking(const Component* owner, const std::string& text) const {
    uint32_t name = 0;
    if (!text.empty() && !lookup(text, name)) return false;
    auto it = owners_.find(owner);
    if (it == owners_.end()) return false;
    for (const auto& item : it->second.items) {
        const Record& r = records_[item.first];
        if (listed(item, &it->second) && r.kind == Kind::Invoke && !r.cancelled && (text.empty() || r.name == name))
            return true;
    }
    return false;
}

void Scheduler::forget(Component* owner) {
    endMatching(owner, [](const Record&) { return true; });
}

void Scheduler::runDue(double now) {
    now_ = now;
    std::vector<Entry> ready;
    ready.swap(ready_);  // a step that runs the scheduler again finds a list of its own
    ready.clear();
    collectDue(now + kTimeEpsilon, ready);
    // `ready` is in (due, order) order. What the steps schedule goes into the wheel, never into `ready`.
    const size_t n = ready.size();
    for (size_t i = 0; i < n; ++i) {
        // The steps are known in advance: fetch the records and frames a few steps ahead, since
        // they lie all over memory.
        if (i + 16 < n) __builtin_prefetch(&records_[ready[i + 16].slot]);
        if (i + 8 < n)
            if (void* frame = records_[ready[i + 8].slot].handle.address()) {
                __builtin_prefetch(frame);
                __builtin_prefetch(static_cast<char*>(frame) + 64);
            }
        const Entry e = ready[i];
        Record& r = records_[e.slot];
        if (r.kind == Kind::Free || r.generation != e.generation) continue;  // ended meanwhile
        if (e.order >= frameBarrier_) {
            place(e);  // a wait of 0 started in this frame resumes in the next
            continue;
        }
        switch (r.kind) {
            case Kind::Sequence:
                resume(e.slot);
                break;
            case Kind::Invoke: {
                r.running = true;
                auto fn = calls_[e.slot].fn;  // the call may cancel itself
                fn();
                Record& after = records_[e.slot];
                after.running = false;
                const double period = after.kind == Kind::Invoke ? calls_[e.slot].period : 0;
                if (after.cancelled || period <= 0) {
                    release(e.slot);
                } else {
                    push(e.slot, e.due + period);
                }
                break;
            }
            case Kind::Post: {
                auto fn = std::move(calls_[e.slot].fn);
                release(e.slot);
                fn();
                break;
            }
            case Kind::Free:
                break;
        }
    }
    ready.clear();
    if (ready.capacity() > ready_.capacity()) ready_.swap(ready);
}

}  // namespace stopline
