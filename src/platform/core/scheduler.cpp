#include "platform/core/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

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
    names_.emplace_back();  // name 0 is the empty name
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
    // Every live record but those whose step is executing, in the order they began; each still listed
    // when its turn comes (an ending may end others).
    struct Picked {
        Record* record;
        OwnerRecords* list;
        uint32_t index;
    };
    std::vector<Picked> picked;
    std::vector<OwnerRecords*> lists;
    for (auto& [owner, list] : owners_) {
        ++list.walking;
        lists.push_back(&list);
        for (uint32_t i = 0; i < list.items.size(); ++i)
            if (Record* r = list.items[i]; r && !r->running) picked.push_back({r, &list, i});
    }
    std::sort(picked.begin(), picked.end(),
              [](const Picked& a, const Picked& b) { return a.record->started < b.record->started; });
    for (const Picked& p : picked)
        if (p.list->items[p.index] == p.record && !p.record->running) release(p.record);
    for (OwnerRecords* list : lists) {
        --list->walking;
        eraseIfEmpty(list);
    }
    // No step waits any more. (Steps of a frame being run are not in the wheel: that frame's loop takes
    // them as it goes.)
    std::vector<Record*> waiting;
    for (auto& bucket : wheel_) {
        for (WheelEntry e : bucket) waiting.push_back(recordIn(e));
        bucket.clear();
    }
    inWheel_ = 0;
    for (; !later_.empty(); later_.pop()) waiting.push_back(later_.top().record);
    for (Record* r : waiting) {
        if (r->kind != Kind::Free) release(r);  // began while the others ended
        drop(r);
    }
}

Scheduler::Record* Scheduler::makeCall(Kind kind, Component* owner, uint32_t name) {
    Record* r;
    if (!freeCalls_.empty()) {
        r = freeCalls_.back();
        freeCalls_.pop_back();
        *r = Record();
    } else {
        r = callRecords_.make();
    }
    r->kind = kind;
    r->name = name;
    r->started = started_++;
    link(r, owner);
    if (kind == Kind::Invoke) ++liveInvokes_;
    return r;
}

void Scheduler::release(Record* r) {
    unlink(r);
    r->name = 0;
    if (r->kind == Kind::Sequence) {
        --liveSequences_;
        r->kind = Kind::Free;
        // Its frame ends here: its block goes back to the pool, or, while its step waits, is held
        // until that step is dropped. The record is not touched again by this call.
        Sequence::frameOf(r).destroy();
        return;
    }
    if (r->kind == Kind::Invoke) --liveInvokes_;
    r->kind = Kind::Free;
    calls_.erase(r);
    if (!r->queued) freeCalls_.push_back(r);  // else once its waiting step is dropped
}

void Scheduler::drop(Record* r) {
    r->queued = false;
    if (r->held) {
        Sequence::releaseHeld(r);
    } else {
        freeCalls_.push_back(r);
    }
}

void Scheduler::link(Record* r, const Component* owner) {
    OwnerRecords* list = lastList_;
    if (!list || list->owner != owner) {
        list = &owners_[owner];  // references into the map survive its growth
        list->owner = owner;
        lastList_ = list;
    }
    if (list->walking == 0 && list->items.size() >= 2 * static_cast<size_t>(list->live) + 16) compact(*list);
    r->listIndex = static_cast<uint32_t>(list->items.size());
    r->list = list;
    list->items.push_back(r);
    ++list->live;
}

void Scheduler::compact(OwnerRecords& list) {
    uint32_t kept = 0;
    for (Record* r : list.items)
        if (r) {
            r->listIndex = kept;
            list.items[kept++] = r;
        }
    list.items.resize(kept);
}

void Scheduler::unlink(Record* r) {
    OwnerRecords* list = r->list;
    if (!list) return;
    r->list = nullptr;  // and it no longer counts as that owner's
    list->items[r->listIndex] = nullptr;
    --list->live;
    eraseIfEmpty(list);
}

void Scheduler::eraseIfEmpty(OwnerRecords* list) {
    if (list->live != 0 || list->walking != 0) return;
    if (lastList_ == list) lastList_ = nullptr;
    owners_.erase(list->owner);
}

