#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/svg.h"

namespace geometry_svg_path_test {

namespace {

using Polylines = std::vector<SVG::Polyline>;

struct PathCase {
  const char* d;
  std::string commands;
  std::vector<Vector2d> coords;
  std::string errors;
};

TEST(SvgPathData, ParsesCommandsToAbsoluteOperands) {
  const std::vector<PathCase> cases = {
      {"M 0 0 L 10 0 L 10 10 Z", "MLLZ", {{0, 0}, {10, 0}, {10, 10}}, ""},
      {"m 1 1 2 2", "ML", {{1, 1}, {3, 3}}, ""},
      {"M0 0L1-2", "ML", {{0, 0}, {1, -2}}, ""},
      {"M0 0L1.5.5", "ML", {{0, 0}, {1.5, 0.5}}, ""},
      {"M+1,2 3 , 4", "ML", {{1, 2}, {3, 4}}, ""},
      {"M1e1 2E+1 5e-1,.5", "ML", {{10, 20}, {0.5, 0.5}}, ""},
      {"M1 2H5V7h1v1", "MLLLL", {{1, 2}, {5, 2}, {5, 7}, {6, 7}, {6, 8}}, ""},
      {"M1 1c1 0 2 0 3 0 1 1 1 1 1 1",
       "MCC",
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {5, 2}, {5, 2}},
       ""},
      {"M0 0L1 1zl2 0", "MLZL", {{0, 0}, {1, 1}, {2, 0}}, ""},
      {"M0 0 10 10 M 5 5", "MLM", {{0, 0}, {10, 10}, {5, 5}}, ""},
      {"  \t\r\n ", "", {}, ""},
      {"L 1 1", "", {}, "Had leftover data when parsing path: 'L 1 1'"},
      {"M0 0 Q1 1 2 2",
       "M",
       {{0, 0}},
       "We don't handle quadratic curves.\nHad leftover data when parsing path: 'Q1 1 2 2'"},
      {"M0 0 S1 1 2 2",
       "M",
       {{0, 0}},
       "We don't handle smooth curveto things.\nHad leftover data when parsing path: 'S1 1 2 2'"},
      {"M0 0 T1 1",
       "M",
       {{0, 0}},
       "We don't handle smooth quadratic curves.\nHad leftover data when parsing path: 'T1 1'"},
      {"M0 0 X",
       "M",
       {{0, 0}},
       "Unknown drawto command 'X'\nHad leftover data when parsing path: 'X'"},
      {"M0 0 L1", "M", {{0, 0}}, "Bad lineto arguments\nHad leftover data when parsing path: 'L1'"},
      {"M0 0 L1 1 2",
       "ML",
       {{0, 0}, {1, 1}},
       "Unknown drawto command '2'\nHad leftover data when parsing path: '2'"},
      {"M0 0 L2e",
       "M",
       {{0, 0}},
       "Bad lineto arguments\nHad leftover data when parsing path: 'L2e'"},
      {"M0 0 C1 1",
       "M",
       {{0, 0}},
       "Bad curveto arguments\nHad leftover data when parsing path: 'C1 1'"},
      {"M0 0 H",
       "M",
       {{0, 0}},
       "Bad horizontal lineto arguments\nHad leftover data when parsing path: 'H'"},
      {"M0 0 V,",
       "M",
       {{0, 0}},
       "Bad vertical lineto arguments\nHad leftover data when parsing path: 'V,'"},
      {"M0 0 A-1 1 0 0 1 2 2",
       "M",
       {{0, 0}},
       "bad elliptical arc arguments\nHad leftover data when parsing path: 'A-1 1 0 0 1 2 2'"},
      {"M0 0 A1 1 0 2 1 2 2",
       "M",
       {{0, 0}},
       "bad elliptical arc arguments\nHad leftover data when parsing path: 'A1 1 0 2 1 2 2'"},
      {"M 4294967296 0", "M", {{0, 0}}, "Digit sequence too large to represent properly."},
      {"M 1e3000000000 0", "M", {{0, 0}}, "Exponent too large to represent properly."},
      // Numbers and sums that are not finite are refused, never stored.
      {"M 0 0 L 1e999 0",
       "M",
       {{0, 0}},
       "Number out of range in path data: '1e999'\nBad lineto arguments\n"
       "Had leftover data when parsing path: 'L 1e999 0'"},
      {"M 1e308 0 l 1e308 0",
       "M",
       {{1e308, 0}},
       "Coordinate out of range in path data.\nBad lineto arguments\n"
       "Had leftover data when parsing path: 'l 1e308 0'"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.d);
    SVG::Node node;
    EXPECT_EQ(SVG::parse_path_data(c.d, node), c.errors);
    EXPECT_EQ(std::string(node.commands.begin(), node.commands.end()), c.commands);
    EXPECT_EQ(node.coords, c.coords);
  }
}

TEST(SvgPathData, ArcsStoreAxisVectorsAndFlags) {
  SVG::Node node;
  EXPECT_EQ(SVG::parse_path_data("M1 1 a2 3 90 1 0 4 5 A2,3,0,0,1,7,8", node), "");
  ASSERT_EQ(std::string(node.commands.begin(), node.commands.end()), "MAA");
  ASSERT_EQ(node.arc_infos.size(), 2u);
  EXPECT_EQ(node.arc_infos[0].large_arc, 1);
  EXPECT_EQ(node.arc_infos[0].sweep, 0);
  EXPECT_EQ(node.arc_infos[1].large_arc, 0);
  EXPECT_EQ(node.arc_infos[1].sweep, 1);
  const double phi = 90.0 / 180.0 * 3.141592653589793;
  EXPECT_EQ(node.coords[1], Vector2d(2 * std::cos(phi), 2 * std::sin(phi)));
  EXPECT_EQ(node.coords[2], Vector2d(-3 * std::sin(phi), 3 * std::cos(phi)));
  EXPECT_EQ(node.coords[3], Vector2d(5, 6));  // relative end point
  EXPECT_EQ(node.coords[4], Vector2d(2, 0));
  EXPECT_EQ(node.coords[5], Vector2d(0, 3));
  EXPECT_EQ(node.coords[6], Vector2d(7, 8));
}

Polylines flatten(const std::string& d, double tolerance = 3.141592653589793 / 36,
                  const Transform2d& xf = Transform2d::identity()) {
  SVG::Node node;
  EXPECT_EQ(SVG::parse_path_data(d, node), "");
  Polylines out;
  node.execute(xf, tolerance, out);
  return out;
}

TEST(SvgFlatten, LinesAndSubpaths) {
  EXPECT_EQ(flatten("M 0 0 L 10 0 L 10 10 Z"), (Polylines{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}));
  EXPECT_EQ(flatten("M 0 0 M 5 5 L 6 6"), (Polylines{{{0, 0}}, {{5, 5}, {6, 6}}}));
  // After Z drawing goes on from the subpath's start; the closing point is
  // appended even when it repeats the last one.
  EXPECT_EQ(flatten("M1 1 L2 2 L1 1 Z L3 3"),
            (Polylines{{{1, 1}, {2, 2}, {1, 1}, {1, 1}}, {{1, 1}, {3, 3}}}));
  Transform2d t = Transform2d::identity();
  t.m[0][2] = 10;
  t.m[1][1] = 2;
  EXPECT_EQ(flatten("M1 1 L2 2", 0.1, t), (Polylines{{{11, 2}, {12, 4}}}));
}

TEST(SvgFlatten, Cubics) {
  // Collinear, evenly spaced: flat at once, so its midpoint and end point.
  EXPECT_EQ(flatten("M0 0 C1 0 2 0 3 0"), (Polylines{{{0, 0}, {1.5, 0}, {3, 0}}}));
  // A bent curve: every turn of the polyline within the tolerance.
  Polylines bent = flatten("M0 0 C0 10 10 10 10 0");
  ASSERT_EQ(bent.size(), 1u);
  const SVG::Polyline& p = bent[0];
  EXPECT_GT(p.size(), 8u);
  EXPECT_EQ(p.back(), Vector2d(10, 0));
  EXPECT_EQ(p[p.size() / 2], Vector2d(5, 7.5));
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    Vector2d a = p[i] - p[i - 1], b = p[i + 1] - p[i];
    EXPECT_LE(std::acos(dot(a, b) / length(a) / length(b)), 2 * 3.141592653589793 / 36 + 1e-9);
  }
}

