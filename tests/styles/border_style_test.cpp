// Borders: rims on both sides of an outline, the zone box closing off the
// open side, the flat shortcut, textures and the width fixes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "style_fixtures.h"
#include "styles/border_style.h"

namespace styles_border_style_test {

namespace {

using namespace style_test;

// Total triangle area of each colour.
std::map<uint32_t, double> areas(const StyleLayer& r) {
  std::map<uint32_t, double> out;
  EXPECT_EQ(r.verts.size() % 3, 0u);
  EXPECT_EQ(r.colors.size(), r.verts.size());
  for (size_t i = 0; i + 2 < r.verts.size(); i += 3) {
    const Vector2f a = r.verts[i], b = r.verts[i + 1], c = r.verts[i + 2];
    const double area = std::abs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2.0;
    const Vector4ub col = r.colors[i];
    out[uint32_t(col.c[0]) | uint32_t(col.c[1]) << 8 | uint32_t(col.c[2]) << 16 | uint32_t(col.c[3]) << 24] += area;
  }
  return out;
}

uint32_t key(int r, int g, int b, int a) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }

TEST(BorderStyle, DefaultRimsOnBothSidesOfTheIslandAndTheBox) {
  Zone zone;
  zone.statics = {square(0, 0, 1)};  // counter-clockwise, inside the (-10,-10)-(10,10) box
  E_StyleLayer layer;
  const StyleLayer& r = run_layer(layer, zone);
  EXPECT_EQ(param(layer.params, "type"), "b");
  EXPECT_EQ(layer.params.size(), 1u + 3u + 9u);
  EXPECT_EQ(r.mode, 0);
  ASSERT_EQ(r.ranges.size(), 1u);
  EXPECT_EQ(r.ranges[0].dynamic_idx, 0xFFFFFFFFu);
  auto a = areas(r);
  ASSERT_EQ(a.size(), 2u);
  // Bands 0.05 wide: inside the island and outside the box for the inner
  // colour, outside the island and inside the box for the outer one.
  EXPECT_NEAR(a[key(230, 230, 230, 255)], 8 * 0.05 - 4 * 0.0025 + 80 * 0.05 + 3.14159 * 0.0025, 0.02);
  EXPECT_NEAR(a[key(26, 26, 26, 255)], 8 * 0.05 + 3.14159 * 0.0025 + 80 * 0.05 - 4 * 0.0025, 0.02);
}

TEST(BorderStyle, OpaqueFillAndBackgroundCoverTheBox) {
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  E_StyleLayer layer;
  layer.params = {{"type", "b"}, {"InnerRadius", "0"}, {"OuterRadius", "0"},
                  {"FillColor", "(1,0,0,1)"}, {"BackgroundColor", "(0,0,1,1)"}};
  auto a = areas(run_layer(layer, zone));
  EXPECT_NEAR(a[key(255, 0, 0, 255)], 4.0, 1e-3);
  EXPECT_NEAR(a[key(0, 0, 255, 255)], 396.0, 1e-2);
}

TEST(BorderStyle, FlatShortcutFillsTheBoxWhateverTheGeometry) {
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  DynamicItem body;
  body.shape = {square(0, 0, 1)};
  zone.dynamics.push_back(body);
  E_StyleLayer layer;
  layer.params = {{"type", "b"}, {"target", "*"}, {"InnerRadius", "0"}, {"OuterRadius", "0"},
                  {"FillColor", "(0,1,0,1)"}, {"BackgroundColor", "(0,1,0,1)"}};
  const StyleLayer& r = run_layer(layer, zone);
  ASSERT_EQ(r.ranges.size(), 1u);
  EXPECT_EQ(r.ranges[0].dynamic_idx, 0xFFFFFFFFu);
  auto a = areas(r);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(a[key(0, 255, 0, 255)], 400.0, 1e-2);
}

TEST(BorderStyle, TexturesSetTheCoordinatesAndThePaperMode) {
  Zone zone;
  zone.statics = {square(0, 0, 1)};
  E_StyleLayer layer;
  layer.params = {{"type", "b"}, {"collide", "*"}, {"FillTexture", "fill-dots"}, {"FillScale", "0.06"},
                  {"PaperTexture", "paper"}, {"FillColor", "(1,1,1,1)"}};
  const StyleLayer& r = run_layer(layer, zone);
  EXPECT_EQ(r.mode, 4);
  EXPECT_EQ(r.texture_file, "fill-dots");
  EXPECT_EQ(r.paper_texture_file, "paper");
  ASSERT_EQ(r.texcoords.size(), r.verts.size());
  for (size_t i = 0; i < r.verts.size(); ++i) EXPECT_EQ(r.texcoords[i], Vector2f(r.verts[i].x * 0.06f, r.verts[i].y * 0.06f));

  // Nothing selected and no shortcut: no vertices, but the names stay.
  E_StyleLayer none;
  none.params = {{"type", "b"}, {"target", "d"}, {"collide", "b"}, {"FillTexture", "fill-dots"},
                 {"PaperTexture", "paper"}};
  const StyleLayer& e = run_layer(none, zone);
  EXPECT_TRUE(e.verts.empty());
  EXPECT_EQ(e.mode, 4);
  EXPECT_EQ(e.disrupt, 2);
}

TEST(BorderStyle, BodyWoundClockwiseSwapsItsSides) {
  Zone zone;
  DynamicItem body;
  StaticGeom piece = square(0, 0, 1);
  std::reverse(piece.corners.begin(), piece.corners.end());
  body.shape = {piece};
  body.pos = Vector3d(3.0, 0.0, 0.0);
  zone.dynamics.push_back(body);
  E_StyleLayer layer;
  layer.params = {{"type", "b"}, {"target", "d"}, {"InnerRadius", "0"}, {"OuterRadius", "0"},
                  {"FillColor", "(1,0,0,1)"}, {"BackgroundColor", "(0,0,1,1)"}};
  const StyleLayer& r = run_layer(layer, zone);
  auto a = areas(r);
  EXPECT_NEAR(a[key(0, 0, 255, 255)], 4.0, 1e-3);  // its inside takes the background
  EXPECT_EQ(a.count(key(255, 0, 0, 255)), 0u);
  ASSERT_EQ(r.ranges.size(), 1u);
  EXPECT_EQ(r.ranges[0].dynamic_idx, 0u);
  for (const Vector2f& v : r.verts) EXPECT_LE(std::abs(v.x), 1.0f);  // in the body's frame
}

TEST(BorderStyle, NegativeWidthsBecomeZero) {
  BorderStyleGuts guts;
  Zone zone;
  ParamList out;
  ParamList in = {{"InnerRadius", "-1"}, {"OuterRadius", "-2"}};
  guts.updated(&zone, in, out);
  out.clear();
  ParamList in2 = in;
  EXPECT_TRUE(guts.updated(&zone, in2, out));
  EXPECT_EQ(param(out, "InnerRadius"), "0");
  EXPECT_EQ(param(out, "OuterRadius"), "0");
  ParamList in3 = {{"InnerRadius", "0.3"}, {"OuterRadius", "-1"}};
  out.clear();
  EXPECT_TRUE(guts.updated(&zone, in3, out));
  EXPECT_EQ(param(out, "InnerRadius"), "0.3");
  EXPECT_EQ(param(out, "OuterRadius"), "0");
}

TEST(BorderStyle, OverlappingPiecesMergeWithoutAnInnerRim) {
  Zone zone;
  DynamicItem body;
  body.shape = {square(0, 0, 1), square(1, 0, 1)};
  zone.dynamics.push_back(body);
  E_StyleLayer layer;
  layer.params = {{"type", "b"}, {"target", "d"}, {"OuterRadius", "0"}, {"InnerColor", "(1,0,0,1)"}};
  auto a = areas(run_layer(layer, zone));
  // The union, 3 x 2, has a band along its perimeter of 10 only.
  EXPECT_NEAR(a[key(255, 0, 0, 255)], 10 * 0.05 - 4 * 0.0025, 0.005);
}

// A star of n corners, radii 20 and 10 alternating, as one loop.
StaticGeom star(int n) {
  StaticGeom g;
  g.type = 1;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n, r = i % 2 == 0 ? 20.0 : 10.0;
    g.corners.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  return g;
}

// n by n separate squares of side 0.2, half a unit apart.
std::vector<std::vector<Vector2d>> squares(int n) {
  std::vector<std::vector<Vector2d>> out;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = i * 0.5 - 10.0, y = j * 0.5 - 10.0;
      out.push_back({{x, y}, {x + 0.2, y}, {x + 0.2, y + 0.2}, {x, y + 0.2}});
    }
  return out;
}

