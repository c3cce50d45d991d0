/*
 * Hides the listed objects that are on when the panel appears and remembers just those, so
 * onDisable() never shows one that was already off.
 */
#include "frontend/hide_while_shown.h"

#include "platform/scene/field_traits.h"

namespace stopline {

void HideWhileShown::onEnable() {
    hidden_.clear();
    for (const ObjectRef& o : hide)
        if (GameObject* g = o.get(); g && g->activeSelf()) {
            g->hide();
            hidden_.push_back(o);
        }
}

void HideWhileShown::onDisable() {
    for (const ObjectRef& o : hidden_)
        if (GameObject* g = o.get()) g->show();
    hidden_.clear();
}

STOPLINE_COMPONENT(HideWhileShown) { t.field("hide", &HideWhileShown::hide); }

}  // namespace stopline
