// The PNG writer that screenshots go through, fed a few rows at a time: its file decodes to exactly
// the pixels given (and to what the whole-picture encoder it replaced made of them), whatever the
// size and however the rows come; a wrong use or a path that cannot be written leaves no file.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render/png_writer.h"

namespace stopline::desktop {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Decoded decode(const std::string& file) {
    Decoded d;
    int n = 0;
    if (stbi_uc* px = stbi_load(file.c_str(), &d.width, &d.height, &n, 4)) {
        d.rgba.assign(px, px + static_cast<size_t>(d.width) * d.height * 4);
        stbi_image_free(px);
    }
    return d;
}

// Bands of rows that each of the five row filters encodes best (same as the row before, as the
// pixel to the left, as the one above, the mean of left and above, the nearest of the three), and
// see-through noise, so that every filter is chosen somewhere and a fault in any of them shows.
std::vector<uint8_t> picture(int w, int h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    uint32_t noise = 12345;
    auto at = [&](int x, int y, int ch) -> int { return x < 0 || y < 0 ? 0 : p[(static_cast<size_t>(y) * w + x) * 4 + ch]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                noise = noise * 1664525u + 1013904223u;
                const int small = static_cast<int>(noise >> 30);  // 0..3
                int v = 0;
                switch (y % 6) {
                    case 0: v = 90 + ch; break;                                      // flat
                    case 1: v = at(x - 1, y, ch) + 5 + small; break;                  // across
                    case 2: v = at(x, y - 1, ch) + small; break;                      // down
                    case 3: v = (at(x - 1, y, ch) + at(x, y - 1, ch)) / 2 + small; break;  // mean
                    case 4: v = at(x - 1, y, ch) + at(x, y - 1, ch) - at(x - 1, y - 1, ch) + (small == 0); break;
                    default: v = static_cast<int>(noise >> 24); break;                // noise, alpha too
                }
                p[(static_cast<size_t>(y) * w + x) * 4 + ch] = static_cast<uint8_t>(v);
            }
    return p;
}

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("stopline_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(PngWriterTest, DecodesToThePixelsGivenWhateverTheSizeAndStrips) {
    struct Case {
        int width, height;
        std::vector<int> strips;  // rows per call, repeated until the picture is done
    } cases[] = {
        {1, 1, {1}},
        {3, 2, {1}},
        {17, 5, {2, 3}},
        {31, 33, {32}},    // a strip longer than what is left
        {640, 3, {3}},     // wide: rows longer than a deflate block
        {129, 257, {1, 7, 64}},
        {1280, 720, {32}},  // a screenshot's size, read back in 32-row strips
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::vector<uint8_t> pixels = picture(c.width, c.height);
        const std::string file = path(what + ".png"), old = path(what + "_whole.png");
        std::string error;
        PngWriter png;
        ASSERT_TRUE(png.open(file, c.width, c.height, error)) << what << ": " << error;
        size_t k = 0;
        for (int top = 0; top < c.height; ++k) {
            const int rows = std::min(c.strips[k % c.strips.size()], c.height - top);
            ASSERT_TRUE(png.addRows(&pixels[static_cast<size_t>(top) * c.width * 4], rows, error)) << what << ": " << error;
            top += rows;
        }
        ASSERT_TRUE(png.close(error)) << what << ": " << error;
        const Decoded got = decode(file);
        EXPECT_EQ(got.width, c.width) << what;
        EXPECT_EQ(got.height, c.height) << what;
        EXPECT_TRUE(got.rgba == pixels) << what << ": the decoded pixels differ from those given";
        ASSERT_TRUE(stbi_write_png(old.c_str(), c.width, c.height, 4, pixels.data(), c.width * 4));
        EXPECT_TRUE(got.rgba == decode(old).rgba) << what << ": differs from the whole-picture encoder's";
    }
}

TEST_F(PngWriterTest, AWrongUseFailsAndLeavesNoFile) {
    const std::vector<uint8_t> pixels = picture(4, 3);
    std::string error;
    {
        PngWriter png;
        EXPECT_FALSE(png.open(path("empty.png"), 0, 3, error));
        EXPECT_FALSE(png.open(path("flat.png"), 4, 0, error));
        EXPECT_FALSE(fs::exists(path("empty.png")) || fs::exists(path("flat.png")));
    }
    {
        PngWriter png;
        error.clear();
        EXPECT_FALSE(png.open(path("no/such/folder.png"), 4, 3, error));
        EXPECT_NE(error.find("no/such/folder.png"), std::string::npos) << error;
    }
    {
        // Rows past the picture's height.
        PngWriter png;
        ASSERT_TRUE(png.open(path("over.png"), 4, 3, error));
        ASSERT_TRUE(png.addRows(pixels.data(), 2, error));
        EXPECT_FALSE(png.addRows(pixels.data(), 2, error));
        EXPECT_FALSE(fs::exists(path("over.png")));
        EXPECT_FALSE(png.close(error));
    }
    {
        // Closed with rows missing.
        PngWriter png;
        ASSERT_TRUE(png.open(path("short.png"), 4, 3, error));
        ASSERT_TRUE(png.addRows(pixels.data(), 2, error));
        error.clear();
        EXPECT_FALSE(png.close(error));
        EXPECT_NE(error.find("2 of 3 rows"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(path("short.png")));
    }
    {
        // Given up on before closing: the writer goes and so does its file.
        { PngWriter png;
          ASSERT_TRUE(png.open(path("dropped.png"), 4, 3, error));
          ASSERT_TRUE(png.addRows(pixels.data(), 3, error)); }
        EXPECT_FALSE(fs::exists(path("dropped.png")));
    }
    {
        // One writer used again for a second file after a failure.
        PngWriter png;
        ASSERT_TRUE(png.open(path("first.png"), 4, 3, error));
        EXPECT_FALSE(png.addRows(pixels.data(), 4, error));
        ASSERT_TRUE(png.open(path("again.png"), 4, 3, error));
        ASSERT_TRUE(png.addRows(pixels.data(), 3, error));
        ASSERT_TRUE(png.close(error)) << error;
        EXPECT_TRUE(decode(path("again.png")).rgba == pixels);
    }
}

}  // namespace
}  // namespace stopline::desktop
