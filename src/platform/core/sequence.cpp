#include "platform/core/sequence.h"

#include <new>
#include <vector>

namespace stopline {

namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 16;  // frames up to 1 KiB are pooled

struct FramePool {
    std::vector<void*> free[kClasses];
    ~FramePool() {
        for (auto& list : free)
            for (void* p : list) ::operator delete(p);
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
    auto& list = pool().free[cls - 1];
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    return ::operator new(cls * kGranule);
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
