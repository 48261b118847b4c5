/*
 * Drives MeshSprite on the 64x48 pixel view: plain and buffered drawing, bake sizes, the baked
 * texture drawn in place of the mesh, refusal of GL work from other threads, destruction after the
 * context is gone, and MeshBake, which bakes over many step calls. The fixture turns baking on and
 * records the baked_pixels and buffered_bytes counters; TearDown requires buffered_bytes back at
 * its start value, so each test must unbuffer or free what it buffers. reference_bake rebuilds a
 * bake in one go from eight jittered draws averaged through a float texture; the stepwise bakes
 * are compared with it, or with a single bake, byte for byte at every mipmap level. Tests that
 * change the window size set it back to 64x48 at the end.
 */
#include "sprites/mesh_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Scene/font_load.h"
#include "Scene/mesh_fixture.h"
#include "core/config.h"
#include "core/work_queue.h"
#include "sprites/typeset.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/resource_fixture.h"

namespace sprites_gl_mesh_sprite_test {

namespace {

class MeshSpriteTest : public PixelViewTest {
 protected:
  void SetUp() override {
    PixelViewTest::SetUp();
    main_thread_id = SDL_ThreadID();
    debug_force_baking = true;
    debug_force_no_baking = false;
    ASSERT_TRUE(Framebuffer::init());
    ASSERT_TRUE(Framebuffer::baking());
    draw_baked_sprites = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    base_pixels_ = baked_pixels;
    base_bytes_ = buffered_bytes;
  }
  void TearDown() override {
    EXPECT_EQ(buffered_bytes, base_bytes_);
    Framebuffer::deinit();
    debug_force_baking = false;
    PixelViewTest::TearDown();
  }
  // A window-sized view so that bake sizes come out as in the game.
  static void pretend_window(int w, int h) {
    // Bake sizes are derived from these values, so tests that set them restore 64x48 afterwards.
    Graphics::screen_x = w;
    Graphics::screen_y = h;
  }
  int32_t base_pixels_ = 0;
  uint64_t base_bytes_ = 0;
};

const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0}, black = {0, 0, 0};

TEST_F(MeshSpriteTest, BufferedAndUnbufferedDrawingMatch) {
  SpriteRef ref(new MeshSprite(square(10, 10, 20, 20, {255, 0, 0, 255})));
  auto* s = static_cast<MeshSprite*>(ref.ref);
  s->draw();
  EXPECT_EQ(pixel(15, 15), red);
  clear();
  s->buffer();
  EXPECT_NE(s->vertex_buffer, 0u);
  EXPECT_EQ(s->index_count, 6u);
  // Four vertices of 12 bytes and two triangles of 12 bytes: 72 bytes.
  EXPECT_EQ(buffered_bytes - base_bytes_, 4u * 12u + 2u * 12u);
  s->buffer();  // again: the old buffers go first
  EXPECT_EQ(buffered_bytes - base_bytes_, 72u);
  s->draw();
  EXPECT_EQ(pixel(15, 15), red);
  // Pixel 21 lies just past the square's right edge at 20.
  EXPECT_EQ(pixel(21, 15), black);
  s->unbuffer();
  EXPECT_EQ(buffered_bytes, base_bytes_);
  EXPECT_EQ(s->vertex_buffer, 0u);
  s->buffer();  // released with the sprite

  // An empty mesh draws nothing and must not fail.
  MeshSprite empty{Scene::Mesh()};
  empty.draw();  // nothing to draw
  EXPECT_EQ(pixel(5, 5), black);
}

TEST_F(MeshSpriteTest, BakeSizes) {
  pretend_window(1280, 720);
  MeshSprite tall(square(0, 0, 1, 2, {255, 255, 255, 255}));
  tall.bake(0.5f, 0.5f);
  EXPECT_EQ(tall.baked_size, Vector2ui(197u, 377u));
  // The baked box is centred on the square's centre (0.5, 1) and spans baked_size pixels at 180
  // pixels per unit.
  EXPECT_NEAR(tall.baked_box.max.c[0], 0.5 + 197 * 0.5 / 180, 1e-5);
  EXPECT_NEAR(tall.baked_box.min.c[1], 1.0 - 377 * 0.5 / 180, 1e-5);
  EXPECT_EQ(baked_pixels - base_pixels_, 197 * 377);
  EXPECT_NE(tall.vertex_buffer, 0u);  // baking leaves the sprite buffered

  MeshSprite empty{Scene::Mesh()};
  empty.bake(0.5f, 0.5f);
  // An empty mesh still bakes to 32x32, centred on the origin.
  EXPECT_EQ(empty.baked_size, Vector2ui(32u, 32u));
  EXPECT_EQ(empty.baked_box.min, Vector2f(-16.0f, -16.0f));
  EXPECT_EQ(empty.baked_box.max, Vector2f(16.0f, 16.0f));

  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // The width is capped at the smaller of the GL texture limit and 4096, and a 100-unit-wide
  // square at scale 40 reaches that cap.
  const unsigned m = unsigned(std::min(max_size, 4096));
  MeshSprite wide(square(0, 0, 100, 1, {255, 255, 255, 255}));
  wide.bake(40.0f, 40.0f);
  EXPECT_LE(wide.baked_size.c[0], m);
  EXPECT_EQ(wide.baked_size.c[0], m);

  tall.unbake();
  empty.unbake();
  wide.unbake();
  // Each unbake takes its texture's pixels back off the counter.
  EXPECT_EQ(baked_pixels, base_pixels_);
  pretend_window(64, 48);
}

TEST_F(MeshSpriteTest, BakedPictureStandsInForTheMesh) {
  // A 16-pixel square, baked at about its size in the test's 64x48 window.
  SpriteRef ref(new MeshSprite(square(8, 8, 24, 24, {255, 0, 0, 255})));
  auto* s = static_cast<MeshSprite*>(ref.ref);
  s->bake(0.25f, 0.34f);
  ASSERT_NE(s->baked, 0u);
  // Change the mesh: the baked texture still shows red.
  for (Scene::Vert& v : s->mesh.verts) v.color = {0, 255, 0, 255};
  s->draw();
  EXPECT_EQ(pixel(16, 16), red);
  EXPECT_EQ(pixel(30, 16), black);
  GLint src = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  // Drawing the texture leaves the blend function as the fixture set it.
  EXPECT_EQ(src, GL_SRC_ALPHA);

  // Off: the (unbuffered) mesh is drawn; on again: the texture, no re-bake.
  clear();
  // Unbuffered and with baked drawing off, the changed green mesh is drawn directly; turning
  // baking back on shows the old red texture.
  s->unbuffer();
  draw_baked_sprites = false;
  s->draw();
  EXPECT_EQ(pixel(16, 16), green);
  draw_baked_sprites = true;
  s->draw();
  EXPECT_EQ(pixel(16, 16), red);
  s->unbake();
}

TEST_F(MeshSpriteTest, BakingOffLeavesTheSpriteBufferedOnly) {
  // Re-initialised with the no-baking flag set, bake only buffers the sprite.
  Framebuffer::deinit();
  debug_force_baking = false;
  debug_force_no_baking = true;
  ASSERT_TRUE(Framebuffer::init());
  debug_force_no_baking = false;
  MeshSprite s(square(0, 0, 1, 1, {255, 255, 255, 255}));
  s.bake(0.5f, 0.5f);
  EXPECT_EQ(s.baked, 0u);
  EXPECT_NE(s.vertex_buffer, 0u);
}

TEST_F(MeshSpriteTest, OtherThreadsAreRefused) {
  pretend_window(1280, 720);
  MeshSprite s(square(0, 0, 1, 2, {255, 255, 255, 255}));
  s.bake(0.5f, 0.5f);
  // Restored before the thread starts, so the thread's calls see the test's own window.
  pretend_window(64, 48);
  MeshSprite fresh(square(0, 0, 1, 1, {255, 255, 255, 255}));
  testing::internal::CaptureStderr();
  // Each GL call from this thread is refused with a message; unbake still clears baked but leaves
  // the texture unfreed.
  std::thread([&] {
    fresh.buffer();
    s.unbuffer();
    s.unbake();
  }).join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Can't buffer a mesh on not the main thread.\n"
            "Can't unbuffer a mesh on not the main thread.\n"
            "Cannot unbake from not-main thread; leaking ( 197, 377 ) texture.\n");
  EXPECT_EQ(fresh.vertex_buffer, 0u);
  EXPECT_NE(s.vertex_buffer, 0u);
  EXPECT_EQ(s.baked, 0u);
  baked_pixels = base_pixels_;  // the leaked texture's share
}

