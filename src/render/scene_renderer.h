#pragma once
// Draws the 3D world of an engine as its drawn camera sees it: sky, shadowed sun, ambient and point
// lights, meshes with their shared materials, particles and the camera's vignette.
//
// The drawn camera is the enabled Camera on an active object with the highest depth. Materials draw
// their main texture (generated from its recipe, see image_recipes.h) times their colour and the
// renderer's tint, shifted by their texture offset; a material whose recipe says "emissive": true glows
// (is not lit: lamps, brake lights). Colours with alpha below 1 are see-through.
// The sky comes from the scene's skybox material: a material whose main texture is a "gradient" gives
// its top and bottom as zenith and horizon; otherwise the material's own recipe (kind "sky") may give:
//   top, horizon, bottom   colours of the gradient (default: from the material's colour)
//   stars                  true for a night sky with stars
//   ambient                0..1, how much daylight the sky gives the scene (default: from the sky's
//                          brightness, so that a dark night sky makes a dark scene)
//   fog                    fog density per metre (default 0.004); fogColor (default: the horizon)
// The world uses x right, y up, z forward; a directional light shines along its object's forward.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "render/gpu.h"
#include "render/texture_cache.h"

namespace stopline {
class Engine;
class GameObject;
struct Material;
}  // namespace stopline

namespace stopline::desktop {

struct SkyLook {
    glm::vec3 top{0.3f, 0.5f, 0.85f}, horizon{0.75f, 0.85f, 0.95f}, bottom{0.45f, 0.45f, 0.45f};
    bool stars = false;
    float ambient = 1;
    float fog = 0.004f;
    glm::vec3 fogColor{0.75f, 0.85f, 0.95f};
};
SkyLook skyLookOf(const Material* skybox);

// Where a frame's triangles came from: the shadow map's casters, the ground's layers, the still
// meshes merged per cell (the city), and the meshes drawn one by one (what moves, and what is seen
// through); and of the still and moving ones, those drawn with their round parts coarser as they
// are far (each one's outline within half a pixel of the full shape's).
struct TriangleSplit {
    long shadow = 0, ground = 0, still = 0, moving = 0;
    long coarse = 0;
    long outside = 0;  // not drawn: of the still meshes' cells in the view, the members out of it
};

struct FrameStats {
    int drawCalls = 0;
    long triangles = 0;  // submitted by those draws, shadow map included
    TriangleSplit split;  // those triangles by where they came from
    int meshRenderers = 0;
    bool hasCamera = false;
    bool shadows = false;
    int shadowRedraws = 0;       // 1 when a shadow map was drawn again this frame
    int stillShadowRedraws = 0;  // 1 when that was the whole map, the still casters (the city) all drawn again
    long shadowTexels = 0;       // texels of the shadow map cleared or drawn into (each pass's rectangle)
    int pointLights = 0;
    int particles = 0;
    int filterPasses = 0;  // 1 when the anti-aliasing filter ran
    int batchMerges = 0;  // cells whose still meshes were merged again this frame
    // With sample counting on (setSampleCounting; desktop OpenGL only, -1 otherwise): the samples of
    // the opaque meshes that passed the depth test, each one shaded, and those of everything else the
    // 3D view drew after them (sky, see-through meshes, particles, filter, vignette). Divided by the
    // view's pixels: how many times each pixel was shaded.
    long long opaqueSamples = -1;
    long long otherSamples = -1;
};

// The player's anti-aliasing setting: the preference "AntiAliasing" (1 on, 0 off). Without it: on
// where a graphics processor draws, off on a software renderer, where the filter's full-screen pass
// costs a tenth of a frame or more (measured on llvmpipe: about 6 % at 1280 x 720, 13 % at 1920 x 1080).
// Needs the current context.
inline constexpr const char* kAntiAliasingKey = "AntiAliasing";
bool antiAliasingSetting(Engine& engine);

// The 3D view's resolution as a share of the window's pixels in each direction, for software
// renderers that cannot keep up: the preference "RenderScale" (0.5 to 1; 1 without it, the full
// picture). Below 1 the 3D view is drawn smaller and stretched; the interface keeps the full
// resolution, so its text stays sharp.
inline constexpr const char* kRenderScaleKey = "RenderScale";
inline constexpr double kLowestRenderScale = 0.5;
double renderScaleSetting(Engine& engine);
// The 3D view's size at that scale (at least one pixel each way).
glm::ivec2 scaledViewSize(int width, int height, double scale);

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    bool init(std::string& error);
    // Anti-aliasing: an edge filter over the finished 3D view (one full-screen pass; the interface
    // drawn after it stays sharp). Off by default.
    void setAntiAliasing(bool on);
    bool antiAliasing() const;
    // Counting the samples each frame shades (FrameStats), for the frame benchmark: the count is
    // waited for at the end of each frame. Off by default.
    void setSampleCounting(bool on);
    // The shadow map drawn whole every frame instead of keeping what is still right: the picture
    // the kept map must equal, to compare it with.
    void setShadowRedrawAlways(bool on);
    // Every mesh drawn with its round parts in full, however far: the picture the coarser far
    // shapes must keep, to compare them with.
    void setFullDetail(bool on);
    // Every mesh drawn with the whole mesh program, none with the plain one: the picture the plain
    // program must keep, to compare it with.
    void setFullShading(bool on);
    // Draws into the bound target of that size.
    FrameStats draw(Engine& engine, int width, int height, TextureCache& textures);
    // The 3D view at `scale` of width x height drawn into `scaled` (sized to fit), then stretched
    // into the framebuffer `into` (0: the window's own) of width x height, which is left bound.
    FrameStats drawScaled(Engine& engine, int width, int height, double scale, RenderTarget& scaled, GLuint into,
                          TextureCache& textures);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace stopline::desktop
