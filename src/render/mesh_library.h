#pragma once
// The shapes a MeshRenderer can name, as geometry made in code.
//
// Primitives (sizes in metres, before the object's scale):
//   cube      1 x 1 x 1, centred
//   plane     10 x 10 on the ground (x-z), facing up, centred
//   quad      1 x 1 upright (x-y), facing -z
//   cylinder  diameter 1, height 2 (y from -1 to 1)
//   sphere    diameter 1
//   capsule   diameter 1, height 2
//   disc      diameter 1 on the ground, facing up
// Composed models stand on the ground at their origin and face +z; real-world sizes:
//   car (4.2 m long; the material paints the body), tree (a fir, 5.5 m; the material is the foliage),
//   building (8 x 12 x 8; the material is the walls), sign (2.9 m; the material is the plate),
//   signal (4.2 m traffic light with three lamps), pedestrian (1.8 m; the material is the shirt),
//   cone (a traffic cone, 0.75 m), streetlight (6 m), coin (0.8 m across, upright), balloon (4 m),
//   arrow (a flat guide arrow, 2 m, pointing +z), lamp (a glowing sphere, diameter 1: the material's
//   colour, unlit), wheel (diameter 0.7, axle along x).
// An unknown name draws a cube.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace stopline::desktop {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color{1};  // the part's own colour (used where the part has no material)
    float look = 0;      // a PartLook, as a number for the shader
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    glm::vec2 groundExtent{1, 1};  // metres covered by uv 0..1 in x and z, for tiled textures
};

enum class Primitive { Cube, Plane, Quad, Cylinder, Sphere, Capsule, Disc, ConeShape, ArrowShape, Count };

// How finely round shapes are made: in full for the picture; coarser (half the segments around,
// about half the rings) where only their outline at a distance counts, as in the sun's shadow map,
// whose texels are several centimetres wide.
enum class Detail { Full, Coarse };

MeshData makePrimitive(Primitive p, Detail detail = Detail::Full);
// One-sided shapes (plane, quad, disc, arrow); the others are closed solids.
bool isSheet(Primitive p);

// How a part of a model is coloured.
enum class PartLook {
    Material,  // the renderer's material (texture, colour) and tint; `color` when it has no material
    Fixed,     // `color`, lit
    Glass,     // `color`, lit, with a bright sheen
    Glow,      // `color`, unlit (lamps that are always on: headlights)
    MaterialGlow,  // the material's colour and tint, unlit
};

struct ModelPart {
    Primitive primitive = Primitive::Cube;
    glm::mat4 local{1};
    glm::vec4 color{1};
    PartLook look = PartLook::Material;
    glm::vec2 uvScale{1, 1};
    // A built-in texture recipe kind for Material parts whose material has no texture ("windows").
    const char* fallbackTexture = nullptr;
};

struct Model {
    std::vector<ModelPart> parts;
    bool known = true;  // false: the name was not recognised and a cube stands in
    bool ground = false;  // a flat ground shape, which casts no shadow
};

// All parts of a model in one mesh, so that a model is one draw: each vertex carries its part's
// colour and look, and uvs are scaled by the part's uvScale. Every baked mesh is closed, so only the
// faces turned towards the camera need drawing: a sheet gets its other side as faces of their own
// (same places, turned-over normals and winding), and a mirroring part's faces are wound back.
MeshData bakeModel(const Model& model, Detail detail = Detail::Full);
// The built-in texture its material parts fall back to, or nullptr.
const char* modelFallbackTexture(const Model& model);

// The parts of a named mesh; primitives are models of one part.
const Model& modelNamed(const std::string& name);

}  // namespace stopline::desktop
