#pragma once
// The rest of the game's way to the ad manager: its operations called as members, so that the
// compiler checks each name. (Scene data binds the same operations by their names.)
#include <utility>

#include "ads/ads_manager.h"

namespace stopline::ads {

// The single registered manager, or nullptr when there is none.
inline AdsManager* manager() { return AdsManager::instance.get(); }
inline bool managerExists() { return manager() != nullptr; }

// Runs an operation of the manager when one exists. Advertising returns nothing to the game; with no
// manager (or with advertising off, which the manager checks) the call does nothing.
template <class... Params, class... Args>
void call(void (AdsManager::*operation)(Params...), Args&&... args) {
    if (AdsManager* m = manager()) (m->*operation)(std::forward<Args>(args)...);
}

}  // namespace stopline::ads
