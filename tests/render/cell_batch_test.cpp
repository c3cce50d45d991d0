// What a cell's merged mesh draws of its members: those in the view, at the detail each one's
// distance asks for, in the members' order, with the runs that follow on from each other joined.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/cell_batch.h"

namespace stopline::desktop {
namespace {

// Four members: full runs one after another from 0, coarse runs after them (the second member has
// no round part: its coarse run is its full one again).
std::vector<BatchMember> fourMembers() {
    std::vector<BatchMember> m(4);
    const uint32_t full[4] = {36, 12, 60, 24}, coarse[4] = {18, 12, 30, 12};
    uint32_t at = 0;
    for (int i = 0; i < 4; ++i) m[i].full = {at, full[i]}, at += full[i];
    for (int i = 0; i < 4; ++i) m[i].coarse = {at, coarse[i]}, at += coarse[i], m[i].sag = i == 1 ? 0.0f : 0.01f;
    return m;
}

TEST(CellBatch, DrawsTheMembersInViewAtTheirDetail) {
    const std::vector<BatchMember> members = fourMembers();
    struct Case {
        const char* what;
        std::string seen, coarse;  // per member: '1' yes
        std::vector<IndexRange> drawn;
    } cases[] = {
        {"all in view, full: one run", "1111", "0000", {{0, 132}}},
        {"all in view, coarse: one run", "1111", "1111", {{132, 72}}},
        {"none in view", "0000", "0000", {}},
        {"the first and last out", "0110", "0000", {{36, 72}}},
        {"one in the middle out: two runs", "1101", "0000", {{0, 48}, {108, 24}}},
        {"only the last", "0001", "1111", {{192, 12}}},
        {"mixed detail, order kept", "1111", "1010", {{132, 18}, {36, 12}, {162, 30}, {108, 24}}},
        {"coarse runs that follow on are joined", "1110", "1110", {{132, 60}}},
    };
    std::vector<IndexRange> out{{999, 1}};  // what was there is cleared
    for (const auto& c : cases) {
        size_t i = 0, j = 0;
        membersToDraw(
            members, [&](const BatchMember&) { return c.seen[i++] == '1'; }, [&](const BatchMember&) { return c.coarse[j++] == '1'; },
            out);
        EXPECT_EQ(out, c.drawn) << c.what;
    }
}

// A member seen from a view-projection's box: in front of the camera, beside it, behind it.
TEST(CellBatch, FrustumSeesSpheresInTheBox) {
    // Looking down -z, 90 degrees wide, from 1 to 100.
    const float n = 1, f = 100;
    glm::mat4 p(0);
    p[0][0] = 1, p[1][1] = 1, p[2][2] = -(f + n) / (f - n), p[2][3] = -1, p[3][2] = -2 * f * n / (f - n);
    const Frustum box(p);
    struct Case {
        glm::vec3 centre;
        float radius;
        bool seen;
    } cases[] = {{{0, 0, -10}, 1, true},   {{0, 0, 10}, 1, false},   {{30, 0, -10}, 1, false}, {{30, 0, -10}, 15, true},
                 {{0, 0, -150}, 10, false}, {{0, 0, -105}, 10, true}, {{0, -12, -10}, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(box.sees(c.centre, c.radius), c.seen) << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius;
}

// Which looks a mesh's vertices take, read as the shader reads the float (rounded): a mesh is drawn
// with the plain program only when no vertex is glass or glows.
TEST(CellBatch, TellsWhichLooksTheVerticesTake) {
    struct Case {
        const char* what;
        std::vector<float> looks;
        bool glass, glow;
    } cases[] = {
        {"no vertices", {}, false, false},
        {"material and fixed colour", {0, 1, 1, 0}, false, false},
        {"one glass vertex among others", {0, 0, 2, 1}, true, false},
        {"glow", {3}, false, true},
        {"material glow", {0, 4}, false, true},
        {"glass and glow", {2, 3}, true, true},
        {"looks stored a little off their numbers", {1.9999f, 0.0001f}, true, false},
        {"just under the middle of fixed and glass", {1.49f}, false, false},
    };
    for (const Case& c : cases) {
        std::vector<MeshVertex> vertices;
        for (float l : c.looks) {
            MeshVertex v{};
            v.look = l;
            vertices.push_back(v);
        }
        const VertexLooks got = vertexLooks(vertices);
        EXPECT_EQ(got.glass, c.glass) << c.what;
        EXPECT_EQ(got.glow, c.glow) << c.what;
    }
}

}  // namespace
}  // namespace stopline::desktop
