/*
 * Turns JSON recipes into RGBA pictures, as repeating textures or as sprites. makeTexture and
 * makeSprite read the recipe's "kind", hand the recipe to the matching painter function, and
 * answer an unknown kind with a small white picture. Textures compute each pixel independently
 * from wrapping noise and simple patterns, while most sprites are layered shapes given as signed
 * distances on a transparent canvas, where a later fill covers an earlier one. The recipe readers
 * put a fallback in place of missing or mistyped values and clamp ranges, so the painters need few
 * checks of their own. Nothing is kept between calls, and randomness comes from the recipe's seed,
 * so equal recipes give equal pictures.
 */
#include "render/image_recipes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <functional>
#include <vector>

namespace stopline::desktop {

// ------------------------------------------------------------------------------------------ pixels

PixelImage::PixelImage(int w, int h, glm::vec4 fill) : width(w), height(h), rgba(static_cast<size_t>(w * h * 4)) {
    // The fill goes through set, so it is clamped and rounded exactly as later pixels are.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(x, y, fill);
}

// Rows lie one after another, four bytes a pixel: in a picture 16 wide, (2, 1) starts at byte (1 *
// 16 + 2) * 4 = 72. The coordinates are not checked and must lie inside the picture.
glm::vec4 PixelImage::get(int x, int y) const {
    const uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void PixelImage::set(int x, int y, glm::vec4 c) {
    uint8_t* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
    // Rounded to the nearest step, so 0.5 is stored as 128 and read back as about 0.502. The clamp
    // keeps shading above 1 from wrapping round to a dark byte.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

// Lays c over the pixel with coverage a, on colours that are not multiplied by their alpha.
void PixelImage::blend(int x, int y, glm::vec4 c, float a) {
    // Coverage and the colour's own alpha combine: half coverage of a half-transparent colour
    // counts as 0.25.
    a = std::clamp(a * c.w, 0.0f, 1.0f);
    if (a <= 0) return;
    glm::vec4 d = get(x, y);
    float outA = a + d.w * (1 - a);
    // Dividing by the resulting alpha takes the weighted sum back to a plain colour. Red at 0.5
    // over a fully transparent white pixel stays pure red with alpha 0.5, so the canvas's hidden
    // white does not bleed into soft edges.
    glm::vec3 rgb = outA > 0 ? (glm::vec3(c) * a + glm::vec3(d) * d.w * (1 - a)) / outA : glm::vec3(0);
    set(x, y, glm::vec4(rgb, outA));
}

// ------------------------------------------------------------------------------------------ settings

glm::vec4 recipeColor(const nlohmann::json& r, const char* key, glm::vec4 fallback) {
    // A colour is an array of three or four numbers. One bad entry rejects the whole colour, so a
    // result is not a mix of the recipe's values and the fallback's.
    if (!r.is_object() || !r.contains(key)) return fallback;
    const auto& c = r[key];
    if (!c.is_array() || c.size() < 3 || c.size() > 4) return fallback;
    // Alpha starts at 1, which makes a three-number colour opaque.
    glm::vec4 out(1);
    for (size_t i = 0; i < c.size(); ++i) {
        if (!c[i].is_number()) return fallback;
        out[static_cast<int>(i)] = std::clamp(c[i].get<float>(), 0.0f, 1.0f);
    }
    return out;
}

float recipeNumber(const nlohmann::json& r, const char* key, float fallback) {
    // The order matters: on a const JSON object, operator[] must not be used with a key that is
    // absent, so contains goes first.
    if (!r.is_object() || !r.contains(key) || !r[key].is_number()) return fallback;
    // Read as a double so that a value too large for a float can be seen before the conversion,
    // which would be undefined for it.
    const double d = r[key].get<double>();
    // Beyond the float range (1e39) is no number the recipe can use.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return fallback;
    return static_cast<float>(d);
}

// A whole number of a recipe within [lo, hi]: clamped while still a float, so 1e30 is hi, not
// an integer overflow.
int recipeInt(const nlohmann::json& r, const char* key, float fallback, int lo, int hi) {
    const float v = recipeNumber(r, key, fallback);
    // The cast cuts off the fraction: 3.9 becomes 3.
    return static_cast<int>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
}

// Text of another JSON type, such as a number, counts as missing and is not converted.
std::string recipeText(const nlohmann::json& r, const char* key, const std::string& fallback) {
    if (!r.is_object() || !r.contains(key) || !r[key].is_string()) return fallback;
    return r[key].get<std::string>();
}

// A negative tile is treated like a missing one, 0.
float textureTile(const nlohmann::json& r) { return std::max(0.0f, recipeNumber(r, "tile", 0)); }

// The result is one of three known words; anything unknown falls back to "horizontal".
std::string spriteFillMethod(const nlohmann::json& r) {
    std::string m = recipeText(r, "fill", "horizontal");
    return m == "vertical" || m == "radial" ? m : "horizontal";
}

namespace {

int recipeSize(const nlohmann::json& r, int fallback) {
    // The side in pixels. The lower bound of 16 lets the painters divide by it and take fractions
    // of it, and the upper bound of 1024 keeps width * height * 4 at 4194304, well inside an int.
    return recipeInt(r, "size", static_cast<float>(fallback), 16, 1024);
}

uint32_t recipeSeed(const nlohmann::json& r) {
    // 4294967040 is the largest float below 2^32; clamping to 2^32 itself would overflow the
    // conversion. Negative seeds become 0.
    return static_cast<uint32_t>(std::clamp(recipeNumber(r, "seed", 7), 0.0f, 4294967040.0f));
}

// ------------------------------------------------------------------------------------------ noise

uint32_t hash3(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and large seeds are fine
    // here, and the same inputs give the same hash on each run.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps the low 24 bits, which a float holds exactly; the result runs from 0 to 1 with both ends
// possible.
float rand01(int x, int y, uint32_t seed) { return static_cast<float>(hash3(x, y, seed) & 0xffffff) / 16777215.0f; }

// Value noise that wraps with `period` cells, so textures repeat without seams.
float valueNoise(float x, float y, int period, uint32_t seed) {
    // floor and not a plain cast, which would round negative coordinates towards zero and leave fx
    // negative.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Wraps a lattice index into 0..period-1, also for negative ones. With period 8, index 8
    // becomes 0 and -1 becomes 7, so the last cell's far corners are the first cell's near ones
    // and the edges meet.
    auto w = [&](int v) { return ((v % period) + period) % period; };
    float a = rand01(w(x0), w(y0), seed), b = rand01(w(x0 + 1), w(y0), seed);
    float c = rand01(w(x0), w(y0 + 1), seed), d = rand01(w(x0 + 1), w(y0 + 1), seed);
    // Smoothstep weights: their slope is zero at the cell borders, which hides the grid that
    // straight interpolation would show.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

// Fractal noise over the unit square (u, v in 0..1), tileable; 0..1.
float fbm(float u, float v, int baseCells, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int cells = baseCells;
    // Each octave doubles the cells and halves the weight. The cell count is also the noise's
    // period, so each octave repeats over the unit square and so does the sum. Starting from 8
    // cells, four octaves use 8, 16, 32 and 64. At least one octave is needed, or norm stays 0.
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u * cells, v * cells, cells, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    // The weights of four octaves add up to 0.9375, so without this division the noise could not
    // reach 1.
    return sum / norm;
}

// Factors above 1 brighten up to the clamp; alpha is left as it is.
glm::vec4 shade(glm::vec4 c, float f) { return glm::vec4(glm::clamp(glm::vec3(c) * f, 0.0f, 1.0f), c.w); }

// Runs fn for each pixel with the centre of the pixel as u, v and its whole-number position as x,
// y. At size 16 the centres go from 0.03125 to 0.96875, so u and v stay below 1 and
// static_cast<int>(u * cells) stays below cells. v grows downwards with the rows.
template <class Fn>
PixelImage paint(int size, Fn&& fn) {
    PixelImage img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.set(x, y, fn((x + 0.5f) / size, (y + 0.5f) / size, x, y));
    return img;
}

// Anti-aliased coverage of a band |t - centre| < halfWidth, in texture units.
float band(float t, float centre, float halfWidth, float px) {
    // The edge is a ramp one pixel wide: coverage is 0.5 right on the border, 1 from half a pixel
    // inside and 0 from half a pixel outside.
    return std::clamp((halfWidth - std::abs(t - centre)) / px + 0.5f, 0.0f, 1.0f);
}

// ------------------------------------------------------------------------------------------ textures

PixelImage asphalt(const nlohmann::json& r, bool snowy) {
    // Dry and snowy roads share the grain and the markings; snowy changes the default colours and
    // adds the snow and tracks further down.
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 base = recipeColor(r, "color", snowy ? glm::vec4(0.86f, 0.88f, 0.92f, 1) : glm::vec4(0.24f, 0.24f, 0.26f, 1));
    glm::vec4 line = recipeColor(r, "line", snowy ? glm::vec4(0.95f, 0.95f, 0.9f, 1) : glm::vec4(0.95f, 0.95f, 0.92f, 1));
    std::string markings = recipeText(r, "markings", "center");
    float px = 1.0f / n;
    return paint(n, [&](float u, float v, int x, int y) {
        float grain = fbm(u, v, 8, 4, seed);
        // About 7 percent of the pixels become 15 percent darker grains. The seed offset keeps
        // them independent of the larger noise.
        float speck = rand01(x, y, seed + 5) > 0.93f ? 0.85f : 1.0f;
        glm::vec4 c = shade(base, (0.82f + 0.36f * grain) * speck);
        float m = 0;
        // Each quarter of the texture is painted for its first 55 percent: the first dash covers v
        // from 0 to 0.1375 and the gap lasts until 0.25. Whole periods keep the dashes in step
        // where the texture repeats.
        bool dashOn = std::fmod(v * 4.0f, 1.0f) < 0.55f;  // four dashes per repeat, along v
        // Any other word for the markings leaves m at 0, a road without lines.
        if (markings == "center") m = dashOn ? band(u, 0.5f, 0.018f, px) : 0;
        else if (markings == "double") m = std::max(band(u, 0.475f, 0.012f, px), band(u, 0.525f, 0.012f, px));
        else if (markings == "edges") m = std::max(band(u, 0.06f, 0.015f, px), band(u, 0.94f, 0.015f, px));
        else if (markings == "dashed_edges")
            m = std::max({band(u, 0.06f, 0.015f, px), band(u, 0.94f, 0.015f, px),
                          dashOn ? band(u, 0.5f, 0.018f, px) : 0.0f});
        if (snowy) {
            // Tyre tracks show the dark road through the snow; the markings are mostly covered.
            float track = std::max({band(u, 0.3f, 0.045f, px), band(u, 0.7f, 0.045f, px)});
            float drift = fbm(u, v, 4, 3, seed + 9);
            glm::vec4 road = shade(glm::vec4(0.3f, 0.3f, 0.33f, 1), 0.85f + 0.3f * grain);
            // In the middle of a track the road shows by at least 0.55, and fully once drift
            // reaches 0.9, so the tracks look unevenly covered without breaking off.
            float show = std::clamp(track * (0.55f + 0.5f * drift), 0.0f, 1.0f);
            glm::vec4 snow = shade(base, 0.9f + 0.14f * drift);
            // Replaces the dry surface computed above; only its grain lives on, in the road
            // colour.
            c = glm::mix(snow, road, show);
            m *= 0.25f;
        }
        // Worn paint: the noise takes away up to a quarter of the markings' strength.
        float wear = 0.75f + 0.25f * fbm(u, v, 16, 2, seed + 3);
        return glm::mix(c, line, m * wear);
    });
}

PixelImage snowTexture(const nlohmann::json& r) {
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 base = recipeColor(r, "color", glm::vec4(0.93f, 0.95f, 0.98f, 1));
    return paint(n, [&](float u, float v, int x, int y) {
        float f = fbm(u, v, 6, 4, seed);
        // Low noise gives hollows that are darker and slightly blue, high noise the plain colour.
        // The blue factor is above 1, and set clamps what goes past white.
        glm::vec4 c = glm::mix(shade(base, 0.86f) * glm::vec4(0.92f, 0.95f, 1.05f, 1), base, f);
        if (rand01(x, y, seed + 1) > 0.985f) c = glm::vec4(1);  // glints
        return c;
    });
}

PixelImage grass(const nlohmann::json& r) {
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 a = recipeColor(r, "color", glm::vec4(0.28f, 0.55f, 0.2f, 1));
    glm::vec4 b = recipeColor(r, "color2", glm::vec4(0.42f, 0.66f, 0.25f, 1));
    return paint(n, [&](float u, float v, int x, int y) {
        float patches = fbm(u, v, 4, 3, seed);
        // Integer division gives three rows the same value, which makes strokes one pixel wide and
        // three tall.
        float blades = rand01(x, y / 3, seed + 2);  // short vertical strokes
        glm::vec4 c = glm::mix(a, b, patches);
        return shade(c, 0.8f + 0.35f * blades);
    });
}

PixelImage leaves(const nlohmann::json& r, bool snowy) {
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 a = recipeColor(r, "color", glm::vec4(0.16f, 0.42f, 0.16f, 1));
    glm::vec4 b = recipeColor(r, "color2", glm::vec4(0.3f, 0.58f, 0.22f, 1));
    glm::vec4 snow = recipeColor(r, "snow", glm::vec4(0.95f, 0.97f, 1.0f, 1));
    return paint(n, [&](float u, float v, int, int) {
        float clumps = fbm(u, v, 10, 3, seed);
        float fine = fbm(u, v, 32, 2, seed + 4);
        // The fine noise chooses between the two greens and the coarse one sets the brightness,
        // from 0.55 in the gaps to 1.3 on the clumps.
        glm::vec4 c = shade(glm::mix(a, b, fine), 0.55f + 0.75f * clumps);
        if (snowy) {
            // Snow lies on the bright clumps only: none up to 0.42, full cover from 0.67, so the
            // dark gaps between the leaves stay visible.
            float cover = std::clamp((clumps - 0.42f) * 4.0f, 0.0f, 1.0f);
            c = glm::mix(c, shade(snow, 0.9f + 0.1f * fine), cover);
        }
        return c;
    });
}

PixelImage carPaint(const nlohmann::json& r) {
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 a = recipeColor(r, "color", glm::vec4(0.8f, 0.1f, 0.1f, 1));
    glm::vec4 b = recipeColor(r, "color2", glm::vec4(0.95f, 0.95f, 0.95f, 1));
    std::string pattern = recipeText(r, "pattern", "plain");
    float px = 1.0f / n;
    return paint(n, [&](float u, float v, int x, int y) {
        // A soft sheen across the panel and a little metallic flake.
        float sheen = 0.88f + 0.2f * std::exp(-std::pow((u - 0.35f) * 3.0f, 2.0f));
        float flake = 0.97f + 0.06f * rand01(x, y, seed);
        glm::vec4 c = shade(a, sheen * flake);
        // m is how much of the second colour shows; "plain" and unknown patterns leave it at 0.
        float m = 0;
        if (pattern == "stripes") m = std::fmod(v * 6.0f, 1.0f) < 0.3f ? 1.0f : 0.0f;
        else if (pattern == "racing") m = std::max(band(u, 0.42f, 0.04f, px), band(u, 0.58f, 0.04f, px));
        else if (pattern == "flames") {
            // Two sine waves of different length make uneven tongues, between 0.15 and 0.55 high.
            // As v grows downwards, they rise from the bottom edge.
            float edge = 0.35f + 0.12f * std::sin(u * 40.0f) + 0.08f * std::sin(u * 17.0f + 1.0f);
            m = v > 1.0f - edge ? 1.0f : 0.0f;
        } else if (pattern == "dots") {
            // The position inside one of 8 by 8 cells, measured from the cell's centre. Lengths
            // are now in cells, so the soft edge is px * 8 wide: one pixel is 1/256 of the texture
            // but 1/32 of a cell.
            glm::vec2 cell = glm::fract(glm::vec2(u, v) * 8.0f) - 0.5f;
            m = std::clamp((0.28f - glm::length(cell)) / (px * 8) + 0.5f, 0.0f, 1.0f);
        } else if (pattern == "checker") {
            // Neighbouring squares differ in the parity of column plus row.
            m = ((static_cast<int>(u * 8) + static_cast<int>(v * 8)) & 1) ? 1.0f : 0.0f;
        } else if (pattern == "camo") {
            // Cutting the noise at a fixed level turns its soft hills into patches with hard
            // edges.
            m = fbm(u, v, 5, 3, seed + 11) > 0.52f ? 1.0f : 0.0f;
        }
        // The second colour takes the sheen, so the pattern follows the panel's light, but not the
        // metallic flake.
        return glm::mix(c, shade(b, sheen), m);
    });
}

PixelImage twoColourGrid(const nlohmann::json& r, glm::vec4 da, glm::vec4 db, int defCells, bool joints) {
    // Draws both the plain checkerboard and, with joints, tiles with a tone of their own and dark
    // gaps.
    int n = recipeSize(r, 256);
    glm::vec4 a = recipeColor(r, "color", da), b = recipeColor(r, "color2", db);
    int cells = recipeInt(r, "cells", static_cast<float>(defCells), 1, 64);
    uint32_t seed = recipeSeed(r);
    return paint(n, [&](float u, float v, int, int) {
        int cx = static_cast<int>(u * cells), cy = static_cast<int>(v * cells);
        // Without joints the parity of column plus row picks the colour. With an even number of
        // cells the pattern also alternates across the texture's edge.
        if (!joints) return ((cx + cy) & 1) ? b : a;
        glm::vec2 f = glm::fract(glm::vec2(u, v) * static_cast<float>(cells));
        // Only the two low sides of a tile are darkened, because the next tile's low side closes
        // the other two; darkening all four would double the gaps.
        float joint = (f.x < 0.04f || f.y < 0.04f) ? 0.7f : 1.0f;
        // Hashed from the tile's indices and not from the pixel, so a whole tile shares one tone.
        float tone = 0.9f + 0.2f * rand01(cx, cy, seed);
        // The noise is halved, so the second colour makes up at most half of a tile.
        return shade(glm::mix(a, b, 0.5f * fbm(u, v, 8, 2, seed)), tone * joint);
    });
}

PixelImage stripes(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    glm::vec4 a = recipeColor(r, "color", glm::vec4(0.95f, 0.95f, 0.95f, 1));
    glm::vec4 b = recipeColor(r, "color2", glm::vec4(0.85f, 0.12f, 0.1f, 1));
    int count = recipeInt(r, "count", 4, 1, 64);
    // get<bool> throws for other JSON types, so the type is checked first; anything but true means
    // horizontal stripes.
    bool vertical = r.is_object() && r.contains("vertical") && r["vertical"].is_boolean() && r["vertical"].get<bool>();
    return paint(n, [&](float u, float v, int, int) {
        float t = vertical ? u : v;
        // count is the number of colour pairs: with 4 there are eight bands, and the first and
        // last differ, so the texture repeats cleanly.
        return std::fmod(t * count, 1.0f) < 0.5f ? a : b;
    });
}

PixelImage bricks(const nlohmann::json& r) {
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 brick = recipeColor(r, "color", glm::vec4(0.62f, 0.3f, 0.22f, 1));
    glm::vec4 mortar = recipeColor(r, "mortar", glm::vec4(0.75f, 0.72f, 0.68f, 1));
    return paint(n, [&](float u, float v, int, int) {
        float rows = 16, cols = 8;
        int row = static_cast<int>(v * rows);
        // Odd rows move by half a brick for the usual bond.
        float shift = (row & 1) ? 0.5f : 0.0f;
        float bu = u * cols + shift;
        int col = static_cast<int>(std::floor(bu));
        float fu = bu - col, fv = v * rows - row;
        // The two limits look different but give joints of equal thickness, since a brick is twice
        // as wide as high: 0.06 / 8 and 0.12 / 16 are both 0.0075 of the texture.
        if (fu < 0.06f || fv < 0.12f) return mortar;
        return shade(brick, 0.85f + 0.3f * rand01(col, row, seed) + 0.1f * fbm(u, v, 16, 2, seed));
    });
}

PixelImage windows(const nlohmann::json& r) {
    int n = recipeSize(r, 256);
    uint32_t seed = recipeSeed(r);
    glm::vec4 wall = recipeColor(r, "color", glm::vec4(0.78f, 0.74f, 0.66f, 1));
    glm::vec4 glass = recipeColor(r, "glass", glm::vec4(0.32f, 0.45f, 0.58f, 1));
    int rows = recipeInt(r, "rows", 4, 1, 32);
    int cols = recipeInt(r, "columns", 3, 1, 32);
    return paint(n, [&](float u, float v, int, int) {
        glm::vec2 cell(u * cols, v * rows);
        glm::ivec2 id(static_cast<int>(cell.x), static_cast<int>(cell.y));
        glm::vec2 f = glm::fract(cell);
        float grime = 0.9f + 0.15f * fbm(u, v, 8, 3, seed);
        // The glass has to be tested before the frame, whose larger rectangle contains it.
        if (f.x > 0.2f && f.x < 0.8f && f.y > 0.22f && f.y < 0.78f) {
            // Hashed per window, so a pane is lit as a whole; about three in ten are.
            float lit = rand01(id.x, id.y, seed) > 0.7f ? 1.35f : 1.0f;
            // Brighter towards the top of the pane, from about 1.11 at its upper edge to 0.89 at
            // its lower one, like a reflected sky.
            float reflect = 0.8f + 0.4f * (1.0f - f.y);
            return shade(glass, lit * reflect);
        }
        if (f.x > 0.16f && f.x < 0.84f && f.y > 0.18f && f.y < 0.82f) return shade(wall, 0.6f);  // frame
        return shade(wall, grime);
    });
}

PixelImage gradient(const nlohmann::json& r, int defSize) {
    int n = recipeSize(r, defSize);
    glm::vec4 top = recipeColor(r, "top", glm::vec4(1));
    glm::vec4 bottom = recipeColor(r, "bottom", glm::vec4(0.7f, 0.7f, 0.7f, 1));
    return paint(n, [&](float, float v, int, int) { return glm::mix(top, bottom, v); });
}

// ------------------------------------------------------------------------------------------ sprites

// Anti-aliased shapes by signed distance, in pixels of a square canvas (y down).
class Painter {
public:
    // The canvas starts fully transparent, so what no shape covers stays see-through.
    explicit Painter(int size) : img(size, size, glm::vec4(1, 1, 1, 0)), s(static_cast<float>(size)) {}
    PixelImage img;
    float s;

    template <class Sdf>
    void fill(glm::vec4 c, Sdf&& sdf) {
        // The sdf takes a point in 0..1 units, y down, and returns its distance to the outline in
        // the same units, negative inside. Scaled to pixels, that gives coverage: 0.5 on the
        // outline, 1 from half a pixel inside. Shapes therefore keep their proportions and a soft
        // edge of one pixel at any size.
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                glm::vec2 p((x + 0.5f) / s, (y + 0.5f) / s);  // 0..1 units
                float d = sdf(p) * s;                          // pixels
                float a = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (a > 0) img.blend(x, y, c, a);
            }
    }
};

float sdCircle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }
float sdBox(glm::vec2 p, glm::vec2 c, glm::vec2 half, float radius) {
    // half is the full half-size, rounding included: the box is shrunk by the radius and its
    // distance then grown by it. The straight sides stay in place and only the corners are cut.
    // With radius 0.1 the sharp corner is at 0.141 - 0.1 = 0.041, outside.
    glm::vec2 q = glm::abs(p - c) - half + radius;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}
float sdSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float width) {
    glm::vec2 pa = p - a, ba = b - a;
    // The nearest point of the line, held between its ends; that gives round caps reaching half a
    // width past a and b. The tiny lower limit avoids 0 / 0 when both ends coincide, and the shape
    // is then a disc.
    float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - width * 0.5f;
}
// width is the whole thickness, half of it on each side of radius r.
float sdRing(glm::vec2 p, glm::vec2 c, float r, float width) { return std::abs(glm::length(p - c) - r) - width * 0.5f; }
float sdPolygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
    // Distances stay squared until the end, so one square root is enough. The list needs at least
    // one point, and neighbouring points must differ because each edge's squared length is a
    // divisor below.
    float d = glm::dot(p - v[0], p - v[0]);
    float sign = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        glm::vec2 e = v[j] - v[i], w = p - v[i];
        glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // The sign flips for each edge that a level line from p crosses on one side, so an odd
        // number of crossings means inside. It works for either winding and for hollow outlines
        // such as the star.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
    }
    return sign * std::sqrt(d);
}
// An arc of a ring from angle a0 to a1 (radians, 0 = right, growing clockwise on screen).
float sdArc(glm::vec2 p, glm::vec2 c, float r, float width, float a0, float a1) {
    glm::vec2 q = p - c;
    float ang = std::atan2(q.y, q.x);
    // Brings an angle into 0 up to a full turn, so the comparison below also works for arcs that
    // pass through angle 0.
    auto wrap = [](float a) {
        while (a < 0) a += 6.2831853f;
        while (a >= 6.2831853f) a -= 6.2831853f;
        return a;
    };
    // Both angles are measured from a0. From 3.14159 to 0 the difference of -3.14159 wraps to
    // about half a turn and, as y points down, runs over the top.
    float span = wrap(a1 - a0), rel = wrap(ang - a0);
    if (rel <= span) return sdRing(p, c, r, width);
    glm::vec2 e0 = c + r * glm::vec2(std::cos(a0), std::sin(a0));
    glm::vec2 e1 = c + r * glm::vec2(std::cos(a1), std::sin(a1));
    // Beyond the arc the nearest point is one of its ends, which rounds them off.
    return std::min(glm::length(p - e0), glm::length(p - e1)) - width * 0.5f;
}

using V = glm::vec2;

std::vector<V> starPoints(V c, float outer, float inner, int points, float rot) {
    std::vector<V> pts;
    // Outer and inner corners alternate, so five points need ten corners, 36 degrees apart. With
    // rot 0 the first corner points straight up, as y grows downwards.
    for (int i = 0; i < points * 2; ++i) {
        float a = rot + 3.14159265f * i / points;
        float r = (i & 1) ? inner : outer;
        pts.push_back(c + r * V(std::sin(a), -std::cos(a)));
    }
    return pts;
}

// Draws one named symbol on whatever the painter already holds. Positions are in 0..1 units with y
// down. Most parts use c, while details that carry a meaning, such as the signal's lamps, have
// fixed colours. Where colours differ, the order of the fills decides what lies on top.
void drawSymbol(Painter& p, const std::string& sym, glm::vec4 c) {
    const V mid(0.5f, 0.5f);
    auto poly = [&](std::vector<V> pts) { p.fill(c, [pts](V q) { return sdPolygon(q, pts); }); };
    auto seg = [&](V a, V b, float w) { p.fill(c, [=](V q) { return sdSegment(q, a, b, w); }); };
    auto disc = [&](V at, float r) { p.fill(c, [=](V q) { return sdCircle(q, at, r); }); };
    auto ring = [&](V at, float r, float w) { p.fill(c, [=](V q) { return sdRing(q, at, r, w); }); };
    auto box = [&](V at, V half, float rad) { p.fill(c, [=](V q) { return sdBox(q, at, half, rad); }); };
    if (sym == "play") poly({{0.36f, 0.26f}, {0.36f, 0.74f}, {0.76f, 0.5f}});
    else if (sym == "pause") { box({0.38f, 0.5f}, {0.07f, 0.23f}, 0.02f); box({0.62f, 0.5f}, {0.07f, 0.23f}, 0.02f); }
    else if (sym == "home") {
        poly({{0.5f, 0.2f}, {0.8f, 0.48f}, {0.2f, 0.48f}});
        box({0.5f, 0.62f}, {0.2f, 0.16f}, 0.01f);
    } else if (sym == "restart") {
        // The arc covers 5.4 of the 6.28 radians; the arrow head sits at its -1.2 end, beside the
        // gap at the top.
        p.fill(c, [](V q) { return sdArc(q, V(0.5f, 0.52f), 0.24f, 0.09f, -1.2f, 4.2f); });
        poly({{0.6f, 0.14f}, {0.76f, 0.3f}, {0.55f, 0.36f}});
    } else if (sym == "next") {
        poly({{0.26f, 0.28f}, {0.26f, 0.72f}, {0.52f, 0.5f}});
        poly({{0.5f, 0.28f}, {0.5f, 0.72f}, {0.76f, 0.5f}});
    } else if (sym == "previous") {
        poly({{0.74f, 0.28f}, {0.74f, 0.72f}, {0.48f, 0.5f}});
        poly({{0.5f, 0.28f}, {0.5f, 0.72f}, {0.24f, 0.5f}});
    } else if (sym == "close") { seg({0.3f, 0.3f}, {0.7f, 0.7f}, 0.1f); seg({0.7f, 0.3f}, {0.3f, 0.7f}, 0.1f); }
    else if (sym == "check") { seg({0.26f, 0.52f}, {0.44f, 0.7f}, 0.1f); seg({0.44f, 0.7f}, {0.76f, 0.3f}, 0.1f); }
    else if (sym == "lock" || sym == "unlock") {
        box({0.5f, 0.62f}, {0.22f, 0.17f}, 0.04f);
        // The shackle is the upper half of a ring; for "unlock" the same shape is moved up and to
        // the right so that it hangs open.
        if (sym == "lock") p.fill(c, [](V q) { return sdArc(q, V(0.5f, 0.42f), 0.14f, 0.07f, 3.14159f, 0.0f); });
        else p.fill(c, [](V q) { return sdArc(q, V(0.62f, 0.36f), 0.14f, 0.07f, 3.14159f, 0.2f); });
    } else if (sym == "star") poly(starPoints(mid, 0.34f, 0.15f, 5, 0));
    else if (sym == "coin") {
        // A coin is gold whatever colour the recipe asks for.
        glm::vec4 gold(0.98f, 0.78f, 0.15f, 1);
        p.fill(gold, [](V q) { return sdCircle(q, V(0.5f), 0.36f); });
        p.fill(shade(gold, 0.75f), [](V q) { return sdRing(q, V(0.5f), 0.28f, 0.04f); });
        p.fill(shade(gold, 0.7f), [](V q) { return sdBox(q, V(0.5f), V(0.05f, 0.15f), 0.02f); });
    } else if (sym == "music") {
        disc({0.36f, 0.7f}, 0.1f);
        disc({0.68f, 0.62f}, 0.1f);
        seg({0.45f, 0.7f}, {0.45f, 0.26f}, 0.05f);
        seg({0.77f, 0.62f}, {0.77f, 0.2f}, 0.05f);
        poly({{0.43f, 0.24f}, {0.79f, 0.16f}, {0.79f, 0.28f}, {0.43f, 0.36f}});
    } else if (sym == "sound" || sym == "mute") {
        poly({{0.2f, 0.4f}, {0.34f, 0.4f}, {0.52f, 0.24f}, {0.52f, 0.76f}, {0.34f, 0.6f}, {0.2f, 0.6f}});
        if (sym == "sound") {
            p.fill(c, [](V q) { return sdArc(q, V(0.5f), 0.14f, 0.05f, -0.9f, 0.9f); });
            p.fill(c, [](V q) { return sdArc(q, V(0.5f), 0.26f, 0.05f, -0.9f, 0.9f); });
        } else {
            seg({0.6f, 0.38f}, {0.8f, 0.62f}, 0.06f);
            seg({0.8f, 0.38f}, {0.6f, 0.62f}, 0.06f);
        }
    } else if (sym == "settings") {
        for (int i = 0; i < 8; ++i) {
            float a = 3.14159265f * i / 4;
            V d(std::cos(a), std::sin(a));
            // The round cap starts a tooth at 0.22 - 0.055 = 0.165, outside the ring's inner edge
            // at 0.14, so the hole in the middle stays open.
            seg(mid + d * 0.22f, mid + d * 0.36f, 0.11f);
        }
        ring(mid, 0.2f, 0.12f);
    } else if (sym == "car") {
        box({0.5f, 0.58f}, {0.34f, 0.1f}, 0.05f);
        poly({{0.3f, 0.49f}, {0.38f, 0.32f}, {0.64f, 0.32f}, {0.72f, 0.49f}});
        disc({0.3f, 0.7f}, 0.08f);
        disc({0.7f, 0.7f}, 0.08f);
    } else if (sym == "arrow_left" || sym == "arrow_right" || sym == "arrow_up" || sym == "arrow_down") {
        // The outline of the left arrow; the other three are made from it by mirroring or swapping
        // its offsets from the centre.
        std::vector<V> pts{{0.22f, 0.5f}, {0.52f, 0.2f}, {0.52f, 0.38f}, {0.78f, 0.38f},
                           {0.78f, 0.62f}, {0.52f, 0.62f}, {0.52f, 0.8f}};
        for (auto& q : pts) {
            V d = q - mid;
            if (sym == "arrow_right") q = mid + V(-d.x, d.y);
            else if (sym == "arrow_up") q = mid + V(d.y, d.x);
            else if (sym == "arrow_down") q = mid + V(d.y, -d.x);
        }
        poly(pts);
    } else if (sym == "steering_wheel") {
        ring(mid, 0.36f, 0.09f);
        disc(mid, 0.09f);
        seg(mid, {0.15f, 0.5f}, 0.08f);
        seg(mid, {0.85f, 0.5f}, 0.08f);
        seg(mid, {0.5f, 0.86f}, 0.08f);
    } else if (sym == "gas" || sym == "brake") {
        bool gas = sym == "gas";
        box(mid, gas ? V(0.16f, 0.32f) : V(0.3f, 0.22f), 0.06f);
        // The grooves are a darker shade of the pedal and must be filled after it to be seen.
        glm::vec4 groove = shade(c, 0.6f);
        for (int i = 0; i < 4; ++i) {
            float y = (gas ? 0.3f : 0.36f) + i * (gas ? 0.13f : 0.09f);
            p.fill(groove, [=](V q) { return sdSegment(q, V(gas ? 0.4f : 0.28f, y), V(gas ? 0.6f : 0.72f, y), 0.03f); });
        }
    } else if (sym == "snow") {
        for (int i = 0; i < 3; ++i) {
            float a = 3.14159265f * i / 3;
            V d(std::cos(a), std::sin(a));
            seg(mid - d * 0.34f, mid + d * 0.34f, 0.06f);
            for (float s : {-1.0f, 1.0f}) {
                V tip = mid + d * 0.22f * s;
                V n(-d.y, d.x);
                seg(tip, tip + (d * s * 0.08f + n * 0.08f), 0.04f);
                seg(tip, tip + (d * s * 0.08f - n * 0.08f), 0.04f);
            }
        }
    } else if (sym == "sun") {
        disc(mid, 0.18f);
        for (int i = 0; i < 8; ++i) {
            float a = 3.14159265f * i / 4;
            V d(std::cos(a), std::sin(a));
            seg(mid + d * 0.26f, mid + d * 0.38f, 0.06f);
        }
    } else if (sym == "moon") {
        // The larger of one distance and the negative of another cuts the second circle out of the
        // first, leaving a crescent.
        p.fill(c, [](V q) { return std::max(sdCircle(q, V(0.5f), 0.3f), -sdCircle(q, V(0.62f, 0.4f), 0.25f)); });
    } else if (sym == "heart") {
        p.fill(c, [](V q) {
            float a = sdCircle(q, V(0.38f, 0.4f), 0.15f), b = sdCircle(q, V(0.62f, 0.4f), 0.15f);
            float t = sdPolygon(q, {{0.24f, 0.46f}, {0.76f, 0.46f}, {0.5f, 0.78f}});
            // The smallest distance joins the three parts into one shape filled once. Separate
            // fills would cover the overlaps twice, which shows with a half-transparent colour.
            return std::min({a, b, t});
        });
    } else if (sym == "info") { disc({0.5f, 0.28f}, 0.06f); box({0.5f, 0.6f}, {0.05f, 0.18f}, 0.02f); }
    else if (sym == "cart") {
        poly({{0.22f, 0.3f}, {0.8f, 0.3f}, {0.72f, 0.58f}, {0.3f, 0.58f}});
        seg({0.14f, 0.22f}, {0.24f, 0.22f}, 0.05f);
        disc({0.36f, 0.72f}, 0.06f);
        disc({0.66f, 0.72f}, 0.06f);
    } else if (sym == "gift") {
        box({0.5f, 0.6f}, {0.28f, 0.2f}, 0.02f);
        box({0.5f, 0.36f}, {0.31f, 0.06f}, 0.02f);
        // The ribbon spans y from 0.28 to 0.82, across box and lid, so it comes after both.
        p.fill(glm::vec4(1, 0.85f, 0.2f, 1), [](V q) { return sdBox(q, V(0.5f, 0.55f), V(0.05f, 0.27f), 0.0f); });
    } else if (sym == "video") {
        box({0.42f, 0.5f}, {0.22f, 0.17f}, 0.04f);
        poly({{0.66f, 0.5f}, {0.84f, 0.34f}, {0.84f, 0.66f}});
    } else if (sym == "plus") { seg({0.25f, 0.5f}, {0.75f, 0.5f}, 0.1f); seg({0.5f, 0.25f}, {0.5f, 0.75f}, 0.1f); }
    else if (sym == "minus") seg({0.25f, 0.5f}, {0.75f, 0.5f}, 0.1f);
    else if (sym == "menu") { for (float y : {0.32f, 0.5f, 0.68f}) seg({0.26f, y}, {0.74f, y}, 0.08f); }
    else if (sym == "key") {
        ring({0.32f, 0.5f}, 0.12f, 0.07f);
        seg({0.44f, 0.5f}, {0.8f, 0.5f}, 0.07f);
        seg({0.7f, 0.5f}, {0.7f, 0.64f}, 0.06f);
        seg({0.78f, 0.5f}, {0.78f, 0.6f}, 0.06f);
    } else if (sym == "fuel") {
        box({0.44f, 0.55f}, {0.18f, 0.27f}, 0.04f);
        p.fill(glm::vec4(1, 1, 1, 0.9f), [](V q) { return sdBox(q, V(0.44f, 0.42f), V(0.11f, 0.08f), 0.02f); });
        seg({0.62f, 0.4f}, {0.76f, 0.5f}, 0.05f);
        seg({0.76f, 0.5f}, {0.76f, 0.76f}, 0.05f);
    } else if (sym == "seatbelt") {
        disc({0.5f, 0.22f}, 0.1f);
        box({0.5f, 0.62f}, {0.2f, 0.26f}, 0.08f);
        p.fill(glm::vec4(0.9f, 0.2f, 0.15f, 1), [](V q) { return sdSegment(q, V(0.34f, 0.4f), V(0.66f, 0.82f), 0.07f); });
    } else if (sym == "trophy") {
        poly({{0.3f, 0.2f}, {0.7f, 0.2f}, {0.64f, 0.48f}, {0.36f, 0.48f}});
        disc({0.5f, 0.46f}, 0.14f);
        box({0.5f, 0.64f}, {0.04f, 0.1f}, 0.0f);
        box({0.5f, 0.78f}, {0.16f, 0.05f}, 0.02f);
        ring({0.28f, 0.32f}, 0.08f, 0.04f);
        ring({0.72f, 0.32f}, 0.08f, 0.04f);
    } else if (sym == "shield") poly({{0.5f, 0.16f}, {0.78f, 0.28f}, {0.72f, 0.62f}, {0.5f, 0.84f}, {0.28f, 0.62f}, {0.22f, 0.28f}});
    else if (sym == "hand") {
        box({0.5f, 0.64f}, {0.2f, 0.18f}, 0.08f);
        // The first and last fingers end at 0.30 and the two middle ones at 0.24, higher up.
        for (int i = 0; i < 4; ++i) seg({0.36f + i * 0.093f, 0.6f}, {0.36f + i * 0.093f, 0.24f + (i == 0 || i == 3 ? 0.06f : 0.0f)}, 0.08f);
    } else if (sym == "signal") {
        box(mid, {0.16f, 0.36f}, 0.06f);
        p.fill(glm::vec4(0.95f, 0.2f, 0.15f, 1), [](V q) { return sdCircle(q, V(0.5f, 0.26f), 0.08f); });
        p.fill(glm::vec4(1.0f, 0.78f, 0.1f, 1), [](V q) { return sdCircle(q, V(0.5f, 0.5f), 0.08f); });
        p.fill(glm::vec4(0.2f, 0.85f, 0.3f, 1), [](V q) { return sdCircle(q, V(0.5f, 0.74f), 0.08f); });
    } else if (sym == "flag") {
        seg({0.28f, 0.16f}, {0.28f, 0.86f}, 0.05f);
        poly({{0.3f, 0.18f}, {0.76f, 0.3f}, {0.3f, 0.46f}});
    } else {
        disc(mid, 0.2f);  // an unknown symbol: a plain dot
    }
}

PixelImage spriteRounded(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    // Radius and border are given in pixels and turned into canvas units here. Limits of half and
    // a quarter of the side keep the corners from overlapping and leave room for the inner box.
    float radius = std::clamp(recipeNumber(r, "radius", 24), 0.0f, n * 0.5f) / n;
    float border = std::clamp(recipeNumber(r, "border", 0), 0.0f, n * 0.25f) / n;
    glm::vec4 c = recipeColor(r, "color", glm::vec4(1));
    glm::vec4 bc = recipeColor(r, "borderColor", glm::vec4(0, 0, 0, 1));
    Painter p(n);
    // The border is a full box that the body then covers except for a rim. Its outline lies half a
    // pixel inside the canvas, so the soft edge is not cut off.
    if (border > 0) p.fill(bc, [=](V q) { return sdBox(q, V(0.5f), V(0.5f - 0.5f / n), radius); });
    // The inner radius shrinks by the border's width, which keeps the rim equally thick around the
    // corners.
    p.fill(c, [=](V q) { return sdBox(q, V(0.5f), V(0.5f - border - 0.5f / n), std::max(0.0f, radius - border)); });
    // In pixels: the corner and the border plus two for the soft edge. Radius 24 without a border
    // gives 26.
    p.img.slice = static_cast<int>(std::ceil((radius + border) * n)) + 2;
    // A member of a local object is not moved on return by itself; without std::move the pixels
    // would be copied.
    return std::move(p.img);
}

PixelImage spriteCircle(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    float border = std::clamp(recipeNumber(r, "border", 0), 0.0f, n * 0.25f) / n;
    glm::vec4 c = recipeColor(r, "color", glm::vec4(1));
    glm::vec4 bc = recipeColor(r, "borderColor", glm::vec4(0, 0, 0, 1));
    Painter p(n);
    // As with the rounded box, the border is a whole disc under a smaller one.
    if (border > 0) p.fill(bc, [=](V q) { return sdCircle(q, V(0.5f), 0.5f - 0.5f / n); });
    p.fill(c, [=](V q) { return sdCircle(q, V(0.5f), 0.5f - border - 0.5f / n); });
    return std::move(p.img);
}

// A circle's outline only (a highlight around a round button).
PixelImage spriteRing(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    float width = std::clamp(recipeNumber(r, "width", 8), 1.0f, n * 0.25f) / n;
    glm::vec4 c = recipeColor(r, "color", glm::vec4(1, 0.84f, 0.2f, 1));
    Painter p(n);
    // The distance to the middle line of the ring, less half its width. The line is set in by that
    // half width and half a pixel more, so the outer edge just fits the canvas.
    p.fill(c, [=](V q) { return std::abs(sdCircle(q, V(0.5f), 0.5f - width / 2 - 0.5f / n)) - width / 2; });
    return std::move(p.img);
}

// A dial's pointer from the picture's centre straight up, with its hub: turning the picture about its
// centre turns the pointer.
PixelImage spriteNeedle(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    glm::vec4 c = recipeColor(r, "color", glm::vec4(0.95f, 0.25f, 0.15f, 1));
    glm::vec4 hub = recipeColor(r, "hub", glm::vec4(0.85f, 0.85f, 0.88f, 1));
    Painter p(n);
    // The pointer goes first so that the hub covers its lower end.
    p.fill(c, [](V q) { return sdSegment(q, V(0.5f, 0.5f), V(0.5f, 0.1f), 0.022f); });
    p.fill(hub, [](V q) { return sdCircle(q, V(0.5f), 0.07f); });
    return std::move(p.img);
}

PixelImage spriteGradient(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    glm::vec4 top = recipeColor(r, "top", glm::vec4(1)), bottom = recipeColor(r, "bottom", glm::vec4(0.6f, 0.6f, 0.6f, 1));
    float radius = std::clamp(recipeNumber(r, "radius", 0), 0.0f, n * 0.5f) / n;
    PixelImage img(n, n, glm::vec4(1, 1, 1, 0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            V q((x + 0.5f) / n, (y + 0.5f) / n);
            // The colour changes with each row, so coverage goes into the alpha directly and not
            // through Painter, whose fill takes a single colour. Without a radius the shape is
            // skipped and the picture stays full to its edges.
            float a = radius > 0 ? std::clamp(0.5f - sdBox(q, V(0.5f), V(0.5f), radius) * n, 0.0f, 1.0f) : 1.0f;
            glm::vec4 c = glm::mix(top, bottom, q.y);
            img.set(x, y, glm::vec4(glm::vec3(c), c.w * a));
        }
    // The corner and two pixels more; without a radius that leaves 2.
    img.slice = static_cast<int>(radius * n) + 2;
    return img;
}

PixelImage spriteIcon(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    Painter p(n);
    // The disc depends on the key being there: a malformed colour still draws it, in the fallback
    // blue.
    if (r.contains("background")) {
        glm::vec4 bg = recipeColor(r, "background", glm::vec4(0.2f, 0.4f, 0.8f, 1));
        p.fill(bg, [=](V q) { return sdCircle(q, V(0.5f), 0.5f - 0.5f / n); });
    }
    drawSymbol(p, recipeText(r, "symbol", ""), recipeColor(r, "color", glm::vec4(1)));
    return std::move(p.img);
}

PixelImage spriteAvatar(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    glm::vec4 bg = recipeColor(r, "background", glm::vec4(0.55f, 0.75f, 0.95f, 1));
    glm::vec4 skin = recipeColor(r, "skin", glm::vec4(0.96f, 0.8f, 0.66f, 1));
    glm::vec4 hair = recipeColor(r, "hair", glm::vec4(0.3f, 0.2f, 0.12f, 1));
    glm::vec4 shirt = recipeColor(r, "shirt", glm::vec4(0.9f, 0.3f, 0.25f, 1));
    // Styles 0 to 2 draw hair; 3 matches no branch below and leaves the head bald.
    int style = recipeInt(r, "hairStyle", 0, 0, 3);
    Painter p(n);
    p.fill(bg, [=](V q) { return sdCircle(q, V(0.5f), 0.5f - 0.5f / n); });
    // The larger distance keeps only what both shapes share, so shoulders and neck end at the
    // badge's round edge. The shirt's circle, centred below the picture at y 1.08, relies on that.
    auto inside = [](float d, V q) { return std::max(d, sdCircle(q, V(0.5f), 0.49f)); };
    p.fill(shirt, [&](V q) { return inside(sdCircle(q, V(0.5f, 1.08f), 0.42f), q); });
    p.fill(skin, [&](V q) { return inside(sdBox(q, V(0.5f, 0.66f), V(0.07f, 0.08f), 0.02f), q); });
    // Long hair falls behind the head, so it is filled before the face; its fringe follows after
    // it.
    if (style == 1) p.fill(hair, [&](V q) { return inside(sdBox(q, V(0.5f, 0.5f), V(0.22f, 0.26f), 0.12f), q); });
    p.fill(skin, [](V q) { return sdCircle(q, V(0.5f, 0.43f), 0.19f); });
    // Cutting the circle at y 0.33 leaves only a cap of hair above the eyes.
    if (style == 0) p.fill(hair, [](V q) { return std::max(sdCircle(q, V(0.5f, 0.4f), 0.21f), q.y - 0.33f); });
    else if (style == 1) p.fill(hair, [](V q) { return std::max(sdCircle(q, V(0.5f, 0.42f), 0.22f), q.y - 0.32f); });
    else if (style == 2) p.fill(hair, [](V q) { return std::min(sdCircle(q, V(0.5f, 0.22f), 0.1f), std::max(sdCircle(q, V(0.5f, 0.4f), 0.2f), q.y - 0.3f)); });
    glm::vec4 ink(0.15f, 0.12f, 0.12f, 1);
    p.fill(ink, [](V q) { return std::min(sdCircle(q, V(0.43f, 0.44f), 0.022f), sdCircle(q, V(0.57f, 0.44f), 0.022f)); });
    // Angles between 0 and pi lie below the centre, as y points down, so this arc is a smile.
    p.fill(ink, [](V q) { return sdArc(q, V(0.5f, 0.47f), 0.08f, 0.018f, 0.5f, 2.64f); });
    return std::move(p.img);
}

PixelImage spriteFlag(const nlohmann::json& r) {
    // Flags are 3 to 2: the default width of 192 gives a height of 128.
    int w = recipeSize(r, 192), h = w * 2 / 3;
    std::vector<glm::vec4> colors;
    if (r.is_object() && r.contains("colors") && r["colors"].is_array())
        for (size_t i = 0; i < r["colors"].size(); ++i) {
            // Wraps the entry in an object so that recipeColor can check it. A malformed entry
            // turns white but keeps its place, so the other bands do not shift.
            nlohmann::json one = {{"c", r["colors"][i]}};
            colors.push_back(recipeColor(one, "c", glm::vec4(1)));
        }
    // From here on there is at least one colour, which colors[0] and k - 1 below depend on.
    if (colors.empty()) colors = {glm::vec4(0.1f, 0.3f, 0.7f, 1), glm::vec4(1), glm::vec4(0.8f, 0.1f, 0.1f, 1)};
    std::string layout = recipeText(r, "layout", "horizontal");
    glm::vec4 emblem = recipeColor(r, "emblem", colors.size() > 1 ? colors[1] : glm::vec4(1));
    PixelImage img(w, h);
    size_t k = colors.size();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            glm::vec4 c = colors[0];
            // Equal bands: with three colours u = 0.5 falls into band 1. The min holds the index
            // inside the list should rounding reach k.
            if (layout == "vertical") c = colors[std::min(k - 1, static_cast<size_t>(u * k))];
            else if (layout == "diagonal") c = colors[(u + v < 1.0f || k == 1) ? 0 : 1];
            else if (layout == "cross") {
                // The limits differ because u and v are fractions of unequal sides: at 192 by 128
                // the bars' half widths are 13.4 and 12.8 pixels, nearly equal. The upright stands
                // left of the centre.
                bool bar = std::abs(v - 0.5f) < 0.1f || std::abs(u - 0.36f) < 0.07f;
                c = bar && k > 1 ? colors[1] : colors[0];
            } else if (layout == "circle" || layout == "star") c = colors[0];
            else c = colors[std::min(k - 1, static_cast<size_t>(v * k))];
            img.set(x, y, c);
        }
    if (layout == "circle" || layout == "star") {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Both coordinates are divided by the height, so x runs to about 1.5 and the
                // circle and star are not stretched.
                V q((x + 0.5f) / h, (y + 0.5f) / h);  // square units over the height
                V centre(0.5f * w / h, 0.5f);
                float d = layout == "circle" ? sdCircle(q, centre, 0.28f) : sdPolygon(q, starPoints(centre, 0.3f, 0.13f, 5, 0));
                img.blend(x, y, emblem, std::clamp(0.5f - d * h, 0.0f, 1.0f));
            }
    }
    // A thin dark edge so that white flags read on white panels.
    for (int x = 0; x < w; ++x) { img.blend(x, 0, glm::vec4(0, 0, 0, 1), 0.3f); img.blend(x, h - 1, glm::vec4(0, 0, 0, 1), 0.3f); }
    // The four corner pixels belong to a row and a column, so they are darkened twice: white goes
    // to 0.7 and then to 0.49.
    for (int y = 0; y < h; ++y) { img.blend(0, y, glm::vec4(0, 0, 0, 1), 0.3f); img.blend(w - 1, y, glm::vec4(0, 0, 0, 1), 0.3f); }
    return img;
}