// A shipped level's border.
BorderParams shipped_border() {
  BorderParams params;
  params.InnerColor = Vector4f(0.9f, 0.85f, 0.6f, 1.0f);
  params.OuterColor = Vector4f(0.0f, 0.0f, 0.0f, 0.5f);
  params.FillColor = Vector4f(0.099f, 0.099f, 0.081f, 1.0f);
  params.BackgroundColor = Vector4f(0.22f, 0.22f, 0.18f, 1.0f);
  params.InnerRadius = 0.16;
  params.OuterRadius = 0.08;
  params.FillScale = 0.06;
  return params;
}

// The border's work grows faster than its outlines: up to a few hundred
// corners it is drawn; beyond, its planar maps give up on their work limits
// early and the layer is left empty as too costly, for any size. Many
// small outlines cost the most in the search for the face around each one.
TEST(BorderStyle, BigOutlinesAreDrawnWithinTheBoundOrLeftEmpty) {
  const BorderParams params = shipped_border();
  const Box2d box(Vector2d(-30.0, -30.0), Vector2d(30.0, 30.0));
  struct Row {
    const char* name;
    std::vector<std::vector<Vector2d>> paths;
    bool drawn;
    const char* why;  // logged when left empty
  };
  const Row rows[] = {
      {"star of 200", {star(200).corners}, true, ""},
      {"star of 10000", {star(10000).corners}, false, "Planar map insertion exceeds its work limit"},
      {"star of 100000", {star(100000).corners}, false, "Planar map insertion exceeds its work limit"},
      {"1600 squares", squares(40), false, "Planar map faces exceed the work limit"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PathsPacket packet;
    packet.paths = row.paths;
    MakeBorder border('*', params, box, {packet});
    testing::internal::CaptureStderr();
    std::unique_ptr<StyleLayer> out = border.compute();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out);
    EXPECT_EQ(border.too_costly, !row.drawn);
    EXPECT_EQ(out->verts.empty(), !row.drawn);
    EXPECT_NE(log.find(row.why), std::string::npos) << log;
  }

  // Triangulation has its own limit: the small star passes it only when
  // given enough.
  PathsPacket packet;
  packet.paths = {star(200).corners};
  MakeBorder capped('*', params, box, {packet});
  capped.tri_work_limit = 1000;
  std::unique_ptr<StyleLayer> out = capped.compute();
  ASSERT_TRUE(out);
  EXPECT_TRUE(capped.too_costly);
  EXPECT_TRUE(out->verts.empty());
}

