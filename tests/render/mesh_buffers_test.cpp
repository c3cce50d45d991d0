// What the driver is handed for a mesh: the colour's alpha left out only where every vertex is opaque
// (the program reads the missing component as 1), every other value carried over bit for bit, and
// two-byte indices only where every vertex can be named with them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "render/gpu.h"

namespace stopline::desktop {
namespace {

MeshVertex vertex(glm::vec4 color, float look = 0) {
    MeshVertex v;
    v.position = {1.5f, -0.0f, 1e-40f};  // a negative zero and a denormal must survive too
    v.normal = {0.267261f, 0.534522f, -0.801784f};
    v.uv = {-3.25f, 1e7f};
    v.color = color;
    v.look = look;
    return v;
}

TEST(MeshBuffers, AlphaIsLeftOutOnlyWhenEveryVertexIsOpaque) {
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1}, glass{0.6f, 0.8f, 1, 0.35f};
    struct Case {
        const char* what;
        std::vector<MeshVertex> vertices;
        bool opaque;
    } cases[] = {
        {"no vertices", {}, true},
        {"all opaque", {vertex(red), vertex({0, 0, 0, 1}, 3)}, true},
        {"one see-through vertex among opaque ones", {vertex(red), vertex(glass), vertex(red)}, false},
        {"an alpha a rounding short of 1", {vertex({1, 1, 1, std::nextafter(1.0f, 0.0f)})}, false},
        {"an alpha above 1 is not read back as 1", {vertex({1, 1, 1, 2})}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(opaqueColors(c.vertices), c.opaque) << c.what;
}

TEST(MeshBuffers, WithoutAlphaKeepsEveryOtherValueBitForBit) {
    std::vector<MeshVertex> in = {vertex({0.1f, 0.2f, 0.3f, 1}, 2), vertex({1, 0.5f, std::numeric_limits<float>::min(), 1}, 7)};
    in[1].position = {-1e30f, 3.0f, 0.1f};
    const std::vector<OpaqueMeshVertex> out = withoutAlpha(in);
    ASSERT_EQ(out.size(), in.size());
    auto same = [](const auto& a, const auto& b) { return sizeof a == sizeof b && std::memcmp(&a, &b, sizeof a) == 0; };
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_TRUE(same(out[i].position, in[i].position)) << i;
        EXPECT_TRUE(same(out[i].normal, in[i].normal)) << i;
        EXPECT_TRUE(same(out[i].uv, in[i].uv)) << i;
        EXPECT_TRUE(same(out[i].color, glm::vec3(in[i].color))) << i;
        EXPECT_TRUE(same(out[i].look, in[i].look)) << i;
    }
}

TEST(MeshBuffers, ShortIndicesOnlyWhereEveryVertexCanBeNamed) {
    // Vertex 65535 is the last a two-byte index names.
    for (auto [count, fits] : {std::pair<size_t, bool>{0, true}, {65536, true}, {65537, false}, {1u << 20, false}})
        EXPECT_EQ(shortIndices(count), fits) << count;
}

}  // namespace
}  // namespace stopline::desktop
