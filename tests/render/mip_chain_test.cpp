// The smaller pictures of a mip chain made on the CPU: each pixel the linear filter's sample at its
// centre, so an even picture averages its 2 x 2 blocks and an odd one weighs its neighbours.
#include <gtest/gtest.h>

#include "render/texture_cache.h"

namespace stopline::desktop {
namespace {

TEST(MipChain, EachPixelIsTheFilteredSampleAtItsCentre) {
    struct Case {
        const char* what;
        std::vector<uint8_t> pixels;
        int width, height, channels;
        std::vector<uint8_t> half;
    } cases[] = {
        {"a 2 x 2 block averages, rounding to nearest", {10, 20, 30, 41}, 2, 2, 1, {25}},
        {"two blocks side by side stay apart", {0, 255, 100, 100, 0, 255, 100, 100}, 4, 2, 1, {128, 100}},
        {"channels are filtered each on its own", {255, 0, 0, 255, 0, 0, 255, 255}, 2, 1, 4, {128, 0, 128, 255}},
        {"an odd width samples the middle pixel", {0, 200, 40}, 3, 1, 1, {200}},
        {"five wide: centres at 0.75 and 3.25 blend neighbours", {0, 100, 200, 0, 80}, 5, 1, 1, {75, 20}},
        {"one pixel tall halves only across", {0, 100, 50, 150}, 4, 1, 1, {50, 100}},
        {"a single pixel stays itself", {77}, 1, 1, 1, {77}},
    };
    for (const Case& c : cases) EXPECT_EQ(halvePicture(c.pixels, c.width, c.height, c.channels), c.half) << c.what;
}

}  // namespace
}  // namespace stopline::desktop
