#include "render/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/cell_batch.h"
#include "render/image_recipes.h"
#include "render/mesh_detail.h"
#include "platform/scene/engine.h"
#include "platform/media/render_components.h"
#include "platform/media/drawn_camera.h"
#include "platform/services/pref_store.h"

namespace stopline::desktop {

namespace {

constexpr int kMaxPointLights = 8;
constexpr int kShadowSize = 2048;
constexpr float kShadowRadius = 45.0f;
// The light's box follows the camera in steps: it moves on when the place it should be centred on
// is this far from its centre (so the city's shadows are not drawn again every frame of a drive).
constexpr float kShadowStep = 6.0f;
// The heights the shadow map holds. Its depth is a caster's height, not its distance from a point
// of the box: the same wherever the box is, so depths kept from earlier boxes agree with new ones.
constexpr float kShadowLow = -10.0f, kShadowHigh = 200.0f;
constexpr int kStillFrames = 30;
// Meshes still for this many frames are merged into their cell's batches (a walker waiting at a
// crossing is not: merging again costs more than it saves for a short stop).
constexpr int kBatchFrames = 120;
constexpr float kCellSize = 40.0f;
// The ground's layers are flat and cheap to transform: merged over larger cells, for fewer draws.
constexpr float kGroundCellSize = 160.0f;
// The depth of the bands the opaque meshes are drawn in, near to far (see the opaque pass).
constexpr float kOrderBand = 40.0f;

const char* kMeshVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in float aLook;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
// The material's values are read here, not per pixel: the fragment stage's values then stay the same
// from one mesh to the next, and a software renderer keeps one copy of them for all.
uniform vec4 uColor;        // the material's colour and the renderer's tint
uniform int uHasMaterial;
uniform int uEmissive;      // the material glows: its parts are not lit
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;       // what the part's texture is multiplied by (or its colour): the same at its every corner
flat out int vLook;         // 0 material, 1 fixed, 2 glass, 3 glow, 4 material glow
void main() {
    vLook = int(aLook + 0.5);
    bool material = vLook == 0 || vLook == 4;
    vColor = material ? (uHasMaterial != 0 ? uColor : aColor * uColor) : aColor;
    if (vLook == 0 && uEmissive != 0) vLook = 4;
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(uNormalMat * aNormal);
    vUv = aUv * uUvScale + uUvOffset;
    gl_Position = uViewProj * w;
}
)";

// Built twice: as it is, and with PLAIN defined for the draws that have no glass, nothing glowing
// and no lamp in reach (most of a lesson by day). A software renderer shades every branch of a
// 4x4 block whatever each pixel takes, so the plain program leaves out what those draws never take.
// Both keep the cut-out test, though no draw of a lesson by day cuts anything out: without it
// llvmpipe took a fifth more processor time a frame in lesson 1 (it tests depth early either way,
// but writes it early only without the test, and shaded more).
const char* kMeshFS = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
flat in int vLook;          // as in the vertex stage, a glowing material's parts as material glow
uniform sampler2D uTex;
uniform sampler2DShadow uShadow;
uniform mat4 uLightVP;      // from the world into the shadow map's box (below)
uniform vec3 uAmbient;
uniform int uSunOn;
uniform int uShadowOn;
uniform vec3 uSunDir;       // the way the light travels
uniform vec3 uSunColor;
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform float uFog;
uniform float uShadowTexel;
uniform vec2 uShadowWrap;   // where the box's lower corner lies in the wrapped map
uniform float uShadowBias;  // the bias below is reckoned along the sun's rays: this turns it into height
out vec4 fragColor;

// The place in the shadow map's box (0..1 across it) and the depth by height (0..1), reckoned here
// from the world position rather than handed on from the corners (fewer values for the driver to set
// up per triangle). The map holds the box wrapped around: its lower corner is at uShadowWrap of the map.
float sunShadow(vec3 n) {
    if (uShadowOn == 0) return 1.0;
    vec3 p = (uLightVP * vec4(vWorld, 1.0)).xyz;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float bias = uShadowBias * (0.0015 + 0.003 * (1.0 - max(dot(n, -uSunDir), 0.0)));
    // One filtered tap blends 2 x 2 texels; software renderers pay dearly for more.
    return texture(uShadow, vec3(p.xy + uShadowWrap, p.z - bias));
}

void main() {
    bool material = vLook == 0 || vLook == 4;
    vec4 base = material ? texture(uTex, vUv) * vColor : vColor;
    if (base.a < 0.35) discard;
    vec3 rgb;
#ifndef PLAIN
    if (vLook >= 3) {
        rgb = base.rgb;
    } else
#endif
    {
        // The side seen is lit: a sheet seen from below, or any face however its triangles are wound
        // (the view's mirror turns which of them the rasteriser calls front).
        vec3 n = normalize(vNormal);
        if (dot(n, uCamPos - vWorld) < 0.0) n = -n;
        vec3 light = uAmbient * (0.75 + 0.25 * n.y);  // a little sky light from above
        if (uSunOn != 0) {
            float ndl = max(dot(n, -uSunDir), 0.0);
            light += uSunColor * ndl * sunShadow(n);
        }
#ifndef PLAIN
        for (int i = 0; i < uPointCount; ++i) {
            vec3 d = uPointPos[i] - vWorld;
            float dist = length(d);
            if (dist >= uPointRange[i]) continue;  // most pixels are far from most lamps
            float att = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
            att *= att;
            light += uPointColor[i] * att * (0.35 + 0.65 * max(dot(n, d / max(dist, 1e-4)), 0.0));
        }
#endif
        rgb = base.rgb * light;
#ifndef PLAIN
        if (vLook == 2) {
            vec3 v = normalize(uCamPos - vWorld);
            float fres = pow(1.0 - max(dot(n, v), 0.0), 3.0);
            rgb += vec3(0.35) * fres * (uAmbient + 0.2) + 0.06 * uAmbient;
        }
#endif
    }
    float dist = length(uCamPos - vWorld);
    float fog = 1.0 - exp(-uFog * dist);
    rgb = mix(rgb, uFogColor, clamp(fog, 0.0, 1.0));
    fragColor = vec4(rgb, base.a);
}
)";

const char* kDepthVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightVP;
void main() { gl_Position = uLightVP * uModel * vec4(aPos, 1.0); }
)";

const char* kDepthFS = R"(#version 330 core
void main() {}
)";

const char* kSkyVS = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
    vDir = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing else was drawn
}
)";

const char* kSkyFS = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform int uStars;
uniform int uSunOn;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 45.164))) * 43758.5453); }
void main() {
    vec3 dir = normalize(vDir);
    float h = dir.y;
    vec3 c = h > 0.0 ? mix(uHorizon, uTop, pow(clamp(h, 0.0, 1.0), 0.6)) : mix(uHorizon, uBottom, clamp(-h * 4.0, 0.0, 1.0));
    if (uSunOn != 0) {
        float s = max(dot(dir, -uSunDir), 0.0);
        c += uSunColor * (pow(s, 900.0) * 4.0 + pow(s, 12.0) * 0.18);
    }
    if (uStars != 0 && h > 0.05) {
        vec3 cell = floor(dir * 220.0);
        float r = hash(cell);
        if (r > 0.996) c += vec3(0.8) * (r - 0.996) * 250.0 * smoothstep(0.05, 0.3, h);
    }
    fragColor = vec4(c, 1.0);
}
)";

const char* kPointVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aSize;
uniform mat4 uViewProj;
uniform float uPixelsPerMetre;
out vec4 vColor;
void main() {
    gl_Position = uViewProj * vec4(aPos, 1.0);
    gl_PointSize = clamp(aSize * uPixelsPerMetre / max(gl_Position.w, 0.1), 1.0, 64.0);
    vColor = aColor;
}
)";

const char* kPointFS = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec2 q = gl_PointCoord * 2.0 - 1.0;
    float r = dot(q, q);
    if (r > 1.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * (1.0 - r * r));
}
)";

const char* kVignetteVS = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kVignetteFS = R"(#version 330 core
in vec2 vUv;
uniform vec4 uColor;
uniform float uIntensity;
out vec4 fragColor;
void main() {
    float d = length((vUv - 0.5) * vec2(1.0, 0.8)) * 1.7;
    float a = smoothstep(0.35, 1.05, d) * clamp(uIntensity * 1.6, 0.0, 1.0);
    fragColor = vec4(uColor.rgb, a * uColor.a);
}
)";