TEST_F(MeshSpriteTest, DyingAfterTheContextReleasesNothing) {
  auto* s = new MeshSprite(square(0, 0, 1, 1, {255, 255, 255, 255}));
  s->buffer();
  s->bake(0.5f, 0.5f);
  const uint64_t bytes = buffered_bytes;
  Framebuffer::deinit();
  // With the context gone, deleting the sprite leaves the byte counter unchanged; the counters are
  // reset and graphics re-initialised so TearDown can run.
  Graphics::deinit();
  delete s;
  EXPECT_EQ(buffered_bytes, bytes);
  buffered_bytes = base_bytes_;
  baked_pixels = base_pixels_;
  ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
  ASSERT_TRUE(Framebuffer::init());
}

TEST_F(MeshSpriteTest, TypesetSpriteBakesAtItsScale) {
  LoadableFont text(0, "blank_check", true), keys(0, "control", true);
  text.font = std::make_unique<Scene::Font>();
  keys.font = std::make_unique<Scene::Font>();
  text.font->add_art_glyph('A', "Xx\nxx\n");
  text.font->add_art_glyph(' ', "_\n");
  keys.font->add_art_glyph(' ', "_\n");
  TypesetParams params;
  params.height = 1.0;
  params.box = Box2d(Vector2d(0, -1), Vector2d(4, 0));
  SpriteRef plain = typeset_sprite("A", params);
  // Without bake_scale the typeset sprite is left unbaked.
  EXPECT_EQ(static_cast<MeshSprite*>(plain.ref)->baked, 0u);
  EXPECT_EQ(static_cast<MeshSprite*>(plain.ref)->mesh.verts.size(), 9u);
  params.bake_scale = 1.0;
  pretend_window(1280, 720);
  SpriteRef baked = typeset_sprite("A", params);
  auto* s = static_cast<MeshSprite*>(baked.ref);
  ASSERT_NE(s->baked, 0u);
  // 0.4 x 0.4 units at scale 1: H0 = 720 * 0.2 = 144 pixels, so s = 360.
  EXPECT_EQ(s->baked_size, Vector2ui(161u, 161u));
  s->unbake();
  pretend_window(64, 48);
}

}  // namespace

