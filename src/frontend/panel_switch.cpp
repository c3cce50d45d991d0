/*
 * Registers the two lists and the operation that applies them.
 */
#include "frontend/panel_switch.h"

#include "platform/scene/field_traits.h"

namespace stopline {

void PanelSwitch::Switch() {
    // An object in both lists ends up shown, as showing comes last.
    for (auto& o : hideObjects) o.hide();
    for (auto& o : showObjects) o.show();
}

STOPLINE_COMPONENT(PanelSwitch) {
    t.field("hideObjects", &PanelSwitch::hideObjects)
        .field("showObjects", &PanelSwitch::showObjects)
        .op("Switch", &PanelSwitch::Switch);
}

}  // namespace stopline
