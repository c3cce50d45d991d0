#pragma once
// GL textures for the engine's texture and sprite assets, generated from their recipes on first use.
// Assets belong to one engine: clear() when the engine changes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "render/gl.h"
#include "render/pixel_image.h"
#include "platform/scene/assets.h"

namespace stopline {
class Engine;
class UiLayout;
}

namespace stopline::desktop {

struct GpuTexture {
    GLuint id = 0;
    int width = 1, height = 1;
    float tile = 0;                    // metres per repeat (textures)
    int slice = 0;                     // corner pixels kept when stretched (sprites)
    std::string fill = "horizontal";  // how a partial fill cuts it (sprites)
    bool opaque = true;                // every pixel has full alpha
};

// True when every pixel of the picture has full alpha.
bool allOpaque(const PixelImage& img);

// The smaller pictures of a mip chain, each half the one before (rounded down, at least 1), every
// pixel the linear filter's sample at its centre, as the GPU would make them; `channels` bytes a pixel.
std::vector<uint8_t> halvePicture(const std::vector<uint8_t>& pixels, int width, int height, int channels);
// The smaller pictures of the mip chain below a picture, down to 1x1 (halvePicture in turn).
std::vector<std::vector<uint8_t>> mipChain(const std::vector<uint8_t>& pixels, int width, int height, int channels);
// A texture with its whole mip chain worked out here (drivers that draw in software pay dearly for
// making one themselves); 4 channels are RGBA, 1 is a coverage read as white with that alpha.
// `chain`: the smaller pictures when already made (mipChain), else made here.
GLuint uploadMipmapped(const std::vector<uint8_t>& pixels, int width, int height, int channels, bool repeat,
                       const std::vector<std::vector<uint8_t>>* chain = nullptr);

// make(i) for every i below n on the machine's cores, and use(i) on the calling thread in order of i,
// each once its make(i) is done (so that what is made can be let go early). make must touch nothing
// shared; use may (GL calls belong to the calling thread).
void makeInParallel(size_t n, const std::function<void(size_t)>& make, const std::function<void(size_t)>& use);

class TextureCache {
public:
    ~TextureCache();
    const GpuTexture& texture(const Texture* t);
    const GpuTexture& sprite(const Sprite* s);
    // A texture made from a recipe of that kind with its defaults ("windows", "leaves").
    const GpuTexture& builtin(const std::string& kind);
    // A white texture with the sampling of the textures it is drawn among, so that the driver can
    // shade it with the same compiled shader as them (a software renderer compiles one per kind of
    // sampling): white() is wrapped and mipmapped like a world texture, whiteSprite() clamped and
    // mipmapped like a sprite.
    const GpuTexture& white();
    const GpuTexture& whiteSprite();
    // Makes the pictures of the sprites the laid-out interface shows that are not made yet, side by
    // side on the machine's cores (a menu's first frame needs dozens), then uploads them in order.
    void prepareInterface(Engine& engine, const UiLayout& layout);
    // The same for the textures of the meshes the 3D view can show now (a level's first frame needs
    // dozens): pictures and mip chains made on the machine's cores, each uploaded as it is done.
    // Looks again only when the engine's tree changed.
    void prepareScene(Engine& engine);
    void clear();
    // True when an active, opaque interface image covers the whole reference screen, so that nothing
    // of the 3D view behind the interface can show.
    bool interfaceHidesWorld(Engine& engine);
    size_t size() const { return byAsset_.size() + builtins_.size(); }
    // Changes whenever textures are let go (their names may then be given to other pictures).
    uint64_t generation() const { return generation_; }

private:
    const GpuTexture& storeSprite(const Sprite* s, const PixelImage& img, const std::vector<std::vector<uint8_t>>* chain = nullptr);
    const GpuTexture& storeTexture(GpuTexture& slot, const nlohmann::json& recipe, const PixelImage& img,
                                   const std::vector<std::vector<uint8_t>>* chain = nullptr);
    const Engine* preparedFor_ = nullptr;
    uint64_t preparedVersion_ = 0;
    std::map<const Asset*, GpuTexture> byAsset_;
    std::map<std::string, GpuTexture> builtins_;
    GpuTexture white_, whiteSprite_;
    uint64_t generation_ = 0;
};

}  // namespace stopline::desktop
