/*
 * Builds each frame's interface as one list of textured triangles: laid-out elements first, then
 * banners, then ad and consent overlays, so later ones cover earlier ones. The constructor starts
 * baking the font; init() must follow with a GL context and comes before draw(), which collects
 * hits as it goes. Drawing helpers append vertices in reference units, a change of texture closes
 * a run, and submit() uploads the lot and draws run by run. The last whole picture is remembered,
 * so an unchanged frame draws nothing. AdOverlays tracks when an ad or consent form appeared and
 * takes presses meanwhile.
 */
#include "render/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/font.h"
#include "render/gpu.h"
#include "render/image_recipes.h"
#include "platform/services/ad_network.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_layout.h"

namespace stopline::desktop {

namespace {

// Positions arrive in reference-screen units with y upwards; uProj alone maps them to the target.
// The attribute locations must match the ones set up in init().
const char* kUiVS = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// Texture times vertex colour: a white texture gives a plain coloured area, and the font's
// white-with-coverage texture gives text in the colour of its vertices.
const char* kUiFS = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// init() describes these members to GL by offset, and draw() compares whole triangles with memcmp.
// A member that brought padding with it could make equal frames look different.
struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;
    glm::vec4 color;
};

constexpr float kW = Input::kReferenceWidth, kH = Input::kReferenceHeight;

}  // namespace

// A run of the frame's vertices drawn with one texture.
struct UiBatch {
    // first and count are in vertices, not triangles or bytes, as glDrawArrays takes them.
    // Comparing two lists of runs tells draw() whether two frames have the same structure.
    GLuint texture;
    GLint first;
    GLsizei count;
    bool operator==(const UiBatch&) const = default;
};

// A text as laid out into glyph quads, kept while the same text is drawn the same way.
struct TextKey {
    // Colour is left out on purpose of the key: it is put on the quads as they are drawn, so a
    // text that only fades or changes tint keeps its layout.
    std::string text;
    float size;
    glm::vec2 min, max;
    int align;
    bool wrap;
    bool operator==(const TextKey&) const = default;
};
// Every member that operator== compares goes into the hash, so texts differing only in box or
// alignment spread out. The last step packs align and wrap into one number: align 1 with wrap
// gives 3, without it 2.
struct TextKeyHash {
    size_t operator()(const TextKey& k) const {
        size_t h = std::hash<std::string>()(k.text);
        auto mix = [&](float f) { h = h * 1099511628211ull ^ std::hash<float>()(f); };
        mix(k.size), mix(k.min.x), mix(k.min.y), mix(k.max.x), mix(k.max.y);
        return h * 31 + static_cast<size_t>(k.align * 2 + k.wrap);
    }
};

struct UiRenderer::Impl {
    ShaderProgram program;
    GLuint vao = 0, vbo = 0;
    GLuint fontTex = 0;
    Font font;
    // The font is read and its glyphs baked while the window and the GL context are being made; this
    // is the error when that failed (empty when it worked).
    std::string fontFile = findFontFile();
    std::vector<std::vector<uint8_t>> fontChain;  // the atlas's smaller pictures, made with it
    // After everything the reading thread writes: destroyed first, it waits for the thread before
    // the font and its pictures go.
    std::future<std::string> fontBaked;
    // The frame being built: every vertex in one buffer, drawn in runs of one texture each.
    std::vector<UiVertex> verts;
    std::vector<UiBatch> batches;
    // Texture of the open run, the one new vertices will join; 0 until the frame's first
    // useTexture().
    GLuint batchTex = 0;
    // Index into verts where the open run begins; everything before it already belongs to a batch.
    size_t batchStart = 0;
    size_t bufferCapacity = 0;  // vertices the GL buffer holds
    // The last frame that was the whole picture (drawn over a cleared target): what it drew, and where.
    std::vector<UiVertex> shownVerts;
    std::vector<UiBatch> shownBatches;
    // No real target has a negative size, so -1 never matches and forces a full redraw.
    glm::ivec2 shownTarget{-1};
    GLuint shownFramebuffer = 0;
    glm::mat4 shownProj{0};
    const TextureCache* shownTextures = nullptr;
    // A GL name can be reused for another picture after textures are let go, so equal texture
    // names prove nothing unless the generation is equal too.
    uint64_t shownGeneration = 0;
    // Laid-out texts of this frame and the last one; a text not drawn for a frame is let go.
    std::unordered_map<TextKey, std::vector<GlyphQuad>, TextKeyHash> texts, lastTexts;
    // In drawing order, so where two overlap the later one is on top. Rebuilt by each draw().
    std::vector<UiHit> hits;
    // Borrowed from the current draw() call, which sets it before any helper runs; null before the
    // first one.
    TextureCache* textures = nullptr;

