/*
 * Tests the wheel drawing helpers. thrust_flames turns the packed control bits into flame quads
 * placed from the direction n, which runs from the back wheel B to the front wheel F, and from its
 * perpendicular p. trail_quads turns each sample of a wheel pair into a front quad and then a back
 * quad, each turned by its wheel's angle. The fixed front and back wheel looks are checked against
 * their colours and inner scales.
 */
#include "render/wheel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace render_wheel_test {

namespace {

// Corners are computed in float, so they are compared with a tolerance rather than exactly.
void expect_near(const Vector2f& a, const Vector2f& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST(ThrustFlames, OneFlamePerThrustOnTheSideItsExhaustStreams) {
  const Vector2f B(0.0f, 0.0f), F(2.0f, 0.0f);  // n = (1, 0), p = (0, 1)
  EXPECT_TRUE(thrust_flames(Control::from_packed(4), F, B).empty());
  const auto zero = thrust_flames(Control::from_packed(0), F, B);
  ASSERT_EQ(zero.size(), 2u);
  // Up/down -1: at the front wheel on the +p side.
  expect_near(zero[0].corners[1], Vector2f(2.0f, 0.025f));
  // The far corner lies 0.2 along n and 0.425 along p from the front wheel (2, 0), which gives
  // (2.2, 0.425).
  expect_near(zero[0].corners[0], Vector2f(2.2f, 0.425f));
  // Fore/aft -1: ahead of the back wheel.
  expect_near(zero[1].corners[1], Vector2f(0.025f, 0.0f));
  expect_near(zero[1].corners[2], Vector2f(0.425f, 0.2f));
  const auto eight = thrust_flames(Control::from_packed(8), F, B);
  ASSERT_EQ(eight.size(), 2u);
  // Packed value 8 puts both flames on the opposite side: the offset becomes -0.025 along p, and
  // along n for the second flame.
  expect_near(eight[0].corners[1], Vector2f(2.0f, -0.025f));
  expect_near(eight[1].corners[1], Vector2f(-0.025f, 0.0f));
  // Only fore/aft.
  EXPECT_EQ(thrust_flames(Control::from_packed(1), F, B).size(), 1u);
  // Wheels on one point: n = (1, 0).
  const auto same = thrust_flames(Control::from_packed(0), B, B);
  expect_near(same[0].corners[1], Vector2f(0.0f, 0.025f));
}

TEST(TrailQuads, FrontThenBackQuadPerSampleTurnedByTheWheel) {
  std::vector<WheelPair> trail(2);
  trail[1].first.body.pos = Vector3f(1.0f, 2.0f, float(M_PI / 2));
  trail[1].second.body.pos = Vector3f(-1.0f, 0.0f, 0.0f);
  const TrailQuads q = trail_quads(trail);
  // Two samples, each giving two quads of four vertices: 2 × 2 × 4 = 16. Pair 1's front quad
  // starts at index 8 and its back quad at index 12.
  ASSERT_EQ(q.verts.size(), 16u);
  ASSERT_EQ(q.texcoords.size(), 16u);
  // Pair 1's front quad, turned a quarter: c - a - b = (1, 2) - (0, .625) - (-.625, 0).
  expect_near(q.verts[8], Vector2f(1.625f, 1.375f));
  EXPECT_EQ(q.texcoords[8], Vector3f(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(q.texcoords[10], Vector3f(0.5f, 1.0f, 1.0f));
  // Its back quad uses the right half.
  expect_near(q.verts[12], Vector2f(-1.625f, -0.625f));
  EXPECT_EQ(q.texcoords[13], Vector3f(1.0f, 0.0f, 1.0f));
}

TEST(WheelLooks, FrontLightWithThinRingBackDarkWithLightCore) {
  EXPECT_FLOAT_EQ(front_wheel_look.outer.c[0], 0.9f);
  EXPECT_FLOAT_EQ(front_wheel_look.inner_scale, 0.9f);
  EXPECT_FLOAT_EQ(back_wheel_look.inner.c[0], 0.9f);
  EXPECT_FLOAT_EQ(back_wheel_look.inner_scale, 0.5f);
  // The circle has 27 points, and its first point is at x = 0.25.
  ASSERT_EQ(wheel_circle().size(), 27u);
  EXPECT_FLOAT_EQ(wheel_circle()[0].x, 0.25f);
}

}  // namespace

}  // namespace render_wheel_test
