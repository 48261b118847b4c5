#include "sprites/mesh_sprite.h"

#include <gtest/gtest.h>

#include <thread>

#include "Scene/font_load.h"
#include "Scene/mesh_fixture.h"
#include "core/config.h"
#include "core/work_queue.h"
#include "sprites/typeset.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/resource_fixture.h"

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
  EXPECT_EQ(buffered_bytes - base_bytes_, 4u * 12u + 2u * 12u);
  s->buffer();  // again: the old buffers go first
  EXPECT_EQ(buffered_bytes - base_bytes_, 72u);
  s->draw();
  EXPECT_EQ(pixel(15, 15), red);
  EXPECT_EQ(pixel(21, 15), black);
  s->unbuffer();
  EXPECT_EQ(buffered_bytes, base_bytes_);
  EXPECT_EQ(s->vertex_buffer, 0u);
  s->buffer();  // released with the sprite

  MeshSprite empty{Scene::Mesh()};
  empty.draw();  // nothing to draw
  EXPECT_EQ(pixel(5, 5), black);
}

TEST_F(MeshSpriteTest, BakeSizes) {
  pretend_window(1280, 720);
  MeshSprite tall(square(0, 0, 1, 2, {255, 255, 255, 255}));
  tall.bake(0.5f, 0.5f);
  EXPECT_EQ(tall.baked_size, Vector2ui(197u, 377u));
  EXPECT_NEAR(tall.baked_box.max.c[0], 0.5 + 197 * 0.5 / 180, 1e-5);
  EXPECT_NEAR(tall.baked_box.min.c[1], 1.0 - 377 * 0.5 / 180, 1e-5);
  EXPECT_EQ(baked_pixels - base_pixels_, 197 * 377);
  EXPECT_NE(tall.vertex_buffer, 0u);  // baking leaves the sprite buffered

  MeshSprite empty{Scene::Mesh()};
  empty.bake(0.5f, 0.5f);
  EXPECT_EQ(empty.baked_size, Vector2ui(32u, 32u));
  EXPECT_EQ(empty.baked_box.min, Vector2f(-16.0f, -16.0f));
  EXPECT_EQ(empty.baked_box.max, Vector2f(16.0f, 16.0f));

  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const unsigned m = unsigned(std::min(max_size, 4096));
  MeshSprite wide(square(0, 0, 100, 1, {255, 255, 255, 255}));
  wide.bake(40.0f, 40.0f);
  EXPECT_LE(wide.baked_size.c[0], m);
  EXPECT_EQ(wide.baked_size.c[0], m);

  tall.unbake();
  empty.unbake();
  wide.unbake();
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
  EXPECT_EQ(src, GL_SRC_ALPHA);

  // Off: the (unbuffered) mesh is drawn; on again: the texture, no re-bake.
  clear();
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
  pretend_window(64, 48);
  MeshSprite fresh(square(0, 0, 1, 1, {255, 255, 255, 255}));
  testing::internal::CaptureStderr();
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
