#include "platform/core/sequence.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace stopline {

namespace {
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;        // frames up to 1 KiB are pooled
constexpr std::size_t kSlabBytes = 64 * 1024;  // pooled frames are cut from slabs aligned to their size
constexpr std::size_t kLine = 64;
constexpr std::size_t kWriteAhead = 8;  // frames fetched ahead of a burst of starts

// The size class of a block of `size` bytes (1-based, in granules; 0 when it is not pooled). Blocks of
// 33 to 64 bytes take a whole line, so that none of them straddles two, and blocks of up to four lines
// take whole lines, so that none spans more lines than its size needs.
std::size_t classOf(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block is its own allocation, so a use after the end is caught.
    (void)size;
    return 0;
#else
    std::size_t cls = (size + kGranule - 1) / kGranule;
    if (cls == 3) cls = 4;
    else if (cls > 4 && cls <= 16) cls = (cls + 3) & ~std::size_t{3};
    return cls == 0 || cls > kClasses ? 0 : cls;
#endif
}

// Where a slab's first frame begins: after the slab's header, and on a line for frames of whole lines
// (and on 32 bytes for frames of 32), so that a frame spans no more lines than its size needs.
std::size_t firstOffset(std::size_t size) { return size % kLine == 0 ? kLine : size == 32 ? 32 : kGranule; }

struct FramePool;

// The start of every slab names the pool that cut it (null once that pool's thread has ended), so a
// frame's pool is found from its address alone.
struct SlabHeader {
    FramePool* pool;
};
static_assert(sizeof(SlabHeader) <= kGranule);

SlabHeader* slabOf(void* frame) {
    return reinterpret_cast<SlabHeader*>(reinterpret_cast<std::uintptr_t>(frame) & ~(kSlabBytes - 1));
}

void freeSlab(void* slab) { ::operator delete(slab, std::align_val_t{kSlabBytes}); }

// What threads that have ended left behind: their slabs (frames cut from them may still be alive on
// other threads) and their free frames, handed to the next pool that runs dry. Freed at exit.
struct Orphans {
    std::mutex mutex;
    std::vector<void*> slabs;
    std::vector<void*> free[kClasses];
    ~Orphans() {
        for (void* p : slabs) freeSlab(p);
    }
};

Orphans& orphans() {
    static Orphans o;
    return o;
}

// One size class of a thread's pool. Frames are handed out from the back of `free`. A burst of
// sequences ends in due order, which is not the order they began in, so `free` comes back shuffled
// and the next burst would write its frames all over memory. Once every frame this pool cut is free
// again, `free` is laid out afresh in address order (when enough frames went through it since the
// last time that the walk over the slabs costs no more than a few steps per frame).
struct FrameClass {
    std::vector<void*> free;
    std::vector<void*> slabs;  // cut for this class, in the order they were cut
    std::size_t foreign = 0;   // frames in `free` from slabs of other pools (or of ended ones)
    std::size_t handedOut = 0;  // since `free` was last laid out
    std::size_t cutFrames = 0;  // frames its slabs were cut into
};

struct FramePool {
    FrameClass classes[kClasses];
    FramePool() { orphans(); }  // made first, so it ends after every pool
    ~FramePool() {
        Orphans& o = orphans();
        std::lock_guard lock(o.mutex);
        for (std::size_t i = 0; i < kClasses; ++i) {
            for (void* slab : classes[i].slabs) static_cast<SlabHeader*>(slab)->pool = nullptr;
            o.slabs.insert(o.slabs.end(), classes[i].slabs.begin(), classes[i].slabs.end());
            o.free[i].insert(o.free[i].end(), classes[i].free.begin(), classes[i].free.end());
        }
    }
    static std::size_t perSlab(std::size_t size) { return (kSlabBytes - firstOffset(size)) / size; }
    void cut(FrameClass& c, char* slab, std::size_t size) {
        const std::size_t first = firstOffset(size);
        for (std::size_t i = perSlab(size); i-- > 0;) c.free.push_back(slab + first + i * size);
    }
    void refill(FrameClass& c, std::size_t size) {
        {
            Orphans& o = orphans();
            std::lock_guard lock(o.mutex);
            auto& left = o.free[&c - classes];
            if (!left.empty()) {
                c.free.swap(left);
                for (void* frame : c.free) c.foreign += slabOf(frame)->pool != this;
                return;
            }
        }
        char* slab = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t{kSlabBytes}));
        reinterpret_cast<SlabHeader*>(slab)->pool = this;
        c.slabs.push_back(slab);
        cut(c, slab, size);  // handed out in address order
        c.cutFrames += perSlab(size);
    }
    void* take(FrameClass& c, std::size_t size) {
        if (c.free.empty()) refill(c, size);
        void* frame = c.free.back();
        c.free.pop_back();
        // A burst takes frames in a row: the one taken a few starts from now is fetched for writing.
        if (c.free.size() > kWriteAhead) __builtin_prefetch(c.free[c.free.size() - kWriteAhead], 1);
        if (slabOf(frame)->pool != this) --c.foreign;
        ++c.handedOut;
        return frame;
    }
    void give(FrameClass& c, std::size_t size, void* frame) {
        c.free.push_back(frame);
        if (slabOf(frame)->pool != this) {
            ++c.foreign;
            return;
        }
        // Every frame of our slabs is back when `free` holds as many of ours as they were cut into.
        const std::size_t frames = c.cutFrames;
        if (c.foreign != 0 || c.free.size() != frames) return;
        if (c.handedOut * 4 < frames) return;  // few went through: laying out would cost more than it saves
        c.free.clear();
        for (std::size_t i = c.slabs.size(); i-- > 0;) cut(c, static_cast<char*>(c.slabs[i]), size);
        c.handedOut = 0;
    }
};

FramePool& pool() {
    thread_local FramePool p;
    return p;
}

thread_local std::size_t lastBytes = 0;
thread_local std::size_t lastRequest = 0;
}  // namespace

std::size_t Sequence::lastFrameBytes() noexcept { return lastBytes; }
std::size_t Sequence::lastFrameRequest() noexcept { return lastRequest; }

// Every frame is made behind its scheduler record, in one block.
void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t bytes = size + kRecordBytes;
    const std::size_t cls = classOf(bytes);
    lastRequest = size;
    lastBytes = cls ? cls * kGranule : bytes;
    void* block = cls ? pool().take(pool().classes[cls - 1], cls * kGranule) : ::operator new(bytes);
    StepRecord* r = new (block) StepRecord();
    r->sizeClass = static_cast<uint8_t>(cls);
    return static_cast<char*>(block) + kRecordBytes;
}

namespace {
void freeBlock(StepRecord* r) noexcept {
    const std::size_t cls = r->sizeClass;
    if (cls == 0) {
        ::operator delete(r);
        return;
    }
    FramePool& fp = pool();
    fp.give(fp.classes[cls - 1], cls * kGranule, r);
}
}  // namespace

void Sequence::promise_type::operator delete(void* p, std::size_t) noexcept {
    StepRecord* r = reinterpret_cast<StepRecord*>(static_cast<char*>(p) - kRecordBytes);
    if (r->queued) {
        r->held = true;  // its step still waits: the scheduler gives the block back when it drops it
        return;
    }
    freeBlock(r);
}

void Sequence::releaseHeld(StepRecord* r) noexcept { freeBlock(r); }

}  // namespace stopline
