#pragma once
// The engine's table of objects, by the index of an object id, as game code reaches it: an object
// reference looks its object up here inline, without a call into the engine.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/object_id.h"

namespace stopline {

class GameObject;

namespace detail {

struct ObjectSlot {
    GameObject* object = nullptr;  // in the engine's arena, ended by the engine
    uint32_t generation = 1;
    bool ended = false;  // destroyed; a root stays in its list until the lists are pruned
};

// The table of the engine the game code of this thread talks to (Engine::current()'s, kept with it).
inline constinit thread_local const std::vector<ObjectSlot>* currentSlots = nullptr;

inline GameObject* objectIn(const std::vector<ObjectSlot>& slots, ObjectId id) {
    if (id.generation == 0 || id.index >= slots.size()) return nullptr;
    const ObjectSlot& s = slots[id.index];
    if (s.generation != id.generation || !s.object) return nullptr;
    return s.object;
}

// The object of `id` in the current engine, or nullptr (none, or no engine).
inline GameObject* currentObject(ObjectId id) {
    const std::vector<ObjectSlot>* slots = currentSlots;
    return slots ? objectIn(*slots, id) : nullptr;
}

}  // namespace detail
}  // namespace stopline
