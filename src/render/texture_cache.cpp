#include "render/texture_cache.h"

#include "render/gpu.h"
#include "render/image_recipes.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_layout.h"

namespace stopline::desktop {

bool allOpaque(const PixelImage& img) {
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return false;
    return true;
}

bool TextureCache::interfaceHidesWorld(Engine& engine) {
    // Only what the interface lays out is drawn, so only that can hide the world.
    for (const UiElement& e : UiLayout::of(engine).elements) {
        if (e.rect.min.x > 0 || e.rect.min.y > 0 || e.rect.max.x < Input::kReferenceWidth || e.rect.max.y < Input::kReferenceHeight)
            continue;
        GameObject* o = engine.get(e.object);
        const Image* img = o ? o->getComponent<Image>() : nullptr;
        if (!img || !img->enabled() || img->color.w < 1.0f || img->fillAmount < 1.0f) continue;
        if (const Button* b = o->getComponent<Button>(); b && b->enabled() && !b->interactable) continue;  // drawn see-through
        if (const DriveControl* dc = o->getComponent<DriveControl>(); dc && dc->enabled()) continue;  // may turn
        if (!img->sprite() || sprite(img->sprite()).opaque) return true;
    }
    return false;
}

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
    g.opaque = allOpaque(img);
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
    ++generation_;
    for (auto& [a, g] : byAsset_) glDeleteTextures(1, &g.id);
    for (auto& [k, g] : builtins_) glDeleteTextures(1, &g.id);
    byAsset_.clear();
    builtins_.clear();
    if (white_.id) glDeleteTextures(1, &white_.id);
    white_ = {};
}

}  // namespace stopline::desktop