// A fan of thin, differently coloured slices with edges at every slope, so
// that jitter, coverage and mipmaps all have something to show.
Scene::Mesh fan() {
  Scene::Mesh m;
  // The centre vertex sits off the origin, so the fan is not symmetric about it.
  m.verts.push_back(Scene::Vert{{255, 255, 255, 255}, Vector2f(0.1f, -0.05f)});
  const int n = 23;
  for (int i = 0; i <= n; ++i) {
    // 24 rim vertices; the last repeats the first angle plus a full turn, closing the fan.
    const float a = 6.2831853f * float(i) / float(n) + 0.3f;
    // Alternating radii make thin spikes, and the 1.6 factor stretches x.
    const float r = (i % 2) ? 1.0f : 0.62f;
    // Colours vary per vertex, with alpha 120 on every third.
    const auto c = Vector<uint8_t, 4>{uint8_t(40 * i % 256), uint8_t(255 - 11 * i), uint8_t(90 + 7 * i),
                                      uint8_t(i % 3 ? 255 : 120)};
    m.verts.push_back(Scene::Vert{c, Vector2f(1.6f * r * std::cos(a), r * std::sin(a))});
    // 23 triangles, each joining the centre to two neighbouring rim vertices.
    if (i > 0) m.triangles.push_back(Vector3ui(0, unsigned(i), unsigned(i + 1)));
  }
  m.compute_bounds();
  return m;
}