PixelImage spriteFace(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    glm::vec4 c = recipeColor(r, "color", glm::vec4(1.0f, 0.84f, 0.2f, 1));
    std::string mood = recipeText(r, "mood", "happy");
    glm::vec4 ink(0.25f, 0.16f, 0.08f, 1);
    Painter p(n);
    p.fill(shade(c, 0.8f), [=](V q) { return sdCircle(q, V(0.5f), 0.5f - 0.5f / n); });
    // Slightly smaller and moved up over the darker disc, which leaves a rim of 0.03 at the top
    // and 0.07 at the bottom, like a shadow from light above.
    p.fill(c, [=](V q) { return sdCircle(q, V(0.5f, 0.48f), 0.45f); });
    float eyeR = mood == "wow" ? 0.06f : 0.045f;
    p.fill(ink, [=](V q) { return std::min(sdCircle(q, V(0.36f, 0.4f), eyeR), sdCircle(q, V(0.64f, 0.4f), eyeR)); });
    if (mood == "happy") p.fill(ink, [](V q) { return sdArc(q, V(0.5f, 0.5f), 0.2f, 0.05f, 0.45f, 2.69f); });
    else if (mood == "sad") p.fill(ink, [](V q) { return sdArc(q, V(0.5f, 0.86f), 0.2f, 0.05f, 3.6f, 5.82f); });
    else if (mood == "wow") p.fill(ink, [](V q) { return sdCircle(q, V(0.5f, 0.7f), 0.08f); });
    else if (mood == "angry") {
        p.fill(ink, [](V q) { return sdSegment(q, V(0.38f, 0.72f), V(0.62f, 0.72f), 0.05f); });
        // Brows that slope down towards the middle are what sets this face apart from the plain
        // one, as both have a straight mouth.
        p.fill(ink, [](V q) { return std::min(sdSegment(q, V(0.26f, 0.27f), V(0.44f, 0.33f), 0.04f), sdSegment(q, V(0.74f, 0.27f), V(0.56f, 0.33f), 0.04f)); });
    } else p.fill(ink, [](V q) { return sdSegment(q, V(0.36f, 0.7f), V(0.64f, 0.7f), 0.05f); });
    return std::move(p.img);
}

}  // namespace

