#include "geometry/svg_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/svg.h"
#include "geometry/transform.h"
#include "test_data.h"

namespace geometry_svg_mesh_test {

namespace {

using Polylines = std::vector<SVG::Polyline>;
const double Pi = 3.141592653589793;

Polylines stroke(int join, int cap, const Polylines& paths, double width, double miter = 4.0) {
  Polylines out;
  SVG::stroke_paths(join, cap, paths, out, width, miter);
  return out;
}

double area(const SVG::Polyline& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
  return a / 2;
}

TEST(SvgStroke, OpenSegmentCaps) {
  const Polylines seg = {{{0, 0}, {10, 0}}};
  for (int join : {SVG::JoinBevel, SVG::JoinRound, SVG::JoinMiter}) {
    EXPECT_EQ(stroke(join, SVG::CapButt, seg, 2),
              (Polylines{{{0, 0}, {0, 1}, {10, 1}, {10, 0}, {10, 0}, {10, -1}, {0, -1}, {0, 0}}}));
    EXPECT_EQ(
        stroke(join, SVG::CapSquare, seg, 2),
        (Polylines{{{-1, 0}, {-1, 1}, {11, 1}, {11, 0}, {11, 0}, {11, -1}, {-1, -1}, {-1, 0}}}));
  }
  // Repeated points are dropped before stroking; zero width strokes nothing.
  EXPECT_EQ(stroke(0, SVG::CapButt, {{{0, 0}, {0, 0}, {10, 0}, {10, 0}}}, 2),
            stroke(0, SVG::CapButt, seg, 2));
  EXPECT_TRUE(stroke(0, SVG::CapButt, seg, 0).empty());
  EXPECT_TRUE(stroke(0, SVG::CapButt, {{}}, 2).empty());

  Polylines round = stroke(0, SVG::CapRound, seg, 2);
  ASSERT_EQ(round.size(), 1u);
  ASSERT_EQ(round[0].size(), 36u);
  EXPECT_LT(length(round[0][0] - Vector2d(-1, 0)), 1e-12);  // from the back tip of the first point
  EXPECT_NEAR(std::fabs(area(round[0])), 20 + Pi, 0.05);
}

TEST(SvgStroke, SinglePoint) {
  Polylines disc = stroke(0, SVG::CapRound, {{{5, 5}}}, 4);
  ASSERT_EQ(disc.size(), 1u);
  ASSERT_EQ(disc[0].size(), 36u);  // four quarter arcs of nine points
  for (const Vector2d& p : disc[0]) EXPECT_NEAR(length(p - Vector2d(5, 5)), 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(area(disc[0])), 4 * Pi, 0.1);
  Polylines butt = stroke(0, SVG::CapButt, {{{5, 5}}}, 4);
  ASSERT_EQ(butt.size(), 1u);
  EXPECT_EQ(area(butt[0]), 0.0);
}

TEST(SvgStroke, ClosedLoopGivesTwoRings) {
  const Polylines square = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}};
  // The inner ring is the 8 by 8 hole less a half-unit crossing at each
  // corner (both offset points); the outer ring is the 12 by 12 square less
  // what its join cuts off the four corners (a round one is 8 segments).
  const struct {
    int join;
    double outer;
  } joins[] = {{SVG::JoinBevel, 144 - 4 * 0.5},
               {SVG::JoinRound, 140 + 16 * std::sin(Pi / 16)},
               {SVG::JoinMiter, 144}};
  for (const auto& j : joins) {
    Polylines rings = stroke(j.join, SVG::CapRound, square, 2);
    ASSERT_EQ(rings.size(), 2u);
    // Opposite directions, so the band between them is inside under either rule.
    EXPECT_NEAR(area(rings[0]), 62, 1e-5) << j.join;
    EXPECT_NEAR(area(rings[1]), -j.outer, 1e-5) << j.join;
  }
  Polylines mitred = stroke(SVG::JoinMiter, SVG::CapButt, square, 2);
  // The inner side gets both offset points at every corner; the outer ring
  // one miter point per corner.
  EXPECT_EQ(mitred[0].size(), 8u);
  const SVG::Polyline outer = {{-1, -1}, {-1, 11}, {11, 11}, {11, -1}};
  ASSERT_EQ(mitred[1].size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_LT(length(mitred[1][i] - outer[i]), 1e-6);
}

TEST(SvgStroke, Joins) {
  // A right-angle turn to the right: the left side is the outer side.
  const Polylines corner = {{{0, 0}, {10, 0}, {10, -10}}};
  SVG::Polyline miter = stroke(SVG::JoinMiter, SVG::CapButt, corner, 2)[0];
  ASSERT_EQ(miter.size(), 2u + 1u + 2u + 2u + 2u + 2u);
  EXPECT_NEAR(length(miter[2] - Vector2d(10, 0)), std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(miter[2].x, 11, 1e-6);
  EXPECT_NEAR(miter[2].y, 1, 1e-6);
  // The inner side always gets the two offset points.
  EXPECT_EQ(miter[7], Vector2d(9, 0));
  EXPECT_EQ(miter[8], Vector2d(10, -1));

  SVG::Polyline round = stroke(SVG::JoinRound, SVG::CapButt, corner, 2)[0];
  ASSERT_EQ(round.size(), 2u + 9u + 2u + 2u + 2u + 2u);  // 8 segments for a quarter turn
  for (int i = 2; i < 11; ++i) EXPECT_NEAR(length(round[i] - Vector2d(10, 0)), 1.0, 1e-12);

  SVG::Polyline bevel = stroke(SVG::JoinBevel, SVG::CapButt, corner, 2)[0];
  EXPECT_EQ(bevel.size(), 2u + 2u + 2u + 2u + 2u + 2u);
  // A miter limit of 1 or less always bevels.
  EXPECT_EQ(stroke(SVG::JoinMiter, SVG::CapButt, corner, 2, 1.0)[0], bevel);

  // A turn of more than 2 acos(1/4), about 151 degrees, is bevelled at limit 4.
  const double sharp = 152.0 / 180.0 * Pi, mild = 150.0 / 180.0 * Pi;
  auto turn = [](double t) {
    return Polylines{{{0, 0}, {10, 0}, {10 + 10 * std::cos(-t), 10 * std::sin(-t)}}};
  };
  EXPECT_EQ(stroke(SVG::JoinMiter, SVG::CapButt, turn(sharp), 2)[0].size(), 12u);
  EXPECT_EQ(stroke(SVG::JoinMiter, SVG::CapButt, turn(mild), 2)[0].size(), 11u);
}

TEST(SvgTransform, InverseAndProduct) {
  Transform2d t;
  t.m[0][0] = 2;
  t.m[0][1] = 1;
  t.m[0][2] = 3;
  t.m[1][0] = -1;
  t.m[1][1] = 4;
  t.m[1][2] = 5;
  Transform2d inv;
  ASSERT_TRUE(inverse(t, inv));
  Vector2d p(7, -2);
  Vector2d back = inv * (t * p);
  EXPECT_NEAR(back.x, p.x, 1e-12);
  EXPECT_NEAR(back.y, p.y, 1e-12);
  Vector2d both = (inv * t) * p;
  EXPECT_NEAR(both.x, p.x, 1e-12);

  Transform2d singular = t;
  singular.m[1][0] = 4;
  singular.m[1][1] = 2;
  Transform2d out = t;
  EXPECT_FALSE(inverse(singular, out));
  EXPECT_EQ(out, Transform2d::identity());
}

SVG::Document load(const std::string& body) {
  SVG::Document doc;
  std::istringstream in("<svg width=\"10\" height=\"10\" xmlns:inkscape=\"i\">" + body + "</svg>");
  EXPECT_TRUE(SVG::load(in, doc));
  return doc;
}

TEST(SvgMesh, PaintsShapesInDrawingOrder) {
  SVG::Document doc = load(
      "<g transform=\"translate(10,0)\">"
      "<rect x=\"0\" y=\"0\" width=\"2\" height=\"1\" style=\"fill:rgb(255,128,0);fill-opacity:0.5;"
      "stroke:#000;stroke-width:0.5;stroke-linejoin:miter\"/>"
      "</g>");
  std::vector<SVG::PaintedPaths> list;
  SVG::node_to_polygons(Transform2d::identity(), doc.root, list, nullptr, nullptr);
  // The root has no geometry and is not drawn itself (its default magenta paint has nothing to
  // fill).
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].color, (Vector<uint8_t, 4>(255, 128, 0, 128)));
  EXPECT_EQ(list[0].fill_rule, 1);
  EXPECT_EQ(list[0].paths, (Polylines{{{10, 0}, {12, 0}, {12, 1}, {10, 1}, {10, 0}}}));
  EXPECT_EQ(list[1].color, (Vector<uint8_t, 4>(0, 0, 0, 255)));
  ASSERT_EQ(list[1].paths.size(), 2u);  // the closed outline's two rings
  EXPECT_LT(length(list[1].paths[1][0] - Vector2d(9.75, -0.25)), 1e-6);

