/*
 * Prepares CPU-side data for the thrust flames: recent wheel states and thrust packed as float
 * texels, a fixed random texture, a round particle image with its smaller levels, and a vertex
 * buffer that indexes both textures. The fixed seed and det_ maths make the random texture
 * identical between runs.
 */
#include "render/flames.h"

#include <cmath>

#include "core/assert.h"
#include "core/det_math.h"

// Box–Muller: two uniforms, with zero rejected so the log stays finite, give two normal values
// that share the radius rho.
std::pair<float, float> gaussian_pair(std::mt19937& gen, float mean, float deviation) {
  const float scale = 1.0f / 4294967296.0f;
  float u1 = 0.0f, u2 = 0.0f;
  do u1 = float(gen()) * scale;
  while (u1 == 0.0f);
  do u2 = float(gen()) * scale;
  while (u2 == 0.0f);
  const float rho = std::sqrt(-2.0f * det_logf(u1));
  const float phi = u2 * 6.2831855f;
  return {det_cosf(phi) * rho * deviation + mean, det_sinf(phi) * rho * deviation + mean};
}

namespace flames {

History gather(const std::vector<const DrawState*>& chain) {
  History h;
  if (chain.empty()) return h;
  const uint32_t now = chain[0]->current_tick;
  for (size_t i = 0; i < chain.size() && h.points < HistoryRows; ++i) {
    const DrawState& s = *chain[i];
    // The chain is read newest first. The first state is always taken; later ones only while now
    // minus their tick, times 0.01, stays within 1.31, that is 131 ticks.
    if (i > 0 && double(now - s.current_tick) * 0.01 > 1.31) break;
    const Vector2f back(s.back_wheel.body.pos.c[0], s.back_wheel.body.pos.c[1]);
    const Vector2f front(s.front_wheel.body.pos.c[0], s.front_wheel.body.pos.c[1]);
    const Vector2f d = normalized(front - back);
    // Each point gives two flames. The one at the back wheel points backward with fore/aft thrust
    // times 15. The one at the front wheel points along d turned by -90 degrees with up/down
    // thrust times 10.
    h.bases.push_back(back);
    h.dirs.push_back(-d);
    h.base_vels.emplace_back(s.back_wheel.body.vel.c[0], s.back_wheel.body.vel.c[1]);
    h.thrusts.push_back(15.0f * s.fore_aft_thrust);
    h.bases.push_back(front);
    h.dirs.emplace_back(d.y, -d.x);
    h.base_vels.emplace_back(s.front_wheel.body.vel.c[0], s.front_wheel.body.vel.c[1]);
    h.thrusts.push_back(10.0f * s.up_down_thrust);
    ++h.points;
  }
  return h;
}

std::vector<float> info_texels(const History& h, bool* clipped) {
  ASSERT(h.bases.size() == h.dirs.size() && "bases.size() == dirs.size()");
  ASSERT(h.bases.size() == h.base_vels.size() && "bases.size() == base_vels.size()");
  ASSERT(h.bases.size() == h.thrusts.size() && "bases.size() == thrusts.size()");
  std::vector<float> t(size_t(4) * HistoryRows * 4, 0.0f);
  size_t n = h.bases.size();
  *clipped = n > MaxFlames;
  if (*clipped) n = MaxFlames;
  for (size_t j = 0; j < n; ++j) {
    const size_t row = j / 2;
    // Each flame takes two texels and each row four, so flame j sits in row j/2; j=3 goes to row
    // 1, floats 24 to 31. Entries past MaxFlames are dropped and clipped is set.
    float* texel = &t[(row * 4 + (j % 2) * 2) * 4];
    texel[0] = h.bases[j].x;
    texel[1] = h.bases[j].y;
    texel[2] = h.dirs[j].x;
    texel[3] = h.dirs[j].y;
    texel[4] = h.base_vels[j].x;
    texel[5] = h.base_vels[j].y;
    texel[6] = h.thrusts[j];
    texel[7] = float(row) * 0.01f;
  }
  return t;
}

std::vector<float> rand_texels() {
  std::vector<float> t;
  t.reserve(size_t(RandWidth) * RandHeight * 3);
  std::mt19937 gen(0x11ff22ee);
  for (unsigned int i = 0; i < RandWidth * RandHeight; ++i) {
    // z is uniform from 0.5 to about 1.3; the pair is normal with deviation 0.1.
    const float z = float(gen()) * (1.0f / 4294967296.0f) * 0.79999995f + 0.5f;
    const auto g = gaussian_pair(gen, 0.0f, 0.1f);
    t.push_back(1.0f + g.first);
    t.push_back(g.second);
    t.push_back(z);
  }
  return t;
}

std::vector<std::vector<float>> particle_levels() {
  std::vector<std::vector<float>> levels;
  // Eight square levels, from 128 down to 1, each a falloff (1-r)^4/2 that is zero outside the
  // inscribed circle, with the central 2×2 texels set to 1; sizes 2 and 1 stay all 1.
  for (unsigned int n = 128; n >= 1; n /= 2) {
    std::vector<float> l(size_t(n) * n, 1.0f);
    if (n >= 3) {
      for (unsigned int i = 0; i < n; ++i)
        for (unsigned int j = 0; j < n; ++j) {
          const float u = ((float(i) + 0.5f) / float(n) - 0.5f) * 2.0f;
          const float v = ((float(j) + 0.5f) / float(n) - 0.5f) * 2.0f;
          const float r = std::sqrt(u * u + v * v);
          const float k = 1.0f - r;
          l[size_t(i) * n + j] = r < 1.0f ? k * k * k * k * 0.5f : 0.0f;
        }
      for (unsigned int i = n / 2 - 1; i <= n / 2; ++i)
        for (unsigned int j = n / 2 - 1; j <= n / 2; ++j) l[size_t(i) * n + j] = 1.0f;
    }
    levels.push_back(std::move(l));
  }
  return levels;
}

std::vector<float> buffer_data() {
  std::vector<float> data(size_t(BufferVertices) * 6);
  float* tc = data.data();
  // All texcoords (four floats per vertex) come first, then all positions (two per vertex); each
  // vertex is a corner of a unit quad centred on 0.
  float* pos = data.data() + size_t(BufferVertices) * 4;
  static const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (unsigned int i = 0; i < HistoryRows; ++i)
    for (unsigned int e = 0; e < SubSteps; ++e)
      for (unsigned int flame = 0; flame < 2; ++flame)
        for (const auto& c : corners) {
          *tc++ = flame == 0 ? 0.125f : 0.625f;
          *tc++ = (float(i) + 0.5f + float(e) / 10.0f) / float(HistoryRows);
          *tc++ = (float(i) + 0.5f) / float(RandWidth);
          *tc++ = (2.0f * float(e) + (flame == 0 ? 0.5f : 1.5f)) / float(RandHeight);
          *pos++ = c[0];
          *pos++ = c[1];
        }
  return data;
}

unsigned int vertex_count(size_t points, bool* clipped) {
  *clipped = false;
  if (points <= 1) return 0;
  // There are 80 vertices per gap between points, so 3 points give 160 and a single point gives
  // none.
  const size_t n = 80 * (points - 1);
  if (n > BufferVertices) {
    *clipped = true;
    return BufferVertices;
  }
  return unsigned(n);
}

}  // namespace flames