// The first planar map, which merges the outlines, has the limits too:
// strokes inside an island that cancel out cross each other there ten
// thousand times, but leave later maps only the island's square.
TEST(BorderStyle, TheMergingMapHasTheWorkLimit) {
  const BorderParams params = shipped_border();
  const Box2d box(Vector2d(-30.0, -30.0), Vector2d(30.0, 30.0));
  PathsPacket island, crossed;
  island.paths = {{{-10.0, -10.0}, {10.0, -10.0}, {10.0, 10.0}, {-10.0, 10.0}}};
  crossed.paths = island.paths;
  for (int i = 0; i < 100; ++i) {
    const double t = -9.0 + 0.18 * i;
    crossed.paths.push_back({{-9.5, t}, {9.5, t}});  // there and back: count 0
    crossed.paths.push_back({{t, -9.5}, {t, 9.5}});
  }
  MakeBorder plain('*', params, box, {island}), merged('*', params, box, {crossed});
  const std::unique_ptr<StyleLayer> a = plain.compute(), b = merged.compute();
  ASSERT_TRUE(a && b);
  ASSERT_FALSE(a->verts.empty());
  EXPECT_EQ(a->verts, b->verts);

  // The least power of two the island alone passes.
  uint64_t limit = 1;
  for (;; limit *= 2) {
    MakeBorder capped('*', params, box, {island});
    capped.map_work_limit = limit;
    testing::internal::CaptureStderr();
    const std::unique_ptr<StyleLayer> out = capped.compute();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out);
    if (!capped.too_costly) break;
    ASSERT_LT(limit, uint64_t(1) << 40);
  }
  MakeBorder capped('*', params, box, {crossed});
  capped.map_work_limit = limit;
  testing::internal::CaptureStderr();
  const std::unique_ptr<StyleLayer> out = capped.compute();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(out);
  EXPECT_TRUE(capped.too_costly);
  EXPECT_TRUE(out->verts.empty());
}

}  // namespace

}  // namespace styles_border_style_test