  Scene::Mesh mesh;
  SVG::node_to_mesh(Transform2d::identity(), doc.root, mesh, nullptr, nullptr);
  mesh.compute_bounds();
  EXPECT_TRUE(mesh.valid());
  EXPECT_NEAR(mesh.bounds.min.x, 9.75f, 1e-5);
  EXPECT_NEAR(mesh.bounds.max.y, 1.25f, 1e-5);
  // Fill first: four vertices, two triangles; then the stroke's band, whose
  // triangles index only its own vertices and cover the band exactly.
  ASSERT_GT(mesh.triangles.size(), 2u);
  EXPECT_EQ(mesh.verts[0].color, list[0].color);
  EXPECT_EQ(mesh.verts[3].color, list[0].color);
  EXPECT_EQ(mesh.verts[4].color, list[1].color);
  double band = 0;
  for (size_t i = 0; i < mesh.triangles.size(); ++i) {
    const auto& t = mesh.triangles[i];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.c[k] < 4u, i < 2) << i;
    Vector2d a(mesh.verts[t.c[0]].pos), b(mesh.verts[t.c[1]].pos), c(mesh.verts[t.c[2]].pos);
    if (i >= 2) band += cross(b - a, c - a) / 2;
  }
  EXPECT_NEAR(band, 2.5 * 1.5 - 1.5 * 0.5, 1e-4);
}

