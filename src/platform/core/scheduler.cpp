#include "platform/core/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace stopline {

namespace {
// Game times are sums of frame times; a due time within this of the frame time counts as reached.
constexpr double kTimeEpsilon = 1e-9;
constexpr uint64_t kFarBucket = uint64_t{1} << 62;  // every due time too large to number
// Buckets of 1/256 s over the next 16 s. Narrower buckets sort less but spread a burst of starts over
// more of memory; in the bench of a million waits this width costs least.
constexpr int kWheelBits = 12;
constexpr uint64_t kWheelSize = uint64_t{1} << kWheelBits;  // buckets
constexpr double kBucketsPerSecond = 256;  // a power of two: bucket numbers are exact
constexpr size_t kDealtLimit = size_t{1} << 14;  // larger buckets are sorted by comparison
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

namespace {
// Names are short: compared here rather than by a call into the C library for each start.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
}  // namespace

uint32_t Scheduler::intern(const std::string& name) {
    if (sameName(names_[lastName_], name)) return lastName_;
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
    // No step waits any more: the slots of records that ended while their step waited are free now.
    // (Not from inside a frame's steps: those still to run in it may name such a slot; the few slots
    // are left unused.)
    if (runDepth_ > 0) return;
    for (uint32_t i = 1; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (!r.queued) continue;
        r.queued = false;
        if (r.kind == Kind::Free) free_.push_back(i);
    }
}

uint32_t Scheduler::allocate(Kind kind, Component* owner, uint32_t name) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
        // A burst of starts fills fresh records in a row: fetch the one a few starts ahead for writing.
        records_.prefetchAhead(slot);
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
    if (!after.queued) free_.push_back(slot);  // else once its waiting step is taken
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

uint32_t Scheduler::offsetIn(double due, uint64_t bucket) {
    // due * kBucketsPerSecond - bucket is exact (the two are less than one apart), and so is the
    // scaling by 2^32: the offset never decreases as the due time grows.
    if (bucket != bucketOf(due) || bucket >= kFarBucket) return 0;  // late steps sort first, then exactly
    const double f = (due * kBucketsPerSecond - static_cast<double>(bucket)) * 4294967296.0;
    return f >= 4294967295.0 ? 0xffffffffu : static_cast<uint32_t>(f);
}

void Scheduler::push(uint32_t slot, double due) {
    if (std::isnan(due)) due = now_;
    Record& r = records_[slot];
    r.due = due;
    r.order = order_++;
    r.queued = true;
    place(slot);
}

void Scheduler::place(uint32_t slot) {
    if (wheel_.empty()) wheel_.resize(kWheelSize);
    const Record& r = records_[slot];
    uint64_t b = std::max(bucketOf(r.due), cursor_);  // already due: the current bucket
    if (b - cursor_ < kWheelSize) {
        wheel_[b & (kWheelSize - 1)].push_back(uint64_t{offsetIn(r.due, b)} << 32 | slot);
        ++inWheel_;
    } else {
        later_.push(Later{r.due, r.order, slot});
    }
}

void Scheduler::sortBucket(WheelEntry* first, WheelEntry* last) {
    const size_t n = static_cast<size_t>(last - first);
    if (n < 2) return;
    if (n <= 16) {
        for (WheelEntry* i = first + 1; i < last; ++i)  // by insertion
            for (WheelEntry* j = i; j > first && j[-1] > j[0]; --j) std::swap(j[-1], j[0]);
    } else if (n <= kDealtLimit) {
        // Offsets spread over the bucket: dealt by their top bits into about two places per entry,
        // then put in order by insertion, which finds most already in place.
        int bits = 1;
        while ((size_t{1} << bits) < 2 * n) ++bits;
        const int shift = 64 - bits;
        std::vector<uint32_t>& count = dealCounts_;
        count.assign((size_t{1} << bits) + 1, 0);
        for (const WheelEntry* i = first; i < last; ++i) ++count[(*i >> shift) + 1];
        for (size_t d = 1; d <= (size_t{1} << bits); ++d) count[d] += count[d - 1];
        std::vector<WheelEntry>& dealt = dealt_;
        dealt.resize(n);
        for (const WheelEntry* i = first; i < last; ++i) dealt[count[*i >> shift]++] = *i;
        size_t moves = 0;
        for (size_t i = 1; i < n && moves <= 8 * n; ++i)
            for (size_t j = i; j > 0 && dealt[j - 1] > dealt[j]; --j, ++moves) std::swap(dealt[j - 1], dealt[j]);
        std::copy(dealt.begin(), dealt.end(), first);
        if (moves > 8 * n) std::sort(first, last);  // crowded on a few offsets (equal due times)
    } else {
        std::sort(first, last);
    }
    for (WheelEntry* i = first; i < last;) {  // steps on the same offset: by (due, order)
        WheelEntry* j = i + 1;
        while (j < last && (*j >> 32) == (*i >> 32)) ++j;
        if (j - i > 1)
            std::sort(i, j, [this](WheelEntry x, WheelEntry y) {
                return before(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            });
        i = j;
    }
}

void Scheduler::collectDue(double limit, std::vector<WheelEntry>& ready) {
    if (wheel_.empty()) return;
    const uint64_t limitBucket = bucketOf(limit);
    const uint64_t reached = std::max(limitBucket, cursor_);
    for (;;) {
        if (inWheel_ == 0) {  // an empty wheel turns at once to the next step beyond it (a long frame)
            const uint64_t next = later_.empty() ? reached : std::min(reached, bucketOf(later_.top().due));
            cursor_ = std::max(cursor_, next);
        }
        // Steps waiting beyond the wheel enter it once it covers their bucket.
        while (!later_.empty() && bucketOf(later_.top().due) - cursor_ < kWheelSize) {
            const Later& l = later_.top();
            const uint64_t b = bucketOf(l.due);
            wheel_[b & (kWheelSize - 1)].push_back(uint64_t{offsetIn(l.due, b)} << 32 | l.slot);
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
            sortBucket(ready.data() + from, ready.data() + ready.size());
        }
        cursor_ = end;
        if (end == reached) break;
    }
    // The bucket `limit` falls in: only what is due by then. An offset below the limit's is due, one
    // above it is not; on the limit's own offset (or when the limit lies before the bucket) the due
    // time decides.
    auto& bucket = wheel_[reached & (kWheelSize - 1)];
    const bool exactOnly = limitBucket != reached;
    const uint32_t limitOffset = exactOnly ? 0 : offsetIn(limit, reached);
    size_t from = ready.size();
    size_t kept = 0;
    for (const WheelEntry e : bucket) {
        const uint32_t offset = static_cast<uint32_t>(e >> 32);
        const bool due = exactOnly || offset == limitOffset ? records_[static_cast<uint32_t>(e)].due <= limit
                                                            : offset < limitOffset;
        if (due) ready.push_back(e);
        else bucket[kept++] = e;
    }
    inWheel_ -= bucket.size() - kept;
    bucket.resize(kept);
    sortBucket(ready.data() + from, ready.data() + ready.size());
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
    Record& after = records_[slot];
    after.running = false;
    if (std::exception_ptr error = Sequence::takeError()) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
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
        release(slot);  // its waiting step finds the record free and is dropped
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
    std::vector<WheelEntry> ready;
    ready.swap(ready_);  // a step that runs the scheduler again finds a list of its own
    ready.clear();
    collectDue(now + kTimeEpsilon, ready);
    ++runDepth_;
    // `ready` is in (due, order) order. What the steps schedule goes into the wheel, never into `ready`.
    const size_t n = ready.size();
    for (size_t i = 0; i < n; ++i) {
        // The steps are known in advance: fetch the records and frames a few steps ahead, since
        // they lie all over memory.
        if (i + 32 < n) __builtin_prefetch(&records_[static_cast<uint32_t>(ready[i + 32])]);
        if (i + 16 < n)
            if (void* frame = records_[static_cast<uint32_t>(ready[i + 16])].handle.address()) {
                __builtin_prefetch(frame);
                __builtin_prefetch(static_cast<char*>(frame) + 64);
            }
        const uint32_t slot = static_cast<uint32_t>(ready[i]);
        Record& r = records_[slot];
        r.queued = false;
        if (r.kind == Kind::Free) {  // ended while it waited: its slot can be reused now
            free_.push_back(slot);
            continue;
        }
        if (r.order >= frameBarrier_) {
            r.queued = true;
            place(slot);  // a wait of 0 started in this frame resumes in the next
            continue;
        }
        switch (r.kind) {
            case Kind::Sequence:
                resume(slot);
                break;
            case Kind::Invoke: {
                r.running = true;
                const double due = r.due;
                auto fn = calls_[slot].fn;  // the call may cancel itself
                fn();
                Record& after = records_[slot];
                after.running = false;
                const double period = after.kind == Kind::Invoke ? calls_[slot].period : 0;
                if (after.cancelled || period <= 0) {
                    release(slot);
                } else {
                    push(slot, due + period);
                }
                break;
            }
            case Kind::Post: {
                auto fn = std::move(calls_[slot].fn);
                release(slot);
                fn();
                break;
            }
            case Kind::Free:
                break;
        }
    }
    --runDepth_;
    ready.clear();
    if (ready.capacity() > ready_.capacity()) ready_.swap(ready);
}

}  // namespace stopline