    // Names still 0 were never made by init() and are skipped. For the others the GL context must
    // still be current here.
    ~Impl() {
        if (vbo) glDeleteBuffers(1, &vbo);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (fontTex) glDeleteTextures(1, &fontTex);
    }

    // Ends the current run of one texture.
    void flush() {
        // An empty run leaves no batch. With one quad after the start, this stores first 0 and
        // count 6, and the next run starts at vertex 6.
        if (verts.size() == batchStart) return;
        batches.push_back({batchTex, static_cast<GLint>(batchStart), static_cast<GLsizei>(verts.size() - batchStart)});
        batchStart = verts.size();
    }
    // Sends the frame's vertices in one upload and draws its runs.
    void submit() {
        // Draws only what flush() has turned into batches, so the last run must be closed before
        // this is called.
        if (verts.empty()) return;
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const auto bytes = static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex));
        if (verts.size() > bufferCapacity) {
            // Growing at least twofold keeps reallocation rare: with room for 600 vertices, a
            // frame of 606 makes room for 1200. The buffer keeps its name, so the attribute setup
            // in the vertex array stays good.
            bufferCapacity = std::max(verts.size(), bufferCapacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bufferCapacity * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts.data());
        GLuint bound = 0;
        for (const UiBatch& b : batches) {
            if (b.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = b.texture);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
        }
    }
    void useTexture(GLuint t) {
        // Call this before adding vertices: they join whatever run is open. Closing the run first
        // matters, as flush() stores batchTex, which must still be the old texture.
        if (t != batchTex) {
            flush();
            batchTex = t;
        }
    }
    // A quad from corner a (bottom left) to b (top right); uv (u0, v0) at the top left.
    void quad(glm::vec2 a, glm::vec2 b, glm::vec2 uvTopLeft, glm::vec2 uvBottomRight, glm::vec4 c) {
        // y grows upwards but v grows downwards, so the bottom corners take the v of
        // uvBottomRight. The six vertices are two triangles sharing the diagonal from bottom left
        // to top right.
        UiVertex bl{{a.x, a.y}, {uvTopLeft.x, uvBottomRight.y}, c}, br{{b.x, a.y}, {uvBottomRight.x, uvBottomRight.y}, c};
        UiVertex tr{{b.x, b.y}, {uvBottomRight.x, uvTopLeft.y}, c}, tl{{a.x, b.y}, {uvTopLeft.x, uvTopLeft.y}, c};
        verts.insert(verts.end(), {bl, br, tr, bl, tr, tl});
    }
    // Turns the box about its centre, counterclockwise for positive angles since y points up, and
    // shows the whole picture on it.
    void rotatedQuad(glm::vec2 a, glm::vec2 b, float radians, glm::vec4 c) {
        glm::vec2 centre = (a + b) * 0.5f, h = (b - a) * 0.5f;
        float cs = std::cos(radians), sn = std::sin(radians);
        auto at = [&](glm::vec2 d) { return centre + glm::vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs); };
        UiVertex bl{at({-h.x, -h.y}), {0, 1}, c}, br{at({h.x, -h.y}), {1, 1}, c};
        UiVertex tr{at({h.x, h.y}), {1, 0}, c}, tl{at({-h.x, h.y}), {0, 0}, c};
        verts.insert(verts.end(), {bl, br, tr, bl, tr, tl});
    }
    void solid(glm::vec2 a, glm::vec2 b, glm::vec4 c) {
        useTexture(textures->whiteSprite().id);
        quad(a, b, {0, 0}, {1, 1}, c);
    }
    const GpuTexture& builtinSprite(const std::string& key, const nlohmann::json& recipe) {
        // Kept in the cache by a recipe object of our own, made once per key.
        static std::map<std::string, Sprite> own;
        // The texture cache is keyed by the sprite's address. A std::map never moves its entries
        // and this one is static, so each address stays good; a temporary Sprite would not do.
        // After the first call for a key its recipe stays, whatever is passed later, so different
        // recipes need different keys.
        Sprite& s = own[key];
        if (s.recipe.is_null()) s.recipe = recipe;
        return textures->sprite(&s);
    }
    const GpuTexture& rounded() { return builtinSprite("rounded", {{"kind", "rounded"}, {"radius", 24}}); }
    const GpuTexture& disc() { return builtinSprite("circle", {{"kind", "circle"}}); }

    // A sprite stretched over [a, b]: its `slice` corners keep their size (9-slice).
    void sprite(const GpuTexture& t, glm::vec2 a, glm::vec2 b, glm::vec4 c) {
        useTexture(t.id);
        glm::vec2 size = b - a;
        // Without a slice, or within one unit of the picture's own size in both directions, a
        // single quad does, as the corners are not stretched then.
        if (t.slice <= 0 || (size.x >= t.width - 1 && size.x <= t.width + 1 && size.y >= t.height - 1 && size.y <= t.height + 1)) {
            quad(a, b, {0, 0}, {1, 1}, c);
            return;
        }
        // Corners shrink when the box is too small for two of them: with a slice of 24, a box 200
        // by 30 gets corners of min(24, 100, 15) = 15. The uv cuts below stay at the full slice,
        // so the whole corner picture is squeezed into them instead of being cut off.
        float corner = std::min({static_cast<float>(t.slice), size.x / 2, size.y / 2});
        float u = static_cast<float>(t.slice) / t.width, v = static_cast<float>(t.slice) / t.height;
        float xs[4] = {a.x, a.x + corner, b.x - corner, b.x};
        float ys[4] = {b.y, b.y - corner, a.y + corner, a.y};  // top to bottom
        float us[4] = {0, u, 1 - u, 1};
        float vs[4] = {0, v, 1 - v, 1};
        // Nine quads, row by row from the top: ys falls while vs rises, hence ys[j + 1] as the
        // bottom of a row. All use one texture, so they stay in one run.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                quad({xs[i], ys[j + 1]}, {xs[i + 1], ys[j]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
    }

    void filledSprite(const GpuTexture& t, glm::vec2 a, glm::vec2 b, glm::vec4 c, float fill) {
        fill = std::clamp(fill, 0.0f, 1.0f);
        if (fill <= 0) return;
        // Only a full sprite keeps its 9-slice corners; a partial one below is cut from the
        // plainly stretched picture.
        if (fill >= 1) return sprite(t, a, b, c);
        useTexture(t.id);
        if (t.fill == "vertical") {
            // Fills from the bottom up. At 0.25 the quad is the lowest quarter of the box and
            // shows v from 0.75 to 1, so the picture is uncovered rather than squashed.
            float y = a.y + (b.y - a.y) * fill;
            quad(a, {b.x, y}, {0, 1 - fill}, {1, 1}, c);
        } else if (t.fill == "radial") {
            // Clockwise from the top, as a fan of thin slices.
            glm::vec2 centre = (a + b) * 0.5f, half = (b - a) * 0.5f;
            // The number of slices follows the share filled, 32 for a half, and is at least 2 so
            // that a tiny fill still has a shape.
            const int steps = std::max(2, static_cast<int>(64 * fill));
            float total = fill * 6.2831853f;
            auto point = [&](float ang) {
                glm::vec2 d(std::sin(ang), std::cos(ang));
                // The larger part of a unit vector is at least about 0.707, so this never divides
                // by zero. At 45 degrees k is about 1.414 and p becomes (1, 1), the top right
                // corner, with uv (1, 0).
                float k = 1.0f / std::max(std::abs(d.x), std::abs(d.y));  // out to the square's edge
                glm::vec2 p = d * k;
                return std::pair{centre + p * half, glm::vec2(0.5f + 0.5f * p.x, 0.5f - 0.5f * p.y)};
            };
            for (int i = 0; i < steps; ++i) {
                auto [p0, uv0] = point(total * i / steps);
                auto [p1, uv1] = point(total * (i + 1) / steps);
                verts.push_back({centre, {0.5f, 0.5f}, c});
                verts.push_back({p1, uv1, c});
                verts.push_back({p0, uv0, c});
            }
        } else {
            // Any fill name other than the two above ends up here and is cut from left to right,
            // with u ending at the same share as the box.
            float x = a.x + (b.x - a.x) * fill;
            quad(a, {x, b.y}, {0, 0}, {fill, 1}, c);
        }
    }

    void text(const std::string& s, float size, glm::vec2 a, glm::vec2 b, int align, glm::vec4 c, bool wrap = true) {
        // When the font failed to load, text is simply left out and no run is opened for it.
        if (s.empty() || !font.loaded()) return;
        useTexture(fontTex);
        TextKey key{s, size, a, b, align, wrap};
        auto it = texts.find(key);
        if (it == texts.end()) {
            // A text drawn last frame hands its quads over by move, leaving an empty list behind.
            // That is harmless, because from now on this frame finds the key in texts first.
            auto last = lastTexts.find(key);
            std::vector<GlyphQuad> glyphs = last != lastTexts.end() ? std::move(last->second) : font.layout(s, size, a, b, align, wrap);
            it = texts.emplace(std::move(key), std::move(glyphs)).first;
        }
        for (const GlyphQuad& q : it->second) quad(q.min, q.max, q.uvMin, q.uvMax, c);
    }

    void drawObject(GameObject& o, const UiElement& e, const UiInteraction& ui);
    void drawBanners(Engine& engine, const UiLayout& layout);
    void drawOverlays(Engine& engine, const AdOverlays& overlays);
    void drawConsentForm(const ConsentFormView& form);
};

