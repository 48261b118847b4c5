#include <gtest/gtest.h>

#include <cmath>

#include "render/style_layer_draw.h"

namespace render_style_layer_test {

namespace {

TEST(BumpToNormal, SlopesWrapAroundAndHeightIsKept) {
  const uint8_t one = 200;
  EXPECT_EQ(bump_to_normal(1, 1, &one), (std::vector<uint8_t>{127, 127, 200}));
  // 3 x 2: row 0 = 10 20 90, row 1 = 0 0 0.
  const uint8_t px[6] = {10, 20, 90, 0, 0, 0};
  const std::vector<uint8_t> n = bump_to_normal(3, 2, px);
  ASSERT_EQ(n.size(), 18u);
  EXPECT_EQ(n[0], uint8_t((20 - 90) / 2 + 127));  // left neighbour wraps to column 2
  EXPECT_EQ(n[6], uint8_t((10 - 20) / 2 + 127));  // right neighbour wraps to column 0
  EXPECT_EQ(n[1], uint8_t((0 - 0) / 2 + 127));    // both row neighbours are row 1
  EXPECT_EQ(n[9 + 1], uint8_t((10 - 10) / 2 + 127));
  EXPECT_EQ(n[2], 10);
  // Truncation towards zero: (20 - 90) / 2 = -35, (90 - 10) / 2 = 40.
  EXPECT_EQ(n[3], uint8_t((90 - 10) / 2 + 127));
}

TEST(PaperCam, PaperRepeatsEveryTenWorldUnitsAndLightTurnsWithTheView) {
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const PaperCam c = paper_cam_values(identity);
  EXPECT_FLOAT_EQ(c.cam_x[0], 0.1f);
  EXPECT_FLOAT_EQ(c.cam_y[1], 0.1f);
  EXPECT_FLOAT_EQ(c.cam_at[0], 0.0f);
  const float k = 1.0f / std::sqrt(6.0f);
  EXPECT_NEAR(c.light_dir[0], -k, 1e-6);
  EXPECT_NEAR(c.light_dir[1], k, 1e-6);
  EXPECT_NEAR(c.light_dir[2], 2 * k, 1e-6);

  // A camera scaled by 2, turned a quarter turn and moved: eye (ex, ey)
  // maps back to a tenth of the world point.
  const float mv[16] = {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
  const PaperCam t = paper_cam_values(mv);
  const float wx = 1.0f, wy = 2.0f;
  const float ex = -2 * wy + 3, ey = 2 * wx + 4;
  EXPECT_NEAR(ex * t.cam_x[0] + ey * t.cam_y[0] + t.cam_at[0], 0.1f * wx, 1e-6);
  EXPECT_NEAR(ex * t.cam_x[1] + ey * t.cam_y[1] + t.cam_at[1], 0.1f * wy, 1e-6);
  // The light stays up-left on the screen: in world terms it turns.
  EXPECT_NEAR(t.light_dir[0], k, 1e-6);
  EXPECT_NEAR(t.light_dir[1], k, 1e-6);

  const float singular[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 5, 5, 0, 1};
  EXPECT_FLOAT_EQ(paper_cam_values(singular).cam_x[0], 0.1f);
}

}  // namespace

}  // namespace render_style_layer_test
