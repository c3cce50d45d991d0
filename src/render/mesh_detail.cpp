#include "render/mesh_detail.h"

#include <algorithm>

namespace stopline::desktop {

MeshData withoutEmptyTriangles(MeshData m) {
    auto same = [](glm::vec3 a, glm::vec3 b) { return glm::dot(a - b, a - b) < 1e-12f; };
    size_t kept = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        const glm::vec3 &pa = m.vertices[a].position, &pb = m.vertices[b].position, &pc = m.vertices[c].position;
        if (same(pa, pb) || same(pb, pc) || same(pa, pc)) continue;
        m.indices[kept] = a, m.indices[kept + 1] = b, m.indices[kept + 2] = c;
        kept += 3;
    }
    m.indices.resize(kept);
    return m;
}

float coarseSag(const Model& model, const glm::mat4& world) {
    float sag = 0;
    for (const ModelPart& part : model.parts) {
        // How far in from the true curve the coarse corners may leave the outline, per unit of radius:
        // 1 - cos(half the angle between two corners) around a cylinder (12 segments) or a cone (10);
        // on a sphere a direction may fall between two segments and two rings (12 and 8) at once:
        // 1 - cos(15 degrees) cos(11.25 degrees). The full shape lies between the coarse and the curve.
        float chord = 0;
        bool allAxes = true;
        switch (part.primitive) {
            case Primitive::Cylinder: chord = 0.0341f, allAxes = false; break;
            case Primitive::ConeShape: chord = 0.0490f, allAxes = false; break;
            case Primitive::Sphere:
            case Primitive::Capsule: chord = 0.0527f; break;
            default: continue;
        }
        // The radius: half the longest placed axis across the shape (a sphere's three; a cylinder's and
        // a cone's two across their height; a capsule's ends as stretched as its body).
        const glm::mat3 m(world * part.local);
        float r = std::max(glm::length(m[0]), glm::length(m[2]));
        if (allAxes) r = std::max(r, glm::length(m[1]));
        sag = std::max(sag, 0.5f * r * chord);
    }
    return sag;
}

bool drawnCoarse(float sag, float nearest, float pixelsPerMetre, float nearClip) {
    return sag > 0 && nearest > nearClip && sag * pixelsPerMetre <= kCoarseOutlinePixels * nearest;
}

}  // namespace stopline::desktop