void UiRenderer::Impl::drawObject(GameObject& o, const UiElement& e, const UiInteraction& ui) {
    glm::vec2 a = e.rect.min, b = e.rect.max;
    const float k = e.scale;  // design pixels to screen reference pixels
    const Button* button = o.getComponent<Button>();
    const Slider* slider = o.getComponent<Slider>();
    const InputField* field = o.getComponent<InputField>();
    glm::vec4 stateTint(1);
    // A button that can't be used wins over a pressed one: it is greyed and half transparent. The
    // tint multiplies the image's own colour.
    if (button && button->enabled()) {
        if (!button->interactable) stateTint = glm::vec4(0.78f, 0.78f, 0.78f, 0.5f);
        else if (ui.pressed == o.id()) stateTint = glm::vec4(0.72f, 0.72f, 0.72f, 1);
    }
    if (const DriveControl* held = o.getComponent<DriveControl>(); held && held->pressed && held->role != "wheel")
        stateTint = glm::vec4(0.72f, 0.72f, 0.72f, 1);  // a pedal or arrow under the finger
    if (const Image* img = o.getComponent<Image>(); img && img->enabled()) {
        // An image without a sprite becomes a plain box in its colour, through the white sprite
        // texture.
        const GpuTexture& t = img->sprite() ? textures->sprite(img->sprite()) : textures->whiteSprite();
        glm::vec4 c = img->color * stateTint;
        const DriveControl* dc = o.getComponent<DriveControl>();
        // An image turned about the screen's normal (a dial's needle) is drawn turned.
        const glm::quat& q = o.localRotation();
        // For a turn about z, the quaternion holds sin and cos of half the angle: z = w = 0.707
        // gives atan2 of 45 degrees, doubled to 90. Tiny values of z count as unturned, so
        // rounding noise doesn't take an image off the sliced or filled path.
        float turn = std::abs(q.z) > 1e-5f ? 2.0f * std::atan2(q.z, q.w) : 0.0f;
        if (dc && dc->role == "wheel" && dc->enabled()) {
            // The steering wheel turns with the drag.
            useTexture(t.id);
            // The minus makes a positive wheel value turn the picture clockwise, on top of any
            // turn of its own.
            rotatedQuad(a, b, turn - dc->wheel * 2.1f, c);
        } else if (turn != 0.0f) {
            // Turned images show their whole picture: neither slices nor fillAmount apply to them.
            useTexture(t.id);
            rotatedQuad(a, b, turn, c);
        } else if (img->fillAmount < 1.0f) {
            filledSprite(t, a, b, c, img->fillAmount);
        } else {
            sprite(t, a, b, c);
        }
    }
    if (slider && slider->enabled()) {
        // Recorded even when the slider is not interactable; being listed only says where it is.
        hits.push_back({o.id(), a, b, UiHit::Kind::Slider});
        float range = slider->maxValue - slider->minValue;
        // The value's place in its range, from 0 to 1: 2.5 in a range of 0 to 10 gives 0.25. A
        // range of zero width puts the knob at the left end instead of dividing by zero.
        float k = range != 0 ? std::clamp((slider->value() - slider->minValue) / range, 0.0f, 1.0f) : 0.0f;
        float h = b.y - a.y, cy = (a.y + b.y) / 2;
        float track = std::max(8.0f * k, h * 0.3f);
        glm::vec4 dim = slider->interactable ? glm::vec4(1) : glm::vec4(0.7f, 0.7f, 0.7f, 0.6f);
        sprite(rounded(), {a.x, cy - track / 2}, {b.x, cy + track / 2}, glm::vec4(0.12f, 0.14f, 0.18f, 0.85f) * dim);
        float x = a.x + (b.x - a.x) * k;
        // The filled part lies over the track and is left out while it would be no wider than one
        // unit.
        if (x > a.x + 1) sprite(rounded(), {a.x, cy - track / 2}, {x, cy + track / 2}, glm::vec4(0.25f, 0.7f, 1.0f, 1) * dim);
        float knob = std::max(track * 1.8f, h * 0.8f);
        useTexture(disc().id);
        quad({x - knob / 2, cy - knob / 2}, {x + knob / 2, cy + knob / 2}, {0, 0}, {1, 1}, glm::vec4(0.96f, 0.96f, 0.98f, 1) * dim);
    }
    if (field && field->enabled()) {
        hits.push_back({o.id(), a, b, UiHit::Kind::InputField});
        bool focused = ui.focusedField == o.id();
        // A field with an Image of its own was already given its background above. Otherwise a
        // coloured box with a white one 3 design pixels smaller on each side leaves a border, blue
        // while focused.
        if (!o.getComponent<Image>()) {
            sprite(rounded(), a, b, focused ? glm::vec4(0.25f, 0.6f, 1, 1) : glm::vec4(0.55f, 0.58f, 0.62f, 1));
            sprite(rounded(), a + 3.0f * k, b - 3.0f * k, glm::vec4(1, 1, 1, field->interactable ? 1.0f : 0.6f));
        }
        // While a field is being edited its text lives in the interaction state, not in the
        // component.
        std::string shown = focused ? ui.editText : field->text();
        // Half the field's height, held between 14 and 64 design pixels: at scale 1 a field 60
        // high gets size 30, and one 200 high gets 64.
        float size = std::clamp((b.y - a.y) * 0.5f, 14.0f * k, 64.0f * k);
        glm::vec2 pa = a + glm::vec2(16 * k, 0), pb = b - glm::vec2(16 * k, 0);
        if (shown.empty() && !focused) text(field->placeholder, size, pa, pb, 0, glm::vec4(0.45f, 0.45f, 0.5f, 1), false);
        else text(shown, size, pa, pb, 0, glm::vec4(0.08f, 0.08f, 0.1f, 1), false);
        // Visible for the first 0.55 of every unit of caretTime, which makes it blink. It stands
        // just after the shown text, measured with the same size.
        if (focused && std::fmod(ui.caretTime, 1.0) < 0.55) {
            float x = pa.x + font.width(shown, size) + 2;
            solid({x, (a.y + b.y) / 2 - size * 0.55f}, {x + 3, (a.y + b.y) / 2 + size * 0.55f}, glm::vec4(0.1f, 0.1f, 0.1f, 1));
        }
    }
    // An object that has an InputField skips its Text, since the field has drawn its own contents
    // above and both would overlap.
    if (const Text* t = o.getComponent<Text>(); t && t->enabled() && !field) {
        text(t->text(), t->fontSize * k, a, b, t->alignment, t->color);
    }
}

