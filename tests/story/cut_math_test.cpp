#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "story/cut_math.h"

namespace story_cut_math_test {

namespace {

Transform2d xf(double xx, double xy, double tx, double yx, double yy, double ty) {
  Transform2d t;
  t.m[0][0] = xx; t.m[0][1] = xy; t.m[0][2] = tx;
  t.m[1][0] = yx; t.m[1][1] = yy; t.m[1][2] = ty;
  return t;
}

TEST(CutMath, PolarLerpTurnsAndScalesAndFallsBackToLinearNearZero) {
  const Vector2d half = polar_lerp(Vector2d(1, 0), Vector2d(0, 2), 0.5);
  EXPECT_NEAR(half.x, 1.5 * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(half.y, 1.5 * std::sqrt(0.5), 1e-12);
  // A turn of more than a quarter goes the short way round (through -y here).
  const Vector2d neg = polar_lerp(Vector2d(1, 0), Vector2d(-1, -0.001), 0.5);
  EXPECT_LT(neg.y, -0.9);
  const Vector2d lin = polar_lerp(Vector2d(0.01, 0), Vector2d(0, 2), 0.25);
  EXPECT_DOUBLE_EQ(lin.x, 0.0075);
  EXPECT_DOUBLE_EQ(lin.y, 0.5);
}

TEST(CutMath, InterpolationKeepsEndsAndAcceleratesTheTranslation) {
  const Transform2d a = xf(1, 0, 0, 0, 1, 0), b = xf(0, -2, 4, 2, 0, 8);
  EXPECT_EQ(interpolate_xform(a, b, -1), a);
  EXPECT_EQ(interpolate_xform(a, b, 1), b);
  const Transform2d lin = interpolate_xform(a, b, 0.5), acc = interpolate_xform_accel(a, b, 0.5);
  EXPECT_DOUBLE_EQ(lin.m[0][2], 2.0);
  EXPECT_DOUBLE_EQ(lin.m[1][2], 4.0);
  EXPECT_DOUBLE_EQ(acc.m[0][2], 1.0);
  EXPECT_DOUBLE_EQ(acc.m[1][2], 2.0);
  // Axes turn by half the angle and grow halfway: x axis (1,0) -> (0,2).
  EXPECT_NEAR(lin.m[0][0], 1.5 * std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(lin.m[1][0], 1.5 * std::sqrt(0.5), 1e-12);
  EXPECT_EQ(acc.m[0][0], lin.m[0][0]);
}

TEST(CutMath, BalloonsStackBySideAndOverlap) {
  const double aspect = 1.0;
  double l1, r1, l2, r2;
  balloon_columns(0, 2, 4, aspect, l1, r1);  // ##..
  balloon_columns(2, 4, 4, aspect, l2, r2);  // ..##
  EXPECT_DOUBLE_EQ(l1, -1 + 0.045);
  EXPECT_DOUBLE_EQ(r1, 0 - 0.045);
  EXPECT_DOUBLE_EQ(l2, 0 + 0.045);
  std::vector<Box2d> boxes;
  EXPECT_EQ(balloon_top(boxes, l1, r1), 0.0);
  boxes.push_back(Box2d(Vector2d(l1, -0.2), Vector2d(r1, 0.0)));
  // To the right of the first, not overlapping: the same top.
  EXPECT_EQ(balloon_top(boxes, l2, r2), 0.0);
  boxes.push_back(Box2d(Vector2d(l2, -0.1), Vector2d(r2, 0.0)));
  // Under the first again: 0.042 below its bottom.
  EXPECT_DOUBLE_EQ(balloon_top(boxes, l1, r1), -0.2 - 0.042);
  // Alone to the left of a right-hand balloon: one stagger below its top.
  std::vector<Box2d> right_only{Box2d(Vector2d(l2, -0.5), Vector2d(r2, -0.3))};
  EXPECT_DOUBLE_EQ(balloon_top(right_only, l1, r1), -0.3 - 1.5 * 0.012);
}

TEST(CutMath, OutlinesAndFillStrips) {
  const Box2d box(Vector2d(-0.5, -0.2), Vector2d(0.5, 0.1));
  const std::vector<Vector2d> square = balloon_outline(box, false);
  ASSERT_EQ(square.size(), 4u);
  const std::vector<Vector3f> fill = fill_strip(square, 0.25f);
  ASSERT_EQ(fill.size(), 5u);  // A0, A3, A1, A2, A2
  const int order[] = {0, 3, 1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fill[i].x, float(square[order[i]].x));
    EXPECT_EQ(fill[i].y, float(square[order[i]].y));
    EXPECT_EQ(fill[i].c[2], 0.25f);
  }
  const std::vector<Vector2d> round = balloon_outline(box, true);
  ASSERT_EQ(round.size(), 44u);
  EXPECT_NEAR(round[0].x, -0.5, 1e-12);
  EXPECT_NEAR(round[0].y, -0.2 + 0.0144, 1e-12);
  EXPECT_NEAR(round[10].x, -0.5 + 0.0144, 1e-12);
  EXPECT_NEAR(round[10].y, -0.2, 1e-12);
  double area = 0;
  for (size_t i = 0; i < round.size(); ++i) {
    const Vector2d& a = round[i];
    const Vector2d& b = round[(i + 1) % round.size()];
    EXPECT_TRUE(a.x >= -0.5 - 1e-12 && a.x <= 0.5 + 1e-12 && a.y >= -0.2 - 1e-12 &&
                a.y <= 0.1 + 1e-12);
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_GT(area, 0);  // counter-clockwise
  EXPECT_EQ(fill_strip(round, 0).size(), 45u);
}

TEST(CutMath, RibbonRunsBetweenFacingSidesOrThroughTheOverlap) {
  const Box2d left(Vector2d(-1, -0.2), Vector2d(-0.5, 0)), right(Vector2d(0.2, -0.6), Vector2d(0.8, -0.4));
  const std::vector<Vector3d> r = ribbon_between(left, right);
  ASSERT_EQ(r.size(), 20u);
  EXPECT_DOUBLE_EQ(r.front().x, -0.5 - 0.06);
  EXPECT_DOUBLE_EQ(r.front().y, -0.1 - 0.45 * 0.2);
  EXPECT_DOUBLE_EQ(r.back().x, 0.2 + 0.06);
  EXPECT_NEAR(r.back().y, -0.5 + 0.45 * 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(r[7].c[2], 0.0063);
  const Box2d below(Vector2d(-0.8, -0.6), Vector2d(-0.3, -0.4));
  const std::vector<Vector3d> s = ribbon_between(left, below);
  EXPECT_DOUBLE_EQ(s.front().x, (-0.5 + -0.8) / 2);
  EXPECT_DOUBLE_EQ(s.back().x, s.front().x);
}

TEST(CutMath, ScrollIsCappedAndEases) {
  EXPECT_DOUBLE_EQ(floor_for(0.3), 0.3);
  EXPECT_DOUBLE_EQ(floor_for(0.9), 0.6);
  EXPECT_DOUBLE_EQ(capped_scroll(0.6, 0.2, 0.0), 0.2);
  EXPECT_DOUBLE_EQ(capped_scroll(0.6, 0.5, 0.0), 1 - 0.042 - 0.6);
  // Halving the distance per second, and rising a further unit per second
  // without passing the target.
  EXPECT_DOUBLE_EQ(ease_scroll(0, 10, 1), 6.0);
  EXPECT_DOUBLE_EQ(ease_scroll(0, 1.2, 1), 1.2);
  EXPECT_NEAR(ease_scroll(0, 0.5, 0.01), 0.5 * (1 - std::pow(0.5, 0.01)) + 0.01, 1e-7);
  EXPECT_DOUBLE_EQ(ease_scroll(2, 0, 1), 1.0);
}

TEST(CutMath, RibbonStripAndItsTwoOuterBands) {
  const double w = 0.01;
  std::vector<Vector3d> line{Vector3d(0, 0, w), Vector3d(1, 0, w), Vector3d(2, 0, w)};
  std::vector<Vector3f> strip, sv;
  std::vector<Vector4ub> sc;
  strip.emplace_back(9, 9, 9);  // a strip before: joined degenerately
  line_and_shadow(line, 0.5f, strip, sv, sc);
  ASSERT_EQ(strip.size(), 1u + 2 + 6);
  EXPECT_EQ(strip[1], strip[0]);
  EXPECT_EQ(strip[2], Vector3f(0, float(-w), 0.5f));
  EXPECT_EQ(strip[3], Vector3f(0, float(-w), 0.5f));
  EXPECT_EQ(strip[4], Vector3f(0, float(w), 0.5f));
  // Each band gives one column (inner, outer) per line point; the second
  // joins the first by two degenerate vertices.
  ASSERT_EQ(sv.size(), 6u + 2 + 6);
  ASSERT_EQ(sc.size(), sv.size());
  EXPECT_EQ(sc[0], ShadowInner);
  EXPECT_EQ(sc[1], ShadowOuter);
  EXPECT_NEAR(sv[1].y, -w - 0.042, 1e-6);  // below the lower edge
  EXPECT_NEAR(sv[9].y, w + 0.042, 1e-6);   // above the upper edge
  EXPECT_EQ(sv[6], sv[5]);
}

TEST(CutMath, ClosedBandReturnsToItsStart) {
  std::vector<Vector3f> v;
  std::vector<Vector4ub> c;
  {
    ShadowAcc acc(v, c, ShadowInner, ShadowOuter, false);
    const std::vector<Vector2d> sq = balloon_outline(Box2d(Vector2d(0, 0), Vector2d(1, 1)), false);
    const size_t n = sq.size();
    acc.add(Vector3f(float(sq[n - 2].x), float(sq[n - 2].y), 0));
    acc.add(Vector3f(float(sq[n - 1].x), float(sq[n - 1].y), 0));
    for (const Vector2d& p : sq) acc.add(Vector3f(float(p.x), float(p.y), 0));
    acc.close();
    EXPECT_EQ(acc.first, -1);
  }
  ASSERT_EQ(v.size(), 2u * 4 + 2);
  EXPECT_EQ(v[8], v[0]);
  EXPECT_EQ(v[9], v[1]);
  // The outer edge of a counter-clockwise outline lies outside it: at the
  // corner (0, 1) the miter points up and left.
  EXPECT_EQ(v[0], Vector3f(0, 1, 0));
  EXPECT_LT(v[1].x, 0);
  EXPECT_GT(v[1].y, 1);
}

}  // namespace

}  // namespace story_cut_math_test
