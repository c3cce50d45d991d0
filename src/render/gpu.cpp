#include "render/gpu.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace stopline::desktop {

namespace {
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
    if (id_) glDeleteProgram(id_);
}

bool glIsEs() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    static const bool es = [] {
        const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return v && std::string(v).find("OpenGL ES") != std::string::npos;
    }();
    return es;
#endif
}

bool glIsSoftware() {
    static const bool software = [] {
        const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::string name = r ? r : "";
        for (const char* s : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
            if (name.find(s) != std::string::npos) return true;
        return false;
    }();
    return software;
}

const char* glslHeader() {
    if (!glIsEs()) return "#version 330 core\n";
    // ES has no default float precision in fragment shaders and none for shadow samplers at all.
    return "#version 300 es\n"
           "precision highp float;\n"
           "precision highp int;\n"
           "precision highp sampler2D;\n"
           "precision highp sampler2DShadow;\n";
}

namespace {
// The source with its own "#version" line replaced by the context's header.
std::string withHeader(const char* source, const std::string& defines) {
    std::string s = source;
    if (s.rfind("#version", 0) == 0) {
        size_t eol = s.find('\n');
        s.erase(0, eol == std::string::npos ? s.size() : eol + 1);
    }
    return glslHeader() + defines + s;
}
}  // namespace

namespace {
std::string& binaryDir() {
    static std::string dir;
    return dir;
}

// A stored program's file: this header, then `textBytes` of what it was made from (the driver's
// name and both sources: compared in full, so that a file is never taken for another program's),
// then the driver's `binaryBytes`.
struct BinaryHeader {
    char magic[4];
    uint32_t format, textBytes, binaryBytes;
};
constexpr char kBinaryMagic[4] = {'S', 'L', 'P', '1'};

// Whether the driver can give and take linked programs (it may not, e.g. with its own cache off).
bool driverKeepsBinaries() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    static const bool can = [] {
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        return formats > 0;
    }();
    return can;
#endif
}

std::string glString(GLenum name) {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// The processors this process may run on: a software renderer takes back only the programs a process
// with as many stored (llvmpipe refuses the others), so runs with other counts keep files of their own
// instead of storing over each other's.
int processorsToRunOn() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return 0;
}
}  // namespace

void ShaderProgram::keepBinariesIn(const std::string& dir) { binaryDir() = dir; }

bool ShaderProgram::loadBinary(const std::string& file, const std::string& text) {
#ifdef __EMSCRIPTEN__
    (void)file, (void)text;
    return false;
#else
    std::ifstream in(file, std::ios::binary);
    BinaryHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, kBinaryMagic, 4) != 0 || h.textBytes != text.size())
        return false;
    std::string stored(h.textBytes, '\0');
    if (!in.read(stored.data(), static_cast<std::streamsize>(stored.size())) || stored != text) return false;
    std::vector<char> binary(h.binaryBytes);
    if (!in.read(binary.data(), static_cast<std::streamsize>(binary.size()))) return false;
    id_ = glCreateProgram();
    glProgramBinary(id_, h.format, binary.data(), static_cast<GLsizei>(binary.size()));
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    while (glGetError() != GL_NO_ERROR) {}  // a format the driver no longer knows
    if (ok) return true;
    glDeleteProgram(id_);
    id_ = 0;
    return false;
#endif
}

void ShaderProgram::storeBinary(const std::string& file, const std::string& text) const {
#ifdef __EMSCRIPTEN__
    (void)file, (void)text;
#else
    GLint length = 0;
    glGetProgramiv(id_, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> binary(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(id_, length, &written, &format, binary.data());
    if (written <= 0) return;
    std::error_code ec;
    std::filesystem::create_directories(binaryDir(), ec);
    // Written whole under a name of this process's own, then put in place: another run reading the
    // file meanwhile sees the old one or the new one, never half of one.
    const std::string part = file + "." + std::to_string(getpid()) + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        BinaryHeader h{};
        std::memcpy(h.magic, kBinaryMagic, 4);
        h.format = format, h.textBytes = static_cast<uint32_t>(text.size()), h.binaryBytes = static_cast<uint32_t>(written);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.write(binary.data(), written);
        if (!out) {
            out.close();
            std::filesystem::remove(part, ec);
            return;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) std::filesystem::remove(part, ec);
#endif
}

bool ShaderProgram::build(const char* vs, const char* fs, std::string& error, const std::string& defines) {
    const std::string vsText = withHeader(vs, defines), fsText = withHeader(fs, defines);
    std::string text, file;
    if (!binaryDir().empty() && driverKeepsBinaries()) {
        text = glString(GL_VENDOR) + '\n' + glString(GL_RENDERER) + '\n' + glString(GL_VERSION) + '\n' +
               std::to_string(processorsToRunOn()) + " processors" + '\0' + vsText + '\0' + fsText;
        uint64_t h = 1469598103934665603ull;  // FNV-1a: the file's name; the text itself decides
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        char name[24];
        std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(h));
        file = binaryDir() + "/" + name;
        if (loadBinary(file, text)) return true;
    }
    GLuint v = compile(GL_VERTEX_SHADER, vsText.c_str(), error);
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, fsText.c_str(), error);
    if (!f) {
        glDeleteShader(v);
        return false;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, v);
    glAttachShader(id_, f);
#ifndef __EMSCRIPTEN__
    if (!file.empty()) glProgramParameteri(id_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(id_);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(id_, sizeof log, nullptr, log);
        error = std::string("link: ") + log;
        return false;
    }
    if (!file.empty()) storeBinary(file, text);
    return true;
}

