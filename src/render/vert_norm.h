#pragma once
// The mesh of one gem side: positions and normals, three vertices to a
// triangle, read from gems/<key>.blob of the game data (24-byte records of
// normal then position, little-endian floats, no header).
#include <cstddef>
#include <string>
#include <vector>

#include "core/vector.h"

struct VertNorm {
  std::vector<Vector3f> verts;
  std::vector<Vector3f> norms;

  VertNorm() = default;
  // A missing file is a broken installation: reported, then an assertion.
  explicit VertNorm(const std::string& key);

  // The records of a file's bytes; a trailing partial record is ignored.
  static VertNorm parse(const char* data, size_t size);
  // Vertices that form whole triangles.
  size_t triangle_vertices() const { return verts.size() / 3 * 3; }
};