template <class Match>
void Scheduler::endMatching(const Component* owner, Match match) {
    auto it = owners_.find(owner);
    if (it == owners_.end()) return;
    OwnerRecords* list = &it->second;
    // Gathered first: ending a record destroys its frame, which may start or end others. A record is
    // ended only while it is still listed where it was found (the list is not compacted meanwhile).
    std::vector<std::pair<Record*, uint32_t>> picked;
    for (uint32_t i = 0; i < list->items.size(); ++i)
        if (Record* r = list->items[i]; r && match(*r)) picked.emplace_back(r, i);
    ++list->walking;
    for (size_t i = 0; i < picked.size(); ++i) {
        if (i + 4 < picked.size()) __builtin_prefetch(picked[i + 4].first);  // all over memory
        auto [r, index] = picked[i];
        if (list->items[index] == r) endRecord(r);
    }
    --list->walking;
    eraseIfEmpty(list);
}

uint64_t Scheduler::bucketOf(double due) {
    double b = due * kBucketsPerSecond;  // exact: the factor is a power of two
    if (!(b >= 0)) return 0;
    if (b >= static_cast<double>(kFarBucket)) return kFarBucket;
    return static_cast<uint64_t>(b);
}

namespace {
constexpr double kOffsetSteps = double(uint64_t{1} << 20);  // offsets within a bucket: 20 bits
constexpr uint32_t kLastOffset = (uint32_t{1} << 20) - 1;
}  // namespace

uint32_t Scheduler::offsetIn(double due, uint64_t bucket) {
    // due * kBucketsPerSecond - bucket is exact (the two are less than one apart), and so is the
    // scaling by 2^20: the offset never decreases as the due time grows.
    if (bucket != bucketOf(due) || bucket >= kFarBucket) return 0;  // late steps sort first, then exactly
    const double f = (due * kBucketsPerSecond - static_cast<double>(bucket)) * kOffsetSteps;
    return f >= kLastOffset ? kLastOffset : static_cast<uint32_t>(f);
}

void Scheduler::push(Record* r, double due) {
    if (std::isnan(due)) due = now_;
    r->due = due;
    r->order = order_++;
    r->queued = true;
    place(r);
}

void Scheduler::place(Record* r) {
    if (wheel_.empty()) wheel_.resize(kWheelSize);
    // Most steps fall inside the wheel and after its cursor: their bucket and offset from one product.
    const double scaled = r->due * kBucketsPerSecond;
    if (scaled >= static_cast<double>(cursor_) && scaled < static_cast<double>(cursor_ + kWheelSize)) {
        const uint64_t b = static_cast<uint64_t>(scaled);
        const double f = (scaled - static_cast<double>(b)) * kOffsetSteps;
        const uint32_t offset = f >= kLastOffset ? kLastOffset : static_cast<uint32_t>(f);
        wheel_[b & (kWheelSize - 1)].push_back(entry(offset, r));
        ++inWheel_;
        return;
    }
    uint64_t b = std::max(bucketOf(r->due), cursor_);  // already due: the current bucket
    if (b - cursor_ < kWheelSize) {
        wheel_[b & (kWheelSize - 1)].push_back(entry(offsetIn(r->due, b), r));
        ++inWheel_;
    } else {
        later_.push(Later{r->due, r->order, r});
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
        while (j < last && offsetOf(*j) == offsetOf(*i)) ++j;
        if (j - i > 1)
            std::sort(i, j, [](WheelEntry x, WheelEntry y) { return before(recordIn(x), recordIn(y)); });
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
            wheel_[b & (kWheelSize - 1)].push_back(entry(offsetIn(l.due, b), l.record));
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
        const uint32_t offset = offsetOf(e);
        const bool due = exactOnly || offset == limitOffset ? recordIn(e)->due <= limit : offset < limitOffset;
        if (due) ready.push_back(e);
        else bucket[kept++] = e;
    }
    inWheel_ -= bucket.size() - kept;
    bucket.resize(kept);
    sortBucket(ready.data() + from, ready.data() + ready.size());
}

bool Scheduler::start(Component* owner, const std::string& name, Sequence seq) {
    auto h = seq.release();
    if (!h) return false;
    Record* r = Sequence::recordOf(h);
    // Wheel entries name records by 44 bits of their address: every record must lie below 2^48.
    if (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(r)) >> (kAddressBits + 4)) std::abort();
    r->kind = Kind::Sequence;
    r->name = intern(name);
    r->started = started_++;
    link(r, owner);
    ++liveSequences_;
    return resume(r);
}

