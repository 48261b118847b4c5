/*
 * Tests pure helpers behind gem drawing: gem_picture chooses what to draw from the two side types
 * and the pass, burst_marker_ring, gem_marker_ring and burst_disc give fixed outlines,
 * burst_offsets gives ten fixed points, and burst_layers gives two cycling burst layers.
 */
#include "render/gem_draw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render_gem_draw_test {

namespace {

TEST(GemPicture, SideTypesAndPassChooseThePicture) {
  struct Case {
    uint8_t f, b;
    bool front_pass, back_pass;
    GemPicture expect;
  };
  using P = GemPicture;
  // Traced cases: a front pass draws a marker from the back type when the front type is 0, and a
  // back pass the reverse; with no pass, a 1 on either side gives BURST.
  const Case cases[] = {
      {3, 3, true, false, P::NOTHING},       {0, 3, true, false, P::GEM_MARKER},
      {0, 1, true, false, P::BURST_MARKER},  {0, 2, true, false, P::NOTHING},
      {1, 0, false, true, P::BURST_MARKER},  {3, 0, false, true, P::GEM_MARKER},
      {0, 3, false, true, P::NOTHING},       {0, 0, false, false, P::UNKNOWN},
      {2, 2, false, false, P::UNKNOWN},      {1, 3, false, false, P::BURST},
      {0, 3, false, false, P::BODY},         {3, 3, false, false, P::BODY},
      {2, 1, false, false, P::BURST},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gem_picture(c.f, c.b, c.front_pass, c.back_pass), c.expect)
        << int(c.f) << "," << int(c.b) << " " << c.front_pass << c.back_pass;
}

TEST(GemMarkers, ClosedRingsOfTheirWidth) {
  const auto& burst = burst_marker_ring();
  // 32 inner/outer pairs, with x at 0.28 then 0.35, and the first pair repeated at the end to
  // close the strip; the gem ring has 8 pairs plus the repeat.
  ASSERT_EQ(burst.size(), 66u);
  EXPECT_FLOAT_EQ(burst[0].x, 0.28f);
  EXPECT_FLOAT_EQ(burst[1].x, 0.35f);
  EXPECT_EQ(burst[64], burst[0]);
  EXPECT_EQ(burst[65], burst[1]);
  const auto& gem = gem_marker_ring();
  ASSERT_EQ(gem.size(), 18u);
  EXPECT_FLOAT_EQ(gem[0].x, -0.04240505f);
  EXPECT_FLOAT_EQ(gem[0].y, -0.287f);
  EXPECT_EQ(gem[16], gem[0]);
  EXPECT_EQ(gem[17], gem[1]);
  EXPECT_EQ(burst_disc().size(), 32u);
}

TEST(BurstOffsets, TenPointsInTheUnitSquare) {
  const auto& o = burst_offsets();
  for (const Vector2f& v : o) {
    EXPECT_GE(v.x, 0.0f);
    EXPECT_LE(v.x, 1.0f);
    EXPECT_GE(v.y, 0.0f);
    EXPECT_LE(v.y, 1.0f);
  }
  EXPECT_NE(o[0], o[1]);
  // The same object comes back on every call.
  EXPECT_EQ(&burst_offsets(), &o);
  // The first outputs of mt19937 seeded 0xfeedbeef, times 2^-32.
  EXPECT_EQ(o[0], Vector2f(0x1.dff65cp-4f, 0x1.214ce4p-3f));
  EXPECT_EQ(o[1], Vector2f(0x1.581282p-4f, 0x1.b67602p-2f));
}

TEST(BurstLayers, CyclesOf240TicksHalfACycleApart) {
  // Two layers on a 240-tick cycle, half a cycle apart; o1 and o2 step at different ticks (239 and
  // 119).
  BurstLayers l = burst_layers(0, 0.0f, 0);
  EXPECT_FLOAT_EQ(l.p1, 0.0f);
  EXPECT_FLOAT_EQ(l.p2, 0.5f);
  EXPECT_EQ(l.o1, 0u);
  EXPECT_EQ(l.o2, 0u);
  l = burst_layers(119, 0.0f, 0);
  EXPECT_EQ(l.o2, 1u);
  EXPECT_FLOAT_EQ(l.p2, 239.0f / 240.0f);
  EXPECT_EQ(l.o1, 0u);
  EXPECT_EQ(burst_layers(239, 0.0f, 0).o1, 1u);
  // The next gem index is 250 ticks on.
  const BurstLayers a = burst_layers(260, 0.0f, 0), b = burst_layers(10, 0.0f, 1);
  EXPECT_EQ(a.p1, b.p1);
  EXPECT_EQ(a.o1, b.o1);
  EXPECT_EQ(a.o2, b.o2);
  // A negative sub-tick wraps into [0, 1).
  l = burst_layers(0, -0.005f, 0);
  EXPECT_NEAR(l.p1, 1.0f - 0.5f / 240.0f, 1e-6);
  // Offsets run through all ten and come back.
  EXPECT_EQ(burst_layers(239 + 2400, 0.0f, 0).o1, 1u);
}

}  // namespace

}  // namespace render_gem_draw_test
