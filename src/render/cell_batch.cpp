/*
 * Culls bounding spheres against the view and draws the surviving index ranges of a merged mesh
 * from one vertex array. The upload comes first: it settles the index width, the bounding sphere
 * and the looks, and draw() then uses that width to place each range in the index buffer.
 */
#include "render/cell_batch.h"

#include "render/gpu.h"

#include <cstddef>

namespace stopline::desktop {

// Each plane is the fourth row of the matrix plus or minus another row, so a point inside has a
// positive distance to all of them. Dividing by the normal's length makes those distances world
// units, comparable with a radius in sees().
Frustum::Frustum(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0], planes[1] = t[3] - t[0], planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1], planes[4] = t[3] + t[2], planes[5] = t[3] - t[2];
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
}

// Drops a sphere only when it lies wholly behind one plane; one outside near a corner may still
// pass.
bool Frustum::sees(glm::vec3 c, float r) const {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

VertexLooks vertexLooks(const std::vector<MeshVertex>& vertices) {
    VertexLooks looks;
    for (const MeshVertex& v : vertices) {
        const int look = static_cast<int>(v.look + 0.5f);  // as the shader reads it
        looks.glass |= look == 2;
        looks.glow |= look >= 3;
    }
    return looks;
}

BatchMesh::~BatchMesh() {
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void BatchMesh::upload(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glGenBuffers(1, &ebo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    indexType_ = uploadMeshBuffers(vertices, indices);
    glBindVertexArray(0);
    boundingSphere(vertices, centre_, radius_);
    looks_ = vertexLooks(vertices);
}

void BatchMesh::draw(const std::vector<IndexRange>& ranges) const {
    if (ranges.empty()) return;
    glBindVertexArray(vao_);
#ifdef __EMSCRIPTEN__
    // OpenGL ES 3.0 has no glMultiDrawElements, so each range takes its own call.
    for (const IndexRange& r : ranges)
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), indexType_,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(r.first) * indexBytes(indexType_)));
#else
    if (ranges.size() == 1) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(ranges[0].count), indexType_,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(ranges[0].first) * indexBytes(indexType_)));
        return;
    }
    counts_.clear(), offsets_.clear();
    for (const IndexRange& r : ranges) {
        counts_.push_back(static_cast<GLsizei>(r.count));
        // Offsets are in bytes: a first index of 300 with two-byte indices gives 600.
        offsets_.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(r.first) * indexBytes(indexType_)));
    }
    glMultiDrawElements(GL_TRIANGLES, counts_.data(), indexType_, offsets_.data(), static_cast<GLsizei>(ranges.size()));
#endif
}

}  // namespace stopline::desktop
