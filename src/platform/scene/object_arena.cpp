#include "platform/scene/object_arena.h"

#include <new>

// The sanitizer build sees a piece given back as freed memory: a use of it after its object ended
// is reported as it would be with the heap.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define STOPLINE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define STOPLINE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define STOPLINE_POISON(p, n) ((void)(p), (void)(n))
#define STOPLINE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace stopline {

ObjectArena::~ObjectArena() {
    for (void* b : blocks_) {
        STOPLINE_UNPOISON(b, kBlockBytes);
        ::operator delete(b, std::align_val_t(kAlign));
    }
}

void* ObjectArena::allocate(std::size_t bytes) {
    const std::size_t size = rounded(bytes == 0 ? 1 : bytes);
    ++inUse_;
    if (size > kLargest) return ::operator new(size, std::align_val_t(kAlign));
    std::vector<void*>& kept = free_[size / kAlign];
    if (!kept.empty()) {
        void* p = kept.back();
        kept.pop_back();
        STOPLINE_UNPOISON(p, size);
        return p;
    }
    if (static_cast<std::size_t>(end_ - next_) < size) return fromNewBlock(size);
    void* p = next_;
    next_ += size;
    STOPLINE_UNPOISON(p, size);
    return p;
}

void* ObjectArena::fromNewBlock(std::size_t size) {
    // The rest of the old block is left: pieces are small beside a block.
    char* b = static_cast<char*>(::operator new(kBlockBytes, std::align_val_t(kAlign)));
    blocks_.push_back(b);
    STOPLINE_POISON(b, kBlockBytes);
    next_ = b + size;
    end_ = b + kBlockBytes;
    STOPLINE_UNPOISON(b, size);
    return b;
}

void ObjectArena::release(void* piece, std::size_t bytes) {
    if (!piece) return;
    const std::size_t size = rounded(bytes == 0 ? 1 : bytes);
    --inUse_;
    if (size > kLargest) {
        ::operator delete(piece, std::align_val_t(kAlign));
        return;
    }
    STOPLINE_POISON(piece, size);
    if (!ending_) free_[size / kAlign].push_back(piece);
}

}  // namespace stopline