// The edge filter that smooths the stairs of the 3D view's edges, from a pixel and its four
// neighbours read as they are (unfiltered reads: a software renderer pays for each filtered one):
// where the brightness around a pixel varies enough to show a stair, the pixel is blended with its
// neighbour across the edge, by how much it stands out from the four (a lone step of a stair the
// most, a pixel along a straight edge little). Flat areas keep their pixel as it is.
const char* kEdgeVS = R"(#version 330 core
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* kEdgeFS = R"(#version 330 core
uniform sampler2D uScene;
out vec4 fragColor;
float brightness(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uScene, 0) - 1;
    vec3 c = texelFetch(uScene, p, 0).rgb;
    vec3 n = texelFetch(uScene, min(p + ivec2(0, 1), last), 0).rgb;
    vec3 s = texelFetch(uScene, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 e = texelFetch(uScene, min(p + ivec2(1, 0), last), 0).rgb;
    vec3 w = texelFetch(uScene, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    float bc = brightness(c), bn = brightness(n), bs = brightness(s), be = brightness(e), bw = brightness(w);
    float lo = min(bc, min(min(bn, bs), min(be, bw)));
    float hi = max(bc, max(max(bn, bs), max(be, bw)));
    // Across an edge that runs left to right the brightness changes from north to south.
    bool across = abs(bn + bs - 2.0 * bc) >= abs(be + bw - 2.0 * bc);
    vec3 a = across ? n : e, b = across ? s : w;
    float ba = across ? bn : be, bb = across ? bs : bw;
    vec3 other = abs(ba - bc) >= abs(bb - bc) ? a : b;
    float k = clamp(abs(0.25 * (bn + bs + be + bw) - bc) / max(hi - lo, 1e-4), 0.0, 1.0);
    k = min(0.5, 1.2 * k * k * (3.0 - 2.0 * k));
    // Below this contrast there is no visible stair.
    fragColor = vec4(hi - lo < max(0.04, hi * 0.125) ? c : mix(c, other, k), 1.0);
}
)";

struct Batch;

struct DrawItem {
    const void* key;  // its MeshRenderer
    const Model* modelDef;
    glm::mat4 model;
    glm::vec3 centre;  // bounding sphere in the world
    float radius;
    const Material* material;
    glm::vec4 tint;
    glm::vec3 objectScale;
    bool castShadows;
    float viewDepth;
    int stillFrames = 0;           // frames its pose has been the same
    const Batch* batch = nullptr;  // set: stands for that batch of still meshes, in world space
    bool moved = false;            // its pose changed since it was first seen
};

// Still meshes of one cell of the city that look alike (material, tint, texture), merged into one
// mesh in world space at the time they were found still: one draw instead of one per mesh.
struct Batch {
    BatchMesh mesh;
    std::vector<BatchMember> members;  // in the frame's order
    DrawItem look;  // the first member, with the batch's bounds
};

struct PointLightData {
    glm::vec3 pos;
    glm::vec3 color;
    float range;
    float distance;
};

struct ParticleVertex {
    glm::vec3 pos;
    glm::vec4 color;
    float size;
};

float hash01(uint32_t a, uint32_t b) {
    uint32_t h = a * 374761393u + b * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / 16777215.0f;
}

