#pragma once
// An RGBA8 picture made on the CPU (generated textures, sprites, the font atlas, screenshots).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace stopline::desktop {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
    // Sprites: corner size in pixels that keeps its shape when the sprite is stretched (9-slice).
    int slice = 0;

    PixelImage() = default;
    PixelImage(int w, int h, glm::vec4 fill = glm::vec4(1));
    glm::vec4 get(int x, int y) const;
    void set(int x, int y, glm::vec4 c);
    // Paints c over the pixel with coverage a (0..1), source-over.
    void blend(int x, int y, glm::vec4 c, float a);
};

}  // namespace stopline::desktop
