#pragma once
// Meshes for the drawing tests.
#include "Scene/mesh.h"

// An axis-aligned rectangle of one colour, as two triangles.
inline Scene::Mesh square(float x0, float y0, float x1, float y1, Vector<uint8_t, 4> color) {
  Scene::Mesh m;
  for (auto p : {Vector2f(x0, y0), Vector2f(x1, y0), Vector2f(x1, y1), Vector2f(x0, y1)})
    m.verts.push_back(Scene::Vert{color, p});
  m.triangles = {Vector3ui(0, 1, 2), Vector3ui(0, 2, 3)};
  m.compute_bounds();
  return m;
}
