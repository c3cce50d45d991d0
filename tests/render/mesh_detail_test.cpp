// Cheaper meshes must leave the picture as it was: a mesh without its empty triangles covers the
// same surface, and a coarse shape's outline lies within the sag the renderer allows for it, seen
// from any side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "render/mesh_detail.h"
#include "render/mesh_library.h"

namespace stopline::desktop {
namespace {

double areaOf(const MeshData& m) {
    double sum = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        sum += 0.5 * glm::length(glm::cross(b - a, c - a));
    }
    return sum;
}

size_t emptyTriangles(const MeshData& m) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        n += glm::length(a - b) < 1e-6f || glm::length(b - c) < 1e-6f || glm::length(a - c) < 1e-6f;
    }
    return n;
}

// Cones and spheres close at a point: their rows there have triangles of no size; cubes and
// cylinders have none. Each keeps its whole surface, and its own corners in their order.
TEST(MeshDetail, EmptyTrianglesLeaveTheSurfaceWhole) {
    struct Case {
        const char* model;
        bool hasEmpty;
    } cases[] = {{"cube", false}, {"cylinder", false}, {"plane", false}, {"building", false},
                 {"sphere", true}, {"capsule", true},  {"tree", true},   {"signal", true}, {"pedestrian", true}};
    for (const auto& c : cases)
        for (Detail detail : {Detail::Full, Detail::Coarse}) {
            const MeshData full = bakeModel(modelNamed(c.model), detail);
            const MeshData cut = withoutEmptyTriangles(full);
            const std::string what = std::string(c.model) + (detail == Detail::Full ? "" : " (coarse)");
            EXPECT_EQ(emptyTriangles(cut), 0u) << what;
            EXPECT_EQ(cut.indices.size() < full.indices.size(), c.hasEmpty) << what;
            EXPECT_NEAR(areaOf(cut), areaOf(full), 1e-6 * areaOf(full)) << what;
            EXPECT_EQ(cut.vertices.size(), full.vertices.size()) << what;
            // The triangles kept are the full mesh's, in its order and winding.
            size_t j = 0;
            for (size_t i = 0; i + 2 < full.indices.size() && j < cut.indices.size(); i += 3)
                if (std::equal(full.indices.begin() + static_cast<long>(i), full.indices.begin() + static_cast<long>(i) + 3,
                               cut.indices.begin() + static_cast<long>(j)))
                    j += 3;
            EXPECT_EQ(j, cut.indices.size()) << what << ": triangles reordered or changed";
        }
}

// How far out a mesh reaches along a direction: its outline there, seen from across.
float reach(const MeshData& m, const glm::mat4& world, glm::vec3 dir) {
    float most = -1e9f;
    for (const auto& v : m.vertices) most = std::max(most, glm::dot(glm::vec3(world * glm::vec4(v.position, 1)), dir));
    return most;
}

// Seen from any side, a coarse model's outline lies within its sag of the full one (inside it, or
// out of it where the full shape's own chords cut the curve deeper, never further), and for a model
// whose outline is its largest round part the sag is not much more than the outline's move (a sag
// far too large would keep far meshes full for nothing, far too small would let outlines move by
// more than the half pixel allowed). Models placed as in a level: scaled, turned, stretched.
TEST(MeshDetail, CoarseOutlinesStayWithinTheirSag) {
    struct Case {
        const char* model;
        glm::mat4 world;
        bool outlineIsRound;  // the largest round part makes the outline (a cone's is its square base)
    } cases[] = {
        {"tree", glm::mat4(1), true},
        {"tree", glm::scale(glm::translate(glm::mat4(1), {30, 0, -8}), {1.6f, 1.6f, 1.6f}), true},
        {"sphere", glm::scale(glm::mat4(1), {3, 1, 0.5f}), true},
        {"capsule", glm::scale(glm::mat4(1), {1, 4, 1}), true},
        {"cylinder", glm::rotate(glm::scale(glm::mat4(1), {2, 0.5f, 2}), 1.0f, {1, 0, 0}), true},
        {"wheel", glm::mat4(1), true},
        {"signal", glm::rotate(glm::mat4(1), 0.7f, {0, 1, 0}), false},
        {"pedestrian", glm::mat4(1), false},
        {"streetlight", glm::scale(glm::mat4(1), {1, 2, 1}), false},
        {"car", glm::rotate(glm::mat4(1), 2.0f, {0, 1, 0}), false},
        {"cone", glm::scale(glm::mat4(1), {2, 2, 2}), false},
    };
    for (const auto& c : cases) {
        const Model& model = modelNamed(c.model);
        const MeshData full = bakeModel(model), coarse = bakeModel(model, Detail::Coarse);
        const float sag = coarseSag(model, c.world);
        ASSERT_GT(sag, 0) << c.model;
        float worst = 0;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 80; ++j) {
                const float up = -1.5f + 3.0f * static_cast<float>(i) / 39, round = 6.2831853f * static_cast<float>(j) / 80;
                const glm::vec3 dir(std::cos(up) * std::cos(round), std::sin(up), std::cos(up) * std::sin(round));
                worst = std::max(worst, std::abs(reach(full, c.world, dir) - reach(coarse, c.world, dir)));
            }
        EXPECT_LE(worst, sag * 1.001f + 1e-5f) << c.model << " sag " << sag;
        if (c.outlineIsRound) {
            EXPECT_GE(worst, sag * 0.3f) << c.model << ": sag " << sag << " far above the outline's move " << worst;
        }
    }
    // Shapes without round parts have no coarse shape of their own.
    for (const char* flat : {"cube", "building", "plane", "arrow"}) EXPECT_EQ(coarseSag(modelNamed(flat), glm::mat4(1)), 0) << flat;
}

// Coarse from the distance where the outline's move is half a pixel; never nearer than the near
// plane, nor a shape without round parts.
TEST(MeshDetail, CoarseFromHalfAPixelAway) {
    const float ppm = 772;  // 720 rows, 50 degrees high
    const float sag = 0.05f;
    const float edge = sag * ppm / kCoarseOutlinePixels;
    struct Case {
        float sag, nearest, nearClip;
        bool coarse;
    } cases[] = {{sag, edge * 1.01f, 0.3f, true},  {sag, edge * 0.99f, 0.3f, false}, {sag, 1000, 0.3f, true},
                 {sag, -5, 0.3f, false},           {sag, 0.2f, 0.3f, false},         {0, 1000, 0.3f, false},
                 {1e-5f, 0.35f, 0.3f, true},       {1e-5f, 0.29f, 0.3f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(drawnCoarse(c.sag, c.nearest, ppm, c.nearClip), c.coarse) << c.sag << " at " << c.nearest;
}

}  // namespace
}  // namespace stopline::desktop
