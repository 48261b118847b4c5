// The portal glows: rectangle corners and colours, and when they relaunch.
#include <gtest/gtest.h>

#include "style_fixtures.h"
#include "styles/portal_style.h"

namespace styles_portal_style_test {

namespace {

using namespace style_test;

// A portal at (10, 5) with direction 4 gets a rectangle 2 wide and 3 tall, from (9, 3.5) to (11,
// 6.5), drawn with mode 0, blend 0, no ranges and no texture coordinates.
TEST(PortalStyle, RectangleAlongTheUpDirection) {
  Zone zone;
  zone.portals = {{Vector2d(10.0, 5.0), 4, "a"}};
  E_StyleLayer layer;
  layer.params = {{"type", "p"}};
  const StyleLayer& r = run_layer(layer, zone);
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.blend, 0);
  EXPECT_TRUE(r.ranges.empty() && r.texcoords.empty());
  const std::vector<Vector2f> corners = {{9.0f, 3.5f},  {11.0f, 3.5f}, {11.0f, 6.5f},
                                         {11.0f, 6.5f}, {9.0f, 6.5f},  {9.0f, 3.5f}};
  EXPECT_EQ(r.verts, corners);
  const Vector4ub in(128, 128, 128, 255), out(128, 128, 128, 0);
  // The x = 9 side takes ColorIn and the x = 11 side takes ColorOut, so the glow fades across the
  // rectangle; the default 0.5 grey becomes 128.
  const std::vector<Vector4ub> colors = {in, out, out, out, in, in};
  EXPECT_EQ(r.colors, colors);
  const ParamList expected = {
      {"type", "p"}, {"ColorOut", "( 0.5, 0.5, 0.5, 0 )"}, {"ColorIn", "( 0.5, 0.5, 0.5, 1 )"}};
  // ColorOut and ColorIn are written back into the layer, after the type.
  EXPECT_EQ(layer.params, expected);
}

TEST(PortalStyle, NoPortalsGivesNoVertices) {
  Zone zone;
  E_StyleLayer layer;
  layer.params = {{"type", "p"}};
  EXPECT_TRUE(run_layer(layer, zone).verts.empty());
}

TEST(PortalStyle, RelaunchesOnMovesAndColoursButNotRenames) {
  Zone zone;
  zone.portals = {{Vector2d(0.0, 0.0), 4, "a"}};
  PortalStyleGuts guts;
  ParamList in, out;
  auto update = [&] {
    out.clear();
    return guts.updated(&zone, in, out);
  };
  EXPECT_TRUE(update());  // first sight of the portals
  EXPECT_FALSE(update());
  zone.portals[0].name = "renamed";
  // A new name alone asks for no work.
  EXPECT_FALSE(update());
  zone.portals[0].pos.x = 1e-12;
  // Even a move of 1e-12 relaunches, as do a new direction and an added portal.
  EXPECT_TRUE(update());
  zone.portals[0].up_dir = 3;
  EXPECT_TRUE(update());
  zone.portals.push_back({Vector2d(1.0, 1.0), 0, "b"});
  EXPECT_TRUE(update());
  in = {{"ColorIn", "(1,1,1,1)"}};
  EXPECT_TRUE(update());
  // A given colour relaunches and comes back rewritten in the spaced form.
  EXPECT_EQ(param(out, "ColorIn"), "( 1, 1, 1, 1 )");
}

TEST(PortalStyle, DirectionOutsideTheTableIsSkipped) {
  Zone zone;
  zone.portals = {{Vector2d(0.0, 0.0), 9, "bad"}, {Vector2d(0.0, 0.0), 0, "ok"}};
  E_StyleLayer layer;
  layer.params = {{"type", "p"}};
  // Direction 9 is skipped while the other portal still gives its six vertices.
  EXPECT_EQ(run_layer(layer, zone).verts.size(), 6u);
}

}  // namespace

}  // namespace styles_portal_style_test
