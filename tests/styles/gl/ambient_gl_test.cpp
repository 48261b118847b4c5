// The ambient style rendered for real: tiles drawn off screen through the
// main-thread hand-off while E_StyleLayer::wait holds the main thread.
#include <gtest/gtest.h>
#include <SDL.h>

#include <vector>

#include "core/work_queue.h"
#include "styles/ambient_style.h"
#include "styles/style_gl.h"
#include "styles/style_layer.h"
#include "util/Graphics/Graphics.h"

namespace styles_gl_ambient_gl_test {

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

// Tiles drawn quad by quad hold the same bytes as the whole strip drawn in
// every direction: outlines touching at a corner, a notch, a hole, a sliver
// thinner than a pixel, repeated and collinear points, corners on pixel
// centres, in both blend directions. Tiles known without rendering match
// their rendering.
TEST_F(AmbientGl, QuadByQuadTilesMatchTheWholeStrip) {
  PathsPacket packet;
  packet.paths = {
      {Vector2d(0, 0), Vector2d(6, 0), Vector2d(6, 5), Vector2d(3, 1.2), Vector2d(0, 5)},
      {Vector2d(6, 0), Vector2d(9, -1), Vector2d(8, 2)},
      {Vector2d(1, 1), Vector2d(1, 2), Vector2d(2, 2), Vector2d(2, 1)},
      {Vector2d(-3, -3), Vector2d(-1, -3), Vector2d(-1, -2.999), Vector2d(-3, -2.9995)},
      {Vector2d(10, 5), Vector2d(10, 5), Vector2d(12, 5), Vector2d(14, 5), Vector2d(14, 7)},
      {Vector2d(4, -2), Vector2d(4.05, 3), Vector2d(4.1, -2)},
      {Vector2d(-30, -30), Vector2d(30, -30), Vector2d(30, 30), Vector2d(-30, 30)},
      // A thin quad in the tiles compared below.
      {Vector2d(-25, -25), Vector2d(-20, -25), Vector2d(-20, -24.999), Vector2d(-25, -24.999)},
  };
  for (const bool glow : {true, false}) {
    AmbientParams params;
    params.Glow = glow;
    params.Length = 2.3f;
    params.Dilate = 0;
    params.InsideColor = Vector4f(0.2f, 0.4f, 0.6f, 0.5f);
    params.OutsideColor = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    params.LightColor = Vector4f(0.7f, 0.6f, 0.7f, 1.0f);
    params.LightTexture = "";
    MakeAmbient job('*', params, {packet});
    job.tile_span = 256.0f / 30.0f;
    uint32_t dynamic_idx = 0;
    Matrix<double, 2, 3> transform;
    Box2f bounds;
    ASSERT_TRUE(job.next_packet(dynamic_idx, transform, bounds));
    ASSERT_TRUE(job.quads_ok);
    ASSERT_FALSE(job.wall_quads.empty());
    std::vector<uint32_t> by_quads(65536), whole(65536);
    int lit_tiles = 0;
    for (int ty = 0; ty < 2; ++ty) {
      for (int tx = 0; tx < 3; ++tx) {
        Box2f tile;
        tile.min = bounds.min + Vector2f(float(tx) * job.tile_span, float(ty) * job.tile_span);
        tile.max = tile.min + Vector2f(job.tile_span, job.tile_span);
        job.quads_ok = true;
        style_drawing().render_tile(job, tile, by_quads.data());
        job.quads_ok = false;
        style_drawing().render_tile(job, tile, whole.data());
        size_t differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += by_quads[i] != whole[i];
        EXPECT_EQ(differing, 0u) << "glow " << glow << " tile " << tx << "," << ty;
        const uint32_t clear = glow ? 0u : 0x00ffffffu;
        for (uint32_t w : whole) {
          if ((w & 0x00ffffffu) != clear) {
            ++lit_tiles;
            break;
          }
        }
      }
    }
    EXPECT_GE(lit_tiles, 4);

    // Tiles far from every wall, inside the big square and outside it, are
    // known without rendering once no tint shows, and rendered they hold
    // that word everywhere.
    uint32_t word = 0;
    job.quads_ok = true;
    const Box2f far_inside(Vector2f(15.0f, 15.0f), Vector2f(15.0f + job.tile_span, 15.0f + job.tile_span));
    EXPECT_FALSE(job.uniform_tile(far_inside, word));
    job.InsideColor.c[3] = 0.0f;
    for (const Vector2f& corner : {Vector2f(15.0f, 15.0f), Vector2f(35.0f, 35.0f)}) {
      const Box2f tile(corner, corner + Vector2f(job.tile_span, job.tile_span));
      uint32_t word = 1;
      job.quads_ok = true;
      ASSERT_TRUE(job.uniform_tile(tile, word));
      EXPECT_EQ(word >> 24, corner.x < 30.0f ? 255u : 0u);
      job.quads_ok = false;
      style_drawing().render_tile(job, tile, whole.data());
      size_t differing = 0;
      for (uint32_t w : whole) differing += w != word;
      EXPECT_EQ(differing, 0u) << "glow " << glow << " tile at " << corner.x;
    }
    job.quads_ok = true;
    EXPECT_FALSE(job.uniform_tile(Box2f(Vector2f(26.0f, 0.0f), Vector2f(26.0f + job.tile_span, job.tile_span)), word));
  }
}

// Inside an outline drawn clockwise the far tiles are known as inside too,
// and the word known is the word rendered.
TEST_F(AmbientGl, AUniformTileInsideAClockwiseOutlineIsTheRenderedTile) {
  PathsPacket packet;
  packet.paths = {{Vector2d(-30, -30), Vector2d(-30, 30), Vector2d(30, 30), Vector2d(30, -30)}};
  for (const bool glow : {true, false}) {
    AmbientParams params;
    params.Glow = glow;
    params.Length = 2.3f;
    params.Dilate = 0;
    params.InsideColor = Vector4f(0.2f, 0.4f, 0.6f, 0.0f);
    params.OutsideColor = Vector4f(1.0f, 1.0f, 1.0f, 0.0f);
    params.LightColor = Vector4f(0.7f, 0.6f, 0.7f, 1.0f);
    params.LightTexture = "";
    MakeAmbient job('*', params, {packet});
    job.tile_span = 256.0f / 30.0f;
    uint32_t dynamic_idx = 0;
    Matrix<double, 2, 3> transform;
    Box2f bounds;
    ASSERT_TRUE(job.next_packet(dynamic_idx, transform, bounds));
    std::vector<uint32_t> rendered(65536);
    for (const Vector2f& corner : {Vector2f(-5.0f, -5.0f), Vector2f(35.0f, 35.0f)}) {
      const Box2f tile(corner, corner + Vector2f(job.tile_span, job.tile_span));
      uint32_t word = 1;
      job.quads_ok = true;
      ASSERT_TRUE(job.uniform_tile(tile, word)) << "glow " << glow << " tile at " << corner.x;
      EXPECT_EQ(word >> 24, corner.x < 30.0f ? 255u : 0u) << "glow " << glow << " tile at " << corner.x;
      job.quads_ok = false;
      style_drawing().render_tile(job, tile, rendered.data());
      size_t differing = 0;
      for (uint32_t w : rendered) differing += w != word;
      EXPECT_EQ(differing, 0u) << "glow " << glow << " tile at " << corner.x;
    }
  }
}

}  // namespace

}  // namespace styles_gl_ambient_gl_test