void UiRenderer::Impl::drawBanners(Engine&, const UiLayout& layout) {
    for (const ScreenRect& r : layout.banners) {
        glm::vec2 at = r.min, end = r.max, size = r.size();
        solid(at, end, glm::vec4(0.97f, 0.97f, 0.95f, 1));
        solid(at, {end.x, at.y + 3}, glm::vec4(0.7f, 0.7f, 0.7f, 1));
        solid({at.x, end.y - 3}, end, glm::vec4(0.7f, 0.7f, 0.7f, 1));
        // The badge and the line follow the banner's height up to a cap: 100 high gives a badge of
        // 42, and anything above about 105 stays at 44. With 42 the badge box ends 64.8 from the
        // left and the sponsor's line gets its space from 67.2.
        float badge = std::min(size.y * 0.42f, 44.0f);
        solid({at.x + 6, end.y - badge - 6}, {at.x + 6 + badge * 1.4f, end.y - 6}, glm::vec4(0.98f, 0.75f, 0.1f, 1));
        text("Ad", badge * 0.7f, {at.x + 6, end.y - badge - 6}, {at.x + 6 + badge * 1.4f, end.y - 6}, 1, glm::vec4(0.1f, 0.1f, 0.1f, 1));
        float line = std::min(size.y * 0.34f, 54.0f);
        text("Test Ad: a friendly sponsor", line, at + glm::vec2(badge * 1.6f, 0), end - glm::vec2(10, 0), 1,
             glm::vec4(0.15f, 0.2f, 0.35f, 1), false);
    }
}

