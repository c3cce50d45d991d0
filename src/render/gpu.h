#pragma once
// Small owners of OpenGL objects: programs, meshes, textures, render targets.
#include <cstdint>
#include <string>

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
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }

private:
    GLuint id_ = 0;
};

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
    glm::vec2 extent_{1, 1};
    glm::vec3 centre_{0};
    float radius_ = 0;
};

// An RGBA texture with mipmaps; `repeat` for world surfaces, clamped for sprites.
GLuint uploadTexture(const PixelImage& img, bool repeat, bool mipmaps);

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

class ShadowMap {
public:
    ~ShadowMap();
    void create(int size);
    void bind() const;
    GLuint texture() const { return tex_; }
    int size() const { return size_; }
    // Copies the depths of a rectangle of texels (x0, y0, x1, y1) into the same place of another map
    // of the same size (the bound framebuffer changes).
    void copyTo(const ShadowMap& other, glm::ivec4 rect) const;

private:
    GLuint fbo_ = 0, tex_ = 0;
    int size_ = 0;
};

}  // namespace stopline::desktop
