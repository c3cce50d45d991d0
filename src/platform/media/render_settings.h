#pragma once
#include "platform/scene/assets.h"
#include "platform/core/color.h"

namespace stopline {
// Scene-wide looks: ambient light and sky.
struct RenderSettings {
    Color ambientLight{1, 1, 1, 1};
    Material* skybox = nullptr;
};
}  // namespace stopline
