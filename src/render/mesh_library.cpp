/*
 * Makes triangle meshes in code for a fixed table of named models such as cars, trees, signs and
 * street furniture. modelNamed() builds the table on its first call and hands out references into
 * it; a Model there is only a list of placed and coloured parts, without vertices. bakeModel()
 * turns such a list into one mesh: it asks makePrimitive() for each part's shape at the wanted
 * detail, moves it by the part's matrix and writes colour, look and uv scale into the vertices.
 * Solid shapes are wound counter-clockwise seen from outside, and bakeModel() keeps that through
 * mirrored parts.
 */
#include "render/mesh_library.h"

#include <cmath>
#include <map>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

namespace stopline::desktop {

namespace {

constexpr float kPi = 3.14159265f;

// The corners go round the face, with uv running from (0,0) at a to (1,1) at c, and the winding of
// both triangles follows that order. Each quad gets four vertices of its own, so neighbouring
// faces share no normals and their edges stay hard: a cube has 24 vertices, not 8.
void addQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {1, 1}});
    m.vertices.push_back({d, n, {0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData cube() {
    MeshData m;
    const float h = 0.5f;
    // Each face: four corners counter-clockwise seen from outside.
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    addQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    addQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    addQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

// A flat square centred on the origin at y = 0, its texture stretched once across it. It is the
// one primitive here that sets groundExtent, which bakeModel() passes on.
MeshData plane(float size) {
    MeshData m;
    float h = size / 2;
    addQuad(m, {-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 1, 0});
    m.groundExtent = {size, size};
    return m;
}

// A unit square facing -z. The first corner is at +x because that is the left side for a viewer
// looking along +z, so an image on it reads the right way round.
MeshData quad() {
    MeshData m;
    addQuad(m, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 0, -1});
    return m;
}

// A surface of revolution about y: `profile` gives (radius, y) from bottom to top.
MeshData lathe(const std::vector<glm::vec2>& profile, int segments, bool capBottom, bool capTop) {
    // Each profile row becomes a ring of vertices, neighbouring rings are joined by two triangles
    // per segment, and the caps get separate vertices. The profile must run from bottom to top:
    // both the outward normals and the winding depend on it.
    MeshData m;
    auto rows = static_cast<int>(profile.size());
    for (int i = 0; i < rows; ++i) {
        // Normal from the profile's slope.
        glm::vec2 a = profile[static_cast<size_t>(std::max(0, i - 1))], b = profile[static_cast<size_t>(std::min(rows - 1, i + 1))];
        // The slope is taken between the rows on either side, or from one side only at the ends,
        // which rounds the shading across rows.
        glm::vec2 t = b - a;
        // Turning the slope a quarter way gives the outward direction: a cone's slope (-0.5, 1)
        // gives (1, 0.5), about (0.89, 0.45) once normalized. The tiny addition keeps normalize()
        // from dividing by zero when the two rows coincide.
        glm::vec2 n2 = glm::normalize(glm::vec2(t.y, -t.x) + glm::vec2(1e-6f, 0));
        // One vertex more than there are segments: the last lies where the first does, but has u =
        // 1 instead of 0, so the texture doesn't run backwards across the last segment.
        for (int s = 0; s <= segments; ++s) {
            float ang = 2 * kPi * s / segments;
            float cx = std::sin(ang), cz = std::cos(ang);
            glm::vec2 p = profile[static_cast<size_t>(i)];
            m.vertices.push_back({{p.x * cx, p.y, p.x * cz},
                                  glm::normalize(glm::vec3(n2.x * cx, n2.y, n2.x * cz)),
                                  {static_cast<float>(s) / segments, static_cast<float>(i) / std::max(1, rows - 1)}});
        }
    }
    auto ring = static_cast<uint32_t>(segments + 1);
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(rows); ++i)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // a and b are neighbours on the lower ring, c and d the ones above them. The order a,
            // b, d and a, d, c is counter-clockwise seen from outside.
            uint32_t a = i * ring + s, b = a + 1, c = a + ring, d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    // A flat fan closing one end, with its own rim vertices so that its vertical normals don't mix
    // with the side's. An end of zero radius, such as a cone's tip, needs none.
    auto cap = [&](glm::vec2 p, float ny) {
        if (p.x <= 0) return;
        auto centre = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back({{0, p.y, 0}, {0, ny, 0}, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            float ang = 2 * kPi * s / segments;
            m.vertices.push_back({{p.x * std::sin(ang), p.y, p.x * std::cos(ang)}, {0, ny, 0},
                                  {0.5f + 0.5f * std::sin(ang), 0.5f + 0.5f * std::cos(ang)}});
        }
        // The rim vertices start right after the centre. The bottom fan takes them in the opposite
        // order, so that it faces down.
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            if (ny > 0) m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
            else m.indices.insert(m.indices.end(), {centre, centre + 2 + s, centre + 1 + s});
        }
    };
    if (capBottom) cap(profile.front(), -1);
    if (capTop) cap(profile.back(), 1);
    return m;
}

// Diameter 1 but height 2, from y = -1 to 1, so a part's y scale is half its final height: a pole
// at y = 1.25 scaled by 1.25 reaches from 0 to 2.5.
MeshData cylinder(int segments) {
    // Hard edges at the caps: the side has its own rows so its normals stay horizontal.
    return lathe({{0.5f, -1}, {0.5f, 1}}, segments, true, true);
}

// A sphere of diameter 1, or with `stretch` > 0 a capsule whose halves sit `stretch` above and below.
MeshData sphereLike(float stretch, int rings, int segments) {
    // The profile is a half circle from the bottom pole to the top one. `rings` must be even so
    // that a row falls on the equator: with 14, row 7 has the angle 0.
    std::vector<glm::vec2> prof;
    for (int i = 0; i <= rings; ++i) {
        float a = -kPi / 2 + kPi * i / rings;
        float lift = i < rings / 2 ? -stretch : stretch;
        // A capsule has the equator twice, at -stretch and at +stretch, and the straight side is
        // what joins those two rows. With 0.5 the whole is 2 high and 16 rows long at 14 rings.
        if (stretch > 0 && i == rings / 2) prof.push_back({0.5f, -stretch});
        prof.push_back({0.5f * std::cos(a), 0.5f * std::sin(a) + lift});
    }
    return lathe(prof, segments, false, false);
}

// A circle of diameter 1 at y = 0, with 24 segments at either detail. The rim's first point is
// repeated at its end, so the vertices are the centre at 0 and the rim at 1 to 25.
MeshData disc() {
    MeshData m;
    m.vertices.push_back({{0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}});
    for (int s = 0; s <= 24; ++s) {
        float ang = 2 * kPi * s / 24;
        m.vertices.push_back({{0.5f * std::sin(ang), 0, 0.5f * std::cos(ang)}, {0, 1, 0},
                              {0.5f + 0.5f * std::sin(ang), 0.5f + 0.5f * std::cos(ang)}});
    }
    for (uint32_t s = 0; s < 24; ++s) m.indices.insert(m.indices.end(), {0u, 2 + s, 1 + s});
    return m;
}

MeshData arrowShape() {
    // A flat arrow on the ground pointing +z, 1 long and 0.6 wide; both faces drawn by the renderer.
    MeshData m;
    std::vector<glm::vec2> outline{{-0.12f, -0.5f}, {0.12f, -0.5f}, {0.12f, 0.05f}, {0.3f, 0.05f},
                                   {0.0f, 0.5f},    {-0.3f, 0.05f}, {-0.12f, 0.05f}};
    for (auto p : outline) m.vertices.push_back({{p.x, 0, p.y}, {0, 1, 0}, {p.x + 0.5f, p.y + 0.5f}});
    // The outline is concave where the shaft meets the head, so the triangles are listed by hand:
    // 0, 1, 2 and 0, 2, 6 make the shaft, and 3, 4, 5 the head. They refer to the outline's order,
    // so a point added or moved there means a new list.
    m.indices = {0, 1, 2, 0, 2, 6, 3, 4, 5, 2, 3, 5, 2, 5, 6};
    return m;
}

// A point is scaled first, then turned about z, x and y in that order, then moved. The scale is
// therefore along the primitive's own axes, before any turn.
glm::mat4 at(glm::vec3 pos, glm::vec3 scale, glm::vec3 rotDeg = glm::vec3(0)) {
    glm::mat4 m = glm::translate(glm::mat4(1), pos);
    if (rotDeg.y != 0) m = glm::rotate(m, glm::radians(rotDeg.y), {0, 1, 0});
    if (rotDeg.x != 0) m = glm::rotate(m, glm::radians(rotDeg.x), {1, 0, 0});
    if (rotDeg.z != 0) m = glm::rotate(m, glm::radians(rotDeg.z), {0, 0, 1});
    return glm::scale(m, scale);
}

// The last two values are the uv scale and the fallback texture, left plain here; treeModel() and
// buildingModel() set them afterwards. The list is positional, so it must follow the order of
// ModelPart's fields.
ModelPart part(Primitive p, glm::mat4 local, glm::vec4 color, PartLook look = PartLook::Fixed) {
    return {p, local, color, look, {1, 1}, nullptr};
}

const glm::vec4 kTyre(0.08f, 0.08f, 0.09f, 1), kHub(0.65f, 0.66f, 0.68f, 1), kGlass(0.16f, 0.22f, 0.3f, 1);
const glm::vec4 kTrim(0.12f, 0.12f, 0.13f, 1), kPole(0.45f, 0.47f, 0.5f, 1), kSkin(0.93f, 0.76f, 0.62f, 1);

// The garage's five bodies share their parts (a lower body, a glass cabin with a roof and pillars,
// bumpers, lamps, wheels) in different proportions.
struct CarShape {
    float length = 4.2f, width = 1.8f;
    float bodyBottom = 0.35f, bodyHeight = 0.62f;  // the lower body's underside and height
    float cabinLength = 2.0f, cabinCentre = -0.25f, cabinHeight = 0.48f;  // along +z (front)
    float cabinNarrowing = 0.24f;  // how much narrower than the body the cabin is
    // Scales the wheel's radius but not its width: 1.25 gives a radius of 0.4375 instead of 0.35.
    float wheelScale = 1.0f;
    float bedLength = 0;  // an open load bed behind the cabin (a pickup): the body's walls only
};

void addWheel(Model& m, glm::vec3 c, float scale) {
    // The quarter turn about z lays the cylinder's axis along x, as an axle. The y scale of 0.125
    // is half the tyre's width, so the tyre is 0.25 wide at any scale.
    m.parts.push_back(part(Primitive::Cylinder, at(c, {0.7f * scale, 0.125f, 0.7f * scale}, {0, 0, 90}), kTyre));
    // The hub goes on the side away from the car's middle, told by the sign of x; a wheel at x = 0
    // has it towards -x. It reaches 0.14 from the wheel's centre against the tyre's 0.125, so it
    // isn't buried in the tyre.
    float side = c.x > 0 ? 1.0f : -1.0f;
    m.parts.push_back(part(Primitive::Cylinder, at(c + glm::vec3(side * 0.13f, 0, 0), {0.42f * scale, 0.01f, 0.42f * scale}, {0, 0, 90}), kHub));
}

// The car stands on y = 0, centred in x and z, with its front towards +z. Everything is derived
// from the shape's measures: by default the body spans y 0.35 to 0.97 and z -2.1 to 2.1.
Model carModel(const CarShape& c = {}) {
    Model m;
    const glm::vec4 paint(0.8f, 0.1f, 0.1f, 1);
    const float halfL = c.length / 2, bodyMid = c.bodyBottom + c.bodyHeight / 2, top = c.bodyBottom + c.bodyHeight;
    if (c.bedLength > 0) {
        // Cab and bonnet as one block, then the bed's floor and walls.
        const float cabEnd = -halfL + c.bedLength;
        const float frontLen = halfL - cabEnd;
        m.parts.push_back(part(Primitive::Cube, at({0, bodyMid, cabEnd + frontLen / 2}, {c.width, c.bodyHeight, frontLen}), paint, PartLook::Material));
        m.parts.push_back(part(Primitive::Cube, at({0, c.bodyBottom + 0.1f, -halfL + c.bedLength / 2}, {c.width, 0.2f, c.bedLength}), paint, PartLook::Material));
        for (float x : {-c.width / 2 + 0.05f, c.width / 2 - 0.05f})
            m.parts.push_back(part(Primitive::Cube, at({x, bodyMid, -halfL + c.bedLength / 2}, {0.1f, c.bodyHeight, c.bedLength}), paint, PartLook::Material));
        m.parts.push_back(part(Primitive::Cube, at({0, bodyMid, -halfL + 0.05f}, {c.width, c.bodyHeight, 0.1f}), paint, PartLook::Material));
    } else {
        m.parts.push_back(part(Primitive::Cube, at({0, bodyMid, 0}, {c.width, c.bodyHeight, c.length}), paint, PartLook::Material));
    }
    const float cabinW = c.width - c.cabinNarrowing;
    m.parts.push_back(part(Primitive::Cube, at({0, top + c.cabinHeight / 2 + 0.02f, c.cabinCentre}, {cabinW, c.cabinHeight, c.cabinLength}), kGlass, PartLook::Glass));
    // The roof's underside lies level with the top of the glass, 1.47 by default, and it overhangs
    // the cabin by 0.03 at either side.
    m.parts.push_back(part(Primitive::Cube, at({0, top + c.cabinHeight + 0.06f, c.cabinCentre - 0.03f}, {cabinW + 0.06f, 0.08f, c.cabinLength + 0.06f}), paint, PartLook::Material));
    // Four corner pillars, each reaching 0.02 outside the glass in x and z. Flush with it, their
    // faces would share a plane and flicker.
    for (float x : {-cabinW / 2 + 0.02f, cabinW / 2 - 0.02f})
        for (float z : {c.cabinCentre + c.cabinLength / 2 - 0.03f, c.cabinCentre - c.cabinLength / 2 + 0.03f})
            m.parts.push_back(part(Primitive::Cube, at({x, top + c.cabinHeight / 2 + 0.02f, z}, {0.08f, c.cabinHeight + 0.02f, 0.1f}), paint, PartLook::Material));
    // The bumpers overlap the body by 0.04 and stand 0.08 out from its ends, and 0.02 out at
    // either side, so no faces coincide.
    const float bumperY = c.bodyBottom + 0.1f;
    m.parts.push_back(part(Primitive::Cube, at({0, bumperY, halfL + 0.02f}, {c.width + 0.04f, 0.22f, 0.12f}), kTrim));
    m.parts.push_back(part(Primitive::Cube, at({0, bumperY, -halfL - 0.02f}, {c.width + 0.04f, 0.22f, 0.12f}), kTrim));
    const float lampY = c.bodyBottom + c.bodyHeight * 0.7f;
    // Lamps are sunk 0.01 into the body and show 0.03 in front of it. The front ones have the
    // glowing look, the rear ones a fixed dark red.
    for (float x : {-(c.width / 2 - 0.28f), c.width / 2 - 0.28f}) {
        m.parts.push_back(part(Primitive::Cube, at({x, lampY, halfL + 0.01f}, {0.38f, 0.14f, 0.04f}), glm::vec4(1, 0.97f, 0.85f, 1), PartLook::Glow));
        m.parts.push_back(part(Primitive::Cube, at({x, lampY, -halfL - 0.01f}, {0.36f, 0.12f, 0.04f}), glm::vec4(0.55f, 0.05f, 0.05f, 1)));
    }
    // The wheel's centre is as high as its radius, so it just touches the ground. Larger wheels
    // move the axles inwards, to 1.3125 from the middle for the SUV (2.25 - 0.75 * 1.25), while
    // smaller ones would leave them where they are.
    const float wheelR = 0.35f * c.wheelScale, axle = halfL - 0.75f * std::max(1.0f, c.wheelScale);
    for (float x : {-(c.width / 2 - 0.06f), c.width / 2 - 0.06f})
        for (float z : {axle, -axle}) addWheel(m, {x, wheelR, z}, c.wheelScale);
    return m;
}

CarShape hatchShape() {
    CarShape c;
    c.length = 3.8f;
    c.cabinLength = 2.1f, c.cabinCentre = -0.5f, c.cabinHeight = 0.58f;  // a tall cabin to the tail
    return c;
}
CarShape sedanShape() {
    CarShape c;
    c.length = 4.4f;
    c.cabinLength = 2.1f, c.cabinCentre = -0.2f;  // bonnet and boot either side
    return c;
}
CarShape coupeShape() {
    CarShape c;
    c.length = 4.3f, c.bodyBottom = 0.3f, c.bodyHeight = 0.5f;
    // The cabin is 1.46 wide on a body of 1.8, which leaves a shoulder of 0.17 on either side.
    c.cabinLength = 1.6f, c.cabinCentre = -0.45f, c.cabinHeight = 0.4f, c.cabinNarrowing = 0.34f;
    return c;
}
CarShape suvShape() {
    CarShape c;
    c.length = 4.5f, c.width = 1.95f, c.bodyBottom = 0.5f, c.bodyHeight = 0.8f;
    c.cabinLength = 2.7f, c.cabinCentre = -0.45f, c.cabinHeight = 0.6f, c.cabinNarrowing = 0.16f;
    c.wheelScale = 1.25f;
    return c;
}
CarShape tourerShape() {
    // A long grand tourer: a long bonnet, a low cabin set back, wide.
    CarShape c;
    c.length = 4.7f, c.width = 1.9f, c.bodyBottom = 0.32f, c.bodyHeight = 0.54f;
    c.cabinLength = 1.9f, c.cabinCentre = -0.55f, c.cabinHeight = 0.44f, c.cabinNarrowing = 0.3f;
    return c;
}

Model treeModel() {
    Model m;
    m.parts.push_back(part(Primitive::Cylinder, at({0, 1.0f, 0}, {0.38f, 1.0f, 0.38f}), glm::vec4(0.42f, 0.28f, 0.16f, 1)));
    glm::vec4 leaf(0.2f, 0.5f, 0.2f, 1);
    // A cone's origin is its base, so y is where each layer starts: the three span 1.4 to 4.0, 2.6
    // to 4.7 and 3.7 to 5.5, overlapping so that no gap shows between them.
    m.parts.push_back(part(Primitive::ConeShape, at({0, 1.4f, 0}, {3.2f, 2.6f, 3.2f}), leaf, PartLook::Material));
    m.parts.push_back(part(Primitive::ConeShape, at({0, 2.6f, 0}, {2.5f, 2.1f, 2.5f}), leaf, PartLook::Material));
    m.parts.push_back(part(Primitive::ConeShape, at({0, 3.7f, 0}, {1.7f, 1.8f, 1.7f}), leaf, PartLook::Material));
    for (auto& p : m.parts) p.uvScale = {3, 1};
    // Starts at 1 to leave out the trunk, which must therefore stay the first part.
    for (size_t i = 1; i < m.parts.size(); ++i) m.parts[i].fallbackTexture = "leaves";
    return m;
}

Model buildingModel() {
    Model m;
    ModelPart walls = part(Primitive::Cube, at({0, 6, 0}, {8, 12, 8}), glm::vec4(0.78f, 0.74f, 0.66f, 1), PartLook::Material);
    walls.uvScale = {2, 3};
    walls.fallbackTexture = "windows";
    m.parts.push_back(walls);
    m.parts.push_back(part(Primitive::Cube, at({0, 12.2f, 0}, {8.4f, 0.4f, 8.4f}), glm::vec4(0.35f, 0.33f, 0.32f, 1)));
    // A panel on the +z side, standing 0.07 out from the wall at z = 4 so that the wall doesn't
    // hide it.
    m.parts.push_back(part(Primitive::Cube, at({0, 1.2f, 4.02f}, {1.6f, 2.4f, 0.1f}), glm::vec4(0.3f, 0.2f, 0.14f, 1)));
    return m;
}

Model signModel() {
    Model m;
    m.parts.push_back(part(Primitive::Cylinder, at({0, 1.25f, 0}, {0.08f, 1.25f, 0.08f}), kPole));
    // The plate's -z face lies at -0.07, clear of the pole's radius of 0.04, so the pole doesn't
    // show through on that side.
    m.parts.push_back(part(Primitive::Cube, at({0, 2.45f, -0.05f}, {0.9f, 0.9f, 0.04f}), glm::vec4(0.85f, 0.1f, 0.1f, 1), PartLook::Material));
    return m;
}

Model signalModel() {
    Model m;
    m.parts.push_back(part(Primitive::Cylinder, at({0, 1.5f, 0}, {0.16f, 1.5f, 0.16f}), kPole));
    m.parts.push_back(part(Primitive::Cube, at({0, 3.55f, 0}, {0.46f, 1.25f, 0.36f}), glm::vec4(0.1f, 0.1f, 0.1f, 1), PartLook::Material));
    const glm::vec4 lamps[3] = {{0.45f, 0.06f, 0.05f, 1}, {0.45f, 0.32f, 0.04f, 1}, {0.05f, 0.35f, 0.1f, 1}};
    // Red, amber and green from the top down, 0.4 apart, on both the front and the back. Each
    // flattened sphere stands 0.06 out of the housing, whose half depth is 0.18.
    for (int i = 0; i < 3; ++i)
        for (float z : {-0.19f, 0.19f})
            m.parts.push_back(part(Primitive::Sphere, at({0, 3.95f - 0.4f * i, z}, {0.28f, 0.28f, 0.1f}), lamps[i]));
    return m;
}

Model pedestrianModel() {
    Model m;
    glm::vec4 trousers(0.18f, 0.22f, 0.38f, 1);
    for (float x : {-0.12f, 0.12f}) m.parts.push_back(part(Primitive::Cube, at({x, 0.42f, 0}, {0.18f, 0.84f, 0.22f}), trousers));
    m.parts.push_back(part(Primitive::Cube, at({0, 1.17f, 0}, {0.5f, 0.68f, 0.28f}), glm::vec4(0.2f, 0.6f, 0.3f, 1), PartLook::Material));
    for (float x : {-0.33f, 0.33f}) m.parts.push_back(part(Primitive::Cube, at({x, 1.15f, 0}, {0.13f, 0.62f, 0.16f}), kSkin));
    m.parts.push_back(part(Primitive::Sphere, at({0, 1.67f, 0}, {0.3f, 0.32f, 0.3f}), kSkin));
    // The hair is a slightly wider, flatter sphere set higher and 0.02 back, which leaves the face
    // showing towards +z.
    m.parts.push_back(part(Primitive::Sphere, at({0, 1.74f, -0.02f}, {0.32f, 0.22f, 0.32f}), glm::vec4(0.22f, 0.14f, 0.08f, 1)));
    return m;
}

Model coneModel() {
    Model m;
    glm::vec4 orange(0.98f, 0.45f, 0.08f, 1);
    m.parts.push_back(part(Primitive::Cube, at({0, 0.02f, 0}, {0.5f, 0.04f, 0.5f}), orange, PartLook::Material));
    m.parts.push_back(part(Primitive::ConeShape, at({0, 0.04f, 0}, {0.4f, 0.72f, 0.4f}), orange, PartLook::Material));
    // The band must be wider than the cone where it sits: at its lower edge, y = 0.33, the cone is
    // about 0.24 across, and the band 0.25.
    m.parts.push_back(part(Primitive::Cylinder, at({0, 0.38f, 0}, {0.25f, 0.05f, 0.25f}), glm::vec4(0.95f, 0.95f, 0.95f, 1)));
    return m;
}

Model streetlightModel() {
    Model m;
    m.parts.push_back(part(Primitive::Cylinder, at({0, 3, 0}, {0.16f, 3, 0.16f}), kPole));
    m.parts.push_back(part(Primitive::Cube, at({0, 5.9f, 0.6f}, {0.12f, 0.12f, 1.3f}), kPole));
    m.parts.push_back(part(Primitive::Cube, at({0, 5.8f, 1.2f}, {0.4f, 0.14f, 0.6f}), glm::vec4(1, 0.93f, 0.75f, 1), PartLook::MaterialGlow));
    return m;
}

Model single(Primitive p, glm::mat4 local = glm::mat4(1), glm::vec4 color = glm::vec4(1), PartLook look = PartLook::Material) {
    Model m;
    m.parts.push_back(part(p, local, color, look));
    return m;
}

std::map<std::string, Model> buildModels() {
    std::map<std::string, Model> all;
    all["cube"] = single(Primitive::Cube);
    all["plane"] = single(Primitive::Plane);
    all["plane"].ground = true;
    all["quad"] = single(Primitive::Quad);
    all["cylinder"] = single(Primitive::Cylinder);
    all["sphere"] = single(Primitive::Sphere);
    all["capsule"] = single(Primitive::Capsule);
    all["disc"] = single(Primitive::Disc);
    all["disc"].ground = true;
    all["car"] = carModel();
    // The garage's five cars, each its own body.
    all["car_hatch"] = carModel(hatchShape());
    all["car_sedan"] = carModel(sedanShape());
    all["car_coupe"] = carModel(coupeShape());
    all["car_suv"] = carModel(suvShape());
    all["car_tourer"] = carModel(tourerShape());
    all["tree"] = treeModel();
    all["building"] = buildingModel();
    all["sign"] = signModel();
    all["signal"] = signalModel();
    all["pedestrian"] = pedestrianModel();
    all["cone"] = coneModel();
    all["streetlight"] = streetlightModel();
    // Turned about x to stand on edge, its flat faces towards +z and -z: 0.8 across, 0.1 thick,
    // from 0.1 to 0.9 above the ground.
    all["coin"] = single(Primitive::Cylinder, at({0, 0.5f, 0}, {0.8f, 0.05f, 0.8f}, {90, 0, 0}), glm::vec4(1, 0.8f, 0.15f, 1));
    {
        Model b = single(Primitive::Sphere, at({0, 3.2f, 0}, {1.2f, 1.45f, 1.2f}), glm::vec4(0.9f, 0.15f, 0.2f, 1));
        // The string ends at 2.5, just inside the balloon, whose lowest point is at 2.475.
        b.parts.push_back(part(Primitive::Cylinder, at({0, 1.25f, 0}, {0.02f, 1.25f, 0.02f}), glm::vec4(0.9f, 0.9f, 0.9f, 1)));
        all["balloon"] = b;
    }
    // Raised by 0.05 so that it doesn't flicker against a ground at y = 0. The y scale stays 1
    // although the shape is flat, because bakeModel() inverts the matrix.
    all["arrow"] = single(Primitive::ArrowShape, at({0, 0.05f, 0}, {2, 1, 2}), glm::vec4(1, 0.85f, 0.1f, 1));
    all["lamp"] = single(Primitive::Sphere, glm::mat4(1), glm::vec4(1, 0.9f, 0.6f, 1), PartLook::MaterialGlow);
    {
        Model w;
        addWheel(w, {0, 0, 0}, 1.0f);
        all["wheel"] = w;
    }
    return all;
}

}  // namespace

// Turns triangles to face the other way by swapping two corners of each, from `firstIndex` to the
// end of the list. `firstIndex` must be the start of a triangle.
static void rewind(MeshData& m, size_t firstIndex) {
    for (size_t i = firstIndex; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
}

MeshData bakeModel(const Model& model, Detail detail) {
    MeshData out;
    for (const ModelPart& part : model.parts) {
        MeshData m = makePrimitive(part.primitive, detail);
        // Normals need the inverse transpose: under an uneven scale the plain matrix would tilt
        // them off the surface. The part's matrix must be invertible, so no axis may be scaled to
        // 0.
        glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(part.local)));
        const size_t base = out.vertices.size(), firstIndex = out.indices.size();
        for (MeshVertex v : m.vertices) {
            v.position = glm::vec3(part.local * glm::vec4(v.position, 1));
            v.normal = glm::normalize(normalMat * v.normal);
            v.uv *= part.uvScale;
            v.color = part.color;
            v.look = static_cast<float>(part.look);
            out.vertices.push_back(v);
        }
        // Each primitive counts its vertices from 0, so its indices are shifted past those of the
        // parts already baked.
        for (uint32_t i : m.indices) out.indices.push_back(static_cast<uint32_t>(base) + i);
        // A mirroring part would turn its faces' winding inside out (its normals stay outward).
        if (glm::determinant(glm::mat3(part.local)) < 0) rewind(out, firstIndex);
        if (isSheet(part.primitive)) {
            // Its other side, so that every mesh is drawn with its hidden faces culled.
            const size_t back = out.vertices.size(), backIndex = out.indices.size();
            out.vertices.insert(out.vertices.end(), out.vertices.begin() + static_cast<std::ptrdiff_t>(base),
                                out.vertices.begin() + static_cast<std::ptrdiff_t>(back));
            // The copied vertices start at `back`, so each index moves on by the part's vertex
            // count: for a lone plane 0 becomes 4, making 8 vertices and 12 indices. `backIndex`
            // is fixed before the loop, which adds to the very list it reads.
            for (size_t i = firstIndex; i < backIndex; ++i) out.indices.push_back(out.indices[i] + static_cast<uint32_t>(back - base));
            for (size_t v = back; v < out.vertices.size(); ++v) out.vertices[v].normal = -out.vertices[v].normal;
            // Comes after the mirroring step, so the back is the reverse of a front already put
            // right.
            rewind(out, backIndex);
        }
        // Only a model of one part has a meaningful extent. It is the primitive's own size,
        // without the part's matrix; the "plane" model uses the identity, so its 10 by 10 holds.
        if (model.parts.size() == 1) out.groundExtent = m.groundExtent;
    }
    return out;
}

