// Editor polygons: parameter lists, the registry, outline thinning, smoothing,
// arc rounding, mass data and convex pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/dynamic_poly.h"
#include "editor/e_poly.h"
#include "editor/edit.h"
#include "editor/smooth_arc_poly.h"

namespace editor_polys_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// Builds a point list from brace pairs, so expected outlines can be written inline.
std::vector<Vector2d> pts(std::initializer_list<std::pair<double, double>> l) {
  std::vector<Vector2d> out;
  for (auto [x, y] : l) out.emplace_back(x, y);
  return out;
}

// Checks the size first. If the sizes differ, the ASSERT leaves only this helper; the calling test
// goes on.
void expect_near(const std::vector<Vector2d>& got, const std::vector<Vector2d>& want, double tol = 1e-6) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
  }
}

// Listed counter-clockwise. The clockwise cases in these tests reverse it.
const std::vector<Vector2d> UnitSquare = pts({{0, 0}, {1, 0}, {1, 1}, {0, 1}});

// The registry order is fixed. Each entry's create() returns an object whose type() is that same
// entry, and lookups by name are case-sensitive.
TEST(PolyTypes, RegistryHoldsFiveTypesInOrderAndEachMatchesItsClass) {
  const char* want[] = {"poly", "smooth", "arc", "dynamic", "paint"};
  ASSERT_EQ(poly_types().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(poly_types()[i]->name, want[i]);
    auto p = poly_types()[i]->create();
    EXPECT_EQ(&p->type(), poly_types()[i]);
  }
  EXPECT_EQ(find_poly_type("Poly"), nullptr);
}

// "collide" is saved first. Each vertex then gets a "verts[+].c0" entry, which starts a new
// element, and a "verts[.].c1" entry, which fills the same one. Saving replaces the list's
// contents. Loading resets version from 7 to 0. An empty outline is saved as "verts[~]" entries
// marked "-dead double-", and loading those gives no vertices.
TEST(PlainPoly, SavesItsListAndLoadsItBack) {
  E_Poly p;
  p.verts = pts({{0, 0}, {1, 0}, {0, 1}});
  p.collide = 2;
  ParamList list;
  p.save(list);
  const ParamList want = {{"collide", "2"},     {"verts[+].c0", "0"}, {"verts[.].c1", "0"},
                          {"verts[+].c0", "1"}, {"verts[.].c1", "0"}, {"verts[+].c0", "0"},
                          {"verts[.].c1", "1"}};
  EXPECT_EQ(list, want);
  E_Poly q;
  q.version = 7;
  ASSERT_TRUE(q.load(list));
  EXPECT_EQ(q.verts, p.verts);
  EXPECT_EQ(q.collide, 2);
  EXPECT_EQ(q.version, 0u);

  E_Poly empty;
  empty.save(list);
  EXPECT_EQ(list, (ParamList{{"collide", "0"}, {"verts[~].c0", "-dead double-"}, {"verts[~].c1", "-dead double-"}}));
  ASSERT_TRUE(q.load(list));
  EXPECT_TRUE(q.verts.empty());
}

// A missing "collide" loads as 0, and 258 (256 + 2) loads as 2. A "collide" placed after the
// vertices makes load fail with "Wrong prefix.".
TEST(PlainPoly, CollideDefaultsWhenMissingAndKeepsLowBits) {
  E_Poly p;
  EXPECT_TRUE(p.load({{"verts[+].c0", "1"}, {"verts[.].c1", "2"}}));
  EXPECT_EQ(p.collide, 0);
  EXPECT_EQ(p.verts, pts({{1, 2}}));
  EXPECT_TRUE(p.load({{"collide", "258"}}));
  EXPECT_EQ(p.collide, 2);
  // The inserted default stands where the real "collide" was expected later.
  CaptureStderr();
  EXPECT_FALSE(p.load({{"verts[+].c0", "1"}, {"collide", "1"}}));
  EXPECT_NE(GetCapturedStderr().find("Wrong prefix."), std::string::npos);
}

