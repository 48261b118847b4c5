#include "render/portal_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/zone.h"

namespace render_portal_view_test {

namespace {

TEST(PortalRim, ClosedIsTheWallInEighths) {
  float step = 0.0f;
  const std::vector<Vector2f> c = portal_rim_curve(0.0f, &step);
  ASSERT_EQ(c.size(), 9u);
  EXPECT_FLOAT_EQ(step, 0.125f);
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_FLOAT_EQ(c[i].x, 0.0f);
    EXPECT_FLOAT_EQ(c[i].y, 1.0f - 0.125f * float(i));
  }
  // Nothing opens: the fan has no area and the bands no width.
  const PortalBands b = portal_bands(c, step, 0.0f);
  EXPECT_EQ(b.fan.size(), 2 * c.size() + 1);
  for (const auto& v : b.inner) EXPECT_FLOAT_EQ(v[0], 0.0f);
  const PortalGlow g = portal_glow(0.0f);
  EXPECT_FLOAT_EQ(g.f1, 0.0f);
  EXPECT_FLOAT_EQ(g.f2, 0.0f);
}

TEST(PortalRim, HalfOpenIsAQuarterCircleAroundTheWallsMiddle) {
  float step = 0.0f;
  const std::vector<Vector2f> c = portal_rim_curve(0.5f, &step);
  EXPECT_NEAR(c.back().x, 1.0f, 1e-4);
  EXPECT_FLOAT_EQ(c.back().y, 0.0f);
  for (size_t i = 0; i + 1 < c.size(); ++i) EXPECT_NEAR(length(c[i]), 1.0f, 1e-3) << i;
  // Past 1 the opening closes again: 1.5 is like 0.5.
  const std::vector<Vector2f> again = portal_rim_curve(1.5f, nullptr);
  ASSERT_EQ(again.size(), c.size());
  EXPECT_NEAR(again.back().x, 1.0f, 1e-4);
}

TEST(PortalRim, FullyOpenClimbsTheWholeWalkAndCoversTheView) {
  const std::vector<Vector2f> c = portal_rim_curve(1.0f, nullptr);
  ASSERT_EQ(c.size(), 202u);
  EXPECT_FLOAT_EQ(c[199].x, 0.0f);
  EXPECT_FLOAT_EQ(c[199].y, 25.875f);
  EXPECT_EQ(c[200], Vector2f(20.0f, 26.0f));
  EXPECT_EQ(c[201], Vector2f(20.0f, 0.0f));
}

TEST(PortalBands, MirroredBelowTheAxisAndNarrowWhenBarelyOpen) {
  float step = 0.0f;
  const std::vector<Vector2f> c = portal_rim_curve(0.1f, &step);
  const PortalBands b = portal_bands(c, step, 0.1f);
  const size_t n = b.inner.size();
  ASSERT_EQ(n, 4 * c.size());
  // Second half: the first half's pairs reversed, y negated.
  for (size_t i = 0; i < n / 2; i += 2) {
    EXPECT_FLOAT_EQ(b.inner[n - i - 2][1], -b.inner[i][1]);
    EXPECT_FLOAT_EQ(b.inner[n - i - 1][0], b.inner[i + 1][0]);
  }
  // Widest offset at most w0 = (0.7 a + 0.2) a / 0.2.
  const float w0 = (0.7f * 0.1f + 0.2f) * 0.1f / 0.2f;
  for (size_t i = 0; i + 1 < n / 2; i += 2) {
    const float dx = b.outer[i + 1][0] - b.outer[i][0], dy = b.outer[i + 1][1] - b.outer[i][1];
    EXPECT_LE(std::sqrt(dx * dx + dy * dy), w0 + 1e-5f);
  }
  EXPECT_EQ(b.fan.size(), 2 * c.size() + 1);
  EXPECT_EQ(b.fan[0], Vector2f(0.0f, 0.0f));
}

TEST(PortalGlow, FullSizeFromSixTenths) {
  for (float a : {0.6f, 0.8f, 1.0f}) {
    const PortalGlow g = portal_glow(a);
    EXPECT_FLOAT_EQ(g.f1, 1.0f);
    EXPECT_FLOAT_EQ(g.f2, 0.25f);
    EXPECT_NEAR(g.f3, 0.3f, 1e-6);
  }
  EXPECT_NEAR(portal_glow(0.3f).f1, 0.75f, 1e-6);
}

}  // namespace

TEST(PortalWindowRect, CoversTheOpeningAndGrowsWithIt) {
  // A camera of a tenth: the window (200 x 100) shows -10 to 10 across.
  const Mat4 mvp = {0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Up is -x: the wall runs along x through (1, 1), the opening towards +y.
  const PortalSide portal{Vector2d(1.0, 2.0), 2, "door"};
  const PixelRect open = portal_window_rect(portal, 0.5f, mvp, 200, 100, 0.0);
  const PixelRect barely = portal_window_rect(portal, 0.05f, mvp, 200, 100, 0.0);
  const PixelRect grown = portal_window_rect(portal, 0.5f, mvp, 200, 100, 1.0);
  // The wall's middle, pixel (110, 60), is inside all.
  for (const PixelRect& r : {open, barely, grown}) {
    EXPECT_LE(r.x0, 110);
    EXPECT_GT(r.x1, 110);
    EXPECT_LE(r.y0, 60);
    EXPECT_GT(r.y1, 60);
  }
  EXPECT_LT(barely.y1 - barely.y0, open.y1 - open.y0);
  // A world unit is 0.2 in clip space along the longer axis: 20 pixels
  // across, 10 up.
  EXPECT_EQ(grown.x0, open.x0 - 20);
  EXPECT_EQ(grown.x1, open.x1 + 20);
  EXPECT_EQ(grown.y0, open.y0 - 10);
  EXPECT_LT(open.x1 - open.x0, 100);
  // Fully open, the opening covers the view.
  const PixelRect full = portal_window_rect(portal, 1.0f, mvp, 200, 100, 0.0);
  EXPECT_EQ(std::vector<int>({full.x0, full.x1}), std::vector<int>({0, 200}));
}

}  // namespace render_portal_view_test
