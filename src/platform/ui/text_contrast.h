#pragma once
// How readable a text is: the contrast ratio between its colour and the colour it is drawn on, as the
// web's accessibility guidelines measure it (1:1 to 21:1; 4.5:1 is the floor for body text). What it
// is drawn on: the image of its own object or of the nearest object above it that draws one, and over
// that any image drawn before it by its panel (an earlier sibling of it or of an object above it, or
// what those hold) that lies under the text's middle, whether that image is on now or not (a tab's
// highlight): the text must read on each. A text with no image beneath it is drawn over the 3D view,
// whose colour is not known here.
#include <optional>
#include <vector>

#include "platform/core/color.h"

namespace stopline {

class GameObject;
struct Sprite;

// The colour a sprite mostly shows, from its recipe: its fill colour, the mean of a gradient's ends,
// an icon's disc; white when the recipe does not say.
Color spriteFill(const Sprite* sprite);
// Whether a sprite draws nothing at all (a clear fill without a border: an empty slot's picture).
bool spriteClear(const Sprite* sprite);
float relativeLuminance(Color c);
float contrastRatio(Color a, Color b);

struct TextBackground {
    Color color{0, 0, 0, 1};
    const GameObject* on = nullptr;  // the object whose image it is
};
// What the text on `o` is drawn on, or nothing when only the 3D view lies beneath.
std::optional<TextBackground> textBackground(const GameObject& o);
// Each background the text on `o` may be drawn on: the one above, and with each image of its panel
// that may lie under it.
std::vector<TextBackground> textBackgrounds(const GameObject& o);
// The lowest contrast of the text on `o` against its backgrounds; nothing when none is known.
std::optional<float> textContrast(const GameObject& o, TextBackground* worst = nullptr);

}  // namespace stopline
