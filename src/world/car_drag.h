#pragma once
// The brake the game puts on a player car: the linear drag of its rigid body. The judges, the level
// controllers, the in-level panels and the brake controls all set it through here.
#include <string_view>

#include "platform/scene/game_object.h"

namespace stopline {

// The drag a car drives with; anything larger holds it back (5 while an instruction or a result is
// on screen).
inline constexpr float kDrivingDrag = 0.01f;

// Sets the drag of the rigid body of `car`. An empty reference has been reported where it was looked
// up; a car that is gone or has no rigid body is a scene fault, named after `who` asked.
void setCarDrag(const ObjectRef& car, float drag, std::string_view who);

}  // namespace stopline
