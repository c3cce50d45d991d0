#pragma once
// Memory for one engine's scene objects and components. Pieces are taken in order from large blocks,
// so that what a scene file builds lies together in the order it was built (and is walked: the
// frame, the teardown); a piece given back is kept for the next one of its size; the blocks all go
// at once when the engine ends. One thread uses an arena at a time (its engine's).
#include <array>
#include <cstddef>
#include <cstdint>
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

}  // namespace stopline