float luminance(glm::vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// A rectangle of texels of the light's view, [x0, x1) x [y0, y1), in texels from the light's own
// origin (not the map's: the map holds them wrapped).
struct TexelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    bool meets(const TexelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    TexelRect operator&(const TexelRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool operator==(const TexelRect&) const = default;
};

int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The sun's view for one direction of its light: where a point of the world falls across the light,
// in shadow texels, and its depth, by height. Made in double precision so that each matrix made from
// it is the same whatever the box (a texel is drawn alike by every pass that draws it).
struct SunView {
    glm::dvec3 across{1, 0, 0}, up{0, 1, 0};  // per metre, in texels
    explicit SunView(glm::vec3 sunDir) {
        glm::dvec3 f = glm::normalize(glm::dvec3(sunDir));
        glm::dvec3 worldUp = std::abs(f.y) > 0.99 ? glm::dvec3(0, 0, 1) : glm::dvec3(0, 1, 0);
        glm::dvec3 s = glm::normalize(glm::cross(f, worldUp));
        double perMetre = kShadowSize / (2.0 * kShadowRadius);
        across = s * perMetre;
        up = glm::cross(s, f) * perMetre;
    }
    glm::dvec2 texel(glm::vec3 p) const { return {glm::dot(across, glm::dvec3(p)), glm::dot(up, glm::dvec3(p))}; }
    // x = (texel.x - ox) * scale - shift, y likewise, z from height: depth * zScale + zShift,
    // depth 0 at kShadowHigh, 1 at kShadowLow.
    glm::mat4 matrix(glm::dvec2 origin, double scale, double shift, double zScale, double zShift) const {
        glm::dmat4 m(0.0);
        for (int c = 0; c < 3; ++c) m[c][0] = across[c] * scale, m[c][1] = up[c] * scale;
        m[3][0] = -origin.x * scale - shift;
        m[3][1] = -origin.y * scale - shift;
        double span = static_cast<double>(kShadowHigh) - kShadowLow;
        m[1][2] = -zScale / span;
        m[3][2] = kShadowHigh / span * zScale + zShift;
        m[3][3] = 1;
        return glm::mat4(m);
    }
    // Into the map as drawn: the texels of the square [k * size, (k + 1) * size) across the viewport.
    glm::mat4 drawn(glm::ivec2 k) const {
        return matrix(glm::dvec2(k) * static_cast<double>(kShadowSize), 2.0 / kShadowSize, 1.0, 2.0, -1.0);
    }
    // For reading the map: 0..1 over the box whose lower corner is at texel `origin`.
    glm::mat4 reading(glm::ivec2 origin) const { return matrix(glm::dvec2(origin), 1.0 / kShadowSize, 0.0, 1.0, 0.0); }
};

}  // namespace

SkyLook skyLookOf(const Material* sky) {
    SkyLook look;
    if (!sky) return look;
    const auto& r = sky->recipe;
    glm::vec3 base = glm::vec3(sky->color);
    bool ownColours = r.is_object() && (r.contains("horizon") || r.contains("top"));
    if (!ownColours && sky->mainTexture && recipeText(sky->mainTexture->recipe, "kind", "") == "gradient") {
        // A sky drawn as a gradient texture: its top is the zenith, its bottom the horizon.
        const auto& t = sky->mainTexture->recipe;
        look.top = glm::vec3(recipeColor(t, "top", glm::vec4(look.top, 1))) * base;
        look.horizon = glm::vec3(recipeColor(t, "bottom", glm::vec4(look.horizon, 1))) * base;
    } else {
        look.horizon = glm::vec3(recipeColor(r, "horizon", glm::vec4(ownColours ? look.horizon : base, 1)));
        look.top = glm::vec3(recipeColor(r, "top", glm::vec4(ownColours ? look.top : base * glm::vec3(0.55f, 0.7f, 0.95f), 1)));
    }
    look.bottom = glm::vec3(recipeColor(r, "bottom", glm::vec4(look.horizon * 0.6f, 1)));
    look.stars = r.is_object() && r.contains("stars") && r["stars"].is_boolean() && r["stars"].get<bool>();
    float bright = luminance(look.horizon * 0.6f + look.top * 0.4f);
    look.ambient = std::clamp(recipeNumber(r, "ambient", std::clamp(bright * 1.5f, 0.15f, 1.0f)), 0.0f, 1.0f);
    look.fog = std::clamp(recipeNumber(r, "fog", 0.004f), 0.0f, 0.5f);
    look.fogColor = glm::vec3(recipeColor(r, "fogColor", glm::vec4(look.horizon, 1)));
    return look;
}

// The mesh program in one of its variants, with its uniform locations and the lamps it has bound.
struct MeshProgram {
    ShaderProgram program;
    GLint uModel, uNormalMat, uViewProj, uLightVP, uUvScale, uUvOffset, uTex, uShadow, uColor, uHasMaterial, uEmissive, uAmbient, uSunOn,
        uShadowOn, uSunDir, uSunColor, uPointCount, uPointPos, uPointColor, uPointRange, uCamPos, uFogColor, uFog,
        uShadowTexel, uShadowWrap, uShadowBias;
    uint32_t boundLights = ~0u;
    // The values last given to it in this frame: a value a draw shares with the one before is not
    // given again (each change makes the driver take in the program's uniforms anew).
    struct Given {
        bool any = false;
        glm::mat4 model;
        glm::vec4 color;
        glm::vec2 uvScale, offset;
        int hasMaterial, emissive;
    } given;
    bool build(std::string& error, const std::string& defines = "") {
        if (!program.build(kMeshVS, kMeshFS, error, defines)) return false;
        GLuint p = program.id();
        auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
        uModel = u("uModel"), uNormalMat = u("uNormalMat"), uViewProj = u("uViewProj"), uLightVP = u("uLightVP");
        uUvScale = u("uUvScale"), uUvOffset = u("uUvOffset"), uTex = u("uTex"), uShadow = u("uShadow");
        uColor = u("uColor"), uHasMaterial = u("uHasMaterial"), uEmissive = u("uEmissive"), uAmbient = u("uAmbient"), uSunOn = u("uSunOn");
        uShadowOn = u("uShadowOn"), uSunDir = u("uSunDir"), uSunColor = u("uSunColor");
        uPointCount = u("uPointCount"), uPointPos = u("uPointPos"), uPointColor = u("uPointColor");
        uPointRange = u("uPointRange"), uCamPos = u("uCamPos"), uFogColor = u("uFogColor"), uFog = u("uFog");
        uShadowTexel = u("uShadowTexel"), uShadowWrap = u("uShadowWrap"), uShadowBias = u("uShadowBias");
        return true;
    }
};

struct SceneRenderer::Impl {
    MeshProgram mesh, plainMesh;  // plainMesh: kMeshFS with PLAIN
    ShaderProgram depth, sky, points, vignette, edge;
    bool antiAliasing = false;
    RenderTarget aaTarget;  // the 3D view before the edge filter, while anti-aliasing is on
    std::map<const Model*, std::unique_ptr<GpuMesh>> baked;  // one mesh per model, made on first use
    std::unordered_map<const GpuMesh*, VertexLooks> looksOf;  // of each mesh in baked and casterMeshes
    const GpuMesh& meshOf(const Model* m) {
        auto& slot = baked[m];
        if (!slot) {
            slot = std::make_unique<GpuMesh>();
            const MeshData data = withoutEmptyTriangles(bakeModel(*m));
            slot->upload(data);
            looksOf[slot.get()] = vertexLooks(data.vertices);
        }
        return *slot;
    }
    // The shapes the shadow maps are drawn with: round parts coarser, as a shadow texel is wider
    // than what that leaves out; the picture draws them for meshes far enough (coarseSag).
    std::map<const Model*, std::unique_ptr<GpuMesh>> casterMeshes;
    const GpuMesh& casterMeshOf(const Model* m) {
        auto& slot = casterMeshes[m];
        if (!slot) {
            slot = std::make_unique<GpuMesh>();
            const MeshData data = withoutEmptyTriangles(bakeModel(*m, Detail::Coarse));
            slot->upload(data);
            looksOf[slot.get()] = vertexLooks(data.vertices);
        }
        return *slot;
    }
    // The sun's shadows: one map over a square of the sun's view (the box) that follows the camera in
    // steps. A texel's place in the map is its place in the sun's view wrapped around the map, and
    // its depth is a height, so when the box steps on what it still covers is kept and only the
    // strips that came into it are drawn. The still casters (the city) stay drawn; the moving ones
    // (cars, walkers) are drawn over them in their own rectangles, which are drawn again from the
    // still casters when they move on. The map is drawn whole when the sun turns, or when the
    // still casters changed over more than half of it.
    ShadowMap shadow;
    struct Caster {
        const void* key;  // its MeshRenderer
        const Model* modelDef;
        glm::mat4 model;
        TexelRect rect;      // the texels it may cover
        bool fresh = false;  // came or moved since the map was drawn
        bool operator==(const Caster& o) const { return key == o.key && modelDef == o.modelDef && model == o.model; }
    };
    std::vector<Caster> still, moving;            // this frame's casters in the box, by key
    std::vector<Caster> drawnStill, drawnMoving;  // those the map holds
    std::vector<TexelRect> regions;               // this frame's rectangles drawn again from the still casters
    TexelRect box, drawnBox;                      // the box now and the one the map holds
    glm::vec3 boxCentre{0}, boxSunDir{0}, drawnSunDir{0};
    bool boxValid = false, mapValid = false;
    bool redrawAlways = false;  // the whole map every frame: the picture to compare the kept one with
    // How long each object's pose has been the same, and whether it ever changed: a caster that
    // never moved or is still for kStillFrames is drawn with the still ones.
    struct Pose {
        glm::mat4 model;
        int stillFrames;
        uint32_t seen;
        bool moved = false;
    };
    std::unordered_map<const void*, Pose> poses;
    // The batches of each cell of the ground, and the still meshes they were made of.
    struct Cell {
        // What the batches were made of, in the frame's order: a mesh that moved, changed its
        // material or tint, came or went makes the cell merged again.
        struct Member {
            const Model* modelDef;
            glm::mat4 model;
            const Material* material;
            glm::vec4 tint;
            // The material's paint as merged: a material may change its colour, offset or texture later
            // (a cell's members are grouped by texture, and their paint is in the vertices).
            glm::vec4 color{1};
            glm::vec2 offset{0};
            const void* texture = nullptr;
            bool operator==(const Member&) const = default;
        };
        std::vector<Member> members;
        std::vector<std::unique_ptr<Batch>> batches;
        uint32_t seen = 0;
    };
    std::map<std::array<int, 3>, Cell> cells;
    std::vector<DrawItem> batchItems;  // this frame's batches as draw items
    std::vector<IndexRange> ranges;    // what a batch draws of its members
    bool fullDetail = false;           // every mesh drawn with its round parts in full
    bool fullShading = false;          // every mesh drawn with the whole mesh program
    // Still meshes of a cell are merged by texture: what else tells their looks apart (the material's
    // colour and the tint, the texture offset, a glowing material) goes into their vertices.
    struct LookKey {
        GLuint texture;
        // Ground shapes are merged per layer (their height), apart from the rest: the layers are
        // drawn from the top one down.
        bool ground;
        float layer;
        bool operator<(const LookKey& o) const { return std::tie(texture, ground, layer) < std::tie(o.texture, o.ground, o.layer); }
    };
    // How a member is painted, put into its merged vertices: its material parts take `color` (times
    // their own where the mesh has no material, as the shader does), their uvs the offset, and
    // those of a glowing material glow.
    struct Paint {
        glm::vec2 uvScale;
        glm::vec4 color;
        glm::vec2 offset;
        bool glows;
        bool hasMaterial;
    };
    // The members of a cell merged by look: positions and normals in world space, uvs scaled, each
    // vertex painted (Paint).
    template <class KeyOf, class PaintOf>
    std::vector<std::unique_ptr<Batch>> mergeCell(const std::vector<const DrawItem*>& members, KeyOf keyOf, PaintOf paintOf) {
        struct Group {
            std::vector<MeshVertex> vertices;
            std::vector<uint32_t> full, coarse;  // the members' indices at each detail
            std::vector<BatchMember> members;
            const DrawItem* first = nullptr;
        };
        std::map<LookKey, Group> groups;
        // A member's mesh placed in the world: its vertices added, its indices to `into`.
        auto append = [](Group& g, std::vector<uint32_t>& into, const MeshData& src, const DrawItem& it, const Paint& paint) {
            glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it.model)));
            auto base = static_cast<uint32_t>(g.vertices.size());
            constexpr auto material = static_cast<float>(PartLook::Material), materialGlow = static_cast<float>(PartLook::MaterialGlow);
            for (MeshVertex v : src.vertices) {
                v.position = glm::vec3(it.model * glm::vec4(v.position, 1));
                v.normal = glm::normalize(normalMat * v.normal);
                v.uv = v.uv * paint.uvScale + paint.offset;
                if (v.look == material || v.look == materialGlow) {
                    v.color = paint.hasMaterial ? paint.color : v.color * paint.color;
                    if (paint.glows) v.look = materialGlow;
                }
                g.vertices.push_back(v);
            }
            const size_t firstIndex = into.size();
            for (uint32_t i : src.indices) into.push_back(base + i);
            if (glm::determinant(glm::mat3(it.model)) < 0) {
                // A mirrored member: turned over, so that its faces wind as the others' do.
                for (size_t v = base; v < g.vertices.size(); ++v) g.vertices[v].normal = -g.vertices[v].normal;
                for (size_t i = firstIndex; i + 2 < into.size(); i += 3) std::swap(into[i + 1], into[i + 2]);
            }
            return IndexRange{static_cast<uint32_t>(firstIndex), static_cast<uint32_t>(into.size() - firstIndex)};
        };
        for (const DrawItem* it : members) {
            Group& g = groups[keyOf(*it)];
            if (!g.first) g.first = it;
            const Paint paint = paintOf(*it);
            BatchMember m{it->centre, it->radius, coarseSag(*it->modelDef, it->model), {}, {}};
            m.full = append(g, g.full, cpuMeshOf(it->modelDef), *it, paint);
            if (m.sag > 0) {
                m.coarse = append(g, g.coarse, cpuCoarseMeshOf(it->modelDef), *it, paint);
            } else {
                // The same triangles among the coarse ones, so that a far cell is one run.
                m.coarse = {static_cast<uint32_t>(g.coarse.size()), m.full.count};
                g.coarse.insert(g.coarse.end(), g.full.begin() + m.full.first, g.full.begin() + m.full.first + m.full.count);
            }
            g.members.push_back(m);
        }
        std::vector<std::unique_ptr<Batch>> out;
        for (auto& [key, group] : groups) {
            auto b = std::make_unique<Batch>();
            const auto coarseFrom = static_cast<uint32_t>(group.full.size());
            for (BatchMember& m : group.members) m.coarse.first += coarseFrom;
            group.full.insert(group.full.end(), group.coarse.begin(), group.coarse.end());
            b->mesh.upload(group.vertices, group.full);
            b->members = std::move(group.members);
            b->look = *group.first;
            b->look.model = glm::mat4(1);
            b->look.centre = b->mesh.boundsCentre();
            b->look.radius = b->mesh.boundsRadius();
            b->look.batch = b.get();
            out.push_back(std::move(b));
        }
        return out;
    }
    std::map<const Model*, MeshData> cpuMeshes, cpuCoarseMeshes;  // the models' meshes, for merging
    const MeshData& cpuMeshOf(const Model* m) {
        auto [it, fresh] = cpuMeshes.try_emplace(m);
        if (fresh) it->second = withoutEmptyTriangles(bakeModel(*m));
        return it->second;
    }
    const MeshData& cpuCoarseMeshOf(const Model* m) {
        auto [it, fresh] = cpuCoarseMeshes.try_emplace(m);
        if (fresh) it->second = withoutEmptyTriangles(bakeModel(*m, Detail::Coarse));
        return it->second;
    }
    uint32_t frameNo = 0;
    const Engine* posesOf = nullptr;
    // Per material: whether its recipe says it glows (asked once a frame, not for every draw).
    std::map<const Material*, bool> glowing;
    bool glows(const Material* m) {
        auto [it, fresh] = glowing.try_emplace(m, false);
        if (fresh)
            it->second = m->recipe.is_object() && m->recipe.contains("emissive") && m->recipe["emissive"].is_boolean() &&
                         m->recipe["emissive"].get<bool>();
        return it->second;
    }
    GLuint emptyVao = 0, pointVao = 0, pointVbo = 0;
    // Sample counting: one query over the opaque meshes, one over the rest of the view.
    bool countSamples = false;
    GLuint sampleQueries[2] = {0, 0};
    bool countingSamples() const {
#ifdef GL_SAMPLES_PASSED
        return countSamples && !glIsEs();
#else
        return false;
#endif
    }
    void beginSamples(int which) {
#ifdef GL_SAMPLES_PASSED
        if (!countingSamples()) return;
        if (!sampleQueries[0]) glGenQueries(2, sampleQueries);
        glBeginQuery(GL_SAMPLES_PASSED, sampleQueries[which]);
#else
        (void)which;
#endif
    }
    long long endSamples(int which) {
#ifdef GL_SAMPLES_PASSED
        if (!countingSamples()) return -1;
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint64 n = 0;
        glGetQueryObjectui64v(sampleQueries[which], GL_QUERY_RESULT, &n);
        return static_cast<long long>(n);
#else
        (void)which;
        return -1;
#endif
    }
    std::vector<DrawItem> items;
    std::vector<ParticleVertex> particles;


    bool init(std::string& error) {
        // The other programs are built when first drawn with: a view without a sky, particles,
        // anti-aliasing or a vignette never compiles theirs.
        if (!mesh.build(error) || !plainMesh.build(error, "#define PLAIN\n")) return false;
        depth.prepare(kDepthVS, kDepthFS);
        sky.prepare(kSkyVS, kSkyFS);
        points.prepare(kPointVS, kPointFS);
        vignette.prepare(kVignetteVS, kVignetteFS);
        edge.prepare(kEdgeVS, kEdgeFS);
        glGenVertexArrays(1, &emptyVao);
        glGenVertexArrays(1, &pointVao);
        glGenBuffers(1, &pointVbo);
        glBindVertexArray(pointVao);
        glBindBuffer(GL_ARRAY_BUFFER, pointVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, pos)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), reinterpret_cast<void*>(offsetof(ParticleVertex, size)));
        glBindVertexArray(0);
        return true;
    }

    ~Impl() {
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
        if (pointVao) glDeleteVertexArrays(1, &pointVao);
        if (pointVbo) glDeleteBuffers(1, &pointVbo);
        if (sampleQueries[0]) glDeleteQueries(2, sampleQueries);
    }

    // Snow falls in a box that travels with the camera; each flake's place is a function of time, so
    // the effect needs no state and looks the same in every run.
    void addSnow(glm::vec3 cam, double time, glm::vec4 color) {
        const int flakes = 2600;
        const glm::vec3 box(70, 30, 70);
        for (int i = 0; i < flakes; ++i) {
            auto id = static_cast<uint32_t>(i);
            float speed = 1.6f + 1.4f * hash01(id, 3);
            glm::vec3 p(hash01(id, 1) * box.x, hash01(id, 2) * box.y, hash01(id, 4) * box.z);
            float t = static_cast<float>(time);
            p.y -= t * speed;
            p.x += std::sin(t * 0.7f + i) * 0.6f + t * 0.4f;
            glm::vec3 origin = cam - box * 0.5f + glm::vec3(0, 4, 0);
            glm::vec3 rel = p - origin;
            rel = rel - box * glm::floor(rel / box);
            particles.push_back({origin + rel, glm::vec4(glm::vec3(color), 0.9f * color.w), 0.09f});
        }
    }

    void addBurst(const ParticleSystem& ps, glm::vec3 origin, double now, uint32_t seed) {
        float dur = std::max(ps.duration, 0.05f);
        float age = static_cast<float>(now - ps.startedAt());
        if (ps.loop) age = std::fmod(age, dur);
        if (age < 0 || age > dur) return;
        float k = age / dur;
        const bool confetti = ps.effect == "confetti", smoke = ps.effect == "smoke";
        const int count = confetti ? 120 : smoke ? 40 : 70;
        static const glm::vec4 palette[5] = {{1, 0.3f, 0.3f, 1}, {1, 0.85f, 0.2f, 1}, {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.4f, 1}, {1, 0.5f, 1, 1}};
        for (int i = 0; i < count; ++i) {
            auto id = static_cast<uint32_t>(i);
            float a = hash01(id, seed) * 6.2831853f, up = hash01(id, seed + 1);
            glm::vec3 dir(std::cos(a) * (1 - up * 0.5f), 0.4f + up, std::sin(a) * (1 - up * 0.5f));
            float speed = smoke ? 0.8f : 4.0f + 5.0f * hash01(id, seed + 2);
            glm::vec3 p = origin + dir * speed * age;
            if (!smoke) p.y -= 4.9f * age * age * (confetti ? 0.3f : 1.0f);
            else p.y += age * 1.5f;
            glm::vec4 c = confetti ? palette[i % 5] : ps.color;
            c.w *= 1 - k;
            particles.push_back({p, c, smoke ? 0.4f + k * 1.2f : 0.18f});
        }
    }
};