PixelImage makeTexture(const nlohmann::json& r) {
    // A recipe that is no object, or has no kind, yields empty text and ends at the white picture
    // below.
    std::string kind = recipeText(r, "kind", "");
    // One colour needs no detail, so the recipe's size is not used here.
    if (kind == "solid") return PixelImage(16, 16, recipeColor(r, "color", glm::vec4(1)));
    if (kind == "noise") {
        int n = recipeSize(r, 256);
        uint32_t seed = recipeSeed(r);
        glm::vec4 a = recipeColor(r, "color", glm::vec4(0.55f, 0.5f, 0.42f, 1));
        // Derived from the first colour, so a recipe that names only one colour still shows the
        // noise.
        glm::vec4 b = recipeColor(r, "color2", shade(a, 0.7f));
        int cells = recipeInt(r, "scale", 8, 1, 64);
        float amount = std::clamp(recipeNumber(r, "amount", 1), 0.0f, 1.0f);
        // amount limits how far the second colour comes in; 0 leaves the first colour alone.
        return paint(n, [&](float u, float v, int, int) { return glm::mix(a, b, amount * fbm(u, v, cells, 4, seed)); });
    }
    if (kind == "asphalt") return asphalt(r, false);
    if (kind == "snow_road") return asphalt(r, true);
    if (kind == "snow") return snowTexture(r);
    if (kind == "grass") return grass(r);
    if (kind == "leaves") return leaves(r, false);
    if (kind == "snow_leaves") return leaves(r, true);
    if (kind == "paint") return carPaint(r);
    if (kind == "checker") return twoColourGrid(r, glm::vec4(1), glm::vec4(0.08f, 0.08f, 0.08f, 1), 8, false);
    if (kind == "tiles") return twoColourGrid(r, glm::vec4(0.7f, 0.68f, 0.64f, 1), glm::vec4(0.6f, 0.58f, 0.55f, 1), 8, true);
    if (kind == "stripes") return stripes(r);
    if (kind == "bricks") return bricks(r);
    if (kind == "windows") return windows(r);
    if (kind == "gradient") return gradient(r, 64);
    return PixelImage(4, 4, glm::vec4(1));
}

