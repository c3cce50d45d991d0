#pragma once
// Text in DejaVu Sans: a glyph atlas baked once with stb_truetype, laid out in reference pixels.
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>


namespace stopline::desktop {

struct GlyphQuad {
    glm::vec2 min, max;      // reference pixels, y up
    glm::vec2 uvMin, uvMax;  // atlas coordinates, v down
};

class Font {
public:
    Font();
    ~Font();
    // Reads the font file; false with a message when it is missing or not a font.
    bool load(const std::string& path, std::string& error);
    bool loaded() const;
    // The glyphs' coverage, one byte a pixel, kAtlasWidth x kAtlasHeight; empty once let go.
    const std::vector<uint8_t>& coverage() const;
    // The glyphs at the bake size fill 1024 x 377: half a square, each side a power of two so that a
    // glyph's place in the atlas is exact in texture coordinates and its smaller pictures are averages
    // of whole 2 x 2 blocks. (A full square would keep 0.7 MB of empty rows in the driver.)
    static constexpr int kAtlasWidth = 1024, kAtlasHeight = 512;
    // Lets go of the coverage once it is on the GPU (layout keeps working).
    void releaseCoverage();

    float lineHeight(float size) const;
    float width(const std::string& utf8, float size) const;
    // Lays `utf8` into the box [min, max] (y up): wrapped at word boundaries to the box's width,
    // aligned 0 left, 1 centre, 2 right, and centred vertically. Explicit newlines break lines.
    std::vector<GlyphQuad> layout(const std::string& utf8, float size, glm::vec2 min, glm::vec2 max, int alignment,
                                  bool wrap = true) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes UTF-8 into code points; malformed bytes read as U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& s);

// The first font file that exists: the game's own choice first, then common system places.
std::string findFontFile();

}  // namespace stopline::desktop
