/*
 * Makes GPU textures from recipes and keeps them, by asset pointer or built-in kind, until clear.
 * A lookup that misses builds and uploads its picture on the spot; prepareScene and
 * prepareInterface run ahead of the lookups and build several missing ones together. The work is
 * split in two: pixels and mip levels are computed on any thread, while uploads and changes to the
 * maps stay on the calling thread, which needs the GL context. Both paths end in storeTexture or
 * storeSprite, so a prepared picture and one made on demand are stored alike.
 */
#include "render/texture_cache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string_view>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "render/gpu.h"
#include "render/image_recipes.h"
#include "platform/input/input.h"
#include "platform/media/render_components.h"
#include "render/mesh_library.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_layout.h"

namespace stopline::desktop {

// Looks at each fourth byte, the alpha. Even 254 counts as see-through, and a picture without
// pixels counts as opaque.
bool allOpaque(const PixelImage& img) {
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] != 255) return false;
    return true;
}

// Expects tightly packed rows of w * h * channels bytes. A side of 1 stays 1, and odd sides round
// down, so 5 becomes 2.
std::vector<uint8_t> halvePicture(const std::vector<uint8_t>& src, int w, int h, int channels) {
    const int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(dw) * static_cast<size_t>(dh) * static_cast<size_t>(channels));
    auto at = [&](int x, int y, int c) {
        // Clamping repeats the edge pixels, which a side of 1 relies on: its right or lower
        // neighbour would lie outside the picture.
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
        return static_cast<float>(src[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * static_cast<size_t>(channels) + static_cast<size_t>(c)]);
    };
    for (int y = 0; y < dh; ++y) {
        // The centre of the smaller pixel, in the larger picture's pixels.
        const float sy = (static_cast<float>(y) + 0.5f) * static_cast<float>(h) / static_cast<float>(dh) - 0.5f;
        const int y0 = static_cast<int>(std::floor(sy));
        const float fy = sy - static_cast<float>(y0);
        for (int x = 0; x < dw; ++x) {
            // From 4 to 2 pixels, x = 0 lands at 0.5 and averages pixels 0 and 1 equally. From 5
            // to 2 it lands at 0.75 and leans towards pixel 1.
            const float sx = (static_cast<float>(x) + 0.5f) * static_cast<float>(w) / static_cast<float>(dw) - 0.5f;
            const int x0 = static_cast<int>(std::floor(sx));
            const float fx = sx - static_cast<float>(x0);
            for (int c = 0; c < channels; ++c) {
                const float top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
                const float bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
                const float v = top * (1 - fy) + bottom * fy;
                out[(static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    static_cast<uint8_t>(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f));
            }
        }
    }
    return out;
}

// Returns the levels below full size, down to 1x1: an 8x2 picture gives 4x1, 2x1 and 1x1, and a
// 1x1 picture gives none. The full-size pixels are not copied in.
std::vector<std::vector<uint8_t>> mipChain(const std::vector<uint8_t>& pixels, int w, int h, int channels) {
    std::vector<std::vector<uint8_t>> chain;
    while (w > 1 || h > 1) {
        // The new level is complete before push_back runs, so the reference to chain.back() is no
        // longer in use if the vector moves.
        chain.push_back(halvePicture(chain.empty() ? pixels : chain.back(), w, h, channels));
        w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    return chain;
}

// Uploads the full picture and each level down to 1x1. A given chain must come from the same
// pixels and size, as its levels are used unchecked; without one they are computed here. The
// caller owns the returned id, and the texture is left bound.
GLuint uploadMipmapped(const std::vector<uint8_t>& pixels, int w, int h, int channels, bool repeat,
                       const std::vector<std::vector<uint8_t>>* chain) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are packed without padding. With GL's default alignment of 4, a one-channel picture
    // whose width is no multiple of 4 would be read askew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool rgba = channels == 4;
    if (!rgba) {
        // A one-channel picture reads as white with that channel as its alpha.
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R + i, swizzle[i]);
    }
    std::vector<uint8_t> level;
    const std::vector<uint8_t>* cur = &pixels;
    for (int lod = 0;; ++lod) {
        glTexImage2D(GL_TEXTURE_2D, lod, rgba ? GL_RGBA8 : GL_R8, w, h, 0, rgba ? GL_RGBA : GL_RED, GL_UNSIGNED_BYTE, cur->data());
        // The loop must reach 1x1: with a mipmap filter, a texture with missing levels is
        // incomplete and does not sample properly.
        if (w == 1 && h == 1) break;
        if (chain) {
            // The chain starts at half size, so its entry 0 is level 1.
            cur = &(*chain)[static_cast<size_t>(lod)];
        } else {
            // cur may point at level itself; the smaller picture is finished before the assignment
            // replaces it.
            level = halvePicture(*cur, w, h, channels);
            cur = &level;
        }
        w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Nearest mip level: trilinear filtering costs software renderers dearly for little gain here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    return t;
}