std::vector<std::vector<uint8_t>> texture_levels(GLuint tex) {
  std::vector<std::vector<uint8_t>> levels;
  glBindTexture(GL_TEXTURE_2D, tex);
  // Alignment 1 keeps rows tightly packed, matching the w * h * 4 buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (GLint l = 0;; ++l) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, l, GL_TEXTURE_HEIGHT, &h);
    // A level past the last reports zero width, which ends the loop.
    if (w == 0 || h == 0) break;
    levels.emplace_back(size_t(w) * size_t(h) * 4);
    glGetTexImage(GL_TEXTURE_2D, l, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return levels;
}

// The bake as written first, in one go: an accumulation and a pass texture
// of the whole size, then the average into a third and its mipmaps. The
// sprite gives the size and box; what comes back is every level.
std::vector<std::vector<uint8_t>> reference_bake(MeshSprite& sprite) {
  namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;
  const int W = int(sprite.baked_size.c[0]), H = int(sprite.baked_size.c[1]);
  const auto texture = [&](GLint format, GLenum type) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, format, W, H, 0, GL_RGBA, type, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
  };
  const auto target = [](GLuint t) {
    GLuint fb = 0;
    fbo::glGenFramebuffers(1, &fb);
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t, 0);
    return fb;
  };
  const auto whole_quad = [](GLuint t) {
    glBindTexture(GL_TEXTURE_2D, t);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
  };
  // Floating-point accumulation texture, cleared to zero before the first pass.
  const GLuint accum = texture(GL_RGBA32F_ARB, GL_FLOAT);
  const GLuint fb_a = target(accum);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLuint pass = texture(GL_RGBA8, GL_UNSIGNED_BYTE);
  const GLuint fb_b = target(pass);
  glViewport(0, 0, W, H);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  const Box2f& box = sprite.baked_box;
  const float qw = box.max.c[0] - box.min.c[0], qh = box.max.c[1] - box.min.c[1];
  const Vector2f c = box.center();
  // Eight sample offsets, one in each row and each column of an 8x8 grid.
  static const int grid[8][2] = {{0, 0}, {4, 1}, {7, 2}, {5, 3}, {2, 4}, {6, 5}, {1, 6}, {3, 7}};
  for (const auto& g : grid) {
    // Offsets run from -0.4375 to 0.4375.
    const float dx = (float(g[0]) + 0.5f) / 8.0f - 0.5f, dy = (float(g[1]) + 0.5f) / 8.0f - 0.5f;
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_b);
    glClear(GL_COLOR_BUFFER_BIT);
    // Colour blends by source alpha while alpha accumulates as one plus one-minus-source-alpha, so
    // each pass keeps the coverage of overlapping slices.
    GL_EXT_blend_func_separate_NAMESPACE::glBlendFuncSeparateEXT(
        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GLdouble proj[16] = {0.0};
    // The projection maps the baked box onto clip space -1 to 1.
    proj[0] = 2.0 / qw;
    proj[5] = 2.0 / qh;
    proj[10] = proj[15] = 1.0;
    // A shift of dx / W in clip space moves the picture dx / 2 pixels, for example about 0.22
    // pixel at dx = -0.4375.
    proj[12] = -(2.0 / qw) * c.c[0] - double(dx) / W;
    proj[13] = -(2.0 / qh) * c.c[1] - double(dy) / H;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(proj);
    glMatrixMode(GL_MODELVIEW);
    sprite.draw_mesh();
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_a);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // Each pass is added at weight 0.125 through the colour, so eight passes average.
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(0.125f, 0.125f, 0.125f, 0.125f);
    whole_quad(pass);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GLuint result = texture(GL_RGBA8, GL_UNSIGNED_BYTE);
  const GLuint fb_c = target(result);
  // The average is copied into an 8-bit texture with blending off, so it is taken unchanged.
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  whole_quad(accum);
  glEnable(GL_BLEND);
  // Unbound before the framebuffers are deleted.
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLuint fbs[3] = {fb_a, fb_b, fb_c};
  fbo::glDeleteFramebuffers(3, fbs);
  glBindTexture(GL_TEXTURE_2D, result);
  // The mipmaps are built from the averaged texture.
  fbo::glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  auto levels = texture_levels(result);
  const GLuint texs[3] = {accum, pass, result};
  glDeleteTextures(3, texs);
  return levels;
}