void Scheduler::suspendCurrent(Sequence::Handle h, double seconds) {
    if (seconds < 0) seconds = 0;
    push(Sequence::recordOf(h), now_ + seconds);
}

bool Scheduler::resume(Record* r) {
    auto h = Sequence::frameOf(r);
    r->running = true;
    Scheduler* previous = currentScheduler();
    currentScheduler() = this;
    h.resume();
    currentScheduler() = previous;
    r->running = false;  // a running frame is never destroyed: its record is still there
    if (std::exception_ptr error = Sequence::takeError()) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        if (onError_) onError_("sequence " + names_[r->name] + " ended by an error: " + what);
        release(r);
        return false;
    }
    if (h.done() || r->cancelled) {
        release(r);
        return false;
    }
    return true;
}

void Scheduler::stop(Component* owner, const std::string& text) {
    uint32_t name;
    if (!lookup(text, name)) return;
    endMatching(owner, [name](const Record& r) { return r.kind == Kind::Sequence && r.name == name; });
}

void Scheduler::stopAll(Component* owner) {
    endMatching(owner, [](const Record& r) { return r.kind == Kind::Sequence; });
}

void Scheduler::endRecord(Record* r) {
    if (r->running) {
        r->cancelled = true;  // its frame is executing; it ends when this step returns
        unlink(r);            // and it no longer counts as its owner's
    } else {
        release(r);  // its waiting step finds the record ended and is dropped
    }
}

int Scheduler::running(const Component* owner, const std::string& text) const {
    uint32_t name;
    if (!lookup(text, name)) return 0;
    auto it = owners_.find(owner);
    if (it == owners_.end()) return 0;
    int n = 0;
    for (const Record* r : it->second.items)
        if (r && r->kind == Kind::Sequence && !r->cancelled && r->name == name) ++n;
    return n;
}

void Scheduler::invoke(Component* owner, const std::string& name, double delay, double period,
                       std::function<void()> fn) {
    Record* r = makeCall(Kind::Invoke, owner, intern(name));
    calls_[r] = Call{std::move(fn), period};
    push(r, now_ + (delay < 0 ? 0 : delay));
}

void Scheduler::post(double delay, std::function<void()> fn) {
    Record* r = makeCall(Kind::Post, nullptr, 0);
    calls_[r] = Call{std::move(fn), 0};
    push(r, now_ + (delay < 0 ? 0 : delay));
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
    for (const Record* r : it->second.items)
        if (r && r->kind == Kind::Invoke && !r->cancelled && (text.empty() || r->name == name)) return true;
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
    // `ready` is in (due, order) order. What the steps schedule goes into the wheel, never into `ready`.
    const size_t n = ready.size();
    for (size_t i = 0; i < n; ++i) {
        // The steps are known in advance: fetch the blocks (record and frame) a few steps ahead, since
        // they lie all over memory.
        if (i + 16 < n) {
            char* block = reinterpret_cast<char*>(recordIn(ready[i + 16]));
            __builtin_prefetch(block, 1);
            __builtin_prefetch(block + 64, 1);
        }
        // And the place in its owner's list that its end clears, once its record has arrived.
        if (i + 8 < n)
            if (const Record* ahead = recordIn(ready[i + 8]); ahead->list)
                __builtin_prefetch(&ahead->list->items[ahead->listIndex], 1);
        Record* r = recordIn(ready[i]);
        if (r->kind == Kind::Free) {  // ended while it waited: its record can go now
            drop(r);
            continue;
        }
        if (r->order >= frameBarrier_) {
            place(r);  // a wait of 0 started in this frame resumes in the next
            continue;
        }
        r->queued = false;
        switch (r->kind) {
            case Kind::Sequence:
                resume(r);
                break;
            case Kind::Invoke: {
                r->running = true;
                const double due = r->due;
                auto fn = calls_[r].fn;  // the call may cancel itself
                fn();
                r->running = false;
                const double period = r->kind == Kind::Invoke ? calls_[r].period : 0;
                if (r->cancelled || period <= 0) {
                    release(r);
                } else {
                    push(r, due + period);
                }
                break;
            }
            case Kind::Post: {
                auto fn = std::move(calls_[r].fn);
                release(r);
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
