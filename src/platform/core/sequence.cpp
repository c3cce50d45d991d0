#include "platform/core/sequence.h"

#include <mutex>
#include <new>
#include <vector>

namespace stopline {

namespace {
constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = 64;        // frames up to 1 KiB are pooled
constexpr std::size_t kSlabBytes = 64 * 1024;  // pooled frames are cut from slabs: no header, no gap

// What threads that have ended left behind: their slabs (frames cut from them may still be alive on
// other threads) and their free frames, handed to the next pool that runs dry. Freed at exit.
struct Orphans {
    std::mutex mutex;
    std::vector<void*> slabs;
    std::vector<void*> free[kClasses];
    ~Orphans() {
        for (void* p : slabs) ::operator delete(p);
    }
};

Orphans& orphans() {
    static Orphans o;
    return o;
}

struct FramePool {
    std::vector<void*> free[kClasses];
    std::vector<void*> slabs;
    FramePool() { orphans(); }  // made first, so it ends after every pool
    ~FramePool() {
        Orphans& o = orphans();
        std::lock_guard lock(o.mutex);
        o.slabs.insert(o.slabs.end(), slabs.begin(), slabs.end());
        for (std::size_t i = 0; i < kClasses; ++i) o.free[i].insert(o.free[i].end(), free[i].begin(), free[i].end());
    }
    void refill(std::size_t cls) {
        auto& list = free[cls - 1];
        {
            Orphans& o = orphans();
            std::lock_guard lock(o.mutex);
            if (!o.free[cls - 1].empty()) {
                list.swap(o.free[cls - 1]);
                return;
            }
        }
        const std::size_t size = cls * kGranule;
        const std::size_t count = kSlabBytes / size;
        char* slab = static_cast<char*>(::operator new(count * size));
        slabs.push_back(slab);
        for (std::size_t i = count; i-- > 0;) list.push_back(slab + i * size);  // handed out in address order
    }
};

FramePool& pool() {
    thread_local FramePool p;
    return p;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every frame is its own allocation, so a use after the end is caught.
void* Sequence::promise_type::operator new(std::size_t size) { return ::operator new(size); }
void Sequence::promise_type::operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#else
void* Sequence::promise_type::operator new(std::size_t size) {
    std::size_t cls = (size + kGranule - 1) / kGranule;
    if (cls == 0 || cls > kClasses) return ::operator new(size);
    FramePool& p = pool();
    auto& list = p.free[cls - 1];
    if (list.empty()) p.refill(cls);
    void* frame = list.back();
    list.pop_back();
    return frame;
}

void Sequence::promise_type::operator delete(void* p, std::size_t size) noexcept {
    std::size_t cls = (size + kGranule - 1) / kGranule;
    if (cls == 0 || cls > kClasses) {
        ::operator delete(p);
        return;
    }
    pool().free[cls - 1].push_back(p);
}
#endif

}  // namespace stopline