// A bake gives, byte for byte at every mipmap level, what the first way of
// baking gave; so does a bake in tiles and levels over many calls, whatever
// the tile size.
TEST_F(MeshSpriteTest, BakingInPartsGivesTheSamePictureAsOneBake) {
  pretend_window(1280, 720);
  MeshSprite whole(fan());
  whole.bake(0.8f, 0.8f);
  ASSERT_NE(whole.baked, 0u);
  const auto expected = reference_bake(whole);
  // More than eight levels means the bake is larger than 256 pixels on a side.
  ASSERT_GT(expected.size(), 8u);
  const auto one_bake = texture_levels(whole.baked);
  ASSERT_EQ(one_bake.size(), expected.size());
  for (size_t l = 0; l < one_bake.size(); ++l) EXPECT_TRUE(one_bake[l] == expected[l]) << "level " << l;
  for (int tile : {64, 100, 256}) {
    SCOPED_TRACE(tile);
    MeshSprite parts(fan());
    MeshBake bake(parts, 0.8f, 0.8f, tile);
    int calls = 1;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Frames between the calls leave other states behind.
    while (!bake.step(0.0)) {
      ++calls;
      glDisable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ZERO);
      glColor4f(0.3f, 0.6f, 0.9f, 0.5f);
      glViewport(0, 0, 10, 10);
      glClearColor(1, 1, 1, 1);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    ASSERT_NE(parts.baked, 0u);
    EXPECT_EQ(parts.baked_size, whole.baked_size);
    EXPECT_EQ(parts.baked_box.min, whole.baked_box.min);
    EXPECT_EQ(parts.baked_box.max, whole.baked_box.max);
    // Two targets, every pass of every tile and every level: one piece a
    // call.
    const int tiles = int((whole.baked_size.c[0] + unsigned(tile) - 1) / unsigned(tile) *
                          ((whole.baked_size.c[1] + unsigned(tile) - 1) / unsigned(tile)));
    // Two target set-ups, eight passes per tile, one call per mipmap level and one final call.
    EXPECT_EQ(calls, 2 + 8 * tiles + int(expected.size()) + 1);
    const auto got = texture_levels(parts.baked);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t l = 0; l < got.size(); ++l) EXPECT_TRUE(got[l] == expected[l]) << "level " << l;
    parts.unbake();
  }
  whole.unbake();
  EXPECT_EQ(baked_pixels, base_pixels_);
  pretend_window(64, 48);
}

// A bake dropped before its end leaves the sprite unbaked and counts nothing.
TEST_F(MeshSpriteTest, ABakeDroppedUnfinishedLeavesNothing) {
  pretend_window(1280, 720);
  MeshSprite s(fan());
  {
    MeshBake bake(s, 0.5f, 0.5f, 64);
    EXPECT_FALSE(bake.step(0.0));
    EXPECT_FALSE(bake.step(0.0));
    EXPECT_FALSE(bake.step(0.0));
    // Pixels are counted once the bake is under way.
    EXPECT_GT(baked_pixels, base_pixels_);
  }
  EXPECT_EQ(s.baked, 0u);
  // Dropping the bake takes the counted pixels back and leaves no size.
  EXPECT_EQ(baked_pixels, base_pixels_);
  EXPECT_EQ(s.baked_size, Vector2ui(0u, 0u));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  s.draw();  // the mesh, buffered by the bake
  EXPECT_NE(s.vertex_buffer, 0u);
  pretend_window(64, 48);
}

// A texture larger than a loading frame should make at once has its memory
// readied in pieces, calls of their own before the texture is made, and its
// large mipmap levels made in bands of rows; the picture is, level for
// level, the one bake's.
TEST_F(MeshSpriteTest, ALargeBakeReadiesItsMemoryInPiecesFirst) {
  pretend_window(1280, 720);
  MeshSprite whole(fan());
  whole.bake(4.0f, 4.0f);
  ASSERT_NE(whole.baked, 0u);
  const auto expected = texture_levels(whole.baked);
  const Vector2ui size = whole.baked_size;
  whole.unbake();
  // Over 24 MiB of RGBA, large enough to need the piecewise preparation.
  ASSERT_GT(size_t(size.c[0]) * size.c[1] * 4, size_t(24) << 20);

  MeshSprite parts(fan());
  const int tile = 1024;
  int calls = 1;
  {
    MeshBake bake(parts, 4.0f, 4.0f, tile);
    while (!bake.step(0.0)) ++calls;
  }
  ASSERT_NE(parts.baked, 0u);
  EXPECT_EQ(parts.baked_size, size);
  const int tiles = int((size.c[0] + tile - 1) / tile * ((size.c[1] + tile - 1) / tile));
  // More calls than the plain formula, from the memory and row-band steps.
  EXPECT_GT(calls, 2 + 8 * tiles + int(expected.size()) + 1);
  const auto got = texture_levels(parts.baked);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t l = 0; l < got.size(); ++l) EXPECT_TRUE(got[l] == expected[l]) << "level " << l;
  parts.unbake();
  EXPECT_EQ(baked_pixels, base_pixels_);
  pretend_window(64, 48);
}

}  // namespace sprites_gl_mesh_sprite_test
