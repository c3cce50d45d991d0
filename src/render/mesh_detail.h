#pragma once
// Cheaper meshes for the same picture: triangles that cover no pixel left out, and round parts drawn
// coarser (Detail::Coarse) where that moves their outlines by less than half a pixel.
#include <glm/glm.hpp>

#include "render/mesh_library.h"

namespace stopline::desktop {

// The mesh without its triangles that have two corners in one place (a micrometre apart at most: the
// tips of cones, the poles of spheres). They cover no pixel, but the driver transforms and sets up
// each one. The vertices are kept as they are.
MeshData withoutEmptyTriangles(MeshData m);

// How far inside its full outline the model's coarse shape may lie, in metres, once placed by
// `world`: the largest of its round parts' radius times the sag of the coarse chords. 0: no round
// part, the coarse shape is the full one.
float coarseSag(const Model& model, const glm::mat4& world);

// A coarse shape is drawn where its outline stays within this many pixels of the full one.
inline constexpr float kCoarseOutlinePixels = 0.5f;

// Whether a mesh of that sag is drawn coarse when its nearest point is `nearest` metres ahead of the
// camera (along the view), with `pixelsPerMetre` pixels across a metre one metre ahead: never
// nearer than the near plane, where a part may fill the view.
bool drawnCoarse(float sag, float nearest, float pixelsPerMetre, float nearClip);

}  // namespace stopline::desktop