// Points closer than 0.01 are dropped. (0, 0) goes because its closing neighbour (0, 0.004) is
// only 0.004 away. Two points exactly 0.01 apart both stay, so the test is a strict less-than. A
// tight cluster collapses to one point, and an empty list stays empty.
TEST(PlainPoly, DropCloseVerts) {
  E_Poly p;
  p.verts = pts({{0, 0}, {0.02, 0}, {1, 0}, {1, 1}, {0, 0.004}});
  p.drop_close_verts(0.01);
  EXPECT_EQ(p.verts, pts({{0.02, 0}, {1, 0}, {1, 1}, {0, 0.004}}));

  p.verts = pts({{0, 0}, {0.01, 0}});
  p.drop_close_verts(0.01);
  EXPECT_EQ(p.verts.size(), 2u);

  p.verts = pts({{0, 0}, {0, 0}, {0.001, 0}, {0, 0.001}});
  p.drop_close_verts(0.01);
  EXPECT_EQ(p.verts.size(), 1u);

  p.verts.clear();
  p.drop_close_verts(0.01);
  EXPECT_TRUE(p.verts.empty());
}

// With no source, compute leaves the outline empty and the version at NotComputed. set_source
// records the smooth poly in the source's users. Each pass doubles the points: 4 → 8 → 16. The
// collide value and the version are copied from the source, and work is redone only when the
// source's version differs.
TEST(SmoothPoly, SquareSmoothsInTwoPasses) {
  E_Poly src;
  src.tag = 1;
  src.verts = UnitSquare;
  src.collide = 1;
  E_SmoothPoly s;
  s.compute();
  EXPECT_TRUE(s.verts.empty());
  EXPECT_EQ(s.version, NotComputed);
  s.set_source(&src);
  EXPECT_EQ(src.users.count(&s), 1u);
  s.compute();
  ASSERT_EQ(s.verts.size(), 16u);
  expect_near({s.verts[0], s.verts[1], s.verts[2]}, pts({{0.0625, 0.6875}, {0.03125, 0.5}, {0.0625, 0.3125}}));
  EXPECT_EQ(s.collide, 1);
  EXPECT_EQ(s.version, src.version);

  // Nothing changed: no work; a change of the source's version: recomputed.
  s.verts.clear();
  s.compute();
  EXPECT_TRUE(s.verts.empty());
  ++src.version;
  s.compute();
  EXPECT_EQ(s.verts.size(), 16u);

  s.set_source(nullptr);
  EXPECT_TRUE(src.users.empty());
}

// Sources with zero or one vertex give no outline rather than an error.
TEST(SmoothPoly, DegenerateSourcesGiveEmptyOutlines) {
  for (size_t n : {0u, 1u}) {
    E_Poly src;
    src.tag = 1;
    if (n) src.verts = pts({{3, 4}});
    E_SmoothPoly s;
    s.set_source(&src);
    s.compute();
    EXPECT_TRUE(s.verts.empty()) << n;
  }
}

// Two polys sharing the wanted tag make connect_sources fail as ambiguous. A zero source_tag
// matching an untagged poly also fails. A tag that matches nothing succeeds with no source. save
// writes the source's current tag, even 0, with a warning.
TEST(SmoothPoly, ConnectsByTag) {
  E_Poly a, b;
  a.tag = 5;
  b.tag = 5;
  E_SmoothPoly s;
  s.source_tag = 5;
  CaptureStderr();
  EXPECT_FALSE(s.connect_sources({&a, &b, &s}));
  EXPECT_NE(GetCapturedStderr().find("Ambiguous source"), std::string::npos);
  s.set_source(nullptr);

  E_Poly z;
  s.source_tag = 0;
  CaptureStderr();
  EXPECT_FALSE(s.connect_sources({&z, &s}));
  EXPECT_NE(GetCapturedStderr().find("Poly with zero tag found as source."), std::string::npos);

  s.source_tag = 99;
  EXPECT_TRUE(s.connect_sources({&a}));
  EXPECT_EQ(s.source, nullptr);

  s.source_tag = 5;
  EXPECT_TRUE(s.connect_sources({&a}));
  EXPECT_EQ(s.source, &a);
  ParamList list;
  a.tag = 0;
  CaptureStderr();
  s.save(list);
  EXPECT_NE(GetCapturedStderr().find("Source tag is zero!"), std::string::npos);
  EXPECT_EQ(list, (ParamList{{"source_tag", "0"}}));
  s.set_source(nullptr);
}

