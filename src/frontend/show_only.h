#pragma once
#include "platform/scene/game_object.h"

namespace stopline {

// Tabs, highlights and per-car displays: hide every entry of the list, then show entry `index`
// (an index outside the list is a logged scene fault).
inline void showOnly(RefList<ObjectRef>& list, int index) {
    for (auto& o : list) o.hide();
    list[index].show();
}

}  // namespace stopline
