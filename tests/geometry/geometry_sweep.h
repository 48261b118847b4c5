#pragma once
// The geometry sweep: the triangles of seeded random fills (crossing,
// overlapping, with holes) through the planar map, of SVG paths flattened,
// stroked with every join and cap and meshed, and the pieces of convex
// decompositions.
// Crossing points, flattening and stroking use floating point whose order
// of operations fixes the result; the triangulation's random choices must
// repeat from the seed on every build.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Scene/mesh.h"
#include "core/random.h"
#include "core/sha1.h"
#include "geometry/convex_decomp.h"
#include "geometry/planar_map.h"
#include "geometry/svg.h"
#include "geometry/svg_mesh.h"

namespace geometry_sweep {

template <typename T>
inline void add(Sha1& sha, const std::vector<T>& v) {
  const uint64_t n = v.size();
  sha.update(&n, sizeof(n));
  if (!v.empty()) sha.update(v.data(), v.size() * sizeof(T));
}

inline double coordinate(MT19937& rng, unsigned range) {
  return randInt(rng, 0u, range) * 0.25 - range / 8.0;
}

inline void random_fills(Sha1& sha) {
  MT19937 rng(0x5eed0001u);
  for (int shape = 0; shape < 24; ++shape) {
    std::vector<std::vector<Vector2d>> paths;
    const unsigned count = randInt(rng, 1u, 4u);
    for (unsigned p = 0; p < count; ++p) {
      std::vector<Vector2d> path;
      const unsigned corners = randInt(rng, 3u, 9u);
      for (unsigned c = 0; c < corners; ++c)
        path.push_back({coordinate(rng, 400), coordinate(rng, 400)});
      paths.push_back(path);
    }
    Box2d box;
    for (const auto& path : paths)
      for (const Vector2d& p : path) box.add(p);
    std::vector<Vector2d> vertices;
    std::vector<Vector3ui> triangles;
    triangulate_paths(shape % 2, paths, box, vertices, triangles);
    add(sha, vertices);
    add(sha, triangles);
  }
}

inline void svg_meshes(Sha1& sha) {
  const char* const paths[] = {
      "M 0,0 H 32 V 32 H 0 Z M 8,8 V 24 H 24 V 8 Z",    "m 40,16 c 4,-8 12,-8 16,0 c 0,8 -4,8 -8,8",
      "M 10 10 A 8 4 30 1 0 30 20 a 5 5 0 0 1 -10 0 z", "M0 0 L20 5 L0 10 L20 15 L0 20",
      "M5 5 C 25 -5 -5 -5 15 5 C 0 20 30 20 5 5 Z",
  };
  const int joins[] = {SVG::JoinBevel, SVG::JoinRound, SVG::JoinMiter};
  const int caps[] = {SVG::CapButt, SVG::CapRound, SVG::CapSquare};
  for (const char* d : paths) {
    SVG::Node node;
    SVG::parse_path_data(d, node);
    std::vector<SVG::Polyline> polylines;
    node.execute(Transform2d::identity(), 3.141592653589793 / 36, polylines);
    for (const auto& p : polylines) add(sha, p);
    for (int k = 0; k < 3; ++k) {
      node.join = joins[k];
      node.cap = caps[k];
      node.stroke_width = 0.5 + 0.25 * k;
      node.miter_limit = 2.0 + k;
      node.fill_rule = k % 2;
      node.stroke.color = Vector4f(0.2f, 0.4f, 0.6f, 1.0f);
      Scene::Mesh mesh;
      SVG::node_to_mesh(Transform2d::identity(), node, mesh, nullptr, nullptr);
      for (const Scene::Vert& v : mesh.verts) {
        sha.update(&v.color, sizeof(v.color));
        sha.update(&v.pos, sizeof(v.pos));
      }
      add(sha, mesh.triangles);
    }
  }
}

inline void convex_pieces(Sha1& sha) {
  for (unsigned seed = 0; seed < 8; ++seed) {
    // A star with jittered radii: reflex vertices everywhere.
    MT19937 rng(0x5eed0100u + seed);
    std::vector<Vector2d> star;
    const unsigned points = randInt(rng, 5u, 9u);
    for (unsigned i = 0; i < 2 * points; ++i) {
      const double angle = i * 3.141592653589793 / points;
      const double r = (i % 2 ? 3.0 : 10.0) + randInt(rng, 0u, 100u) * 0.01;
      star.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    ConvexDecomp d(star, 3 + seed % 6, seed);
    add(sha, d.poly);
    for (const auto& chunk : d.chunks) add(sha, chunk);
  }
}

// The digest of the whole sweep.
inline std::string digest() {
  Sha1 sha;
  sha.init();
  random_fills(sha);
  svg_meshes(sha);
  convex_pieces(sha);
  uint8_t out[20];
  sha.final(out);
  return sha1_hex(out);
}

}  // namespace geometry_sweep
