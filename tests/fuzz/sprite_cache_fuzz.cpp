// Fuzz target for sprite cache files: boxes and a mesh as raw fields. A
// sprite that reads writes back as the same bytes, up to what the reader
// ignores after the triangles.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "sprites/sprite_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  SpriteData sprite;
  if (!read_sprite_data(in, sprite)) return 0;
  for (const auto& t : sprite.mesh.triangles)
    for (int k = 0; k < 3; ++k)
      if (t.c[k] >= sprite.mesh.verts.size()) std::abort();
  std::ostringstream out;
  write_sprite_data(sprite, out);
  std::istringstream back(out.str());
  SpriteData again;
  if (!read_sprite_data(back, again)) std::abort();
  std::ostringstream twice;
  write_sprite_data(again, twice);
  if (twice.str() != out.str()) std::abort();
  return 0;
}
