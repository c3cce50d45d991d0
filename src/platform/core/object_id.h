#pragma once
#include <cstdint>
#include <functional>

namespace stopline {

// A weak handle to a scene object: an index into the object pool and the generation of the slot.
// A handle whose object has been destroyed reads as empty.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never a live generation
    bool isNull() const { return generation == 0; }
    bool operator==(const ObjectId&) const = default;
};

}  // namespace stopline

template <>
struct std::hash<stopline::ObjectId> {
    size_t operator()(const stopline::ObjectId& id) const noexcept {
        // 64-bit: the index high, the generation low. 32-bit (the browser build): mixed into 32 bits.
        if constexpr (sizeof(size_t) >= 8) {
            return (static_cast<size_t>(id.index) << 32) ^ id.generation;
        } else {
            return static_cast<size_t>(id.index * 0x9E3779B1u) ^ static_cast<size_t>(id.generation);
        }
    }
};
