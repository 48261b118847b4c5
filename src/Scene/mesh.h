#pragma once
// Coloured two-dimensional triangles: what SVG art, mesh fonts and typeset
// text become before they are drawn or cached.
#include <cstdint>
#include <vector>

#include "core/box.h"
#include "core/log.h"
#include "core/vector.h"

namespace Scene {

// One vertex; the cache files store the fields in this order.
struct Vert {
  Vector<uint8_t, 4> color;  // red, green, blue, alpha
  Vector<float, 2> pos;

  template <typename OP>
  void distribute(OP& op) {
    op("color", &color);
    op("pos", &pos);
  }
};

struct Mesh {
  std::vector<Vert> verts;
  std::vector<Vector<unsigned int, 3>> triangles;
  // Box of the vertex positions; not stored, so every producer recomputes it.
  Box2f bounds = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));

  void compute_bounds() {
    if (verts.empty()) {
      bounds = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
      return;
    }
    bounds = Box2f(verts[0].pos, verts[0].pos);
    for (const Vert& v : verts) bounds.add(v.pos);
  }

  // Every index in range and every vertex inside the bounds, borders included.
  bool valid() const {
    for (const auto& t : triangles) {
      for (int i = 0; i < 3; ++i) {
        if (t.c[i] >= verts.size()) {
          log_info() << "Mesh has out-of-range triangle vertex." << std::endl;
          return false;
        }
      }
    }
    for (const Vert& v : verts) {
      for (int i = 0; i < 2; ++i) {
        if (!(v.pos.c[i] >= bounds.min.c[i] && v.pos.c[i] <= bounds.max.c[i])) return false;
      }
    }
    return true;
  }

  template <typename OP>
  void distribute(OP& op) {
    op("verts", &verts);
    op("triangles", &triangles);
  }
};

}  // namespace Scene