void UiRenderer::Impl::drawOverlays(Engine& engine, const AdOverlays& ov) {
    double now = engine.time();
    // A negative time means no ad is showing.
    if (ov.adShownAt() >= 0) {
        solid({0, 0}, {kW, kH}, glm::vec4(0.04f, 0.05f, 0.09f, 0.96f));
        glm::vec2 a(kW * 0.18f, kH * 0.16f), b(kW * 0.82f, kH * 0.84f);
        sprite(builtinSprite("adcard", {{"kind", "gradient"}, {"top", {0.2f, 0.45f, 0.95f}}, {"bottom", {0.55f, 0.2f, 0.75f}}, {"radius", 28}}),
               a, b, glm::vec4(1));
        text("Advertisement", 96, {a.x, b.y - 260}, {b.x, b.y - 60}, 1, glm::vec4(1));
        std::string kind = ov.adKind;
        text(kind.empty() ? "full screen" : kind, 48, {a.x, b.y - 360}, {b.x, b.y - 260}, 1, glm::vec4(1, 1, 1, 0.85f));
        // Time until the ad may be closed. Rounding up shows 2.2 left as 3, and the count never
        // reads 0 while the button is still withheld.
        double left = AdOverlays::kAdCloseDelay - (now - ov.adShownAt());
        if (left > 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "You can close this in %d", static_cast<int>(std::ceil(left)));
            text(buf, 44, {a.x, a.y + 40}, {b.x, a.y + 140}, 1, glm::vec4(1, 1, 1, 0.9f));
        } else {
            glm::vec2 ca, cb;
            // The same box that AdOverlays::press() tests, so what is seen is what can be pressed.
            adCloseButton(ca, cb);
            useTexture(disc().id);
            quad(ca, cb, {0, 0}, {1, 1}, glm::vec4(1));
            text("X", (cb.y - ca.y) * 0.6f, ca, cb, 1, glm::vec4(0.1f, 0.1f, 0.1f, 1));
        }
    }
    if (ov.consentShownAt() >= 0) drawConsentForm(ov.consentForm);
}

