/*
 * Each lateUpdate compares the material's texture with the swatches and touches only highlights
 * whose state differs.
 */
#include "frontend/paint_swatches.h"

#include "platform/scene/field_traits.h"

namespace stopline {

void PaintSwatches::lateUpdate() {
    const Texture* worn = material ? material->mainTexture : nullptr;
    for (int i = 0; i < highlights.size(); ++i) {
        // A highlight with a missing or null paint stays off, even when worn is null.
        bool chosen = i < paints.size() && paints[i] && paints[i] == worn;
        if (GameObject* h = highlights[i].get(); h && h->activeSelf() != chosen) h->setActive(chosen);
    }
}

STOPLINE_COMPONENT(PaintSwatches) {
    t.field("material", &PaintSwatches::material)
        .field("paints", &PaintSwatches::paints)
        .field("highlights", &PaintSwatches::highlights);
}

}  // namespace stopline
