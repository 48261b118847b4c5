#pragma once
// The "render-data" digest: the exhaust's random texture and particle
// picture and the burst offsets, pictures that must come out the same on
// every machine. Shared by the digest suite and its golden-value test.
#include <cstdint>
#include <string>
#include <vector>

#include "core/sha1.h"
#include "render/flames.h"
#include "render/gem_draw.h"

inline std::string render_data_digest() {
  Sha1 sha;
  sha.init();
  const std::vector<float> rands = flames::rand_texels();
  sha.update(rands.data(), rands.size() * sizeof(float));
  for (const std::vector<float>& level : flames::particle_levels())
    sha.update(level.data(), level.size() * sizeof(float));
  const std::vector<float> buffer = flames::buffer_data();
  sha.update(buffer.data(), buffer.size() * sizeof(float));
  for (const Vector2f& o : burst_offsets()) sha.update(o.c, sizeof o.c);
  uint8_t out[20];
  sha.final(out);
  return sha1_hex(out);
}