// Calls make for each index on any thread and in any order, and use on the calling thread in
// rising order, once that index is made. So make must not touch shared state without care, while
// use may call GL.
void makeInParallel(size_t n, const std::function<void(size_t)>& make, const std::function<void(size_t)>& use) {
#ifdef __EMSCRIPTEN__
    for (size_t i = 0; i < n; ++i) make(i), use(i);
#else
    std::atomic<size_t> next{0};
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[n]);
    for (size_t i = 0; i < n; ++i) done[i] = false;
    auto takeOne = [&] {
        // The atomic counter hands each index to exactly one thread.
        const size_t i = next++;
        if (i >= n) return false;
        make(i);
        // The release store pairs with the acquire load in the loop below, so what make wrote is
        // visible before use reads it.
        done[i].store(true, std::memory_order_release);
        done[i].notify_one();
        return true;
    };
    // The calling thread works too, so at most n - 1 helpers, one fewer than the cores, and never
    // above 7: 3 pictures on 8 cores get 2. hardware_concurrency may return 0, which the max turns
    // into no helpers, and the calling thread then makes everything.
    const size_t helpers = n < 2 ? 0 : std::min<size_t>({n - 1, std::max(1u, std::thread::hardware_concurrency()) - 1, 7});
    std::vector<std::thread> threads;
    for (size_t k = 0; k < helpers; ++k) threads.emplace_back([&] { while (takeOne()) {} });
    for (size_t i = 0; i < n; ++i) {
        // This thread makes pictures too while the one it needs next is not done.
        while (!done[i].load(std::memory_order_acquire))
            if (!takeOne()) done[i].wait(false, std::memory_order_acquire);
        use(i);
    }
    // The helpers use this function's local variables by reference, so they must end before it
    // returns.
    for (std::thread& t : threads) t.join();
#if defined(__GLIBC__)
    // What the helpers freed is given back now (in a heap of their own, unless the process keeps
    // one heap for all threads as the window does), or it stays on top of whatever the frame
    // allocates next.
    if (helpers > 0) malloc_trim(0);
#endif
#endif
}

namespace {

// A picture with its smaller levels, passed from the thread that made it to the one that uploads
// it.
struct MadePicture {
    PixelImage img;
    std::vector<std::vector<uint8_t>> chain;
};

}  // namespace

// Looks for one element that covers the whole reference screen and is certainly opaque. Several
// elements that cover it only together do not count, and a doubtful case gives false, so the world
// is still drawn.
bool TextureCache::interfaceHidesWorld(Engine& engine) {
    // Only what the interface lays out is drawn, so only that can hide the world.
    const UiLayout& layout = UiLayout::of(engine);
    // Runs before the loop so that missing sprites are made together, not one at a time by the
    // sprite call below.
    prepareInterface(engine, layout);
    for (const UiElement& e : layout.elements) {
        if (e.rect.min.x > 0 || e.rect.min.y > 0 || e.rect.max.x < Input::kReferenceWidth || e.rect.max.y < Input::kReferenceHeight)
            continue;
        GameObject* o = engine.get(e.object);
        const Image* img = o ? o->getComponent<Image>() : nullptr;
        // A tint with alpha below 1 or a partly filled image lets the world show through.
        if (!img || !img->enabled() || img->color.w < 1.0f || img->fillAmount < 1.0f) continue;
        if (const Button* b = o->getComponent<Button>(); b && b->enabled() && !b->interactable) continue;  // drawn see-through
        if (const DriveControl* dc = o->getComponent<DriveControl>(); dc && dc->enabled()) continue;  // may turn
        // An image without a sprite is a plain rectangle, opaque once its tint has passed the
        // check above.
        if (!img->sprite() || sprite(img->sprite()).opaque) return true;
    }
    return false;
}

