/*
 * Tests the exhaust-flame data: flames::gather turns newest-first DrawState pointers into two
 * flames per history point, info_texels packs those into texel rows, and vertex_count sizes the
 * draw from the point count. It also pins the fixed tables (rand_texels, particle_levels,
 * buffer_data), gaussian_pair's spread, and a golden digest of the render data.
 */
#include "render/flames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/render_data_digest.h"

namespace render_flames_test {

namespace {

// Newest first, one tick apart; thrusts on while on(tick).
std::vector<DrawState> history(uint32_t now, size_t n, bool (*on)(uint32_t)) {
  // Wheels sit at (0,0) and (0,1), so the wheel axis is d = (0, 1); the back wheel moves at (3,
  // 0), and both thrusts are ±1 on ticks where on() holds.
  std::vector<DrawState> states(n);
  for (size_t i = 0; i < n; ++i) {
    DrawState& s = states[i];
    s.current_tick = now - uint32_t(i);
    s.back_wheel.body.pos = Vector3f(0.0f, 0.0f, 0.0f);
    s.front_wheel.body.pos = Vector3f(0.0f, 1.0f, 0.0f);
    s.back_wheel.body.vel = Vector3f(3.0f, 0.0f, 0.0f);
    s.fore_aft_thrust = on(s.current_tick) ? 1.0f : 0.0f;
    s.up_down_thrust = on(s.current_tick) ? -1.0f : 0.0f;
  }
  return states;
}

// Addresses into s, so s must outlive the returned pointers.
std::vector<const DrawState*> pointers(const std::vector<DrawState>& s) {
  std::vector<const DrawState*> p;
  for (const DrawState& d : s) p.push_back(&d);
  return p;
}

TEST(FlameHistory, TwoFlamesPerPointBackWheelFirstForAtMost132Points) {
  const auto states = history(500, 200, [](uint32_t) { return true; });
  // 200 states give only 132 points, each with a back flame (even index) and a front flame (odd
  // index).
  const flames::History h = flames::gather(pointers(states));
  EXPECT_EQ(h.points, 132u);
  ASSERT_EQ(h.bases.size(), 264u);
  // d = (0, 1): the back flame points along -d, the front flame along (d.y, -d.x).
  EXPECT_EQ(h.dirs[0], Vector2f(-0.0f, -1.0f));
  EXPECT_EQ(h.dirs[1], Vector2f(1.0f, -0.0f));
  EXPECT_FLOAT_EQ(h.thrusts[0], 15.0f);
  EXPECT_FLOAT_EQ(h.thrusts[1], -10.0f);
  EXPECT_EQ(h.base_vels[0], Vector2f(3.0f, 0.0f));
  EXPECT_EQ(h.bases[1], Vector2f(0.0f, 1.0f));

  // Texel layout: row r, texel 0 (base, dir), texel 1 (velocity, thrust, age).
  bool clipped = true;
  // Each row holds four texels of four floats, back flame then front, so row r starts at 16r and
  // the front flame at 16r + 8.
  const std::vector<float> info = flames::info_texels(h, &clipped);
  EXPECT_FALSE(clipped);
  ASSERT_EQ(info.size(), 4u * 132u * 4u);
  const float* row5 = &info[5 * 16];
  EXPECT_FLOAT_EQ(row5[3], -1.0f);
  EXPECT_FLOAT_EQ(row5[4], 3.0f);
  EXPECT_FLOAT_EQ(row5[6], 15.0f);
  EXPECT_FLOAT_EQ(row5[7], 0.05f);
  EXPECT_FLOAT_EQ(row5[8 + 1], 1.0f);    // front base y
  EXPECT_FLOAT_EQ(row5[12 + 2], -10.0f);  // front thrust
  // Eighty vertices per pair of neighbouring points: 131 pairs here, one for two points and none
  // for fewer.
  EXPECT_EQ(flames::vertex_count(h.points, &clipped), 80u * 131u);
  EXPECT_FALSE(clipped);
}

TEST(FlameHistory, ShortHistoriesDrawLittleOrNothing) {
  bool clipped = false;
  EXPECT_EQ(flames::vertex_count(0, &clipped), 0u);
  EXPECT_EQ(flames::vertex_count(1, &clipped), 0u);
  EXPECT_EQ(flames::vertex_count(2, &clipped), 80u);
  const auto one = history(0, 1, [](uint32_t) { return false; });
  EXPECT_EQ(flames::gather(pointers(one)).points, 1u);
  EXPECT_EQ(flames::gather({}).points, 0u);
}

TEST(FlameHistory, TooManyFlamesAreClipped) {
  flames::History h;
  for (int i = 0; i < 300; ++i) {
    h.bases.emplace_back(float(i), 0.0f);
    h.dirs.emplace_back(1.0f, 0.0f);
    h.base_vels.emplace_back(0.0f, 0.0f);
    h.thrusts.push_back(1.0f);
  }
  bool clipped = false;
  const std::vector<float> info = flames::info_texels(h, &clipped);
  EXPECT_TRUE(clipped);
  // Flames 0..263 are kept and the rest dropped; row 131's front base x is flame 263's.
  EXPECT_FLOAT_EQ(info[131 * 16 + 8], 263.0f);  // the last packed flame
}

TEST(FlameData, RandomTexelsGiveSpeedSpreadAndLifetime) {
  // 1024 × 20 texels of three floats; the third stays within 0.5..1.3, the first averages about 1,
  // and repeated calls match exactly.
  const std::vector<float> r = flames::rand_texels();
  ASSERT_EQ(r.size(), 1024u * 20u * 3u);
  double sum_x = 0.0;
  for (size_t i = 0; i < r.size(); i += 3) {
    EXPECT_GE(r[i + 2], 0.5f);
    EXPECT_LE(r[i + 2], 1.3f);
    sum_x += r[i];
  }
  EXPECT_NEAR(sum_x / (1024.0 * 20.0), 1.0, 0.01);
  EXPECT_EQ(flames::rand_texels(), r);  // the same every time
}

TEST(FlameData, GaussianPairsHaveTheAskedSpread) {
  // A fixed seed keeps the statistics test deterministic; both values share mean 2 and spread 0.5.
  std::mt19937 gen(7);
  double sum = 0.0, sq = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    const auto [a, b] = gaussian_pair(gen, 2.0f, 0.5f);
    ASSERT_TRUE(std::isfinite(a) && std::isfinite(b));
    sum += a + b;
    sq += (a - 2.0) * (a - 2.0) + (b - 2.0) * (b - 2.0);
  }
  EXPECT_NEAR(sum / (2 * n), 2.0, 0.02);
  EXPECT_NEAR(std::sqrt(sq / (2 * n)), 0.5, 0.02);
}

TEST(FlameData, ParticleIsASoftPuffWithABrightCore) {
  // Eight levels from 128 × 128 down to 1 × 1: the centre texel (row 63, column 64) is 1 and the
  // corner 0; the 2 × 2 and 1 × 1 levels are all 1.
  const auto levels = flames::particle_levels();
  ASSERT_EQ(levels.size(), 8u);
  EXPECT_EQ(levels[0].size(), 128u * 128u);
  EXPECT_FLOAT_EQ(levels[0][63 * 128 + 64], 1.0f);
  EXPECT_FLOAT_EQ(levels[0][0], 0.0f);
  EXPECT_LT(levels[0][63 * 128 + 70], 0.5f);
  EXPECT_GT(levels[0][63 * 128 + 70], 0.1f);
  EXPECT_EQ(levels[6], std::vector<float>(4, 1.0f));
  EXPECT_EQ(levels[7], std::vector<float>(1, 1.0f));
}

TEST(FlameData, BufferHoldsTenSubStepsPerRowForBothFlames) {
  // 10560 vertices (132 rows × 10 sub-steps × 8 corners) with four floats each, then two position
  // floats each: 63360 floats, 253440 bytes.
  const std::vector<float> b = flames::buffer_data();
  ASSERT_EQ(b.size() * sizeof(float), 253440u);
  // Row 3, sub-step 4, front flame, second corner: vertex (3 * 10 + 4) * 8 + 5.
  const size_t v = (3 * 10 + 4) * 8 + 5;
  EXPECT_FLOAT_EQ(b[v * 4 + 0], 0.625f);
  // Row 3 plus half a row, plus 0.1 per sub-step (4 × 0.1), over the 132 rows.
  EXPECT_FLOAT_EQ(b[v * 4 + 1], (3.5f + 0.4f) / 132.0f);
  EXPECT_FLOAT_EQ(b[v * 4 + 2], 3.5f / 1024.0f);
  EXPECT_FLOAT_EQ(b[v * 4 + 3], 9.5f / 20.0f);
  const float* pos = b.data() + 10560 * 4;
  EXPECT_FLOAT_EQ(pos[v * 2], 0.5f);
  EXPECT_FLOAT_EQ(pos[v * 2 + 1], -0.5f);
}

// The first texels of the mt19937 stream seeded 0x11ff22ee, computed apart
// from this code (a plain generator and a model of the deterministic maths).
TEST(FlameData, RandomTexelsFollowTheirSeed) {
  const std::vector<float> r = flames::rand_texels();
  const float first[6] = {0x1.c88418p-1f, 0x1.35e482p-4f, 0x1.4aad88p+0f,
                          0x1.07bd2ap+0f, 0x1.afb3aap-6f, 0x1.1ece4ap-1f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i], first[i]) << i;
}

// The "render-data" digest must stay what every build computes.
TEST(FlameData, RenderDataGoldenValue) {
  EXPECT_EQ(render_data_digest(), "41991ef1c45908d71c51a7c52c09ba93bd284466");
}

}  // namespace

}  // namespace render_flames_test