void UiRenderer::Impl::drawConsentForm(const ConsentFormView& form) {
    using K = ConsentFormElement::Kind;
    solid({0, 0}, {kW, kH}, glm::vec4(0, 0, 0, 0.6f));
    const glm::vec4 ink(0.1f, 0.1f, 0.15f, 1), soft(0.25f, 0.25f, 0.3f, 1), blue(0.11f, 0.36f, 0.8f, 1);
    // Drawn in the order layout() gives them, so the panel has to come before whatever lies on it.
    for (const ConsentFormElement& e : form.layout()) {
        switch (e.kind) {
            case K::Panel: sprite(rounded(), e.min, e.max, glm::vec4(1)); break;
            case K::Title: text(e.label, 64, e.min, e.max, 1, ink); break;
            case K::Body: text(e.label, 36, e.min, e.max, 1, soft); break;
            case K::SwitchTitle: text(e.label, 40, e.min, e.max, 0, ink); break;
            case K::SwitchDetail: text(e.label, 30, e.min, e.max, 0, soft); break;
            case K::Switch: {
                sprite(rounded(), e.min, e.max, e.on ? blue : glm::vec4(0.55f, 0.57f, 0.62f, 1));
                // The knob is a disc with 8 units of margin: a switch 56 high has one 40 wide,
                // starting 48 before the right end when on and 8 after the left end when off.
                const float d = e.max.y - e.min.y - 16;
                const float x = e.on ? e.max.x - 8 - d : e.min.x + 8;
                useTexture(disc().id);
                quad({x, e.min.y + 8}, {x + d, e.min.y + 8 + d}, {0, 0}, {1, 1}, glm::vec4(1));
                text(e.on ? "On" : "Off", 28, {e.min.x - 90, e.min.y}, {e.min.x - 10, e.max.y}, 2, ink);
                break;
            }
            case K::Button:
                if (e.primary) {
                    sprite(rounded(), e.min, e.max, blue);
                    text(e.label, 40, e.min, e.max, 1, glm::vec4(1));
                } else {
                    // An outlined button is a blue box with a white one laid 5 units inside it.
                    sprite(rounded(), e.min, e.max, blue);
                    sprite(rounded(), e.min + glm::vec2(5), e.max - glm::vec2(5), glm::vec4(1));
                    text(e.label, 40, e.min, e.max, 1, blue);
                }
                break;
        }
    }
}

void UiRenderer::adCloseButton(glm::vec2& min, glm::vec2& max) {
    // A square of 90 whose top right corner lies 20 in from that of the ad card. The 0.82 and 0.84
    // repeat the card's corner in drawOverlays(), so the two must change together.
    min = {kW * 0.82f - 110, kH * 0.84f - 110};
    max = min + glm::vec2(90, 90);
}

// ------------------------------------------------------------------------------------------ overlays

void AdOverlays::update(Engine& engine) {
    AdNetwork& net = engine.adNetwork();
    auto kind = net.showingKind();
    // Only the change from hidden to showing sets the time. Setting it on every update would keep
    // restarting the close delay.
    if (kind && adShownAt_ < 0) {
        adShownAt_ = engine.time();
        adKind = std::string(adKindName(*kind));
    } else if (!kind) {
        adShownAt_ = -1;
        adKind.clear();
    }
    // The form goes back to its starting state each time it appears, so choices from an earlier
    // showing don't linger.
    if (net.consentFormShowing() && consentShownAt_ < 0) {
        consentShownAt_ = engine.time();
        consentForm.reset();
    } else if (!net.consentFormShowing()) {
        consentShownAt_ = -1;
    }
    if (unattended) {
        double now = engine.time();
        // close() comes last in the condition, so it is tried only once the delay is over. If it
        // returns false the ad still counts as showing and the next update tries again.
        if (closeAds && adShownAt_ >= 0 && now - adShownAt_ >= kAdCloseDelay && net.close()) adShownAt_ = -1;
    }
}

