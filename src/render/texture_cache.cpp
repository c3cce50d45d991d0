#include "render/texture_cache.h"

#include "render/gpu.h"
#include "render/image_recipes.h"

namespace stopline::desktop {

TextureCache::~TextureCache() { clear(); }

const GpuTexture& TextureCache::texture(const Texture* t) {
    if (!t) return white();
    auto it = byAsset_.find(t);
    if (it != byAsset_.end()) return it->second;
    PixelImage img = makeTexture(t->recipe);
    GpuTexture g;
    g.id = uploadTexture(img, true, true);
    g.width = img.width;
    g.height = img.height;
    g.tile = textureTile(t->recipe);
    return byAsset_[t] = g;
}

const GpuTexture& TextureCache::sprite(const Sprite* s) {
    if (!s) return white();
    auto it = byAsset_.find(s);
    if (it != byAsset_.end()) return it->second;
    PixelImage img = makeSprite(s->recipe);
    GpuTexture g;
    g.id = uploadTexture(img, false, true);
    g.width = img.width;
    g.height = img.height;
    g.slice = img.slice;
    g.fill = spriteFillMethod(s->recipe);
    return byAsset_[s] = g;
}

const GpuTexture& TextureCache::builtin(const std::string& kind) {
    auto it = builtins_.find(kind);
    if (it != builtins_.end()) return it->second;
    PixelImage img = makeTexture(nlohmann::json{{"kind", kind}});
    GpuTexture g;
    g.id = uploadTexture(img, true, true);
    g.width = img.width;
    g.height = img.height;
    return builtins_[kind] = g;
}

const GpuTexture& TextureCache::white() {
    if (!white_.id) white_.id = uploadTexture(PixelImage(4, 4, glm::vec4(1)), true, false);
    return white_;
}

void TextureCache::clear() {
    for (auto& [a, g] : byAsset_) glDeleteTextures(1, &g.id);
    for (auto& [k, g] : builtins_) glDeleteTextures(1, &g.id);
    byAsset_.clear();
    builtins_.clear();
    if (white_.id) glDeleteTextures(1, &white_.id);
    white_ = {};
}

}  // namespace stopline::desktop