bool antiAliasingSetting(Engine& engine) { return engine.prefs().getInt(kAntiAliasingKey, glIsSoftware() ? 0 : 1) != 0; }

double renderScaleSetting(Engine& engine) {
    double s = engine.prefs().getFloat(kRenderScaleKey, 1.0f);
    return std::isfinite(s) ? std::clamp(s, kLowestRenderScale, 1.0) : 1.0;
}

glm::ivec2 scaledViewSize(int width, int height, double scale) {
    return {std::max(1, static_cast<int>(std::lround(width * scale))), std::max(1, static_cast<int>(std::lround(height * scale)))};
}

FrameStats SceneRenderer::drawScaled(Engine& engine, int width, int height, double scale, RenderTarget& scaled, GLuint into,
                                     TextureCache& textures) {
    const glm::ivec2 size = scaledViewSize(width, height, scale);
    scaled.resize(size.x, size.y);
    scaled.bind();
    FrameStats stats = draw(engine, size.x, size.y, textures);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      size == glm::ivec2(width, height) ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, into);
    glViewport(0, 0, width, height);
    return stats;
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;
bool SceneRenderer::init(std::string& error) { return impl_->init(error); }
void SceneRenderer::setAntiAliasing(bool on) { impl_->antiAliasing = on; }
bool SceneRenderer::antiAliasing() const { return impl_->antiAliasing; }
void SceneRenderer::setSampleCounting(bool on) { impl_->countSamples = on; }
void SceneRenderer::setShadowRedrawAlways(bool on) { impl_->redrawAlways = on; }
void SceneRenderer::setFullDetail(bool on) { impl_->fullDetail = on; }
void SceneRenderer::setFullShading(bool on) { impl_->fullShading = on; }

