// Paper light: the border rectangle in the paper-light mode, relaunched by
// its one parameter and by the border box.
#include <gtest/gtest.h>

#include <limits>

#include "style_fixtures.h"
#include "styles/paper_light_style.h"

namespace styles_paper_light_style_test {

namespace {

using namespace style_test;

// A type "l" layer over a default zone lays two triangles across the border box, from (-10, -10)
// to (10, 10), with the two diagonal corners repeated; it sets no colours, texture coordinates or
// ranges.
TEST(PaperLightStyle, RectangleOverTheBorder) {
  Zone zone;
  E_StyleLayer layer;
  layer.params = {{"type", "l"}};
  const StyleLayer& r = run_layer(layer, zone);
  const std::vector<Vector2f> corners = {{-10, -10}, {10, -10}, {10, 10}, {-10, -10}, {10, 10}, {-10, 10}};
  EXPECT_EQ(r.verts, corners);
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.blend, 2);
  EXPECT_EQ(r.paper_texture_file, "paper");
  EXPECT_TRUE(r.colors.empty() && r.texcoords.empty() && r.ranges.empty() && r.texture_file.empty());
  // Running the layer writes the defaulted PaperTexture back into the layer's own parameters,
  // after the given type.
  EXPECT_EQ(layer.params, (ParamList{{"type", "l"}, {"PaperTexture", "paper"}}));
}

TEST(PaperLightStyle, RelaunchesOnTheTextureOrTheBorder) {
  Zone zone;
  PaperLightStyleGuts guts;
  ParamList in, out;
  auto update = [&] {
    out.clear();
    return guts.updated(&zone, in, out);
  };
  // The first update always asks for work; repeating it with the same inputs does not.
  EXPECT_TRUE(update());
  EXPECT_FALSE(update());
  EXPECT_EQ(out, (ParamList{{"PaperTexture", "paper"}}));
  in = {{"PaperTexture", "crumple"}};
  EXPECT_TRUE(update());
  EXPECT_FALSE(update());
  // Moving the border relaunches even though no parameter changed.
  zone.border.min.x = -11.0;
  EXPECT_TRUE(update());
  zone.border.max.y = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(update());
  // A NaN in the border asks for work on every update, since NaN compares unequal even to itself.
  EXPECT_TRUE(update());
}

}  // namespace

}  // namespace styles_paper_light_style_test
