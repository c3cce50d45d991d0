#pragma once
#include <glm/glm.hpp>

namespace stopline {
// Colours are RGBA floats in 0..1.
using Color = glm::vec4;
}  // namespace stopline
