// Recipes come from asset files: any number in them makes a picture of bounded size, never an
// integer overflow (1e30 as a size, a cell count or a style is clamped before it becomes an int).
#include <gtest/gtest.h>

#include "render/image_recipes.h"

namespace stopline::desktop {
namespace {

struct HugeRecipe {
    const char* name;
    const char* recipe;
    bool sprite;
    int size;  // the picture's width and height
};

class ImageRecipeNumbers : public ::testing::TestWithParam<HugeRecipe> {};

TEST_P(ImageRecipeNumbers, AreClampedBeforeTheyBecomeWholeNumbers) {
    const HugeRecipe& c = GetParam();
    const auto recipe = nlohmann::json::parse(c.recipe);
    const PixelImage image = c.sprite ? makeSprite(recipe) : makeTexture(recipe);
    EXPECT_EQ(image.width, c.size);
    EXPECT_EQ(image.height, c.size);
    EXPECT_EQ(image.rgba.size(), static_cast<size_t>(c.size) * static_cast<size_t>(c.size) * 4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageRecipeNumbers,
    ::testing::Values(HugeRecipe{"HugeSize", R"({"kind": "noise", "size": 1e30})", false, 1024},
                      HugeRecipe{"NegativeHugeSize", R"({"kind": "solid", "size": -1e30})", false, 16},
                      HugeRecipe{"BeyondTheFloatRange", R"({"kind": "noise", "size": 1e300})", false, 256},
                      HugeRecipe{"HugeCells", R"({"kind": "checker", "cells": 1e30, "size": 16})", false, 16},
                      HugeRecipe{"HugeRowsAndColumns", R"({"kind": "windows", "rows": 1e30, "columns": -1e30, "size": 16})", false, 16},
                      HugeRecipe{"HugeStripes", R"({"kind": "stripes", "count": 1e30, "size": 16})", false, 16},
                      HugeRecipe{"HugeSeed", R"({"kind": "noise", "seed": 1e30, "scale": 1e30, "size": 16})", false, 16},
                      HugeRecipe{"HugeHairStyle", R"({"kind": "avatar", "hairStyle": -1e30, "size": 32})", true, 32}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stopline::desktop