TEST(SvgMesh, InvisibleNodesAndFilters) {
  SVG::Document doc = load(
      "<g style=\"fill-opacity:0;stroke-width:0\">"
      " <path d=\"M0 0 L1 0 L1 1 Z\"/>"
      " <g inkscape:label=\"skip\" style=\"fill:#fff;fill-opacity:1\">"
      "  <g inkscape:label=\"keep\"><path d=\"M5 5 L6 5 L6 6 Z\"/></g>"
      " </g>"
      " <path inkscape:label=\"keep\" d=\"M2 2 L3 2 L3 3 Z\" style=\"fill-opacity:1;fill:#0f0\"/>"
      "</g>");
  auto no_skip = [](const std::string& label, void*) { return label != "skip"; };
  std::vector<SVG::PaintedPaths> all, filtered;
  SVG::node_to_polygons(Transform2d::identity(), doc.root, all, nullptr, nullptr);
  SVG::node_to_polygons(Transform2d::identity(), doc.root, filtered, no_skip, nullptr);
  ASSERT_EQ(all.size(), 2u);  // the invisible first path adds nothing; children still visited
  EXPECT_EQ(all[0].paths[0][0], Vector2d(5, 5));
  ASSERT_EQ(filtered.size(), 1u);  // the rejected label hides its whole subtree
  EXPECT_EQ(filtered[0].paths[0][0], Vector2d(2, 2));

  Box2d box(Vector2d(5, 5), Vector2d(6, 6));
  EXPECT_TRUE(SVG::bound_node(Transform2d::identity(), doc.root, box, no_skip, nullptr));
  EXPECT_EQ(box.min, Vector2d(2, 2));
  EXPECT_EQ(box.max, Vector2d(3, 3));

  SVG::Document empty = load("<g style=\"fill:none;stroke:none\"><path d=\"M0 0 L4 4 L0 4\"/></g>");
  box = Box2d(Vector2d(5, 5), Vector2d(6, 6));
  EXPECT_FALSE(SVG::bound_node(Transform2d::identity(), empty.root, box, nullptr, nullptr));
  EXPECT_EQ(box, Box2d(Vector2d(0, 0), Vector2d(1, 1)));
}

