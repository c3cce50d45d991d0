// The glyph atlas: every glyph the game can write is packed into it, and a laid-out glyph names its
// place in the atlas in whole texels of the atlas's own width and height (a glyph read half a texel
// off, or scaled by the wrong side, is blurred or cut).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/font.h"

namespace stopline::desktop {
namespace {

TEST(FontAtlas, GlyphsSitAtWholeTexelsInsideTheAtlas) {
    const std::string file = findFontFile();
    if (file.empty()) GTEST_SKIP() << "no font file on this machine";
    Font font;
    std::string error;
    ASSERT_TRUE(font.load(file, error)) << error;
    ASSERT_EQ(font.coverage().size(), static_cast<size_t>(Font::kAtlasWidth) * Font::kAtlasHeight);
    // Letters, digits, the accented ones, the dashes and quotes, and the euro sign: every range baked.
    const std::string text = "AQgjy09@~ \xC3\xA9\xC3\x9F\xC3\xBF \xE2\x80\x94\xE2\x80\x9C \xE2\x82\xAC";
    const auto quads = font.layout(text, 48, {0, 0}, {4000, 200}, 0, false);
    ASSERT_FALSE(quads.empty());
    int lowest = 0;
    for (const GlyphQuad& q : quads) {
        for (glm::vec2 uv : {q.uvMin, q.uvMax}) {
            const float x = uv.x * Font::kAtlasWidth, y = uv.y * Font::kAtlasHeight;
            EXPECT_EQ(x, std::floor(x)) << "u " << uv.x;
            EXPECT_EQ(y, std::floor(y)) << "v " << uv.y;
            EXPECT_GE(x, 0);
            EXPECT_LE(x, Font::kAtlasWidth);
            EXPECT_GE(y, 0);
            EXPECT_LE(y, Font::kAtlasHeight);
            lowest = std::max(lowest, static_cast<int>(y));
        }
        EXPECT_LT(q.uvMin.y, q.uvMax.y);
    }
    // Something is drawn where the glyphs say they are.
    long covered = 0;
    for (int y = 0; y < lowest; ++y)
        for (int x = 0; x < Font::kAtlasWidth; ++x) covered += font.coverage()[static_cast<size_t>(y) * Font::kAtlasWidth + x] > 0;
    EXPECT_GT(covered, 0);
}

}  // namespace
}  // namespace stopline::desktop
