// The renderer draws only the faces of a mesh that are turned towards the camera, so every baked
// mesh must be closed and wound one way: each edge of a face is met by the same edge the other way
// round in a neighbouring face (a hole, a face wound backwards or a sheet without its other side
// would leave the view looking into or through the shape), and all faces of a mesh wind the same way
// about their normals, which is how the shader tells the side it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include <glm/glm.hpp>

#include "render/mesh_library.h"

namespace stopline::desktop {
namespace {

using Point = std::tuple<long, long, long>;

Point pointOf(glm::vec3 p) {
    auto q = [](float v) { return std::lround(v * 1e4f); };
    return {q(p.x), q(p.y), q(p.z)};
}

// What is wrong with a mesh's faces, or "" when it is closed and all its faces wind one way.
std::string faultOf(const MeshData& m) {
    std::map<std::pair<Point, Point>, int> edges;  // each directed edge: +1, its reverse: -1
    int along = 0, against = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        glm::vec3 area = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(area) < 1e-7f) continue;  // a face of no size (at a pole) closes nothing
        glm::vec3 normal = a.normal + b.normal + c.normal;
        (glm::dot(area, normal) > 0 ? along : against) += 1;
        const Point p[3] = {pointOf(a.position), pointOf(b.position), pointOf(c.position)};
        for (int k = 0; k < 3; ++k) {
            const Point &from = p[k], &to = p[(k + 1) % 3];
            if (from == to) continue;
            if (from < to) ++edges[{from, to}];
            else --edges[{to, from}];
        }
    }
    int open = 0;
    for (const auto& [edge, balance] : edges) open += balance != 0;
    const int odd = std::min(along, against);
    if (open == 0 && odd == 0) return "";
    return std::to_string(open) + " edges not met the other way round, " + std::to_string(odd) + " faces wound the other way";
}

TEST(MeshLibrary, EveryShapeIsClosedAndWoundOneWay) {
    const char* models[] = {"cube",   "plane",   "quad",      "cylinder", "sphere", "capsule", "disc",   "car",
                            "tree",   "building", "sign",     "signal",   "pedestrian", "cone", "streetlight",
                            "coin",   "balloon", "arrow",     "lamp",     "wheel",  "no such shape"};
    for (const char* name : models)
        for (Detail detail : {Detail::Full, Detail::Coarse}) {
            const MeshData m = bakeModel(modelNamed(name), detail);
            ASSERT_FALSE(m.indices.empty()) << name;
            EXPECT_EQ(faultOf(m), "") << name << (detail == Detail::Full ? "" : " (coarse)");
        }
}

TEST(MeshLibrary, CoarseShapesKeepTheirSizeWithFewerFaces) {
    for (const char* name : {"sphere", "cylinder", "capsule", "pedestrian", "signal", "car", "tree"}) {
        const MeshData full = bakeModel(modelNamed(name)), coarse = bakeModel(modelNamed(name), Detail::Coarse);
        EXPECT_LT(coarse.indices.size() * 3, full.indices.size() * 2) << name << ": not a third fewer faces";
        glm::vec3 lo(1e9f), hi(-1e9f), clo(1e9f), chi(-1e9f);
        for (const auto& v : full.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        for (const auto& v : coarse.vertices) clo = glm::min(clo, v.position), chi = glm::max(chi, v.position);
        // Round outlines with half the segments (at least ten) reach at least cos(18 degrees) of the way out.
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(chi[k] - clo[k], hi[k] - lo[k] + 1e-4f) << name << " axis " << k;
            EXPECT_GE(chi[k] - clo[k], (hi[k] - lo[k]) * 0.95f) << name << " axis " << k;
        }
    }
}

// The check itself: a sheet alone (no other side) and a face turned round are faults.
TEST(MeshLibrary, TheCheckSeesAnOpenOrTurnedFace) {
    MeshData sheet = makePrimitive(Primitive::Plane);
    EXPECT_NE(faultOf(sheet), "");
    MeshData cube = bakeModel(modelNamed("cube"));
    ASSERT_EQ(faultOf(cube), "");
    std::swap(cube.indices[1], cube.indices[2]);
    EXPECT_NE(faultOf(cube), "");
}

}  // namespace
}  // namespace stopline::desktop
