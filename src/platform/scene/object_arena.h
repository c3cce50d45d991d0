#pragma once
// Memory for one engine's scene objects and components. Pieces are taken in order from large blocks,
// so that what a scene file builds lies together in the order it was built (and is walked: the
// frame, the teardown); a piece given back is kept for the next one of its size; the blocks all go
// at once when the engine ends. One thread uses an arena at a time (its engine's).
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

namespace stopline {

class ObjectArena {
public:
    static constexpr std::size_t kAlign = 16;
    static constexpr std::size_t kBlockBytes = 64 * 1024;  // below the allocator's own large-piece limit
    static constexpr std::size_t kLargest = 4096;          // larger pieces come from the heap one by one

    ObjectArena() = default;
    ObjectArena(const ObjectArena&) = delete;
    ObjectArena& operator=(const ObjectArena&) = delete;
    ~ObjectArena();

    // `bytes` for an object aligned to at most kAlign.
    void* allocate(std::size_t bytes);
    // Gives back a piece of `bytes` (the size it was allocated with).
    void release(void* piece, std::size_t bytes);
    // From now on pieces given back are not kept: everything goes with the blocks.
    void ending() { ending_ = true; }

    // For tests: pieces handed out and not given back.
    std::size_t piecesInUse() const { return inUse_; }

private:
    static std::size_t rounded(std::size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }
    void* fromNewBlock(std::size_t bytes);

    std::vector<void*> blocks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::array<std::vector<void*>, kLargest / kAlign + 1> free_{};  // by size in units of kAlign
    std::size_t inUse_ = 0;
    bool ending_ = false;
};

// Memory for the lists an object keeps (its children, its components) from its engine's arena, so
// that a level's objects and their lists are made and given back with the arena's blocks rather than
// piece by piece from the heap. Without an arena (an object made outside an engine) from the heap.
template <class T>
struct ArenaAllocator {
    static_assert(alignof(T) <= ObjectArena::kAlign);
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    ObjectArena* arena = nullptr;

    ArenaAllocator() noexcept = default;
    explicit ArenaAllocator(ObjectArena* a) noexcept : arena(a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) noexcept : arena(other.arena) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(arena ? arena->allocate(n * sizeof(T)) : ::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (arena)
            arena->release(p, n * sizeof(T));
        else
            ::operator delete(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const noexcept {
        return arena == other.arena;
    }
};

}  // namespace stopline
