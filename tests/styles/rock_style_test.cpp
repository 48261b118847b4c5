// Cracked rock: parameter fixes, determinism, the fallback texture, the
// distance cut-off and the ranges per packet.
#include <gtest/gtest.h>

#include <set>

#include "style_fixtures.h"
#include "styles/rock_style.h"
#include "styles/style_params.h"
#include "util/Graphics/image/png.h"

namespace styles_rock_style_test {

namespace {

using namespace style_test;

Zone rock_zone() {
  Zone zone;
  zone.statics = {square(0, 0, 4)};
  DynamicItem body;
  body.shape = {square(0, 0, 1)};
  body.pos = Vector3d(20.0, 0.0, 0.0);
  zone.dynamics.push_back(body);
  return zone;
}

TEST(RockStyle, FixesSwapSplitCountsAndRaiseTheStep) {
  RockStyleGuts guts;
  Zone zone;
  ParamList in = {{"type", "r"}, {"MinSplits", "5"}, {"MaxSplits", "2"}, {"SplitStep", "0.05"},
                  {"Texture", "  "}};
  ParamList out;
  guts.updated(&zone, in, out);
  EXPECT_EQ(param(out, "MinSplits"), "2");
  EXPECT_EQ(param(out, "MaxSplits"), "5");
  EXPECT_EQ(param(out, "SplitStep"), "0.1");
  EXPECT_EQ(param(out, "Texture"), "rock");
  ParamList again;
  EXPECT_FALSE(guts.updated(&zone, out, again));
  EXPECT_EQ(again, out);
}

TEST(RockStyle, SameInputSameCellsWithTheFallbackColour) {
  Zone zone = rock_zone();
  E_StyleLayer a, b;
  a.params = b.params = {{"type", "r"}, {"target", "*"}, {"Texture", "no-such-texture"}};
  testing::internal::CaptureStderr();
  const StyleLayer& ra = run_layer(a, zone);
  const StyleLayer& rb = run_layer(b, zone);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Failed to load texture 'no-such-texture'"), std::string::npos);
  ASSERT_FALSE(ra.verts.empty());
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(ra.verts.size() % 3, 0u);
  EXPECT_EQ(ra.colors.size(), ra.verts.size());
  for (const Vector4ub& c : ra.colors) EXPECT_EQ(c, Vector4ub(136, 255, 0, 255));
  // Statics, then the body in its own frame around its centre of mass.
  ASSERT_EQ(ra.ranges.size(), 2u);
  EXPECT_EQ(ra.ranges[0].dynamic_idx, 0xFFFFFFFFu);
  EXPECT_EQ(ra.ranges[0].start, 0u);
  EXPECT_EQ(ra.ranges[1].dynamic_idx, 0u);
  EXPECT_EQ(ra.ranges[1].start, ra.ranges[0].length);
  EXPECT_EQ(ra.ranges[1].start + ra.ranges[1].length, ra.verts.size());
  for (uint32_t i = ra.ranges[1].start; i < ra.verts.size(); ++i) {
    EXPECT_LT(std::abs(ra.verts[i].x), 5.0f);
  }
  // Cells lie within reach of the outlines.
  for (uint32_t i = 0; i < ra.ranges[0].length; ++i) {
    EXPECT_LT(std::abs(ra.verts[i].x), 4.0f + 1.0f);
    EXPECT_LT(std::abs(ra.verts[i].y), 4.0f + 1.0f);
  }
}

// A small room under dense splits: the planar map's lookups stay local, so
// the work per edge is bounded whatever the number of splits.
TEST(RockStyle, DenseSplitsStayWithinTheirWorkBound) {
  RockParams params;
  ParamDefaulter defaulter;
  params.distribute(defaulter);
  params.SplitStep = 0.2;
  params.MinSplits = params.MaxSplits = 8;
  params.MaxDis = 3.0;
  PathsPacket room;
  room.paths = {{{0.0, 0.0}, {5.0, 0.0}, {5.0, 3.0}, {0.0, 3.0}}};
  MakeRocks rocks(params, '*', {room});
  rocks.make_bounds();
  rocks.paths = room.paths;
  rocks.make_splits();
  rocks.make_bounds();
  rocks.init_map();
  rocks.add_splits();
  ASSERT_GT(rocks.splits.size(), 2000u);
  ASSERT_FALSE(rocks.pm.failed);
  EXPECT_LT(rocks.pm.work, 100 * rocks.pm.edges.size()) << rocks.pm.edges.size() << " edges";
  rocks.trim_map();
  rocks.make_inner_faces();
  size_t tris = 0;
  for (const auto& t : rocks.pm.face_tris) tris += t.size();
  EXPECT_GT(tris, rocks.splits.size());

  // The same layer under any limit it passes is left empty as too costly:
  // the map's, the triangulation's, and the map's applied to placing the
  // splits (which then never reach the map).
  ASSERT_FALSE(rocks.pm.tri_stopped);
  ASSERT_FALSE(rocks.too_costly);
  struct Cap {
    const char* name;
    uint64_t map, tri;
    bool map_used;
  };
  for (const Cap& cap : {Cap{"map", rocks.pm.work / 2, rocks.tri_work_limit, true},
                         Cap{"triangulation", rocks.map_work_limit, rocks.pm.tri_work / 2, true},
                         Cap{"splits", 1000, rocks.tri_work_limit, false}}) {
    SCOPED_TRACE(cap.name);
    MakeRocks capped(params, '*', {room});
    capped.map_work_limit = cap.map;
    capped.tri_work_limit = cap.tri;
    std::unique_ptr<StyleLayer> layer = capped.compute();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(capped.too_costly);
    EXPECT_TRUE(layer->verts.empty());
    EXPECT_LE(capped.pm.work, rocks.pm.work);
    EXPECT_EQ(capped.pm.work > 0, cap.map_used);
  }
}

TEST(RockStyle, TextureRowFollowsTheDistance) {
  TempGameDir game;
  std::filesystem::create_directories("e_textures");
  // Two rows: row 0 (bottom, far) red, row 1 (top, near) green.
  const uint32_t pixels[2] = {0xff0000ffu, 0xff00ff00u};
  save_png("e_textures/ramp.png", 1, 2, pixels);
  Zone zone;
  zone.statics = {square(0, 0, 4)};
  E_StyleLayer layer;
  layer.params = {{"type", "r"}, {"Texture", "ramp"}};
  const StyleLayer& r = run_layer(layer, zone);
  ASSERT_FALSE(r.colors.empty());
  std::set<uint32_t> seen;
  for (const Vector4ub& c : r.colors) {
    EXPECT_TRUE(c == Vector4ub(255, 0, 0, 255) || c == Vector4ub(0, 255, 0, 255));
    seen.insert(c.c[0]);
  }
  EXPECT_EQ(seen.size(), 2u);
}

TEST(RockStyle, NoOutlinesOrNegativeReachGiveEmptyLayers) {
  Zone empty;
  E_StyleLayer layer;
  layer.params = {{"type", "r"}, {"collide", "b"}};
  const StyleLayer& r = run_layer(layer, empty);
  EXPECT_TRUE(r.verts.empty() && r.colors.empty() && r.ranges.empty());
  EXPECT_EQ(r.disrupt, 2);

  // Absurd counts and paddings stop at a cap with a warning, not in an
  // endless computation.
  Zone zone = rock_zone();
  for (const ParamList& absurd : {ParamList{{"type", "r"}, {"MaxSplits", "4000000000"}},
                                  ParamList{{"type", "r"}, {"Padding", "1e9"}}}) {
    E_StyleLayer layer;
    layer.params = absurd;
    testing::internal::CaptureStderr();
    run_layer(layer, zone);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Rock split"), std::string::npos);
  }

  E_StyleLayer negative;
  negative.params = {{"type", "r"}, {"MaxDis", "-1"}};
  testing::internal::CaptureStderr();
  EXPECT_TRUE(run_layer(negative, zone).verts.empty());
  testing::internal::GetCapturedStderr();
}

}  // namespace

}  // namespace styles_rock_style_test