FrameStats SceneRenderer::draw(Engine& engine, int width, int height, TextureCache& textures) {
    Impl& R = *impl_;
    FrameStats stats;
    R.glowing.clear();  // materials belong to the engine, which may be a new one

    // ---- gather what the frame shows
    const DrawnCamera drawn = drawnCamera(engine);
    const GameObject* camObj = drawn.object;  // nullptr while the view is held
    const Light* sun = nullptr;
    const GameObject* sunObj = nullptr;
    std::vector<PointLightData> lights;
    std::vector<std::pair<const ParticleSystem*, const GameObject*>> systems;
    struct Renderable {
        const MeshRenderer* r;
        const GameObject* o;
    };
    std::vector<Renderable> renderables;
    // By the engine's type ids (none of these types has subtypes), not by dynamic casts.
    const TypeInfo* meshType = typeInfoOf<MeshRenderer>();
    const TypeInfo* lightType = typeInfoOf<Light>();
    const TypeInfo* particlesType = typeInfoOf<ParticleSystem>();
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            const TypeInfo* type = &c->type();
            if (type == meshType) renderables.push_back({static_cast<const MeshRenderer*>(c.get()), &o});
            else if (type == lightType) {
                auto* l = static_cast<const Light*>(c.get());
                if (l->kind == "directional") {
                    if (!sun) sun = l, sunObj = &o;
                } else {
                    lights.push_back({o.position(), glm::vec3(l->color) * l->intensity, std::max(l->range, 0.1f), 0});
                }
            } else if (type == particlesType) {
                auto* ps = static_cast<const ParticleSystem*>(c.get());
                if (ps->isPlaying()) systems.push_back({ps, &o});
            }
        }
    });

    const RenderSettings& rs = engine.renderSettings();
    SkyLook sky = skyLookOf(rs.skybox);
    glm::vec3 ambient = glm::vec3(rs.ambientLight) * (rs.skybox ? sky.ambient : 1.0f) * 0.55f;

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glm::vec4 clear = drawn.background;
    glClearColor(clear.x, clear.y, clear.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!drawn) return stats;
    stats.hasCamera = true;
    // The shadow map (8 MB) at the first view drawn: a menu whose panels hide the world needs none.
    if (!R.shadow.texture()) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        R.shadow.create(kShadowSize);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    }
    // With anti-aliasing the view is drawn apart and filtered into the bound target at the end.
    GLint outerFbo = 0;
    const bool filtered = R.antiAliasing;
    if (filtered) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outerFbo);
        R.aaTarget.resize(width, height);
        R.aaTarget.bind();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // ---- camera: the world is left-handed (z forward), GL looks down -z: flip z after the inverse.
    glm::vec3 camPos = drawn.position;
    glm::quat camRot = drawn.rotation;
    glm::mat4 camWorld = glm::translate(glm::mat4(1), camPos) * glm::mat4_cast(camRot);
    glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(camWorld);
    float aspect = static_cast<float>(width) / std::max(1, height);
    float nearClip = std::max(drawn.nearClip, 0.01f), farClip = std::max(drawn.farClip, nearClip + 1);
    glm::mat4 proj = glm::perspective(glm::radians(std::clamp(drawn.fieldOfView, 5.0f, 170.0f)), aspect, nearClip, farClip);
    glm::mat4 viewProj = proj * view;
    glm::vec3 camFwd = camRot * glm::vec3(0, 0, 1);

    // ---- draw list
    R.items.clear();
    for (auto& [mr, o] : renderables) {
        const Model& model = modelNamed(mr->mesh);
        glm::mat4 world = o->worldMatrix();
        glm::vec3 scale = o->lossyScale();
        bool isCar = mr->mesh.rfind("car", 0) == 0;  // "car" and the garage's "car_..." bodies
        const GpuMesh& mesh = R.meshOf(&model);
        glm::vec3 centre(world * glm::vec4(mesh.boundsCentre(), 1));
        float grow = std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2]))});
        R.items.push_back({mr, &model, world, centre, mesh.boundsRadius() * grow, mr->material, mr->tint, scale,
                           mr->castShadows && !model.ground, glm::dot(centre - camPos, camFwd)});
        if (isCar && sky.ambient < 0.5f && static_cast<int>(lights.size()) < 64) {
            // Headlights light the road ahead at night.
            glm::vec3 ahead = glm::vec3(world * glm::vec4(0, 1.0f, 7.0f, 1));
            lights.push_back({ahead, glm::vec3(1.0f, 0.95f, 0.8f) * 1.3f, 11.0f, 0});
        }
        ++stats.meshRenderers;
    }
    // How long each mesh's pose has been the same.
    if (R.posesOf != &engine) R.poses.clear(), R.cells.clear(), R.posesOf = &engine;
    const uint32_t frame = ++R.frameNo;
    for (auto& it : R.items) {
        auto [pose, fresh] = R.poses.try_emplace(it.key, Impl::Pose{it.model, 0, frame});
        if (!fresh) {
            if (pose->second.model == it.model) ++pose->second.stillFrames;
            else pose->second.model = it.model, pose->second.stillFrames = 0, pose->second.moved = true;
            pose->second.seen = frame;
        }
        it.stillFrames = pose->second.stillFrames;
        it.moved = pose->second.moved;
    }
    if (frame % 64 == 0) std::erase_if(R.poses, [frame](const auto& e) { return e.second.seen != frame; });
    for (auto& l : lights) l.distance = glm::length(l.pos - camPos) - l.range;
    std::sort(lights.begin(), lights.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    if (static_cast<int>(lights.size()) > kMaxPointLights) lights.resize(kMaxPointLights);
    stats.pointLights = static_cast<int>(lights.size());

    // ---- the sun and its shadow map
    bool sunOn = sun != nullptr;
    glm::vec3 sunDir = sunOn ? glm::normalize(sunObj->rotation() * glm::vec3(0, 0, 1)) : glm::vec3(0, -1, 0);
    glm::vec3 sunColor = sunOn ? glm::vec3(sun->color) * sun->intensity * 0.85f : glm::vec3(0);
    bool shadowOn = sunOn && sun->shadows && sunDir.y < -0.05f;
    glm::mat4 lightVP(1);
    glm::vec2 shadowWrap(0);
    if (shadowOn) {
        constexpr int N = kShadowSize;
        const SunView sv(sunDir);
        glm::vec3 wanted = camPos + glm::normalize(glm::vec3(camFwd.x, 0, camFwd.z) + glm::vec3(1e-4f, 0, 0)) * (kShadowRadius * 0.6f);
        wanted.y = 0;
        if (!R.boxValid || R.boxSunDir != sunDir || glm::length(wanted - R.boxCentre) > kShadowStep) {
            R.boxCentre = wanted;
            R.boxSunDir = sunDir;
            R.boxValid = true;
        }
        // The box on whole texels of the sun's view, so that a texel kept is the same place.
        glm::ivec2 lo = glm::ivec2(glm::floor(sv.texel(R.boxCentre))) - N / 2;
        R.box = {lo.x, lo.y, lo.x + N, lo.y + N};
        lightVP = sv.reading(lo);
        shadowWrap = glm::vec2(((lo.x % N) + N) % N, ((lo.y % N) + N) % N) / static_cast<float>(N);

        // The casters in the box, each with the texels it may cover; still ones are those that never
        // moved and those whose pose has been the same for kStillFrames frames.
        R.still.clear();
        R.moving.clear();
        for (const auto& it : R.items) {
            if (!it.castShadows) continue;
            const GpuMesh& m = R.casterMeshOf(it.modelDef);
            glm::vec3 c(it.model * glm::vec4(m.boundsCentre(), 1));
            float grow = std::max({glm::length(glm::vec3(it.model[0])), glm::length(glm::vec3(it.model[1])), glm::length(glm::vec3(it.model[2]))});
            float r = m.boundsRadius() * grow;
            if (c.y + r < kShadowLow || c.y - r > kShadowHigh) continue;
            glm::dvec2 t = sv.texel(c);
            double reach = r * glm::length(sv.across) + 2;
            TexelRect rect{static_cast<int>(std::floor(t.x - reach)), static_cast<int>(std::floor(t.y - reach)),
                           static_cast<int>(std::floor(t.x + reach)) + 1, static_cast<int>(std::floor(t.y + reach)) + 1};
            if (!rect.meets(R.box)) continue;
            (!it.moved || it.stillFrames >= kStillFrames ? R.still : R.moving).push_back({it.key, it.modelDef, it.model, rect});
        }
        auto byKey = [](const Impl::Caster& a, const Impl::Caster& b) { return std::less<const void*>()(a.key, b.key); };
        std::sort(R.still.begin(), R.still.end(), byKey);
        std::sort(R.moving.begin(), R.moving.end(), byKey);

        // What must be drawn again: everything, or the strips that came into the box and the
        // rectangles of the still casters that came, went or moved where the map is kept.
        R.regions.clear();
        TexelRect kept = R.box & R.drawnBox;
        bool whole = R.redrawAlways || !R.mapValid || R.drawnSunDir != sunDir || kept.empty();
        if (!whole) {
            if (kept.x0 > R.box.x0) R.regions.push_back({R.box.x0, R.box.y0, kept.x0, R.box.y1});
            if (kept.x1 < R.box.x1) R.regions.push_back({kept.x1, R.box.y0, R.box.x1, R.box.y1});
            if (kept.y0 > R.box.y0) R.regions.push_back({kept.x0, R.box.y0, kept.x1, kept.y0});
            if (kept.y1 < R.box.y1) R.regions.push_back({kept.x0, kept.y1, kept.x1, R.box.y1});
            long changed = 0;
            auto redo = [&](const TexelRect& r) {
                TexelRect k = r & kept;
                if (!k.empty()) R.regions.push_back(k), changed += k.area();
            };
            // Over two lists by key: the rectangles of what came, went or moved; a moving caster that
            // came or moved is marked to be drawn.
            auto compare = [&](const std::vector<Impl::Caster>& before, std::vector<Impl::Caster>& now) {
                auto d = before.begin();
                auto n = now.begin();
                while (d != before.end() || n != now.end()) {
                    if (n == now.end() || (d != before.end() && byKey(*d, *n))) {
                        redo((d++)->rect);
                    } else if (d == before.end() || byKey(*n, *d)) {
                        n->fresh = true;
                        redo((n++)->rect);
                    } else {
                        if (!(*d == *n)) redo(d->rect), redo(n->rect), n->fresh = true;
                        ++d, ++n;
                    }
                }
            };
            compare(R.drawnStill, R.still);
            compare(R.drawnMoving, R.moving);
            // Drawn whole when that is less to draw.
            whole = changed > static_cast<long>(N) * N / 2;
        }
        if (whole || !R.regions.empty()) {
            if (whole) R.regions.assign(1, R.box);
            GLint prevFbo = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
            R.shadow.bind();
            R.depth.use();
            const GLint uLight = R.depth.uniform("uLightVP"), uM = R.depth.uniform("uModel");
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.5f, 3.0f);
            // Seen from the sun the faces it meets wind the other way than in the mirrored camera view.
            glEnable(GL_CULL_FACE);
            glEnable(GL_SCISSOR_TEST);
            // Each texel is drawn with the matrix of its square of the map's size in the sun's view,
            // whichever pass draws it: the depths of a texel do not depend on what else was drawn.
            auto drawIn = [&](const TexelRect& r, bool clear, const Impl::Caster* only, const std::vector<Impl::Caster>& list) {
                TexelRect in = r & R.box;
                for (int ky = floorDiv(in.y0, N); !in.empty() && ky <= floorDiv(in.y1 - 1, N); ++ky)
                    for (int kx = floorDiv(in.x0, N); kx <= floorDiv(in.x1 - 1, N); ++kx) {
                        TexelRect piece = in & TexelRect{kx * N, ky * N, (kx + 1) * N, (ky + 1) * N};
                        if (piece.empty()) continue;
                        glScissor(piece.x0 - kx * N, piece.y0 - ky * N, piece.x1 - piece.x0, piece.y1 - piece.y0);
                        if (clear) glClear(GL_DEPTH_BUFFER_BIT);
                        stats.shadowTexels += piece.area();
                        glm::mat4 m = sv.drawn({kx, ky});
                        glUniformMatrix4fv(uLight, 1, GL_FALSE, glm::value_ptr(m));
                        auto draw = [&](const Impl::Caster& cst) {
                            if (!cst.rect.meets(piece)) return;
                            glCullFace(glm::determinant(glm::mat3(cst.model)) < 0 ? GL_FRONT : GL_BACK);
                            glUniformMatrix4fv(uM, 1, GL_FALSE, glm::value_ptr(cst.model));
                            const GpuMesh& mesh = R.casterMeshOf(cst.modelDef);
                            mesh.draw();
                            ++stats.drawCalls;
                            stats.triangles += mesh.triangles();
                            stats.split.shadow += mesh.triangles();
                        };
                        if (only) draw(*only);
                        else for (const auto& cst : list) draw(cst);
                    }
            };
            for (const TexelRect& r : R.regions) drawIn(r, true, nullptr, R.still);
            // The moving casters that came or moved, and those whose texels were drawn again.
            for (const auto& cst : R.moving)
                if (whole || cst.fresh || std::any_of(R.regions.begin(), R.regions.end(), [&](const TexelRect& r) { return r.meets(cst.rect); }))
                    drawIn(cst.rect, false, &cst, R.moving);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_CULL_FACE);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
            glViewport(0, 0, width, height);
            ++stats.shadowRedraws;
            if (whole) ++stats.stillShadowRedraws;
        }
        std::swap(R.still, R.drawnStill);
        std::swap(R.moving, R.drawnMoving);
        R.drawnBox = R.box;
        R.drawnSunDir = sunDir;
        R.mapValid = true;
        stats.shadows = true;
    }

    glm::vec3 fogColor = rs.skybox ? sky.fogColor : glm::vec3(clear);
    float fog = rs.skybox ? sky.fog : 0.0f;

    // ---- meshes: opaque first, then see-through ones from far to near
    for (MeshProgram* program : {&R.plainMesh, &R.mesh}) {
        MeshProgram& P = *program;
        P.program.use();
        P.boundLights = ~0u;
        P.given.any = false;
        glUniformMatrix4fv(P.uViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniformMatrix4fv(P.uLightVP, 1, GL_FALSE, glm::value_ptr(lightVP));
        glUniform1i(P.uTex, 0);
        glUniform1i(P.uShadow, 1);
        glUniform3fv(P.uAmbient, 1, glm::value_ptr(ambient));
        glUniform1i(P.uSunOn, sunOn ? 1 : 0);
        glUniform1i(P.uShadowOn, shadowOn ? 1 : 0);
        glUniform3fv(P.uSunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(P.uSunColor, 1, glm::value_ptr(sunColor));
        glUniform3fv(P.uCamPos, 1, glm::value_ptr(camPos));
        glUniform3fv(P.uFogColor, 1, glm::value_ptr(fogColor));
        glUniform1f(P.uFog, fog);
        glUniform1f(P.uShadowTexel, 1.0f / kShadowSize);
        glUniform2fv(P.uShadowWrap, 1, glm::value_ptr(shadowWrap));
        // The shadow bias is reckoned along the sun's rays over 319 m; the map's depths are heights,
        // which drop by -sunDir.y a metre along a ray.
        glUniform1f(P.uShadowBias, 319.0f * std::max(-sunDir.y, 0.05f) / (kShadowHigh - kShadowLow));
    }
    // Each mesh is lit by the lamps whose reach meets its bounding sphere, in the order of the frame's
    // list: the lamps left out add nothing to any of its pixels, and shading pays for every lamp.
    auto lightsInReach = [&](const DrawItem& it) {
        uint32_t mask = 0;
        for (size_t i = 0; i < lights.size(); ++i) {
            float reach = lights[i].range + it.radius;
            glm::vec3 d = lights[i].pos - it.centre;
            if (glm::dot(d, d) < reach * reach) mask |= 1u << i;
        }
        return mask;
    };
    auto bindLights = [&](MeshProgram& P, uint32_t mask) {
        if (mask == P.boundLights) return;
        P.boundLights = mask;
        glm::vec3 pos[kMaxPointLights], col[kMaxPointLights];
        float range[kMaxPointLights];
        GLsizei n = 0;
        for (size_t i = 0; i < lights.size(); ++i)
            if (mask & (1u << i)) pos[n] = lights[i].pos, col[n] = lights[i].color, range[n] = lights[i].range, ++n;
        glUniform1i(P.uPointCount, n);
        if (n > 0) {
            glUniform3fv(P.uPointPos, n, glm::value_ptr(pos[0]));
            glUniform3fv(P.uPointColor, n, glm::value_ptr(col[0]));
            glUniform1fv(P.uPointRange, n, range);
        }
    };
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, R.shadow.texture());
    glActiveTexture(GL_TEXTURE0);
    MeshProgram* active = &R.mesh;  // the one in use (the last given the frame's values above)

    // What a mesh is drawn with: texture, colour, texture offset, glow and the scale of its uvs.
    struct Look {
        const GpuTexture* tex;
        glm::vec4 color;
        glm::vec2 offset;
        bool glows;
        glm::vec2 uvScale;
    };
    auto lookOf = [&](const DrawItem& it) {
        Look l{&textures.white(), it.tint, glm::vec2(0), false, glm::vec2(1)};
        const char* fallback = modelFallbackTexture(*it.modelDef);
        if (it.material) {
            l.color *= it.material->color;
            if (it.material->mainTexture) l.tex = &textures.texture(it.material->mainTexture);
            else if (fallback) l.tex = &textures.builtin(fallback);
            l.offset = it.material->textureOffset;
        } else if (fallback) {
            l.tex = &textures.builtin(fallback);
        }
        const GpuMesh& mesh = R.meshOf(it.modelDef);
        l.glows = it.material && R.glows(it.material);
        if (l.tex->tile > 0)
            l.uvScale = glm::max(glm::vec2(1), mesh.groundExtent() * glm::vec2(std::abs(it.objectScale.x), std::abs(it.objectScale.z)) / l.tex->tile);
        return l;
    };

    const Frustum viewBox(viewProj);
    // Pixels across a metre one metre ahead of the camera, in the view's height.
    const float pixelsPerMetre = static_cast<float>(height) / (2.0f * std::tan(glm::radians(std::clamp(drawn.fieldOfView, 5.0f, 170.0f)) / 2));
    GLenum culled = GL_FRONT;
    // The texture last bound in this frame (all the batches are drawn in world space, with the same
    // model matrix, and many with the same texture: what a draw shares with the one before is not
    // given again).
    GLuint boundTexture = 0;
    bool textureKnown = false;
    auto drawItem = [&](const DrawItem& it) {
        Look look = lookOf(it);
        const GpuTexture* tex = look.tex;
        // A batch's vertices carry their paint: the program's colour is white, with no offset.
        if (it.batch) look.color = glm::vec4(1), look.offset = glm::vec2(0), look.glows = false;
        glm::vec4 color = look.color;
        glm::vec2 offset = look.offset;
        // Far enough, the round parts coarser: their outlines move by less than kCoarseOutlinePixels
        // (the nearest point of the bounds at its depth in the view; nearer than the near plane, full).
        auto coarseAt = [&](float sag, glm::vec3 centre, float radius) {
            return R.fullDetail ? false : drawnCoarse(sag, glm::dot(centre - camPos, camFwd) - radius, pixelsPerMetre, nearClip);
        };
        const bool coarse = !it.batch && coarseAt(coarseSag(*it.modelDef, it.model), it.centre, it.radius);
        const GpuMesh& mesh = coarse ? R.casterMeshOf(it.modelDef) : R.meshOf(it.modelDef);
        long triangles = 0;
        if (it.batch) {
            // The members in the view, each at the detail its distance asks for.
            long coarseTriangles = 0, outside = 0;
            membersToDraw(
                it.batch->members,
                [&](const BatchMember& m) {
                    if (viewBox.sees(m.centre, m.radius)) return true;
                    outside += m.full.count / 3;
                    return false;
                },
                [&](const BatchMember& m) {
                    const bool c = m.sag > 0 && coarseAt(m.sag, m.centre, m.radius);
                    if (c) coarseTriangles += m.coarse.count / 3;
                    return c;
                },
                R.ranges);
            for (const IndexRange& r : R.ranges) triangles += r.count / 3;
            stats.split.coarse += coarseTriangles;
            stats.split.outside += outside;
            if (R.ranges.empty()) return;
        } else {
            triangles = mesh.triangles();
            if (coarse) stats.split.coarse += triangles;
        }
        glm::vec2 uvScale = it.batch ? glm::vec2(1) : look.uvScale;
        // The plain program where the draw takes none of what it leaves out: the same picture.
        const uint32_t lamps = lightsInReach(it);
        const VertexLooks& looks = it.batch ? it.batch->mesh.looks() : R.looksOf.at(&mesh);
        MeshProgram& P = !R.fullShading && lamps == 0 && !looks.glass && !looks.glow && !look.glows ? R.plainMesh : R.mesh;
        if (&P != active) P.program.use(), active = &P;
        bindLights(P, lamps);
        // Meshes are closed (see bakeModel): the faces turned away from the camera are hidden behind
        // the others and are not drawn. The view mirrors z, so the faces that show wind clockwise
        // and are the back faces to GL (the shader turns their normals accordingly); a mirrored object
        // shows its front faces.
        const GLenum hidden = !it.batch && glm::determinant(glm::mat3(it.model)) < 0 ? GL_BACK : GL_FRONT;
        if (hidden != culled) glCullFace(culled = hidden);
        MeshProgram::Given& given = P.given;
        const bool first = !given.any;
        given.any = true;
        if (first || it.model != given.model) {
            const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it.model)));
            glUniformMatrix4fv(P.uModel, 1, GL_FALSE, glm::value_ptr(it.model));
            glUniformMatrix3fv(P.uNormalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
            given.model = it.model;
        }
        if (first || color != given.color) glUniform4fv(P.uColor, 1, glm::value_ptr(given.color = color));
        const int hasMaterial = it.material && !it.batch ? 1 : 0, emissive = look.glows ? 1 : 0;
        if (first || hasMaterial != given.hasMaterial) glUniform1i(P.uHasMaterial, given.hasMaterial = hasMaterial);
        if (first || emissive != given.emissive) glUniform1i(P.uEmissive, given.emissive = emissive);
        if (first || uvScale != given.uvScale) glUniform2fv(P.uUvScale, 1, glm::value_ptr(given.uvScale = uvScale));
        if (first || offset != given.offset) glUniform2fv(P.uUvOffset, 1, glm::value_ptr(given.offset = offset));
        if (!textureKnown || tex->id != boundTexture) glBindTexture(GL_TEXTURE_2D, boundTexture = tex->id), textureKnown = true;
        if (it.batch) it.batch->mesh.draw(R.ranges);
        else mesh.draw();
        ++stats.drawCalls;
        stats.triangles += triangles;
        (it.batch ? it.modelDef->ground ? stats.split.ground : stats.split.still : stats.split.moving) += triangles;
    };
    auto seeThrough = [](const DrawItem& it) { return (it.material ? it.material->color.w : 1.0f) * it.tint.w < 0.99f; };
    // Still opaque meshes (the ground too, per layer) are drawn in batches per cell; a cell whose still meshes
    // changed is merged again.
    std::map<std::array<int, 3>, std::vector<const DrawItem*>> stillByCell;  // (ground, x, z)
    std::vector<const DrawItem*> loose;
    for (const auto& it : R.items) {
        if (it.stillFrames >= kBatchFrames && !seeThrough(it))
        {
            const float size = it.modelDef->ground ? kGroundCellSize : kCellSize;
            stillByCell[{it.modelDef->ground ? 1 : 0, static_cast<int>(std::floor(it.centre.x / size)), static_cast<int>(std::floor(it.centre.z / size))}]
                .push_back(&it);
        }
        else
            loose.push_back(&it);
    }
    auto memberOf = [](const DrawItem& it) {
        return Impl::Cell::Member{it.modelDef, it.model, it.material, it.tint, it.material ? it.material->color : glm::vec4(1),
                                  it.material ? it.material->textureOffset : glm::vec2(0),
                                  it.material ? static_cast<const void*>(it.material->mainTexture) : nullptr};
    };
    R.batchItems.clear();
    for (auto& [where, members] : stillByCell) {
        Impl::Cell& cell = R.cells[where];
        cell.seen = frame;
        bool same = cell.members.size() == members.size();
        for (size_t i = 0; same && i < members.size(); ++i)
            same = cell.members[i] == memberOf(*members[i]);
        if (!same) {
            cell.members.clear();
            for (auto* m : members) cell.members.push_back(memberOf(*m));
            cell.batches = R.mergeCell(members, [&](const DrawItem& it) {
                Look l = lookOf(it);
                return Impl::LookKey{l.tex->id, it.modelDef->ground, it.modelDef->ground ? it.centre.y : 0.0f};
            }, [&](const DrawItem& it) {
                Look l = lookOf(it);
                return Impl::Paint{l.uvScale, l.color, l.offset, l.glows, it.material != nullptr};
            });
            ++stats.batchMerges;
        }
        for (auto& b : cell.batches) {
            DrawItem d = b->look;
            d.viewDepth = glm::dot(d.centre - camPos, camFwd);
            R.batchItems.push_back(d);
        }
    }
    std::erase_if(R.cells, [frame](const auto& e) { return e.second.seen != frame; });
    // Opaque meshes near to far, so that hidden surfaces are rejected before they are shaded.
    std::vector<const DrawItem*> opaque, blended;
    for (const DrawItem* it : loose) {
        if (!viewBox.sees(it->centre, it->radius)) continue;
        (seeThrough(*it) ? blended : opaque).push_back(it);
    }
    for (const DrawItem& it : R.batchItems)
        if (viewBox.sees(it.centre, it.radius)) opaque.push_back(&it);
    // The ground goes last: it lies under everything. Its layers (grass, roads, pavements, markings)
    // from the top one down, so that each pixel is shaded for the layer that shows, not for every
    // layer under it.
    auto groundFirst = std::stable_partition(opaque.begin(), opaque.end(), [](auto* it) { return !it->modelDef->ground; });
    // The rest near to far in bands of kOrderBand metres, and within a band the draws that are shaded
    // alike (texture, colour, material, glow) one after another: the driver keeps a copy of the
    // fragment stage's state for every change of it in a frame (tens of kilobytes each in a software
    // renderer, about 10 MB of lesson 1's frame), and the bands keep most of the near-to-far order
    // that lets hidden surfaces be rejected before they are shaded.
    {
        struct Ordered {
            const DrawItem* it;
            float band;
            GLuint texture;
            glm::vec4 color;
            bool material, glows;
            auto key() const { return std::make_tuple(band, texture, color.x, color.y, color.z, color.w, material, glows, it->viewDepth); }
        };
        std::vector<Ordered> order;
        order.reserve(static_cast<size_t>(groundFirst - opaque.begin()));
        for (auto i = opaque.begin(); i != groundFirst; ++i) {
            const Look l = lookOf(**i);
            order.push_back({*i, std::floor(std::max(0.0f, (*i)->viewDepth) / kOrderBand), l.tex->id, l.color, (*i)->material != nullptr, l.glows});
        }
        std::sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) { return a.key() < b.key(); });
        for (size_t k = 0; k < order.size(); ++k) opaque[k] = order[k].it;
    }
    std::sort(groundFirst, opaque.end(), [](auto* a, auto* b) {
        return a->centre.y != b->centre.y ? a->centre.y > b->centre.y : a->viewDepth < b->viewDepth;
    });
    glEnable(GL_CULL_FACE);
    glCullFace(culled);
    R.beginSamples(0);
    for (auto* it : opaque) drawItem(*it);
    stats.opaqueSamples = R.endSamples(0);
    R.beginSamples(1);
    glDisable(GL_CULL_FACE);

    // ---- the sky, behind everything drawn so far
    if (rs.skybox) {
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        R.sky.use();
        glm::mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(R.sky.uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
        glUniform3fv(R.sky.uniform("uTop"), 1, glm::value_ptr(sky.top));
        glUniform3fv(R.sky.uniform("uHorizon"), 1, glm::value_ptr(sky.horizon));
        glUniform3fv(R.sky.uniform("uBottom"), 1, glm::value_ptr(sky.bottom));
        glUniform1i(R.sky.uniform("uStars"), sky.stars ? 1 : 0);
        glUniform1i(R.sky.uniform("uSunOn"), sunOn ? 1 : 0);
        glUniform3fv(R.sky.uniform("uSunDir"), 1, glm::value_ptr(sunDir));
        glUniform3fv(R.sky.uniform("uSunColor"), 1, glm::value_ptr(sunColor));
        glBindVertexArray(R.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        ++stats.drawCalls;
        R.mesh.program.use();
        active = &R.mesh;
        R.mesh.given.any = R.plainMesh.given.any = false;  // given again after the sky
        textureKnown = false;
    }
    if (!blended.empty()) {
        std::sort(blended.begin(), blended.end(), [](auto* a, auto* b) { return a->viewDepth > b->viewDepth; });
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // The far sides of see-through solids show through their near ones; a sheet's two sides
        // (bakeModel) are one surface, drawn once.
        glCullFace(culled = GL_FRONT);
        for (auto* it : blended) {
            const bool sheet = it->modelDef->parts.size() == 1 && isSheet(it->modelDef->parts[0].primitive);
            if (sheet) glEnable(GL_CULL_FACE);
            drawItem(*it);
            if (sheet) glDisable(GL_CULL_FACE);
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // ---- particles
    R.particles.clear();
    uint32_t seed = 11;
    for (auto& [ps, o] : systems) {
        if (ps->effect == "snow") R.addSnow(camPos, engine.time(), ps->color);
        else R.addBurst(*ps, o->position(), engine.time(), seed);
        seed += 17;
    }
    if (!R.particles.empty()) {
#ifdef GL_PROGRAM_POINT_SIZE
        if (!glIsEs()) glEnable(GL_PROGRAM_POINT_SIZE);  // always on in ES
#endif
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        R.points.use();
        glUniformMatrix4fv(R.points.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform1f(R.points.uniform("uPixelsPerMetre"), height / (2.0f * std::tan(glm::radians(drawn.fieldOfView) / 2)));
        glBindVertexArray(R.pointVao);
        glBindBuffer(GL_ARRAY_BUFFER, R.pointVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(R.particles.size() * sizeof(ParticleVertex)), R.particles.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(R.particles.size()));
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        stats.particles = static_cast<int>(R.particles.size());
        ++stats.drawCalls;
    }

    if (filtered) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outerFbo));
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        R.edge.use();
        glUniform1i(R.edge.uniform("uScene"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, R.aaTarget.colorTexture());
        glBindVertexArray(R.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        ++stats.filterPasses;
    }

    // ---- the camera's vignette, while the process-wide switch is on
    const PostEffect* post = camObj ? camObj->getComponent<PostEffect>() : nullptr;
    if (post && post->enabled() && PostEffect::vignetteOn) {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        R.vignette.use();
        glUniform4fv(R.vignette.uniform("uColor"), 1, glm::value_ptr(post->vignetteColor));
        glUniform1f(R.vignette.uniform("uIntensity"), post->vignetteIntensity);
        glBindVertexArray(R.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_BLEND);
        ++stats.drawCalls;
    }
    stats.otherSamples = R.endSamples(1);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    return stats;
}

}  // namespace stopline::desktop
