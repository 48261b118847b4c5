// Paint grids: lattice geometry, splats, growth, loops; paint polygons.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/edit.h"
#include "editor/paint.h"

namespace editor_paint_test {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

namespace {

using Splat = Vector<double, 5>;

// The grid starts at (0, 0) with a node step of (0.1, 0) and a third argument of 0. The first test
// shows that this gives a blank 10 × 10 lattice.
E_PaintGrid new_grid() { return E_PaintGrid(Vector2d(0.0, 0.0), Vector2d(0.1, 0.0), 0.0f); }

// Uses the shoelace sum over consecutive pairs only. The paint loops repeat their first point at
// the end, so the last pair already closes the outline. A positive result means the loop runs
// counter-clockwise.
double signed_area(const std::vector<Vector2d>& loop) {
  double a = 0;
  for (size_t i = 0; i + 1 < loop.size(); ++i) a += cross(loop[i], loop[i + 1]);
  return a / 2;
}

// The lattice is triangular, with odd rows shifted half a step. Node (1, 1) is at x = 0.1 + 0.05 =
// 0.15, and one row up, at y = 0.1 · √3/2 ≈ 0.0866.
TEST(PaintGrid, NewGridIsTenByTenBlank) {
  E_PaintGrid g = new_grid();
  EXPECT_EQ(g.grid_size, Vector2ui(10u, 10u));
  EXPECT_EQ(g.grid_values, std::vector<float>(100, 0.0f));
  EXPECT_TRUE(g.loops.empty());
  const Vector2d p = g.node_pos(1, 1);
  EXPECT_NEAR(p.x, 0.15, 1e-12);
  EXPECT_NEAR(p.y, 0.0866025403784, 1e-12);
}

// The splat's values fall off linearly between distance 0.1 (value 1) and distance 0.2 (value 0).
// For example, a node 0.15 from the centre gets (0.2 − 0.15) / 0.1 = 0.5. The single closed loop
// lies within 0.03 of radius 0.15, the middle of that ramp.
TEST(PaintGrid, OneSplatPaintsAndMakesOneCounterClockwiseLoop) {
  E_PaintGrid g = new_grid();
  const Vector2d centre(0.45, 0.35);
  g.add_splats({Splat(0.45, 0.35, 0.1, 0.1, 1.0)});
  EXPECT_EQ(g.grid_size, Vector2ui(10u, 10u));
  for (unsigned y = 0; y < 10; ++y) {
    for (unsigned x = 0; x < 10; ++x) {
      const double d = length(g.node_pos(x, y) - centre);
      const float v = g.grid_values[g.grid_idx(x, y)];
      if (d < 0.1) EXPECT_EQ(v, 1.0f);
      else if (d < 0.2) EXPECT_NEAR(v, (0.2 - d) / 0.1, 1e-6);
      else EXPECT_EQ(v, 0.0f);
    }
  }
  ASSERT_EQ(g.loops.size(), 1u);
  const auto& loop = g.loops[0];
  EXPECT_EQ(loop.front(), loop.back());
  EXPECT_GT(signed_area(loop), 0.0);
  for (const Vector2d& p : loop) EXPECT_NEAR(length(p - centre), 0.15, 0.03);
}

// A splat at x = −1 moves the origin 2.0 to the left, which is 20 columns of 0.1, and the lattice
// becomes 30 × 30. The old node (4, 4) is now node (24, 4). It keeps both its value and its world
// position, and a second loop and splat are added.
TEST(PaintGrid, SplatLeftOfTheGridGrowsItAndKeepsOldSamplesInPlace) {
  E_PaintGrid g = new_grid();
  g.add_splats({Splat(0.45, 0.35, 0.1, 0.1, 1.0)});
  const Vector2d probe = g.node_pos(4, 4);
  const float before = g.grid_values[g.grid_idx(4, 4)];
  ASSERT_GT(before, 0.5f);
  g.add_splats({Splat(-1.0, 0.5, 0.1, 0.1, 1.0)});
  EXPECT_EQ(g.grid_size, Vector2ui(30u, 30u));
  EXPECT_NEAR(g.grid_at.x, -2.0, 1e-12);
  EXPECT_EQ(g.grid_at.y, 0.0);
  EXPECT_EQ(g.grid_values[g.grid_idx(24, 4)], before);
  EXPECT_NEAR(length(g.node_pos(24, 4) - probe), 0.0, 1e-12);
  EXPECT_EQ(g.loops.size(), 2u);
  EXPECT_EQ(g.splats.size(), 2u);
}

// A negative strength lowers values down to −1 and forms no loop. An empty splat list leaves the
// loops, the values and the stored splats exactly as they were.
TEST(PaintGrid, EraseMakesNoLoopAndEmptyListChangesNothing) {
  E_PaintGrid g = new_grid();
  g.add_splats({Splat(-1.0, 0.5, 0.1, 0.1, -1.0)});
  EXPECT_TRUE(g.loops.empty());
  float low = 0;
  for (float v : g.grid_values) low = std::min(low, v);
  EXPECT_EQ(low, -1.0f);

  E_PaintGrid h = new_grid();
  h.add_splats({Splat(0.45, 0.35, 0.1, 0.1, 1.0)});
  const auto loops = h.loops;
  const auto values = h.grid_values;
  h.add_splats({});
  EXPECT_EQ(h.loops, loops);
  EXPECT_EQ(h.grid_values, values);
  EXPECT_EQ(h.splats.size(), 1u);
}

// One splat is very far away and another has a huge radius. The test only requires that add_splats
// returns, with each side at most MaxSide + 21 nodes.
TEST(PaintGrid, GrowthStopsAtTheSizeLimitWithoutHanging) {
  E_PaintGrid g = new_grid();
  g.add_splats({Splat(1e12, -1e12, 0.1, 0.1, 1.0), Splat(0.0, 0.0, 1e3, 0.0, 1.0)});
  EXPECT_LE(g.grid_size.x, E_PaintGrid::MaxSide + 21);
  EXPECT_LE(g.grid_size.y, E_PaintGrid::MaxSide + 21);
}

// The one unpainted node is on the top row, so the contour around it runs off the lattice. That
// open chain is reported on stdout and dropped rather than kept as a loop.
TEST(PaintGrid, RegionTouchingTheBorderLeavesOpenChainsThatAreDropped) {
  E_PaintGrid g = new_grid();
  // Painted everywhere but one node of the top row: the line runs off the lattice.
  g.grid_values.assign(100, 1.0f);
  g.grid_values[g.grid_idx(5, 9)] = 0.0f;
  CaptureStdout();
  g.compute_loops();
  EXPECT_NE(GetCapturedStdout().find("Ignoring non-loopy loop of size "), std::string::npos);
  EXPECT_TRUE(g.loops.empty());
}

// With no loop in any grid, the paint poly shows a 12-point star around its source plus offset.
// Its first point is (5, 5) + (1, 0) + (0.125, 0). The version goes up only when the outline
// changes: once when the grid gains a loop, and never on a repeat compute.
TEST(PaintPoly, FollowsTheNearestLoopOrShowsTheStar) {
  Edit edit;
  edit.paints.push_back(new_grid());
  E_PaintPoly p(Vector2d(5.0, 5.0));
  p.offset = Vector2d(1.0, 0.0);
  p.compute(&edit);
  ASSERT_EQ(p.verts.size(), 12u);
  EXPECT_EQ(p.verts[0], Vector2d(6.125, 5.0));
  const uint32_t v0 = p.version;
  p.compute(&edit);
  EXPECT_EQ(p.version, v0);

  edit.paints[0].add_splats({Splat(5.0, 5.0, 0.1, 0.1, 1.0)});
  p.compute(&edit);
  EXPECT_EQ(p.version, v0 + 1);
  const auto& loop = edit.paints[0].loops.at(0);
  ASSERT_EQ(p.verts.size(), loop.size() - 1);
  // The repeated first point goes: the outline starts at the loop's second.
  EXPECT_EQ(p.verts[0], loop[1] + Vector2d(1.0, 0.0));
  p.compute(&edit);
  EXPECT_EQ(p.version, v0 + 1);
}

}  // namespace

}  // namespace editor_paint_test
