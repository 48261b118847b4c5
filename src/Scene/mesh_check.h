#pragma once
// Checks of meshes that come from files: drawing, layout and baking need
// every position to be a finite number, which Mesh::valid alone does not
// test (an infinite vertex lies inside infinite bounds).
#include <cmath>

#include "Scene/mesh.h"

namespace Scene {

inline bool finite_positions(const Mesh& mesh) {
  for (const Vert& v : mesh.verts)
    if (!std::isfinite(v.pos.c[0]) || !std::isfinite(v.pos.c[1])) return false;
  return true;
}

}  // namespace Scene