// The z of each point is its corner radius. With radius 0.1 the first corner stays a single point.
// Changing pts without bumping the version recomputes nothing. After the bump, radius 1 at a
// square corner gives a quarter circle about (1, 1) from (0, 1) to (1, 0) in 22.5° steps, for
// example 1 − cos 45° = 0.292893.
TEST(ArcPoly, SharpCornersStayAndOneRoundCornerFollowsTheCircle) {
  E_ArcPoly arc;
  arc.pts = {Vector3d(0.0, 0.0, 0.1), Vector3d(4.0, 0.0, 0.0), Vector3d(4.0, 4.0, 0.0)};
  arc.compute();
  EXPECT_EQ(arc.verts, pts({{0, 0}, {4, 0}, {4, 4}}));

  arc.pts = {Vector3d(0.0, 0.0, 1.0), Vector3d(4.0, 0.0, 0.0), Vector3d(4.0, 4.0, 0.0), Vector3d(0.0, 4.0, 0.0)};
  arc.compute();  // same version: nothing happens
  EXPECT_EQ(arc.verts.size(), 3u);
  ++arc.version;
  arc.compute();
  expect_near(arc.verts, pts({{0, 1},
                              {0.0761205, 0.617317},
                              {0.292893, 0.292893},
                              {0.617317, 0.0761205},
                              {1, 0},
                              {4, 0},
                              {4, 4},
                              {0, 4}}));
}

// The two rounded corners share the bottom edge. Their tangent points meet at (0.5, 0), and the
// outline holds that point once, not twice.
TEST(ArcPoly, NeighbouringArcsShareAnEdgeAndMeetOnce) {
  E_ArcPoly arc;
  arc.pts = {Vector3d(0.0, 0.0, 1.0), Vector3d(2.0, 0.0, 3.0), Vector3d(2.0, 20.0, 0.0), Vector3d(0.0, -20.0, 0.0)};
  ++arc.version;
  arc.compute();
  int at_meeting = 0;
  for (const Vector2d& v : arc.verts)
    if (std::fabs(v.x - 0.5) < 1e-9 && std::fabs(v.y) < 1e-9) ++at_meeting;
  EXPECT_EQ(at_meeting, 1);
}

// Radii of 1e300 against far points must still give an outline of bounded size.
TEST(ArcPoly, AbsurdRadiiStayBounded) {
  E_ArcPoly arc;
  for (double far : {1e9, 1e150}) {
    arc.pts = {Vector3d(0.0, 0.0, 1e300), Vector3d(far, 0.0, -5.0), Vector3d(0.0, far, 1e300)};
    ++arc.version;
    arc.compute();
    EXPECT_LT(arc.verts.size(), 400000u);
  }
}

