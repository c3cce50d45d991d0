// The smaller pictures of a mip chain made on the CPU: each pixel the linear filter's sample at its
// centre, so an even picture averages its 2 x 2 blocks and an odd one weighs its neighbours; and the
// pictures made on all cores before their upload.
#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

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

// A texture whose chain stops short of 1 x 1, or whose levels are not each half the one before, is
// incomplete to GL and samples black.
TEST(MipChain, GoesDownToOnePixelHalvingEachSide) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        {5, 3, {{2, 1}, {1, 1}}},
        {4, 1, {{2, 1}, {1, 1}}},
        {1, 3, {{1, 1}}},
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width * c.height * 4));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
        const auto chain = mipChain(pixels, c.width, c.height, 4);
        ASSERT_EQ(chain.size(), c.levels.size()) << c.width << "x" << c.height;
        const std::vector<uint8_t>* above = &pixels;
        int w = c.width, h = c.height;
        for (size_t k = 0; k < chain.size(); ++k) {
            EXPECT_EQ(chain[k].size(), static_cast<size_t>(c.levels[k].first * c.levels[k].second * 4)) << c.width << "x" << c.height << " level " << k + 1;
            EXPECT_EQ(chain[k], halvePicture(*above, w, h, 4)) << c.width << "x" << c.height << " level " << k + 1;
            above = &chain[k], w = c.levels[k].first, h = c.levels[k].second;
        }
    }
}

// Pictures made on many threads reach the uploading thread in order, each whole and exactly once,
// however their making times interleave: a texture uploaded before its picture was done would show
// garbage.
TEST(MakeInParallel, EachIsUsedOnceInOrderAfterItIsMade) {
    for (size_t n : {0u, 1u, 2u, 7u, 64u}) {
        std::vector<std::vector<int>> made(n);
        std::vector<size_t> usedOrder;
        const std::thread::id caller = std::this_thread::get_id();
        bool usedElsewhere = false;
        makeInParallel(
            n,
            [&](size_t i) {
                // Uneven work, the early ones the slowest, so that later ones finish first.
                std::vector<int> v;
                for (size_t k = 0; k < (n - i) * 2000; ++k) v.push_back(static_cast<int>(k % 7));
                v.push_back(static_cast<int>(i));
                made[i] = std::move(v);
            },
            [&](size_t i) {
                if (std::this_thread::get_id() != caller) usedElsewhere = true;
                ASSERT_FALSE(made[i].empty()) << "item " << i << " used before it was made";
                EXPECT_EQ(made[i].back(), static_cast<int>(i));
                usedOrder.push_back(i);
                made[i].clear();
            });
        std::vector<size_t> expected(n);
        for (size_t i = 0; i < n; ++i) expected[i] = i;
        EXPECT_EQ(usedOrder, expected) << n << " items";
        EXPECT_FALSE(usedElsewhere) << n << " items";
    }
}

}  // namespace
}  // namespace stopline::desktop