double max_radius_error(const SVG::Polyline& p, Vector2d centre, double r, size_t from, size_t to) {
  double worst = 0;
  for (size_t i = from; i < to; ++i) worst = std::max(worst, std::fabs(length(p[i] - centre) - r));
  return worst;
}

TEST(SvgFlatten, Arcs) {
  // Zero radius: a straight line to the end point.
  EXPECT_EQ(flatten("M0 0 A0 5 0 0 1 10 0"), (Polylines{{{0, 0}, {10, 0}}}));

  // Half circle of radius 10 at tolerance 0.1: 32 middles of sub-arcs, then the end.
  Polylines half = flatten("M0 0 A10 10 0 0 1 20 0", 0.1);
  ASSERT_EQ(half.size(), 1u);
  ASSERT_EQ(half[0].size(), 34u);
  EXPECT_LT(max_radius_error(half[0], Vector2d(10, 0), 10, 0, 34), 1e-12);
  EXPECT_EQ(half[0].back(), Vector2d(20, 0));
  // Sweep set: angles increase from the start, so the first sample is just after it.
  EXPECT_LT(half[0][1].x, 1.0);

  // Radii too small for the chord: scaled up around the chord's midpoint.
  Polylines small = flatten("M0 0 A1 1 0 0 0 20 0", 0.1);
  ASSERT_EQ(small[0].size(), 34u);
  EXPECT_LT(max_radius_error(small[0], Vector2d(10, 0), 10, 0, 34), 1e-12);
  EXPECT_LT(small[0][1].x, 1.0);  // without sweep the samples are walked backward

  // Tolerance out of range: raised to 0.01 degree with a warning, or capped at 90 degrees.
  testing::internal::CaptureStderr();
  Polylines fine = flatten("M0 0 A10 10 0 0 1 20 0", 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Supplied tolerance is less than allowed minimum.\n");
  EXPECT_NEAR(double(fine[0].size()), 18000.0 + 3.0, 1.0);
  Polylines coarse = flatten("M0 0 A10 10 0 0 1 20 0", 2);
  EXPECT_EQ(coarse[0].size(), 1u + 5u + 1u);  // steps of at most 45 degrees
}

TEST(SvgFlatten, NonFiniteCoordinatesEndFlattening) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Vector2d bad : {Vector2d(inf, 0), Vector2d(-inf, inf), Vector2d(nan, 1)}) {
    SVG::Node node;
    node.commands = {'M', 'C', 'A'};
    node.coords = {{0, 0}, bad, {1, -1e300}, {2, 0}, bad, {0, 1}, {3, 3}};
    node.arc_infos = {SVG::ArcInfo{1, 0}};
    Polylines out;
    node.execute(Transform2d::identity(), 0.01, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].back(), Vector2d(3, 3));
    EXPECT_LT(out[0].size(), 10000u);
  }
  // Finite but enormous: a transform can take coordinates past the double range.
  SVG::Node node;
  EXPECT_EQ(SVG::parse_path_data("M0 0 C0 1 1 1 1 0 A1 1 0 1 1 2 0", node), "");
  Transform2d huge = Transform2d::identity();
  huge.m[0][0] = huge.m[1][1] = 1e308;
  huge.m[0][1] = 1e308;
  Polylines out;
  node.execute(huge, 0.01, out);
  EXPECT_EQ(out.size(), 1u);

  // Near 2^53 neighbouring doubles are 2 apart and midpoints round onto the
  // control points: this piece is its own first half, bent for ever.
  const double x = 9007199254740992.0;
  SVG::Node stuck;
  stuck.commands = {'M', 'C'};
  stuck.coords = {{x + 6, x + 6}, {x + 4, x + 6}, {x + 4, x + 4}, {x + 4, x + 4}};
  out.clear();
  stuck.execute(Transform2d::identity(), 0.01, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].back(), Vector2d(x + 4, x + 4));
  EXPECT_LT(out[0].size(), 1000u);
}

}  // namespace

}  // namespace geometry_svg_path_test
