// The ambient style rendered for real: tiles drawn off screen through the
// main-thread hand-off while E_StyleLayer::wait holds the main thread.
#include <gtest/gtest.h>
#include <SDL.h>

#include "core/work_queue.h"
#include "styles/ambient_style.h"
#include "styles/style_gl.h"
#include "styles/style_layer.h"
#include "util/Graphics/Graphics.h"

namespace {

// One context for the whole suite: programs made for one context stay in
// the graphics cache.
class AmbientGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Graphics::screen_x = 64;
    Graphics::screen_y = 48;
    Graphics::fullscreen = false;
    started = Graphics::init(Graphics::GRAPHICS_STENCIL);
    main_thread_id = SDL_ThreadID();
    if (started) install_style_gl();
  }
  static void TearDownTestSuite() {
    if (started) Graphics::deinit();
  }
  // Fails each test, rather than marking them skipped as a failed suite
  // set-up would.
  void SetUp() override { ASSERT_TRUE(started) << "no window"; }
  static inline bool started = false;
};

StaticGeom square(double half) {
  StaticGeom g;
  g.type = 2;
  g.corners = {Vector2d(-half, -half), Vector2d(half, -half), Vector2d(half, half), Vector2d(-half, half)};
  return g;
}

uint32_t texel(const StyleLayer& r, const Vector4ub& c, unsigned corner_x, unsigned corner_y) {
  const unsigned x = c.c[0] * 32u + (c.c[2] ? corner_x : 0), y = c.c[1] * 32u + (c.c[3] ? corner_y : 0);
  return r.texture_data[size_t(y) * r.texture_size.x + x];
}

TEST_F(AmbientGl, GlowAlongTheWallsInsideMarkedOpaque) {
  Zone zone;
  zone.statics = {square(2.0)};
  E_StyleLayer layer;
  layer.params = {{"type", "a"}, {"Length", "1"}, {"LightColor", "(1,1,1,1)"}, {"InsideColor", "(0,0,1,1)"}};
  layer.update(&zone);
  layer.wait();
  const StyleLayer& r = *layer.computed();
  EXPECT_EQ(r.mode, 1u);
  EXPECT_EQ(r.blend, 1u);
  EXPECT_EQ(r.quad_size, 32u);
  ASSERT_FALSE(r.verts.empty());
  ASSERT_EQ(r.texture_data.size(), size_t(r.texture_size.x) * r.texture_size.y);
  // Inside the square the tint is blue and opaque; some light lies outside.
  bool blue_inside = false, lit_outside = false;
  for (size_t q = 0; q + 3 < r.verts.size(); q += 4) {
    const Vector2f mid((r.verts[q].x + r.verts[q + 2].x) * 0.5f, (r.verts[q].y + r.verts[q + 2].y) * 0.5f);
    const uint32_t t = texel(r, r.colors[q], 0, 0);
    if (std::abs(mid.x) < 1.0f && std::abs(mid.y) < 1.0f && (t >> 16 & 0xff) > 200 && (t >> 24) == 255)
      blue_inside = true;
    if ((std::abs(mid.x) > 2.2f || std::abs(mid.y) > 2.2f) && (t & 0xff) > 0) lit_outside = true;
  }
  EXPECT_TRUE(blue_inside);
  EXPECT_TRUE(lit_outside);
}

TEST_F(AmbientGl, ShadowDarkensNearTheWallsOnly) {
  Zone zone;
  zone.statics = {square(2.0)};
  E_StyleLayer layer;
  layer.params = {{"type", "a"}, {"Glow", "0"}, {"Length", "1"}, {"LightColor", "(1,1,1,1)"}};
  layer.update(&zone);
  layer.wait();
  const StyleLayer& r = *layer.computed();
  EXPECT_EQ(r.blend, 2u);
  ASSERT_FALSE(r.verts.empty());
  // Quads far from every wall were untouched white and are dropped.
  for (size_t q = 0; q + 3 < r.verts.size(); q += 4) {
    const Vector2f mid((r.verts[q].x + r.verts[q + 2].x) * 0.5f, (r.verts[q].y + r.verts[q + 2].y) * 0.5f);
    EXPECT_LT(std::max(std::abs(mid.x), std::abs(mid.y)), 2.0f + 1.1f + 1.0f) << mid.x << "," << mid.y;
  }
  bool darkened = false;
  for (uint32_t t : r.texture_data)
    if ((t >> 24) == 255 && (t & 0xff) < 250) darkened = true;
  EXPECT_TRUE(darkened);
}

}  // namespace