bool AdOverlays::press(Engine& engine, glm::vec2 p) {
    // The result says whether an overlay took the press. While one is up every press is taken, so
    // nothing underneath reacts.
    if (!modal()) return false;
    double now = engine.time();
    glm::vec2 a, b;
    // An ad takes the press before the consent form does. Pressing beside the button, or before
    // the delay is over, does nothing but is still swallowed.
    if (adShownAt_ >= 0) {
        UiRenderer::adCloseButton(a, b);
        if (now - adShownAt_ >= kAdCloseDelay && p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y) {
            engine.adNetwork().close();
            adShownAt_ = -1;
        }
        return true;
    }
    consentForm.press(engine.adNetwork(), p);
    // The press may have finished the form; noting it here hides the form at once instead of at
    // the next update().
    if (!engine.adNetwork().consentFormShowing()) consentShownAt_ = -1;
    return true;
}

// ------------------------------------------------------------------------------------------ renderer

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {
    Impl& I = *impl_;
    // May run on another thread, so it makes no GL calls, and nobody else may touch font, fontFile
    // or fontChain until init() has taken the result. The returned text is empty on success. Impl
    // lives on the heap, so the captured reference stays good.
    auto bake = [&I] {
        std::string error;
        if (I.fontFile.empty()) return std::string("DejaVuSans.ttf not found (install fonts-dejavu-core)");
        if (!I.font.load(I.fontFile, error)) return error.empty() ? std::string("no font") : error;
        I.fontChain = mipChain(I.font.coverage(), Font::kAtlasWidth, Font::kAtlasHeight, 1);
        return std::string();
    };
#ifdef __EMSCRIPTEN__
    // Deferred work starts no thread: it runs inside get(), on the thread that calls init().
    I.fontBaked = std::async(std::launch::deferred, bake);
#else
    I.fontBaked = std::async(std::launch::async, bake);
#endif
}
// Defined here because destroying the unique_ptr needs the complete Impl.
UiRenderer::~UiRenderer() = default;
const std::vector<UiHit>& UiRenderer::hits() const { return impl_->hits; }

bool UiRenderer::init(std::string& error) {
    Impl& I = *impl_;
    // Only a failing shader program makes init() fail; a missing font does not.
    if (!I.program.build(kUiVS, kUiFS, error)) return false;
    glGenVertexArrays(1, &I.vao);
    glGenBuffers(1, &I.vbo);
    glBindVertexArray(I.vao);
    // Each glVertexAttribPointer call records the buffer bound at that moment in the vertex array,
    // so this bind must come first. Drawing then needs only the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, I.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);
    // Waits here for the bake to finish. get() can be taken only once, so valid() guards a second
    // init().
    std::string fontError = I.fontBaked.valid() ? I.fontBaked.get() : std::string("the font was read already");
    if (!fontError.empty()) {
        // Text is missing then, but the game still plays.
        std::fprintf(stderr, "stopline: no text drawing: %s\n", fontError.c_str());
    } else {
        // One byte a pixel, read as white with the coverage in alpha.
        I.fontTex = uploadMipmapped(I.font.coverage(), Font::kAtlasWidth, Font::kAtlasHeight, 1, false, &I.fontChain);
        I.font.releaseCoverage();
        I.fontChain = {};
    }
    return true;
}

