/*
 * Loads a gem side's mesh from the game data: the constructor reads the whole blob, and parse
 * decodes its fixed 24-byte records into parallel normal and position arrays.
 */
#include "render/vert_norm.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/assert.h"
#include "core/game_data.h"
#include "core/log.h"
#include "core/regular_file.h"

namespace {

// Assembles the four bytes with p[0] as the lowest, so the value is read as little-endian on any
// host, then reinterprets the bits as a float.
float read_float(const char* p) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | uint8_t(p[i]);
  return std::bit_cast<float>(bits);
}

}  // namespace

VertNorm VertNorm::parse(const char* data, size_t size) {
  VertNorm m;
  // Integer division drops a trailing partial record; for example, 50 bytes give two records.
  const size_t count = size / 24;
  m.verts.reserve(count);
  m.norms.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char* r = data + i * 24;
    m.norms.emplace_back(read_float(r), read_float(r + 4), read_float(r + 8));
    m.verts.emplace_back(read_float(r + 12), read_float(r + 16), read_float(r + 20));
  }
  return m;
}

// The path is logged before the assertion so that a missing file is named. An empty file yields an
// empty mesh.
VertNorm::VertNorm(const std::string& key) {
  const std::string path = GamePath(P_GAME, "gems", key + ".blob").to_fs_path();
  RegularFileIn file(path);
  if (!file) log_error() << "ERROR: missing file '" << path << "'" << std::endl;
  ASSERT(file && "file");
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  *this = parse(bytes.data(), bytes.size());
}