void ShaderProgram::prepare(const char* vs, const char* fs) {
    vertexSource_ = vs;
    fragmentSource_ = fs;
}

bool ShaderProgram::ensureBuilt(std::string& error) {
    if (id_ || !vertexSource_) return id_ != 0;
    const char *vs = vertexSource_, *fs = fragmentSource_;
    vertexSource_ = fragmentSource_ = nullptr;
    if (build(vs, fs, error)) return true;
    if (id_) glDeleteProgram(id_);
    id_ = 0;
    return false;
}

void ShaderProgram::use() {
    std::string error;
    if (!failed_ && !ensureBuilt(error) && !error.empty()) {
        failed_ = true;
        std::fprintf(stderr, "stopline: a shader did not build: %s\n", error.c_str());
    }
    glUseProgram(id_);
}

bool opaqueColors(const std::vector<MeshVertex>& vertices) {
    return std::all_of(vertices.begin(), vertices.end(), [](const MeshVertex& v) { return v.color.w == 1.0f; });
}

std::vector<OpaqueMeshVertex> withoutAlpha(const std::vector<MeshVertex>& vertices) {
    std::vector<OpaqueMeshVertex> out;
    out.reserve(vertices.size());
    for (const MeshVertex& v : vertices) out.push_back({v.position, v.normal, v.uv, glm::vec3(v.color), v.look});
    return out;
}

namespace {
// Points the mesh program's five inputs at the fields of the bound vertex buffer.
template <class Vertex>
void describeMeshVertices() {
    const struct {
        GLint size;
        size_t offset;
    } inputs[] = {{3, offsetof(Vertex, position)},
                  {3, offsetof(Vertex, normal)},
                  {2, offsetof(Vertex, uv)},
                  {static_cast<GLint>(sizeof(Vertex::color) / sizeof(float)), offsetof(Vertex, color)},
                  {1, offsetof(Vertex, look)}};
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, inputs[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(inputs[i].offset));
    }
}

template <class T>
void bufferData(GLenum target, const std::vector<T>& items) {
    glBufferData(target, static_cast<GLsizeiptr>(items.size() * sizeof(T)), items.data(), GL_STATIC_DRAW);
}
}  // namespace

GLenum uploadMeshBuffers(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices) {
    // The driver keeps its own copy of both: each as small as it can be without changing a value.
    if (opaqueColors(vertices)) {
        bufferData(GL_ARRAY_BUFFER, withoutAlpha(vertices));
        describeMeshVertices<OpaqueMeshVertex>();
    } else {
        bufferData(GL_ARRAY_BUFFER, vertices);
        describeMeshVertices<MeshVertex>();
    }
    if (!shortIndices(vertices.size())) {
        bufferData(GL_ELEMENT_ARRAY_BUFFER, indices);
        return GL_UNSIGNED_INT;
    }
    bufferData(GL_ELEMENT_ARRAY_BUFFER, std::vector<uint16_t>(indices.begin(), indices.end()));
    return GL_UNSIGNED_SHORT;
}

void boundingSphere(const std::vector<MeshVertex>& vertices, glm::vec3& centre, float& radius) {
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
    if (vertices.empty()) lo = hi = glm::vec3(0);
    centre = (lo + hi) * 0.5f;
    radius = glm::length(hi - lo) * 0.5f;
}

GpuMesh::~GpuMesh() {
    if (ebo_) glDeleteBuffers(1, &ebo_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

void GpuMesh::upload(const MeshData& d) {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glGenBuffers(1, &ebo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    indexType_ = uploadMeshBuffers(d.vertices, d.indices);
    glBindVertexArray(0);
    count_ = static_cast<GLsizei>(d.indices.size());
    extent_ = d.groundExtent;
    boundingSphere(d.vertices, centre_, radius_);
}

void GpuMesh::draw() const {
    glBindVertexArray(vao_);
    glDrawElements(GL_TRIANGLES, count_, indexType_, nullptr);
}

RenderTarget::~RenderTarget() { release(); }

void RenderTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
}

void RenderTarget::resize(int w, int h) {
    if (w == width_ && h == height_ && fbo_) return;
    release();
    width_ = w;
    height_ = h;
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

void RenderTarget::readRows(int top, int count, uint8_t* rgba) const {
    if (count <= 0) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL rows start at the bottom: the strip's lowest row is read first, then turned over in place
    // (no second copy of the rows).
    glReadPixels(0, height_ - top - count, width_, count, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < count / 2; ++y)
        std::swap_ranges(rgba + static_cast<size_t>(y) * row, rgba + static_cast<size_t>(y + 1) * row,
                         rgba + static_cast<size_t>(count - 1 - y) * row);
    for (size_t i = 3; i < row * static_cast<size_t>(count); i += 4) rgba[i] = 255;
}

ShadowMap::~ShadowMap() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (tex_) glDeleteTextures(1, &tex_);
}

void ShadowMap::create(int size) {
    size_ = size;
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    // 16 bits: steps of 3.2 mm over the 210 m of heights the map holds, far below the shadow bias; half the memory of 24
    // (held as 32 by a software renderer) and half the depths to write and read.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Wrapped both ways: the map holds the light's view around (see ShadowMap); what lies outside the
    // square it holds is told lit by the shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowMap::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size_, size_);
}

}  // namespace stopline::desktop
