#pragma once
// Marks the paint a car wears in the paint shop: of one car's swatches, the one whose paint texture is
// on the car's material shows its highlight, the others do not. The paint lives only in the material,
// so the mark follows it wherever it was changed.
#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"

namespace stopline {

class PaintSwatches : public Component {
public:
    STOPLINE_TYPE_NAME(PaintSwatches);
    Material* material = nullptr;       // the car's paint material
    RefList<Texture*> paints;           // the texture of each swatch, in swatch order
    RefList<ObjectRef> highlights;      // the highlight of each swatch

    void onEnable() override { lateUpdate(); }
    void lateUpdate() override;
};

}  // namespace stopline