// The first part that names a texture decides for the whole model; null when none does.
const char* modelFallbackTexture(const Model& model) {
    for (const ModelPart& p : model.parts)
        if (p.fallbackTexture) return p.fallbackTexture;
    return nullptr;
}

// Shapes without thickness, which bakeModel() gives a second side. A new flat primitive has to be
// listed here, or it disappears when seen from behind.
bool isSheet(Primitive p) { return p == Primitive::Plane || p == Primitive::Quad || p == Primitive::Disc || p == Primitive::ArrowShape; }

MeshData makePrimitive(Primitive p, Detail detail) {
    const bool full = detail == Detail::Full;
    switch (p) {
        case Primitive::Cube: return cube();
        case Primitive::Plane: return plane(10);
        case Primitive::Quad: return quad();
        // The coarse counts here and below are the ones coarseSag() in mesh_detail.cpp has its
        // chords worked out for, such as 1 - cos(15 degrees) = 0.0341 for 12 segments. Change one
        // and its chord has to change too.
        case Primitive::Cylinder: return cylinder(full ? 24 : 12);
        case Primitive::Sphere: return full ? sphereLike(0, 14, 24) : sphereLike(0, 8, 12);
        case Primitive::Capsule: return full ? sphereLike(0.5f, 14, 24) : sphereLike(0.5f, 8, 12);
        case Primitive::Disc: return disc();
        case Primitive::ConeShape: return lathe({{0.5f, 0}, {0.0f, 1}}, full ? 20 : 10, true, false);
        case Primitive::ArrowShape: return arrowShape();
        case Primitive::Count: break;
    }
    // Reached by Count or a value outside the enum, so the caller gets a mesh in any case.
    return cube();
}

// The table is built once and never changed, so the returned reference stays good until the
// program exits. An unknown name gives a plain cube with `known` false, which lets a caller tell
// it from the real "cube".
const Model& modelNamed(const std::string& name) {
    static const std::map<std::string, Model> models = buildModels();
    static const Model fallback = [] {
        Model m = single(Primitive::Cube);
        m.known = false;
        return m;
    }();
    auto it = models.find(name);
    return it == models.end() ? fallback : it->second;
}

}  // namespace stopline::desktop
