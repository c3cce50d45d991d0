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
    // The glyphs' coverage, one byte a pixel, kAtlasSize square; empty once let go.
    const std::vector<uint8_t>& coverage() const;
    static constexpr int kAtlasSize = 1024;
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