// Deletes GL textures, so the context must still be current when the cache is destroyed.
TextureCache::~TextureCache() { clear(); }

// The key is the asset's address, so a recipe changed after the first use has no effect until
// clear.
const GpuTexture& TextureCache::texture(const Texture* t) {
    if (!t) return white();
    auto it = byAsset_.find(t);
    if (it != byAsset_.end()) return it->second;
    return storeTexture(byAsset_[t], t->recipe, makeTexture(t->recipe));
}

const GpuTexture& TextureCache::storeTexture(GpuTexture& g, const nlohmann::json& recipe, const PixelImage& img,
                                             const std::vector<std::vector<uint8_t>>* chain) {
    // Textures repeat beyond their edges; storeSprite passes false, so that a sprite's opposite
    // edges do not bleed into each other.
    g.id = uploadMipmapped(img.rgba, img.width, img.height, 4, true, chain);
    g.width = img.width;
    g.height = img.height;
    g.tile = textureTile(recipe);
    return g;
}

void TextureCache::prepareScene(Engine& engine) {
    // Does nothing until the engine or its hierarchy version changes. A texture that comes into
    // use in between is made by its first lookup.
    if (preparedFor_ == &engine && preparedVersion_ == engine.hierarchyVersion()) return;
    preparedFor_ = &engine;
    preparedVersion_ = engine.hierarchyVersion();
    // What the 3D view would ask for: a material's texture, else the model's own kind of texture.
    std::vector<const Texture*> textures;
    std::vector<const char*> kinds;
    for (const Component* c : engine.instancesOf(*typeInfoOf<MeshRenderer>())) {
        if (c->isDestroyed() || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        const auto* mr = static_cast<const MeshRenderer*>(c);
        const Texture* t = mr->material ? mr->material->mainTexture : nullptr;
        if (t) {
            // Each texture is listed once, since a second entry would be built and uploaded again
            // into the same slot.
            if (!byAsset_.count(t) && std::find(textures.begin(), textures.end(), t) == textures.end()) textures.push_back(t);
        } else if (const char* kind = modelFallbackTexture(modelNamed(mr->mesh))) {
            // Kinds are compared by their text, because equal names may sit at different
            // addresses.
            if (!builtins_.count(kind) && std::find_if(kinds.begin(), kinds.end(), [&](const char* k) { return std::string_view(k) == kind; }) == kinds.end())
                kinds.push_back(kind);
        }
    }
    const size_t n = textures.size() + kinds.size();
    if (n < 2) return;  // made when drawn
    std::vector<nlohmann::json> recipes(kinds.size());
    for (size_t k = 0; k < kinds.size(); ++k) recipes[k] = nlohmann::json{{"kind", kinds[k]}};
    // One index runs over both lists, textures first: with 3 textures and 2 kinds, index 3 is the
    // first kind.
    auto recipeOf = [&](size_t i) -> const nlohmann::json& { return i < textures.size() ? textures[i]->recipe : recipes[i - textures.size()]; };
    std::vector<MadePicture> made(n);
    makeInParallel(
        n,
        [&](size_t i) {
            made[i].img = makeTexture(recipeOf(i));
            made[i].chain = mipChain(made[i].img.rgba, made[i].img.width, made[i].img.height, 4);
        },
        [&](size_t i) {
            GpuTexture& slot = i < textures.size() ? byAsset_[textures[i]] : builtins_[kinds[i - textures.size()]];
            storeTexture(slot, recipeOf(i), made[i].img, &made[i].chain);
            // Frees the pixels as soon as they are uploaded, so that not all pictures are held
            // until the end.
            made[i] = MadePicture{};
        });
}

const GpuTexture& TextureCache::sprite(const Sprite* s) {
    if (!s) return white();
    auto it = byAsset_.find(s);
    if (it != byAsset_.end()) return it->second;
    return storeSprite(s, makeSprite(s->recipe));
}

const GpuTexture& TextureCache::storeSprite(const Sprite* s, const PixelImage& img, const std::vector<std::vector<uint8_t>>* chain) {
    GpuTexture g;
    g.id = uploadMipmapped(img.rgba, img.width, img.height, 4, false, chain);
    g.width = img.width;
    g.height = img.height;
    g.slice = img.slice;
    g.fill = spriteFillMethod(s->recipe);
    // Worked out once here, while the pixels are at hand, for interfaceHidesWorld to read later.
    g.opaque = allOpaque(img);
    // The assignment yields the entry in the map, so the returned reference is not to the local g.
    return byAsset_[s] = g;
}

void TextureCache::prepareInterface(Engine& engine, const UiLayout& layout) {
    std::vector<const Sprite*> missing;
    for (const UiElement& e : layout.elements) {
        const GameObject* o = engine.get(e.object);
        const Image* img = o ? o->getComponent<Image>() : nullptr;
        const Sprite* s = img && img->enabled() ? img->sprite() : nullptr;
        // Sprites already cached are passed over, so once all are made a call costs only this walk
        // over the layout.
        if (s && !byAsset_.count(s) && std::find(missing.begin(), missing.end(), s) == missing.end()) missing.push_back(s);
    }
    if (missing.size() < 2) return;  // made when drawn
    // A recipe is read only, and a picture is made from its recipe alone.
    std::vector<MadePicture> made(missing.size());
    makeInParallel(
        missing.size(),
        [&](size_t i) {
            made[i].img = makeSprite(missing[i]->recipe);
            made[i].chain = mipChain(made[i].img.rgba, made[i].img.width, made[i].img.height, 4);
        },
        [&](size_t i) {
            storeSprite(missing[i], made[i].img, &made[i].chain);
            made[i] = MadePicture{};
        });
}

// Uses the same map and the same one-setting recipe as prepareScene, so a kind prepared there is
// found here.
const GpuTexture& TextureCache::builtin(const std::string& kind) {
    auto it = builtins_.find(kind);
    if (it != builtins_.end()) return it->second;
    const nlohmann::json recipe{{"kind", kind}};
    return storeTexture(builtins_[kind], recipe, makeTexture(recipe));
}

const GpuTexture& TextureCache::white() {
    // An id of 0 means not made yet. clear sets it back to 0, so the next call makes the texture
    // again.
    if (!white_.id) white_.id = uploadMipmapped(PixelImage(4, 4, glm::vec4(1)).rgba, 4, 4, 4, true);
    return white_;
}

// The same white picture as white, but clamped at the edges instead of repeating.
const GpuTexture& TextureCache::whiteSprite() {
    if (!whiteSprite_.id) whiteSprite_.id = uploadMipmapped(PixelImage(4, 4, glm::vec4(1)).rgba, 4, 4, 4, false);
    return whiteSprite_;
}

// After this, ids and references taken from the cache earlier must not be used. The cache itself
// stays usable and makes each texture again when it is asked for.
void TextureCache::clear() {
    ++generation_;
    for (auto& [a, g] : byAsset_) glDeleteTextures(1, &g.id);
    for (auto& [k, g] : builtins_) glDeleteTextures(1, &g.id);
    byAsset_.clear();
    builtins_.clear();
    for (GpuTexture* w : {&white_, &whiteSprite_}) {
        if (w->id) glDeleteTextures(1, &w->id);
        *w = {};
    }
}

}  // namespace stopline::desktop
