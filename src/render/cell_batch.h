#pragma once
// The still meshes of a cell of the city that look alike, merged into one mesh in world space with
// each member's triangles kept apart, twice over: as they are, and with their round parts coarser.
// A frame draws, in one call, each member the view can see at the detail its distance asks for
// (mesh_detail.h); a member out of the view is left out, not transformed and clipped for nothing.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "render/gl.h"
#include "render/mesh_library.h"

namespace stopline::desktop {

// The six planes of a view-projection's box, for culling bounding spheres.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& viewProj);
    bool sees(glm::vec3 centre, float radius) const;
};

// Which of the mesh program's looks a mesh's vertices take (MeshVertex::look: PartLook as a number):
// a mesh without glass or glowing parts can be drawn with the program that leaves both out.
struct VertexLooks {
    bool glass = false;  // PartLook::Glass
    bool glow = false;   // PartLook::Glow or MaterialGlow
};
VertexLooks vertexLooks(const std::vector<MeshVertex>& vertices);

// A run of indices of a mesh: [first, first + count).
struct IndexRange {
    uint32_t first = 0, count = 0;
    bool operator==(const IndexRange&) const = default;
};

struct BatchMember {
    glm::vec3 centre{0};  // bounding sphere in the world
    float radius = 0;
    float sag = 0;             // coarseSag: 0 when the coarse shape is the full one
    IndexRange full, coarse;   // its triangles in the merged mesh (coarse: the same as full when sag is 0)
};

// The ranges to draw: each member that `sees` keeps, in the members' order, its coarse or full
// triangles as `coarse` says, runs that follow on from each other joined into one.
template <class Sees, class Coarse>
void membersToDraw(const std::vector<BatchMember>& members, Sees sees, Coarse coarse, std::vector<IndexRange>& out) {
    out.clear();
    for (const BatchMember& m : members) {
        if (!sees(m)) continue;
        const IndexRange r = coarse(m) ? m.coarse : m.full;
        if (r.count == 0) continue;
        if (!out.empty() && out.back().first + out.back().count == r.first) out.back().count += r.count;
        else out.push_back(r);
    }
}

// The merged mesh on the graphics side: its vertices in the mesh program's layout (uploadMeshBuffers), its
// members' indices: every member's full triangles, in order, then every member's coarse ones, so
// that a cell seen whole at one detail is one run.
class BatchMesh {
public:
    BatchMesh() = default;
    ~BatchMesh();
    BatchMesh(const BatchMesh&) = delete;
    BatchMesh& operator=(const BatchMesh&) = delete;
    // The vertices of every member at both details, and the indices of the runs its members name.
    void upload(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices);
    void draw(const std::vector<IndexRange>& ranges) const;
    glm::vec3 boundsCentre() const { return centre_; }
    float boundsRadius() const { return radius_; }
    const VertexLooks& looks() const { return looks_; }

private:
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLenum indexType_ = GL_UNSIGNED_INT;
    glm::vec3 centre_{0};
    float radius_ = 0;
    VertexLooks looks_;
    mutable std::vector<GLsizei> counts_;
    mutable std::vector<const void*> offsets_;
};

}  // namespace stopline::desktop
