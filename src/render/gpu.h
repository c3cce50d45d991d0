#pragma once
// Small owners of OpenGL objects: programs, meshes, textures, render targets.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "render/gl.h"
#include "render/mesh_library.h"
#include "render/pixel_image.h"

namespace stopline::desktop {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    // False with the compiler's log in `error`.
    // `defines` go right after the version line the context needs.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error, const std::string& defines = "");
    // Keeps the sources and builds the program when it is first used: a program that a run never
    // draws with costs the driver nothing (a linked program keeps its compiled state in the
    // driver, and compiling it is part of the first frame's time). The sources must outlive it.
    void prepare(const char* vertexSource, const char* fragmentSource);
    // Builds a prepared program now, if it is not built yet; false with the compiler's log.
    bool ensureBuilt(std::string& error);
    // A prepared program that does not build is reported once and draws nothing.
    void use();
    // Where linked programs are kept between runs in the driver's own form (empty: nowhere, the
    // default). A program found there is not compiled from its sources again: the driver's shader
    // compiler, whose built-in function library alone holds about 6 MB for as long as the context
    // lives, is then never started. A stored program the driver no longer takes (another driver or
    // version) is compiled from its sources and stored again.
    static void keepBinariesIn(const std::string& dir);
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }

private:
    bool loadBinary(const std::string& file, const std::string& text);
    void storeBinary(const std::string& file, const std::string& text) const;
    GLuint id_ = 0;
    const char* vertexSource_ = nullptr;
    const char* fragmentSource_ = nullptr;
    bool failed_ = false;
};

// A mesh vertex whose colour is opaque, as the driver keeps it: the colour without its alpha, which
// the mesh program reads back as 1 (a missing fourth component), the very value left out. 48 bytes
// instead of MeshVertex's 52: the still meshes of a city hold a hundred thousand and more.
struct OpaqueMeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec3 color;
    float look;
};
static_assert(sizeof(OpaqueMeshVertex) == 48 && sizeof(MeshVertex) == 52);

// Whether every vertex's colour has an alpha of exactly 1 (and so can go without it).
bool opaqueColors(const std::vector<MeshVertex>& vertices);
std::vector<OpaqueMeshVertex> withoutAlpha(const std::vector<MeshVertex>& vertices);
// Whether indices into `vertexCount` vertices fit in two bytes each.
inline bool shortIndices(size_t vertexCount) { return vertexCount <= 0x10000; }

// A mesh's vertices and indices put into the bound vertex and element buffers, the mesh program's
// five inputs pointed at the vertices (for the bound vertex array): the colour without its alpha
// where every vertex is opaque, the indices two bytes each where they fit. The index type to draw with.
GLenum uploadMeshBuffers(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices);
inline size_t indexBytes(GLenum type) { return type == GL_UNSIGNED_SHORT ? 2 : 4; }
// The sphere around the box of the vertices' positions (a point at the origin for none).
void boundingSphere(const std::vector<MeshVertex>& vertices, glm::vec3& centre, float& radius);

class GpuMesh {
public:
    GpuMesh() = default;
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;
    void upload(const MeshData& data);
    void draw() const;
    glm::vec2 groundExtent() const { return extent_; }
    glm::vec3 boundsCentre() const { return centre_; }
    float boundsRadius() const { return radius_; }
    int triangles() const { return count_ / 3; }

private:
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLsizei count_ = 0;
    GLenum indexType_ = GL_UNSIGNED_INT;
    glm::vec2 extent_{1, 1};
    glm::vec3 centre_{0};
    float radius_ = 0;
};

// A colour and depth target to draw into, read back for screenshots and shown in the window.
class RenderTarget {
public:
    ~RenderTarget();
    void resize(int width, int height);
    void bind() const;
    int width() const { return width_; }
    int height() const { return height_; }
    GLuint framebuffer() const { return fbo_; }
    GLuint colorTexture() const { return color_; }
    // `count` rows from row `top` (counted from the top), width * 4 bytes each, opaque.
    void readRows(int top, int count, uint8_t* rgba) const;

private:
    void release();
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

// A depth map of the sun's shadows, addressed around: a texel coordinate past an edge reads from the
// other side, so the map can hold any square of the light's view whose side is the map's, wrapped.
class ShadowMap {
public:
    ~ShadowMap();
    void create(int size);
    void bind() const;
    GLuint texture() const { return tex_; }
    int size() const { return size_; }

private:
    GLuint fbo_ = 0, tex_ = 0;
    int size_ = 0;
};

}  // namespace stopline::desktop
