/*
 * Registers musicOff and its field M, the object it hides.
 */
#include "frontend/music_off.h"

#include "platform/scene/field_traits.h"

namespace stopline {

STOPLINE_COMPONENT(musicOff) { t.field("M", &musicOff::M); }

}  // namespace stopline