// The mass is density × area = 2. The moment about the centroid is m(a² + b²)/12 = 2 · 2/12 = 1/3.
// A clockwise source comes out reversed, as one convex piece of 4 points.
TEST(DynamicPoly, SquareMassDataAndPlacement) {
  for (bool clockwise : {false, true}) {
    E_Poly src;
    src.tag = 1;
    src.verts = clockwise ? pts({{0, 0}, {0, 1}, {1, 1}, {1, 0}}) : UnitSquare;
    E_DynamicPoly d;
    d.density = 2;
    d.set_source(&src);
    d.compute();
    EXPECT_DOUBLE_EQ(d.mass, 2.0);
    EXPECT_NEAR(d.centroid.x, 0.5, 1e-12);
    EXPECT_NEAR(d.centroid.y, 0.5, 1e-12);
    EXPECT_NEAR(d.moment, 1.0 / 3.0, 1e-12);
    ASSERT_EQ(d.pieces.size(), 1u);
    EXPECT_EQ(d.pieces[0].size(), 4u);
    if (clockwise) EXPECT_EQ(d.verts, pts({{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
    else EXPECT_EQ(d.verts, UnitSquare);
    d.set_source(nullptr);
  }

  E_Poly src;
  src.tag = 1;
  src.verts = UnitSquare;
  E_DynamicPoly d;
  // rel_pos turns the outline about its centroid and then shifts it. For example, (0, 0) − (0.5,
  // 0.5) turned a quarter turn gives (0.5, −0.5). Adding the centroid back gives (1, 0), and the
  // shift of 2 gives (3, 0). The centroid and the pieces stay in the source's frame.
  d.rel_pos = Vector3d(2.0, 0.0, M_PI / 2);
  d.set_source(&src);
  d.compute();
  // A quarter turn about (0.5, 0.5), then 2 to the right.
  expect_near(d.verts, pts({{3, 0}, {3, 1}, {2, 1}, {2, 0}}), 1e-12);
  EXPECT_NEAR(d.centroid.x, 0.5, 1e-12);
  EXPECT_EQ(d.pieces[0], UnitSquare);
  d.set_source(nullptr);
}

// Collinear, two-point and empty outlines keep mass 1, moment 1 and centroid (0, 0), and get no
// pieces. Only the non-empty ones log "Zero Area (".
TEST(DynamicPoly, DegenerateOutlinesKeepDefaultsAndGetNoPieces) {
  for (auto outline : {pts({{0, 0}, {1, 1}, {2, 2}}), pts({{0, 0}, {1, 1}}), pts({})}) {
    E_Poly src;
    src.tag = 1;
    src.verts = outline;
    E_DynamicPoly d;
    d.set_source(&src);
    CaptureStderr();
    d.compute();
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.find("Zero Area (") != std::string::npos, !outline.empty());
    EXPECT_EQ(d.mass, 1.0);
    EXPECT_EQ(d.moment, 1.0);
    EXPECT_EQ(d.centroid, Vector2d(0.0, 0.0));
    EXPECT_TRUE(d.pieces.empty());
    d.set_source(nullptr);
  }
}

// The U has area 16 − 3 · 2 = 10. Each convex piece must have positive, counter-clockwise area,
// and the pieces must sum to 10. The mass is also 10, which follows from the default density.
TEST(DynamicPoly, ConcaveOutlineSplitsIntoConvexPiecesCoveringItsArea) {
  E_Poly src;
  src.tag = 1;
  src.verts = pts({{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}});  // a U
  E_DynamicPoly d;
  d.set_source(&src);
  d.compute();
  EXPECT_GE(d.pieces.size(), 2u);
  double area = 0;
  for (const auto& piece : d.pieces) {
    double a = 0;
    for (size_t i = 0; i < piece.size(); ++i) a += cross(piece[i], piece[(i + 1) % piece.size()]);
    EXPECT_GT(a, 0.0);
    area += a / 2;
  }
  EXPECT_NEAR(area, 10.0, 1e-9);
  EXPECT_NEAR(d.mass, 10.0, 1e-9);
  d.set_source(nullptr);
}

// The list holds eight entries, with source_tag first and rel_pos.c2 last. load sets the version
// to NotComputed even though it was 0 before.
TEST(DynamicPoly, ParameterListRoundTrips) {
  E_Poly src;
  src.tag = 42;
  E_DynamicPoly d;
  d.set_source(&src);
  d.seed = 3;
  d.gravity = 2;
  d.density = 0.1;
  d.moment_factor = 1.5;
  d.rel_pos = Vector3d(1.0, -2.0, 0.25);
  ParamList list;
  d.save(list);
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list[0], (std::pair<std::string, std::string>("source_tag", "42")));
  EXPECT_EQ(list[7].first, "rel_pos.c2");
  E_DynamicPoly e;
  e.version = 0;
  ASSERT_TRUE(e.load(list));
  EXPECT_EQ(e.source_tag, 42u);
  EXPECT_EQ(e.density, 0.1);
  EXPECT_EQ(e.rel_pos, d.rel_pos);
  EXPECT_EQ(e.version, NotComputed);
  d.set_source(nullptr);
}

}  // namespace

}  // namespace editor_polys_test
