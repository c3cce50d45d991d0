#pragma once
// A component found through a reference, kept while the reference names the same object and the
// engine's tree is as it was: components come only with a change of the tree, and never go, so a
// component found at one hierarchy version is the one a fresh look would find at the same version.
#include <cstdint>

#include "platform/scene/game_object.h"

namespace stopline {

template <class T>
struct FoundComponent {
    ObjectId object;
    uint64_t at = 0;  // no tree has version 0
    T* component = nullptr;
    T* of(const CompRef<T>& ref, uint64_t hierarchyVersion) {
        if (at != hierarchyVersion || object != ref.object().id()) {
            component = ref.get();
            object = ref.object().id();
            at = hierarchyVersion;
        }
        return component;
    }
};

}  // namespace stopline
