#pragma once
#include <string>

#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"

namespace stopline {

// Mirrors what the player types into an input field onto the field's text label, and shows the
// placeholder label only while the field is empty.
class TypedText : public Component {
  public:
    STOPLINE_TYPE_NAME(TypedText);
    CompRef<Text> label;
    ObjectRef placeholder;

    void SetText(std::string typed);  // bound to the field's value-changed event
};

}  // namespace stopline