TEST(SvgMesh, FixtureMeshesWithItsHole) {
  SVG::Document doc;
  ASSERT_TRUE(SVG::load(std::string(ORMIK_TEST_DATA) + "/geometry/shapes.svg", doc));
  Scene::Mesh mesh;
  SVG::node_to_mesh(Transform2d::identity(), doc.root, mesh, nullptr, nullptr);
  mesh.compute_bounds();
  ASSERT_TRUE(mesh.valid());
  // Filled area: the square less its hole, found by summing triangle areas.
  double filled = 0;
  for (const auto& t : mesh.triangles) {
    if (mesh.verts[t.c[0]].color != Vector<uint8_t, 4>(0x33, 0x66, 0x99, 255)) continue;
    Vector2d a(mesh.verts[t.c[0]].pos), b(mesh.verts[t.c[1]].pos), c(mesh.verts[t.c[2]].pos);
    double ar = cross(b - a, c - a) / 2;
    EXPECT_GE(ar, 0.0);
    filled += ar;
  }
  EXPECT_NEAR(filled, 32 * 32 - 16 * 16, 1e-2);
  EXPECT_LT(mesh.bounds.min.x, 0.001f);
  EXPECT_GT(mesh.bounds.max.x, 56.9f);  // the round cap reaches past the curve's end

  Box2d box;
  ASSERT_TRUE(SVG::bound_node(Transform2d::identity(), doc.root, box, nullptr, nullptr));
  EXPECT_EQ(box.min, Vector2d(mesh.bounds.min));
}

TEST(SvgMesh, ShapesBeyondTheDoubleRangeAreNotMeshed) {
  // Each transform is finite; together they overflow.
  SVG::Document doc = load(
      "<g transform=\"scale(1e300,1e300)\"><g transform=\"scale(1e300,1e300)\">"
      "<path d=\"M0 0 L1 0 L1 1 Z\" style=\"fill:#fff\"/></g></g>"
      "<path d=\"M0 0 L1 0 L1 1 Z\" style=\"fill:#fff\"/>");
  Scene::Mesh mesh;
  testing::internal::CaptureStderr();
  SVG::node_to_mesh(Transform2d::identity(), doc.root, mesh, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SVG shapes out of range, not meshed.\n");
  EXPECT_TRUE(mesh.verts.empty());

  // Finite points whose differences overflow: the round join's turn is not
  // a number, and it still gets a single segment.
  SVG::Document wide = load(
      "<path d=\"M-1e308 0 L1e308 0 L0 1\" "
      "style=\"fill:none;stroke:#000;stroke-linejoin:round\"/>");
  testing::internal::CaptureStderr();
  SVG::node_to_mesh(Transform2d::identity(), wide.root, mesh, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SVG shapes out of range, not meshed.\n");
  EXPECT_TRUE(mesh.verts.empty());
}

TEST(SceneMesh, BoundsAndValidity) {
  Scene::Mesh mesh;
  mesh.bounds = Box2f(Vector2f(5, 5), Vector2f(6, 6));
  mesh.compute_bounds();
  EXPECT_EQ(mesh.bounds, Box2f(Vector2f(0, 0), Vector2f(0, 0)));
  EXPECT_TRUE(mesh.valid());

  for (Vector2f p : {Vector2f(1, -2), Vector2f(-3, 4), Vector2f(0.5f, 0.5f)}) {
    Scene::Vert v;
    v.color = Vector<uint8_t, 4>(1, 2, 3, 4);
    v.pos = p;
    mesh.verts.push_back(v);
  }
  mesh.triangles.push_back(Vector3ui(0, 1, 2));
  EXPECT_FALSE(mesh.valid());  // bounds not recomputed: vertices lie outside
  mesh.compute_bounds();
  EXPECT_EQ(mesh.bounds, Box2f(Vector2f(-3, -2), Vector2f(1, 4)));
  EXPECT_TRUE(mesh.valid());

  mesh.triangles.push_back(Vector3ui(0, 3, 1));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(mesh.valid());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mesh has out-of-range triangle vertex.\n");
}

}  // namespace

}  // namespace geometry_svg_mesh_test
