#include "geometry/planar_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace geometry_planar_map_test {

namespace {

using Path = std::vector<Point>;
const unsigned Seed = 0x42424241u;

Point P(int64_t x, int64_t y) { return Point(x, y); }

std::vector<Point> pts(std::initializer_list<std::pair<int, int>> list) {
  std::vector<Point> out;
  for (auto [x, y] : list) out.push_back(P(x, y));
  return out;
}

// Closed square path from (x0, y0) to (x1, y1), counter-clockwise with y up
// unless cw.
Path square(int x0, int y0, int x1, int y1, bool cw = false) {
  Path p = {P(x0, y0), P(x1, y0), P(x1, y1), P(x0, y1), P(x0, y0)};
  if (cw) std::reverse(p.begin(), p.end());
  return p;
}

struct EdgeT {
  unsigned a, b;
  int count;
  bool operator==(const EdgeT& o) const { return a == o.a && b == o.b && count == o.count; }
};
std::ostream& operator<<(std::ostream& out, const EdgeT& e) {
  return out << "(" << e.a << ", " << e.b << ", " << e.count << ")";
}
std::vector<EdgeT> edges_of(const PlanarMap& m) {
  std::vector<EdgeT> out;
  for (const PMEdge& e : m.edges) out.push_back({e.c[0], e.c[1], e.count});
  return out;
}

TEST(PlanarMapGrid, RoundingAndPredicates) {
  const std::vector<std::pair<double, int>> rounding = {
      {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.5, -1}, {0.49, 0}};
  for (auto [v, expect] : rounding) {
    EXPECT_EQ(int64_t(PlanarMap::round_to_point(Vector2d(v, -v)).x), expect) << v;
    EXPECT_EQ(int64_t(PlanarMap::round_to_point(Vector2d(v, -v)).y), -expect) << v;
  }
  EXPECT_EQ(PlanarMap::line_side(P(0, 0), P(1, 0), P(0, 1)), 1);
  EXPECT_EQ(PlanarMap::line_side(P(1, 0), P(0, 0), P(0, 1)), -1);
  EXPECT_EQ(PlanarMap::line_side(P(0, 0), P(2, 2), P(-5, -5)), 0);
  // Products of full-range differences stay exact.
  EXPECT_EQ(PlanarMap::line_side(P(-524287, -524287), P(524287, 524286), P(524287, 524287)), 1);

  EXPECT_TRUE(PlanarMap::on_segment(P(0, 0), P(0, 0), P(6, 2)));
  EXPECT_TRUE(PlanarMap::on_segment(P(6, 2), P(0, 0), P(6, 2)));
  EXPECT_TRUE(PlanarMap::on_segment(P(3, 1), P(0, 0), P(6, 2)));
  EXPECT_FALSE(PlanarMap::on_segment(P(9, 3), P(0, 0), P(6, 2)));
  EXPECT_FALSE(PlanarMap::on_segment(P(-3, -1), P(0, 0), P(6, 2)));
  EXPECT_FALSE(PlanarMap::on_segment(P(3, 2), P(0, 0), P(6, 2)));
  EXPECT_TRUE(PlanarMap::on_segment(P(0, 5), P(0, 9), P(0, 1)));
  EXPECT_FALSE(PlanarMap::on_segment(P(0, 10), P(0, 9), P(0, 1)));
  EXPECT_TRUE(PlanarMap::on_segment(P(4, 4), P(4, 4), P(4, 4)));
  EXPECT_FALSE(PlanarMap::on_segment(P(4, 5), P(4, 4), P(4, 4)));
}

TEST(PlanarMapGridDeathTest, CoordinatesBeyondTheGridAreRefused) {
  EXPECT_DEATH(PlanarMap::round_to_point(Vector2d(524287.5, 0)), "b <= MaxVal");
  EXPECT_DEATH(PlanarMap::round_to_point(Vector2d(0, -524287.5)), "b >= MinVal");
}

TEST(PlanarMapInsert, EdgesCancelAndSplit) {
  PlanarMap m(1, Seed);
  m.add_edge(P(0, 0), P(10, 0), 1);
  // The second endpoint is added first; the edge runs from index 0 to 1,
  // so the count is negated.
  EXPECT_EQ(m.points, pts({{10, 0}, {0, 0}}));
  EXPECT_EQ(edges_of(m), (std::vector<EdgeT>{{0, 1, -1}}));
  EXPECT_EQ(m.add_point(P(4, 0)), 2u);
  EXPECT_EQ(edges_of(m), (std::vector<EdgeT>{{0, 2, -1}, {1, 2, 1}}));
  EXPECT_EQ(m.add_point(P(0, 0)), 1u);

  PlanarMap c(1, Seed);
  c.add_edge(P(0, 0), P(10, 0), 1);
  c.add_edge(P(10, 0), P(0, 0), 1);
  EXPECT_EQ(edges_of(c), (std::vector<EdgeT>{{0, 1, 0}}));
  c.compact();
  EXPECT_TRUE(c.edges.empty());
  EXPECT_TRUE(c.edge_slots.empty());

  // A segment through an existing point is split there first.
  PlanarMap s(1, Seed);
  s.add_point(P(5, 5));
  s.add_edge(P(0, 0), P(10, 10), 2);
  EXPECT_EQ(s.points, pts({{5, 5}, {0, 0}, {10, 10}}));
  EXPECT_EQ(edges_of(s), (std::vector<EdgeT>{{0, 1, -2}, {0, 2, 2}}));
  // Zero-length edges add their point but no edge.
  s.add_edge(P(3, 7), P(3, 7), 1);
  EXPECT_EQ(s.points.size(), 4u);
  EXPECT_EQ(s.edges.size(), 2u);
}

TEST(PlanarMapInsert, CrossingsBecomeSharedPoints) {
  PlanarMap m(1, Seed);
  m.add_edge(P(0, 0), P(10, 10), 1);
  m.add_edge(P(0, 10), P(10, 0), 1);
  EXPECT_EQ(m.points, pts({{10, 10}, {0, 0}, {10, 0}, {0, 10}, {5, 5}}));
  ASSERT_EQ(m.edges.size(), 4u);
  // Each piece carries its input segment in the input's direction.
  for (const PMEdge& e : m.edges) {
    EXPECT_TRUE(e.c[0] == 4 || e.c[1] == 4);
    const Point from = e.count > 0 ? m.points[e.c[0]] : m.points[e.c[1]];
    const Point to = e.count > 0 ? m.points[e.c[1]] : m.points[e.c[0]];
    EXPECT_EQ(std::abs(e.count), 1);
    EXPECT_LT(int64_t(from.x), int64_t(to.x)) << "input segments both run toward +x";
  }
  // A crossing that is not on the grid is rounded onto it.
  PlanarMap r(1, Seed);
  r.add_edge(P(0, 0), P(3, 1), 1);
  r.add_edge(P(0, 1), P(3, 0), 1);
  EXPECT_EQ(r.points.back(), P(2, 1));  // (1.5, 0.5) rounds half away from zero
  EXPECT_EQ(r.edges.size(), 4u);
}

TEST(PlanarMapInsert, EdgesAreFiledInTheCellHoldingTheirBox) {
  PlanarMap m(1, Seed);
  m.add_edge(P(-5, 3), P(5, 3), 1);                     // straddles the centre: root bin
  m.add_edge(P(300000, 300000), P(300001, 300001), 1);  // deep inside one leaf
  ASSERT_EQ(m.edge_slots.size(), 2u);
  EXPECT_EQ(m.edge_slots[0].bin, 0u);
  // Upper half in x and y twice, then the lower half twice.
  EXPECT_EQ(m.edge_slots[1].bin, (1u + 3 * 85) + (1 + 3 * 21) + 1 + 1);
  EXPECT_EQ(edge_bin(P(300000, 300000), P(300001, 300001)), m.edge_slots[1].bin);
  EXPECT_LT(m.edge_slots[0].stamp, m.edge_slots[1].stamp);
  // A later edge crossing the first is found through the root bin.
  m.add_edge(P(0, -100), P(0, 100), 1);
  EXPECT_EQ(m.points.back(), P(0, 3));
}

// No two edges cross and no point lies inside an edge, by brute force.
void expect_planar(const PlanarMap& m) {
  for (size_t i = 0; i < m.edges.size(); ++i) {
    const Point a = m.points[m.edges[i].c[0]], b = m.points[m.edges[i].c[1]];
    for (size_t k = 0; k < m.points.size(); ++k) {
      if (k == m.edges[i].c[0] || k == m.edges[i].c[1]) continue;
      ASSERT_FALSE(PlanarMap::on_segment(m.points[k], a, b)) << i << " " << k;
    }
    for (size_t j = i + 1; j < m.edges.size(); ++j) {
      const Point c = m.points[m.edges[j].c[0]], d = m.points[m.edges[j].c[1]];
      const int s0 = PlanarMap::line_side(a, c, d), s1 = PlanarMap::line_side(b, c, d);
      const int t0 = PlanarMap::line_side(c, a, b), t1 = PlanarMap::line_side(d, a, b);
      ASSERT_FALSE(s0 * s1 < 0 && t0 * t1 < 0) << i << " " << j;
    }
  }
}

// Many short segments in a few grid cells, and long ones across the whole
// square: the lookups must still find every crossing and every point on a
// segment, so no two edges cross and no point lies inside an edge.
TEST(PlanarMapInsert, DenseInsertionLeavesAPlanarMap) {
  PlanarMap m(0, Seed);
  MT19937 rng(7);
  auto coord = [&](int64_t lo, int64_t hi) { return randInt(rng, lo, hi); };
  for (int i = 0; i < 400; ++i) {
    const int64_t x = coord(-6000, 6000), y = coord(-6000, 6000);
    m.add_edge(P(x, y), P(x + coord(-3000, 3000), y + coord(-3000, 3000)), 0);
  }
  for (int i = 0; i < 6; ++i)
    m.add_edge(P(coord(-500000, 500000), coord(-500000, 500000)),
               P(coord(-500000, 500000), coord(-500000, 500000)), 1);
  m.add_edge(P(-4000, 0), P(4000, 0), 1);
  m.add_edge(P(0, -4000), P(0, 4000), 1);
  ASSERT_FALSE(m.failed);
  ASSERT_GT(m.edges.size(), 1000u);
  expect_planar(m);
}

// The lookup grid's rows are 2048 units high, from -2^19. Shallow edges
// across several columns that end one unit either side of a row, crossed
// by short edges just past those rows, where a row too few in a column's
// walk would hide a crossing or a point.
TEST(PlanarMapInsert, EdgesEndingJustPastACellRowFindEveryCrossing) {
  constexpr int64_t Cell = 2048, Origin = int64_t(1) << 19;
  const auto row = [&](int64_t r) { return r * Cell - Origin; };
  PlanarMap m(1, Seed);
  MT19937 rng(11);
  const auto pick = [&](int64_t lo, int64_t hi) { return randInt(rng, lo, hi); };
  for (int i = 0; i < 150; ++i) {
    const int64_t r = pick(254, 258), x = pick(-3 * Cell, 3 * Cell);
    const int64_t y0 = row(r) + pick(-1, 1), y1 = row(r + pick(-1, 1)) + pick(-1, 1);
    m.add_edge(P(x, y0), P(x + pick(Cell / 2, 4 * Cell), y1), 1);
  }
  for (int i = 0; i < 150; ++i) {
    const int64_t y = row(pick(254, 258)) + pick(-3, 3), x = pick(-3 * Cell, 6 * Cell);
    m.add_edge(P(x, y - pick(1, 5)), P(x + pick(-5, 5), y + pick(1, 5)), 1);
  }
  ASSERT_FALSE(m.failed);
  expect_planar(m);
}

TEST(PlanarMapInsert, CrossingsThatNeverSettleLeaveTheMapEmpty) {
  // The second segment is split by rounded crossings with the first and
  // third; its repeat then crosses its own bent pieces at ever new points
  // creeping along one grid line.
  const std::vector<Path> paths = {
      {P(-234208, 120237), P(-168984, 55013)},
      {P(-177316, 59472), P(257511, -27493)},
      {P(246583, -57840), P(-36055, 94350)},
      {P(-177316, 59472), P(257511, -27493)},
  };
  PlanarMap m(1, Seed);
  testing::internal::CaptureStderr();
  for (const Path& p : paths) m.add_edge(p[0], p[1], 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Planar map crossings do not settle; the map is left empty.\n");
  EXPECT_TRUE(m.failed);
  EXPECT_LT(m.points.size(), 1000u);
  // Later edges are ignored, and the passes find no face.
  const size_t points = m.points.size();
  m.add_edge(P(0, 0), P(1, 1), 1);
  EXPECT_EQ(m.points.size(), points);
  m.compact();
  m.compute_outs();
  EXPECT_FALSE(m.peel_loop());
  m.do_face_counts();
  EXPECT_FALSE(m.triangulate_face());
  EXPECT_TRUE(m.face_loops.empty());

  // The path constructor inserts a repeated segment once, with both counts.
  PlanarMap merged(paths, 1, Seed);
  EXPECT_FALSE(merged.failed);
  PlanarMap once({paths[0], paths[1], paths[2]}, 1, Seed);
  EXPECT_EQ(merged.points, once.points);
  ASSERT_EQ(merged.edges.size(), once.edges.size());
}

TEST(PlanarMapInsert, OneSegmentCrossesAThousandEdges) {
  // Each crossing splits the rest of the segment again: a long chain of
  // pieces, inserted one after another without nesting.
  PlanarMap m(1, Seed);
  const int n = 1000;
  for (int i = 0; i < n; ++i) m.add_edge(P(i * 10, -5), P(i * 10, 5), 1);
  m.add_edge(P(-1, 0), P(n * 10, 1), 1);
  EXPECT_FALSE(m.failed);
  EXPECT_EQ(m.points.size(), size_t(3 * n + 2));
  EXPECT_EQ(m.edges.size(), size_t(3 * n + 1));
  for (const PMEdge& e : m.edges) EXPECT_EQ(std::abs(e.count), 1);
}

TEST(PlanarMapInsert, PointsBeyondTheWorkingSquareWarn) {
  PlanarMap m(1, Seed);
  testing::internal::CaptureStderr();
  m.add_point(P(524200, 0));
  m.add_point(P(524200, 0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Point outside MaxDiam -- could be a numerical issue later.\n");
  EXPECT_EQ(m.points.size(), 1u);
}

TEST(PlanarMapInsert, OutsAreInAngularOrder) {
  PlanarMap m(1, Seed);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}})
    m.add_edge(P(0, 0), P(x, y), 1);
  m.compact();
  m.compute_outs();
  const unsigned centre =
      unsigned(std::find(m.points.begin(), m.points.end(), P(0, 0)) - m.points.begin());
  std::vector<Point> around;
  for (unsigned i : m.outs[centre]) around.push_back(m.points[i]);
  EXPECT_EQ(around, pts({{1, 0}, {1, 1}, {0, 1}, {-1, 0}, {0, -1}}));
}

// Runs pass 1 on the inserted paths and returns the winding counts.
PlanarMap pass1(const std::vector<Path>& paths, int fill_rule) {
  PlanarMap m(fill_rule, Seed);
  for (const Path& p : paths)
    for (size_t i = 0; i + 1 < p.size(); ++i) m.add_edge(p[i], p[i + 1], 1);
  m.compact();
  m.compute_outs();
  while (m.peel_loop()) {
  }
  m.do_face_counts();
  return m;
}

std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(PlanarMapFaces, WindingCounts) {
  PlanarMap ccw = pass1({square(0, 0, 10, 10)}, 1);
  EXPECT_EQ(ccw.face_counts, (std::vector<int>{0, 1}));
  ASSERT_EQ(ccw.face_loops.size(), 2u);
  EXPECT_EQ(ccw.face_loops[0].size(), 1u);  // the unbounded face holds the square as a hole
  const std::vector<unsigned>& outer = ccw.loops[ccw.face_loops[1][0]];
  EXPECT_EQ(outer.size(), 4u);
  // The bounded face's loop runs clockwise with y up: its first point is the
  // greatest corner, next comes the corner below it.
  EXPECT_EQ(ccw.points[outer[0]], P(10, 10));
  EXPECT_EQ(ccw.points[outer[1]], P(10, 0));
  EXPECT_EQ(pass1({square(0, 0, 10, 10, true)}, 1).face_counts, (std::vector<int>{0, -1}));

  struct Case {
    const char* what;
    std::vector<Path> paths;
    std::vector<int> counts;  // sorted
  };
  const std::vector<Case> cases = {
      {"nested, opposite directions", {square(0, 0, 10, 10), square(3, 3, 6, 6, true)}, {0, 0, 1}},
      {"nested, same direction", {square(0, 0, 10, 10), square(3, 3, 6, 6)}, {0, 1, 2}},
      {"three nested",
       {square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6)},
       {0, 1, 2, 3}},
      {"overlapping", {square(0, 0, 6, 6), square(3, 3, 9, 9)}, {0, 1, 1, 2}},
      {"side by side", {square(0, 0, 4, 4), square(6, 0, 10, 4)}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanarMap m = pass1(c.paths, 1);
    EXPECT_EQ(sorted(m.face_counts), c.counts);
  }

  // The holes of three nested squares are each filed under the ring around them.
  PlanarMap nested = pass1({square(0, 0, 10, 10), square(2, 2, 8, 8), square(4, 4, 6, 6)}, 1);
  for (size_t f = 1; f < nested.face_loops.size(); ++f) {
    const int count = nested.face_counts[f];
    for (size_t k = 1; k < nested.face_loops[f].size(); ++k) {
      // The face inside the hole is one deeper than the face holding it.
      const std::vector<unsigned>& hole = nested.loops[nested.face_loops[f][k]];
      for (size_t g = 1; g < nested.face_loops.size(); ++g) {
        const std::vector<unsigned>& o = nested.loops[nested.face_loops[g][0]];
        if (std::is_permutation(o.begin(), o.end(), hole.begin(), hole.end())) {
          EXPECT_EQ(nested.face_counts[g], count + 1);
        }
      }
    }
  }
}

TEST(PlanarMapFaces, FillsUnderEachRule) {
  const std::vector<Path> same = {square(0, 0, 10, 10), square(3, 3, 6, 6)};
  PlanarMap even = pass1(same, 0);
  even.counts_to_fills();
  EXPECT_EQ(sorted(even.face_counts), (std::vector<int>{0, 0, 1}));
  PlanarMap nonzero = pass1(same, 1);
  nonzero.counts_to_fills();
  EXPECT_EQ(sorted(nonzero.face_counts), (std::vector<int>{0, 1, 1}));
  PlanarMap negative = pass1({square(0, 0, 10, 10, true), square(3, 3, 6, 6, true)}, 0);
  negative.counts_to_fills();
  EXPECT_EQ(sorted(negative.face_counts), (std::vector<int>{0, 0, 1}));

  // Back to edges: the edge between two filled faces gets count 0.
  nonzero.face_counts_to_edges();
  int zero = 0;
  for (const PMEdge& e : nonzero.edges) zero += e.count == 0;
  EXPECT_EQ(zero, 4);
}

TEST(PlanarMapFaces, DanglingAndOpenPathsAreReported) {
  Path spiked = square(0, 0, 10, 10);
  testing::internal::CaptureStdout();
  PlanarMap m = pass1({spiked, {P(0, 0), P(4, 4)}}, 1);
  const std::string info = testing::internal::GetCapturedStdout();
  EXPECT_NE(info.find("Face count on "), std::string::npos);
  EXPECT_EQ(sorted(m.face_counts), (std::vector<int>{0, 1}));
  m.counts_to_fills();
  m.face_counts_to_edges();
  for (const PMEdge& e : m.edges) {
    const bool dangling = m.points[e.c[0]] == P(4, 4) || m.points[e.c[1]] == P(4, 4);
    EXPECT_EQ(e.count == 0, dangling);
  }

  testing::internal::CaptureStdout();
  PlanarMap open = pass1({{P(0, 0), P(10, 0), P(10, 10)}}, 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Face count on "), std::string::npos);
  open.counts_to_fills();
  EXPECT_EQ(open.face_counts, std::vector<int>{0});
}

double tri_area2(const PlanarMap& m, const Vector3ui& t) {
  const Point a = m.points[t.c[0]], b = m.points[t.c[1]], c = m.points[t.c[2]];
  return double((int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) -
                (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x));
}

std::vector<Vector3ui> all_tris(const PlanarMap& m) {
  std::vector<Vector3ui> out;
  for (const auto& f : m.face_tris) out.insert(out.end(), f.begin(), f.end());
  return out;
}

TEST(PlanarMapTriangulate, SquareWithAHole) {
  for (int rule : {0, 1}) {
    PlanarMap m({square(0, 0, 10, 10), square(3, 3, 7, 7, true)}, rule, Seed);
    const std::vector<Vector3ui> tris = all_tris(m);
    EXPECT_EQ(tris.size(), 8u);
    double area2 = 0;
    for (const Vector3ui& t : tris) {
      EXPECT_GT(tri_area2(m, t), 0.0);
      area2 += tri_area2(m, t);
    }
    EXPECT_EQ(area2, 2.0 * (100 - 16));
  }
  // The same with the hole traced the same way: even-odd leaves it empty.
  PlanarMap even({square(0, 0, 10, 10), square(3, 3, 7, 7)}, 0, Seed);
  EXPECT_EQ(all_tris(even).size(), 8u);
  PlanarMap nonzero({square(0, 0, 10, 10), square(3, 3, 7, 7)}, 1, Seed);
  EXPECT_EQ(all_tris(nonzero).size(), 2u);  // one face: the inner square's edges drop out
}

TEST(PlanarMapTriangulate, SmallCases) {
  PlanarMap tri({{P(0, 0), P(4, 0), P(0, 4), P(0, 0)}}, 1, Seed);
  EXPECT_EQ(all_tris(tri).size(), 1u);
  PlanarMap empty(std::vector<Path>{}, 1, Seed);
  EXPECT_TRUE(all_tris(empty).empty());
  EXPECT_TRUE(empty.face_loops.empty());
  // A single square draws twice in ear clipping and never flips.
  PlanarMap sq({square(0, 0, 10, 10)}, 1, Seed);
  EXPECT_EQ(all_tris(sq).size(), 2u);
  MT19937 expect(Seed);
  randInt(expect, 0u, 3u);
  randInt(expect, 0u, 2u);
  EXPECT_EQ(sq.rng(), expect());
}

TEST(PlanarMapTriangulate, SameSeedSameTriangles) {
  // A star with crossing strokes and a hole: many faces, crossings and flips.
  std::vector<Path> paths = {
      {P(0, 50), P(95, 20), P(-80, -60), P(30, 95), P(60, -90), P(-100, 40), P(100, 10), P(0, 50)},
      square(-20, -20, 20, 20, true),
  };
  PlanarMap a(paths, 1, Seed), b(paths, 1, Seed);
  std::vector<Vector3ui> ta = all_tris(a), tb = all_tris(b);
  EXPECT_GT(ta.size(), 10u);
  EXPECT_EQ(ta, tb);
  EXPECT_EQ(a.points, b.points);
  for (const Vector3ui& t : ta) EXPECT_GE(tri_area2(a, t), 0.0);
  PlanarMap other(paths, 1, Seed + 1);
  EXPECT_EQ(other.points, a.points);
}

// A hole whose ray toward +x runs exactly through the apex X = (12, 10) of
// a notch cut into the bottom of a square. Two loops leave X downward: the
// square's outer boundary (peeled first, the outside on its right) and the
// square's own face. The hole lies in the square's face, which holds the
// ray's backward direction at X.
TEST(PlanarMapTriangulate, HoleRayThroughASharedPointFindsTheRightFace) {
  const Path notched = {P(0, 0),  P(8, 0),   P(12, 10), P(16, 0),
                        P(20, 0), P(20, 20), P(0, 20),  P(0, 0)};
  const Path hole = square(3, 9, 4, 10, true);
  // In the first pass this square lies on the ray before X; under non-zero
  // it merges into the fill, so only the second pass meets the tie.
  const Path shadow = square(6, 8, 8, 12);
  // The other order: the first loop met at X is the right one and must
  // stay. A triangle hanging below X inside the square is peeled before the
  // hole; its outer boundary (a hole of the square's face) leaves X down to
  // the left, its own face down to the right.
  const Path big = square(0, 0, 20, 20);
  const Path triangle = {P(12, 10), P(16, 2), P(8, 2), P(12, 10)};
  struct Case {
    const char* what;
    std::vector<Path> paths;
    int rule;
    double area;
  };
  const double square_less_notch_and_hole = 400 - 40 - 1;
  const double square_less_triangle_and_hole = 400 - 32 - 1;
  const std::vector<Case> cases = {
      {"notch, even-odd", {notched, hole}, 0, square_less_notch_and_hole},
      {"notch, non-zero", {notched, hole}, 1, square_less_notch_and_hole},
      {"notch and shadow, non-zero", {notched, hole, shadow}, 1, square_less_notch_and_hole},
      {"notch and shadow, even-odd", {notched, hole, shadow}, 0, square_less_notch_and_hole - 8},
      {"triangle, even-odd", {big, triangle, hole}, 0, square_less_triangle_and_hole},
      {"triangle, non-zero", {big, triangle, hole}, 1, square_less_triangle_and_hole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanarMap m(c.paths, c.rule, Seed);
    double area2 = 0;
    for (const Vector3ui& t : all_tris(m)) area2 += tri_area2(m, t);
    EXPECT_EQ(area2, 2.0 * c.area);
  }
}

TEST(TriangulatePaths, MapsOntoTheGridAndBack) {
  for (int rule : {0, 1}) {
    SCOPED_TRACE(rule);
    // An open path is closed; the second endpoint of the first segment is
    // inserted first. The reciprocal scale leaves the corners within about
    // 1e-16 of the input.
    std::vector<Vector2d> vertices = {{7, 7}};  // appended after what is there
    std::vector<Vector3ui> triangles;
    triangulate_paths(rule, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                      Box2d(Vector2d(0, 0), Vector2d(1, 1)), vertices, triangles);
    const std::vector<Vector2d> corners = {{7, 7}, {1, 0}, {0, 0}, {1, 1}, {0, 1}};
    ASSERT_EQ(vertices.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
      EXPECT_LT(length(vertices[i] - corners[i]), 1e-15) << i;
    ASSERT_EQ(triangles.size(), 2u);
    double area = 0;
    for (const Vector3ui& t : triangles) {
      for (int k = 0; k < 3; ++k) EXPECT_GE(t.c[k], 1u);
      const double a =
          cross(vertices[t.c[1]] - vertices[t.c[0]], vertices[t.c[2]] - vertices[t.c[0]]) / 2;
      EXPECT_GT(a, 0.0);  // counter-clockwise with y up
      area += a;
    }
    EXPECT_NEAR(area, 1.0, 1e-12);

    // A crossed path: the crossing becomes the fifth vertex.
    vertices.clear();
    triangles.clear();
    triangulate_paths(rule, {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
                      Box2d(Vector2d(0, 0), Vector2d(2, 2)), vertices, triangles);
    ASSERT_EQ(vertices.size(), 5u);
    EXPECT_LT(length(vertices[4] - Vector2d(1, 1)), 1e-15);
    EXPECT_EQ(triangles.size(), 2u);
  }

  std::vector<Vector2d> vertices;
  std::vector<Vector3ui> triangles;
  triangulate_paths(1, {}, Box2d(Vector2d(0, 0), Vector2d(1, 1)), vertices, triangles);
  EXPECT_TRUE(vertices.empty());
  EXPECT_TRUE(triangles.empty());
  // A box of no size uses the scale 1, as a point just off it shows. A path
  // of one point adds nothing; two equal points add the point alone.
  triangulate_paths(1, {{{3.25, 4.5}}}, Box2d(Vector2d(3, 4), Vector2d(3, 4)), vertices, triangles);
  EXPECT_TRUE(vertices.empty());
  triangulate_paths(1, {{{3.25, 4.5}, {3.25, 4.5}}}, Box2d(Vector2d(3, 4), Vector2d(3, 4)),
                    vertices, triangles);
  EXPECT_EQ(vertices, (std::vector<Vector2d>{{3, 5}}));
  EXPECT_TRUE(triangles.empty());
}

TEST(PlanarMapTriangulate, RepeatedSegmentsAddTheirCounts) {
  // A square traced twice has count 2 inside, filled only under non-zero;
  // traced back the other way it cancels. Lines traced there and back (no
  // area of their own) cross it off the grid and bend its sides.
  const Path a = {P(0, 0), P(30, 1), P(29, 31), P(-1, 30), P(0, 0)};
  const Path cross1 = {P(-5, 7), P(40, 12), P(-5, 7)};
  const Path cross2 = {P(13, -5), P(17, 40), P(13, -5)};
  Path back = a;
  std::reverse(back.begin(), back.end());
  auto filled2 = [](const std::vector<Path>& paths, int rule) {
    PlanarMap m(paths, rule, Seed);
    double area2 = 0;
    for (const Vector3ui& t : all_tris(m)) area2 += tri_area2(m, t);
    return area2;
  };
  const double once = filled2({a, cross1, cross2}, 1);
  EXPECT_NEAR(once, 2.0 * 901, 40.0);  // the bent square
  EXPECT_EQ(filled2({a, cross1, cross2, a}, 1), once);
  EXPECT_EQ(filled2({a, cross1, cross2, a}, 0), 0.0);
  EXPECT_EQ(filled2({a, cross1, cross2, back}, 1), 0.0);
}

}  // namespace

namespace {

// A zigzag of n teeth over a base: one face whose ear clipping looks at
// every corner for each ear.
PlanarMap comb_faces(int teeth) {
  PlanarMap m(1, Seed);
  Path p;
  for (int i = 0; i < teeth; ++i) {
    p.push_back(P(i * 20, 100));
    p.push_back(P(i * 20 + 10, 150));
  }
  p.push_back(P(teeth * 20, 100));
  p.push_back(P(teeth * 20, 0));
  p.push_back(P(0, 0));
  p.push_back(p.front());
  for (size_t i = 0; i + 1 < p.size(); ++i) m.add_edge(p[i], p[i + 1], 1);
  m.compact();
  m.compute_outs();
  while (m.peel_loop()) {
  }
  m.do_face_counts();
  return m;
}

// Triangulation gives up past its work limit, or when asked to stop: the
// faces left get no triangles.
TEST(PlanarMapTriangulate, WorkLimitAndStopEndTriangulation) {
  PlanarMap full = comb_faces(2000);
  while (full.triangulate_face()) {
  }
  ASSERT_FALSE(full.tri_stopped);
  size_t tris = 0;
  for (const auto& t : full.face_tris) tris += t.size();
  EXPECT_EQ(tris, 4001u);
  EXPECT_GT(full.tri_work, 1000000u);  // it grows with the square of the corners

  PlanarMap capped = comb_faces(2000);
  capped.tri_work_limit = full.tri_work / 2;
  while (capped.triangulate_face()) {
  }
  EXPECT_TRUE(capped.tri_stopped);
  EXPECT_LE(capped.tri_work, full.tri_work / 2 + 4004);

  PlanarMap stopped = comb_faces(2000);
  int asked = 0;
  stopped.stop = [&asked] { return ++asked == 1; };
  while (stopped.triangulate_face()) {
  }
  EXPECT_TRUE(stopped.tri_stopped);
  EXPECT_EQ(asked, 1);
  stopped.retriangulate();  // does nothing more
  size_t left = 0;
  for (const auto& t : stopped.face_tris) left += t.size();
  EXPECT_LT(left, tris);
}

// A grid of n by n separate squares, inserted: each square's outer loop
// is a hole, found by looking at every half-edge peeled before it.
PlanarMap square_grid(int n) {
  PlanarMap m(1, Seed);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const Path p = square(i * 30, j * 30, i * 30 + 10, j * 30 + 10);
      for (size_t k = 0; k + 1 < p.size(); ++k) m.add_edge(p[k], p[k + 1], 1);
    }
  m.compact();
  m.compute_outs();
  return m;
}

// The hole search is counted with insertion's work: past the limit, or
// when asked to stop, peeling gives up and leaves no faces.
TEST(PlanarMapFaces, WorkLimitAndStopEndPeeling) {
  PlanarMap full = square_grid(30);
  const uint64_t inserted = full.work;
  while (full.peel_loop()) {
  }
  ASSERT_FALSE(full.failed);
  ASSERT_EQ(full.face_loops.size(), 901u);
  EXPECT_GT(full.work - inserted, 900u * 900u);  // it grows with the square of the loops

  struct Case {
    const char* name;
    bool limit, stop;
    const char* log;
  };
  for (const Case& c : {Case{"limit", true, false, "Planar map faces exceed the work limit; the map is left empty.\n"},
                        Case{"stop", false, true, ""}}) {
    SCOPED_TRACE(c.name);
    PlanarMap m = square_grid(30);
    if (c.limit) m.work_limit = inserted + (full.work - inserted) / 2;
    int asked = 0;
    if (c.stop) m.stop = [&asked] { return ++asked == 1; };
    testing::internal::CaptureStderr();
    size_t peeled = 0;
    while (m.peel_loop()) ++peeled;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_TRUE(m.failed);
    EXPECT_LT(peeled, full.loops.size());
    EXPECT_EQ(asked, c.stop ? 1 : 0);
    EXPECT_LE(m.work, c.limit ? m.work_limit + 1000 : full.work);
    EXPECT_TRUE(m.loops.empty() && m.loop_faces.empty() && m.face_loops.empty());
    EXPECT_FALSE(m.peel_loop());
    m.do_face_counts();
    EXPECT_TRUE(m.face_counts.empty());
    EXPECT_FALSE(m.triangulate_face());
  }
}

// The hole search asks `stop` once every 2^22 steps of its work, not at
// every loop once it has asked once.
TEST(PlanarMapFaces, HoleSearchAsksStopOncePerInterval) {
  PlanarMap m = square_grid(50);
  const uint64_t inserted = m.work;
  uint64_t asked = 0;
  m.stop = [&asked] {
    ++asked;
    return false;
  };
  size_t peeled = 0;
  while (m.peel_loop()) ++peeled;
  ASSERT_FALSE(m.failed);
  ASSERT_EQ(peeled, 5000u);  // each square inside and out
  const uint64_t intervals = (m.work - inserted) >> 22;
  ASSERT_GE(intervals, 4u);  // work enough for several questions
  EXPECT_GE(asked, intervals);
  EXPECT_LE(asked, intervals + 1);
}

// Insertion asks `stop` too: an answer of true leaves the map empty and
// ignores later edges.
TEST(PlanarMapInsert, StopEndsInsertion) {
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    PlanarMap m(1, Seed);
    int asked = 0;
    m.stop = [&] {
      ++asked;
      return answer;
    };
    const Path p = square(0, 0, 10, 10);
    for (size_t k = 0; k + 1 < p.size(); ++k) m.add_edge(p[k], p[k + 1], 1);
    EXPECT_EQ(asked, 1);  // a map this small is asked once, at its start
    EXPECT_EQ(m.failed, answer);
    EXPECT_EQ(m.edges.size(), answer ? 0u : 4u);
  }
}

}  // namespace

}  // namespace geometry_planar_map_test
