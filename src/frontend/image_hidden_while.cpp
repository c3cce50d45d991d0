/*
 * Compares the image's switch with the other object's state and writes it only on a difference; an
 * unbound `other` counts as off.
 */
#include "frontend/image_hidden_while.h"

#include "platform/scene/field_traits.h"
#include "platform/ui/ui_components.h"

namespace stopline {

void ImageHiddenWhile::lateUpdate() {
    Image* img = gameObject().getComponent<Image>();
    GameObject* o = other.get();
    bool show = !(o && o->activeSelf());
    if (img && img->enabled() != show) img->setEnabled(show);
}

STOPLINE_COMPONENT(ImageHiddenWhile) { t.field("other", &ImageHiddenWhile::other); }

}  // namespace stopline