void UiRenderer::draw(Engine& engine, glm::ivec4 viewport, TextureCache& textures, const UiInteraction& ui,
                      const AdOverlays& overlays, glm::ivec2 target, bool wholePicture) {
    Impl& I = *impl_;
    I.textures = &textures;
    I.hits.clear();
    I.batchTex = 0;
    I.batchStart = 0;
    I.verts.clear();
    I.batches.clear();
    // Last frame's texts move to lastTexts, where text() can pick them up, and the clear() drops
    // those that went unused for a frame.
    std::swap(I.texts, I.lastTexts);
    I.texts.clear();
    // The whole target in reference pixels: backdrops fill it, the rest keeps to the reference screen.
    if (target.x <= 0 || target.y <= 0) target = {viewport.x * 2 + viewport.z, viewport.y * 2 + viewport.w};
    // The window is the target seen in reference units, with the viewport's corner at the origin.
    // A viewport 1000 pixels wide that starts 100 in puts window.min.x at a tenth of kW below
    // zero. The max() avoids dividing by an empty viewport.
    glm::vec2 perPixel(kW / std::max(1, viewport.z), kH / std::max(1, viewport.w));
    ScreenRect window{glm::vec2(-viewport.x, -viewport.y) * perPixel,
                      glm::vec2(target.x - viewport.x, target.y - viewport.y) * perPixel};
    const UiLayout& layout = UiLayout::of(engine, window);
    textures.prepareInterface(engine, layout);
    for (const UiElement& e : layout.elements)
        if (GameObject* o = engine.get(e.object)) I.drawObject(*o, e, ui);
    I.drawBanners(engine, layout);
    I.drawOverlays(engine, overlays);
    // Closes the last run; without it the frame's final texture would never reach batches.
    I.flush();
    glm::mat4 proj = glm::ortho(window.min.x, window.max.x, window.min.y, window.max.y, -1.0f, 1.0f);

    GLint framebuffer = 0;
    // The remembered picture belongs to one framebuffer, so the one the caller has bound is part
    // of the comparison.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    bool scissored = false;
    if (wholePicture) {
        // The target still shows the last whole picture drawn into it: when this one draws the same
        // runs, only the pixels under triangles that changed (where they were and where they are) are
        // drawn again; nothing at all when none changed.
        const bool sameRuns = I.shownTarget == target && I.shownFramebuffer == static_cast<GLuint>(framebuffer) &&
                              I.shownProj == proj && I.shownTextures == &textures &&
                              I.shownGeneration == textures.generation() && I.shownBatches == I.batches &&
                              I.shownVerts.size() == I.verts.size();
        // Starts as an inside-out box, so that the first changed vertex sets both ends and lo.x >
        // hi.x afterwards means nothing changed.
        glm::vec2 lo(1e30f), hi(-1e30f);
        if (sameRuns) {
            for (size_t t = 0; t + 3 <= I.verts.size(); t += 3) {
                if (std::memcmp(&I.shownVerts[t], &I.verts[t], 3 * sizeof(UiVertex)) == 0) continue;
                for (size_t k = t; k < t + 3; ++k) {
                    lo = glm::min(lo, glm::min(I.shownVerts[k].pos, I.verts[k].pos));
                    hi = glm::max(hi, glm::max(I.shownVerts[k].pos, I.verts[k].pos));
                }
            }
            if (lo.x > hi.x) return;  // the very same picture
        }
        // Remembered before the early return below as well: a change wholly off the target leaves
        // its pixels right for the new frame too.
        I.shownTarget = target;
        I.shownFramebuffer = static_cast<GLuint>(framebuffer);
        I.shownProj = proj;
        I.shownTextures = &textures;
        I.shownGeneration = textures.generation();
        I.shownBatches = I.batches;
        I.shownVerts = I.verts;
        glViewport(0, 0, target.x, target.y);
        if (sameRuns) {
            // The changed box in target pixels, a pixel wider all round for filtering.
            const glm::vec2 span = window.max - window.min, px(target);
            // With window.min.x at 0 and 1000 units over 500 pixels, a change from 101 to 203
            // covers pixels 50.5 to 101.5, rounded outwards to 50 and 102, then widened to 49 and
            // 103 and kept inside the target.
            const glm::ivec2 a = glm::max(glm::ivec2(glm::floor((lo - window.min) / span * px)) - 1, glm::ivec2(0));
            const glm::ivec2 b = glm::min(glm::ivec2(glm::ceil((hi - window.min) / span * px)) + 1, target);
            if (a.x >= b.x || a.y >= b.y) return;  // changed only off the target
            glEnable(GL_SCISSOR_TEST);
            // Scissoring limits the clear as well as the triangles. The full frame is then
            // submitted, so everything overlapping the box is blended again in the right order.
            glScissor(a.x, a.y, b.x - a.x, b.y - a.y);
            scissored = true;
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        I.shownTarget = glm::ivec2(-1);  // something else is in the picture now
    }
    glViewport(0, 0, target.x, target.y);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour is blended by source alpha, while alpha itself uses a factor of one so that an opaque
    // target stays opaque: drawing 0.5 over 1 gives 0.5 + 1 * 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    I.program.use();
    glUniformMatrix4fv(I.program.uniform("uProj"), 1, GL_FALSE, glm::value_ptr(proj));
    glUniform1i(I.program.uniform("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(I.vao);
    I.submit();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Left on, the scissor would clip the next clear and whatever is drawn after it. Depth testing
    // and face culling stay off, so later 3D drawing has to turn on what it needs.
    if (scissored) glDisable(GL_SCISSOR_TEST);
}

}  // namespace stopline::desktop