// A paint shop swatch: the paint texture of its recipe's "paint" on a disc, with a thin rim.
PixelImage spriteSwatch(const nlohmann::json& r) {
    int n = recipeSize(r, 128);
    // Works on a copy, so the caller's recipe is unchanged when the size is set; a missing or
    // mistyped "paint" gives the default paint.
    nlohmann::json paintRecipe = r.contains("paint") && r["paint"].is_object() ? r["paint"] : nlohmann::json::object();
    // Overrides the size the paint may carry: the loop below reads the paint at the sprite's own
    // coordinates, so both pictures must be equally large.
    paintRecipe["size"] = n;
    PixelImage paint = carPaint(paintRecipe);
    glm::vec4 rim = recipeColor(r, "borderColor", glm::vec4(1, 1, 1, 0.85f));
    Painter p(n);
    p.fill(rim, [=](V q) { return sdCircle(q, V(0.5f), 0.5f - 0.5f / n); });
    PixelImage out = std::move(p.img);
    // At size 128 the paint reaches radius 59 and the rim 63.5, which leaves a rim 4.5 pixels
    // wide.
    const float inner = 0.5f - 5.0f / n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = glm::length(V((x + 0.5f) / n, (y + 0.5f) / n) - V(0.5f)) - inner;
            float k = std::clamp(0.5f - d * n, 0.0f, 1.0f);
            if (k <= 0) continue;
            glm::vec4 c = paint.get(x, y), o = out.get(x, y);
            // Mixed by hand and not with blend: the paint's own alpha is ignored, and taking the
            // larger alpha makes the disc opaque even over a half-transparent rim.
            out.set(x, y, glm::vec4(glm::mix(glm::vec3(o), glm::vec3(c), k), std::max(o.w, k)));
        }
    return out;
}

// Shares the "kind" key with makeTexture but has its own list: "gradient" here can have rounded
// corners and sets a slice, and an unknown kind is again a white 4 by 4 picture.
PixelImage makeSprite(const nlohmann::json& r) {
    std::string kind = recipeText(r, "kind", "");
    if (kind == "swatch") return spriteSwatch(r);
    if (kind == "rounded") return spriteRounded(r);
    if (kind == "circle") return spriteCircle(r);
    if (kind == "needle") return spriteNeedle(r);
    if (kind == "ring") return spriteRing(r);
    if (kind == "gradient") return spriteGradient(r);
    if (kind == "icon") return spriteIcon(r);
    if (kind == "avatar") return spriteAvatar(r);
    if (kind == "flag") return spriteFlag(r);
    if (kind == "face") return spriteFace(r);
    return PixelImage(4, 4, glm::vec4(1));
}

}  // namespace stopline::desktop
