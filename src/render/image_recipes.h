#pragma once
// Textures and sprites are generated from the `recipe` of their asset (asset lists, *.assets.json).
// A recipe is an object with a "kind" and its own settings; colours are [r, g, b] or [r, g, b, a] in
// 0..1. Settings left out take the defaults below. Every recipe may give "size" (pixels, 16..1024) and
// "seed" (varies the noise).
//
// Textures (surfaces of the 3D world):
//   solid     color                                  one colour
//   noise     color, color2, scale, amount           a mottled surface (dirt, concrete, sand)
//   asphalt   color, line, markings                  road surface; markings: "none", "center" (one
//                                                    dashed line), "double", "edges", "dashed_edges"
//   snow      color                                  packed snow with a bluish shade
//   snow_road color, line                            asphalt under snow, with tyre tracks
//   grass     color, color2                          lawn with blades
//   leaves    color, color2                          foliage clumps (trees in summer)
//   snow_leaves color, snow                          foliage under snow
//   paint     color, color2, pattern                 car paint with a sheen; pattern: "plain",
//                                                    "stripes", "racing", "flames", "dots", "checker", "camo"
//   checker   color, color2, cells                   a checkerboard (finish lines)
//   stripes   color, color2, count, vertical         parallel stripes (barriers, crossings)
//   bricks    color, mortar                          a brick wall
//   windows   color, glass, rows, columns            a building front with lit or dark windows
//   tiles     color, color2, cells                   paving slabs
//   gradient  top, bottom                            a vertical gradient
// Any texture recipe may add "tile": metres per repeat, so that large ground planes and roads repeat
// the picture instead of stretching it.
//
// Sprites (user-interface pictures), drawn with anti-aliased shapes:
//   rounded   color, radius, border, borderColor     a panel or button face; keeps its corners when stretched
//   circle    color, border, borderColor             a disc
//   ring      color, width                           a circle's outline
//   needle    color, hub                             a dial's pointer from the centre straight up
//   swatch    paint (a "paint" texture recipe), borderColor   that paint on a disc with a rim
//   gradient  top, bottom, radius                    a vertical gradient (optionally rounded)
//   icon      symbol, color, background              a symbol on an optional disc; symbols: play, pause, home,
//             restart, next, previous, close, check, lock, unlock, star, coin, music, sound, mute, settings, car,
//             arrow_left, arrow_right, arrow_up, arrow_down, steering_wheel, gas, brake, snow, sun, moon, heart,
//             info, cart, gift, video, plus, minus, menu, key, fuel, seatbelt, trophy, shield, hand, signal, flag
//   avatar    skin, hair, shirt, background, hairStyle (0..3)   a head and shoulders portrait
//   flag      colors (list), layout, emblem          layout: "horizontal", "vertical", "cross", "circle",
//                                                    "diagonal", "star"
//   face      color, mood                            a round face; mood: "happy", "sad", "neutral", "angry", "wow"
// Any sprite recipe may add "fill": "horizontal" (default), "vertical" or "radial": how an Image with a
// fill amount below 1 is cut.
//
// Unknown kinds, and assets without a recipe, give a white picture, so that the material's or the
// image's own colour is what shows.
#include <string>

#include <nlohmann/json.hpp>

#include "render/pixel_image.h"

namespace stopline::desktop {

PixelImage makeTexture(const nlohmann::json& recipe);
PixelImage makeSprite(const nlohmann::json& recipe);

// Metres per repeat for a texture recipe, 0 when the picture stretches over its surface.
float textureTile(const nlohmann::json& recipe);
// "horizontal", "vertical" or "radial".
std::string spriteFillMethod(const nlohmann::json& recipe);

// Reads a colour setting; `fallback` when absent or malformed.
glm::vec4 recipeColor(const nlohmann::json& recipe, const char* key, glm::vec4 fallback);
float recipeNumber(const nlohmann::json& recipe, const char* key, float fallback);
std::string recipeText(const nlohmann::json& recipe, const char* key, const std::string& fallback);

}  // namespace stopline::desktop
