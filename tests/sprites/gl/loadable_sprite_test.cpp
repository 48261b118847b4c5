/*
 * Tests LoadableSprite against SVG files written into a fresh per-process directory, which is made
 * the working directory so relative paths such as e_sprites/ and sprites/ land there. A sprite
 * loads in two phases: do_threaded_loading, then do_mainthread_cleanup repeated until it clears
 * its again flag, both run inside capture by load so the log can be checked. The tests cover
 * template boxes filling gaps, baking and bake sizes that turn it off, sprites alike sharing one
 * entry of the global loaded_sprites registry, the placeholder for a missing file, and writing and
 * reading mesh sprite files. TearDown restores the directory and clears the registry so nothing
 * leaks into the next test.
 */
#include "sprites/loadable_sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "Scene/scene_fixture.h"
#include "core/config.h"
#include "core/work_queue.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/resource_fixture.h"

namespace sprites_gl_loadable_sprite_test {

namespace {

class LoadableSpriteTest : public PixelViewTest {
 protected:
  void SetUp() override {
    PixelViewTest::SetUp();
    // Records this thread as the main one, which the GL work of buffering and baking checks.
    main_thread_id = SDL_ThreadID();
    debug_force_baking = true;
    ASSERT_TRUE(Framebuffer::init());
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("scene-loadable-sprites-" + std::to_string(getpid()));
    // Clears whatever an earlier run with the same pid left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "e_sprites");
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    // The registry is global; clearing it keeps a sprite of one test from being shared into the
    // next.
    loaded_sprites().clear();
    Framebuffer::deinit();
    debug_force_baking = false;
    PixelViewTest::TearDown();
  }
  static void write_svg(const std::string& name, const std::string& body) {
    std::ofstream("e_sprites/" + name + ".svg") << svg_doc(body);
  }
  static Logs load(LoadableSprite& s) {
    return capture([&] {
      s.do_threaded_loading();
      clean_up(s);
    });
  }
  // As the loader calls it: again, frame after frame, until it is done.
  static void clean_up(LoadableSprite& s) {
    bool again = true;
    // The frame bound stops a clean-up that never finishes; the check below then reports it.
    for (int frames = 0; again && frames < 100000; ++frames) {
      again = false;
      s.do_mainthread_cleanup(again);
    }
    EXPECT_FALSE(again);
  }
  std::filesystem::path old_, dir_;
};

// Magenta blank sprite over (-1,-1) to (1,1) with boxes car and prof added; it supplies missing
// boxes and serves as the placeholder.
const BlankSprite templ(BlankSprite(BlankSprite(Box2d(Vector2d(-1, -1), Vector2d(1, 1)),
                                                Vector4f(1, 0, 1, 1)),
                                    {"car", SpriteBox(0, 0, 1, 0, 1)}),
                        {"prof", SpriteBox(1, 1, 1, 0, 1)});

TEST_F(LoadableSpriteTest, TemplateBoxesFillInAndTheSpriteIsBaked) {
  write_svg("plat", rect(0, 0, 256, 256) + rect(0, 0, 128, 128, "box:car"));
  LoadableSprite s(2, "plat", templ, true, Vector2f(0.5f, 0.5f), true);
  Logs logs = load(s);
  // The svg defines car but not prof, so only prof is taken from the template.
  EXPECT_EQ(logs.err, "Loading sprite plat from svg plat.\nUsing template box for prof.\n");
  auto* mesh = dynamic_cast<MeshSprite*>(s.sprite.ref);
  ASSERT_TRUE(mesh);
  EXPECT_NEAR(mesh->get_box("car").right.x, 0.25, 1e-6);  // its own box wins
  // prof keeps the template's position (1, 1).
  EXPECT_EQ(mesh->get_box("prof").pos, Vector2d(1, 1));
  EXPECT_NE(mesh->vertex_buffer, 0u);
  EXPECT_NE(mesh->baked, 0u);
  EXPECT_EQ(loaded_sprites().at("plat").ref, mesh);
  // Baking writes its result under sprites/ in the working directory.
  EXPECT_TRUE(std::filesystem::exists("sprites/plat"));
}

TEST_F(LoadableSpriteTest, BakeSizesThatDisableBaking) {
  write_svg("x", rect(0, 0, 256, 256));
  // A negative size, or a zero component, leaves the sprite buffered but unbaked.
  for (Vector2f size : {Vector2f(-1, -1), Vector2f(0.5f, 0.0f)}) {
    LoadableSprite s(2, "x", templ, false, size, true);
    load(s);
    auto* mesh = dynamic_cast<MeshSprite*>(s.sprite.ref);
    ASSERT_TRUE(mesh);
    EXPECT_NE(mesh->vertex_buffer, 0u);
    EXPECT_EQ(mesh->baked, 0u);
  }
  // These sprites were not registered under their name.
  EXPECT_TRUE(loaded_sprites().empty());
}

// A sprite with the picture, boxes and bake size of one loaded before it
// shares that one's sprite and texture, from its clean-up on (the loader
// runs the clean-ups in load order); another box or bake size makes a
// sprite of its own.
TEST_F(LoadableSpriteTest, SpritesAlikeShareOneSpriteAndTexture) {
  const std::string art = rect(0, 0, 256, 256) + rect(0, 0, 128, 128, "box:car");
  for (const char* name : {"a", "b", "d"}) write_svg(name, art);
  write_svg("c", rect(0, 0, 256, 256) + rect(0, 0, 64, 128, "box:car"));
  const Vector2f half(0.5f, 0.5f);
  // Only a, c and d add to the counter; b reuses a's texture.
  const int32_t before = baked_pixels;
  LoadableSprite a(3, "a", templ, true, half, true), b(3, "b", templ, true, half, true),
      c(3, "c", templ, false, half, true), d(3, "d", templ, false, Vector2f(0.25f, 0.25f), true);
  capture([&] {
    a.do_threaded_loading();
    b.do_threaded_loading();
    // b gets its sprite in its clean-up, not in loading.
    EXPECT_EQ(b.sprite.ref, nullptr);
    clean_up(a);
    clean_up(b);
  });
  load(c);
  load(d);
  auto* mesh = dynamic_cast<MeshSprite*>(a.sprite.ref);
  ASSERT_TRUE(mesh);
  EXPECT_NE(mesh->baked, 0u);
  EXPECT_EQ(b.sprite.ref, mesh);
  EXPECT_EQ(loaded_sprites().at("b").ref, mesh);
  for (const LoadableSprite* other : {&c, &d}) {
    EXPECT_NE(other->sprite.ref, mesh);
    EXPECT_NE(static_cast<MeshSprite*>(other->sprite.ref)->baked, 0u);
  }
  int32_t pixels = 0;
  for (const LoadableSprite* s : {&a, &c, &d}) {
    const Vector2ui size = static_cast<MeshSprite*>(s->sprite.ref)->baked_size;
    pixels += int32_t(size.c[0] * size.c[1]);
  }
  // The counter grew by exactly the three distinct textures' pixel areas.
  EXPECT_EQ(baked_pixels - before, pixels);
}

TEST_F(LoadableSpriteTest, MissingSpriteFallsBackToTheTemplate) {
  LoadableSprite first(2, "gone", templ, true, Vector2f(0.5f, 0.5f), true);
  Logs logs = load(first);
  // Both messages are logged: the missing file, then the bake of the placeholder, which has no
  // mesh.
  EXPECT_EQ(logs.err, "Missing sprite 'gone'\nTrying to bake a sprite with no meshiness\n");
  EXPECT_EQ(first.sprite.ref, &first.placeholder);
  EXPECT_EQ(first.sprite.ref->get_box("prof").pos, Vector2d(1, 1));

  // The first registered under a name stays.
  LoadableSprite second(2, "gone", templ, true, Vector2f(0.5f, 0.5f), true);
  load(second);
  // The second load under the same name does not replace the first entry.
  EXPECT_EQ(loaded_sprites().at("gone").ref, &first.placeholder);
  loaded_sprites().clear();

  // The placeholder draws as its rectangle.
  glMatrixMode(GL_MODELVIEW);
  // Scaling by 10 after translating by (2, 2) maps the template box (-1,-1) to (1,1) onto pixels
  // 10 to 30, so (20, 20) lies inside and shows magenta.
  glScalef(10, 10, 1);
  glTranslatef(2, 2, 0);
  first.sprite.ref->draw();
  glLoadIdentity();
  EXPECT_EQ(pixel(20, 20), (std::vector<int>{255, 0, 255}));
}

TEST_F(LoadableSpriteTest, MeshSpriteFilesRoundTrip) {
  // A 256 square with a 64 box named b.
  std::istringstream in(svg_doc(rect(0, 0, 256, 256) + rect(0, 0, 64, 64, "box:b")));
  MeshSprite* s = LoadableSprite::load_svg_mesh_sprite(in, {});
  ASSERT_TRUE(s);
  SpriteRef hold(s);
  std::ostringstream out;
  write_mesh_sprite(*s, out);
  std::istringstream back_in(out.str());
  SpriteRef back(read_mesh_sprite(back_in));
  ASSERT_TRUE(back.ref);
  EXPECT_EQ(static_cast<MeshSprite*>(back.ref)->mesh.verts.size(), s->mesh.verts.size());
  EXPECT_EQ(back.ref->get_box("b").pos, s->get_box("b").pos);
  std::istringstream empty("");
  // An empty stream gives nullptr and logs the read error.
  Logs logs = capture([&] { EXPECT_EQ(read_mesh_sprite(empty), nullptr); });
  EXPECT_TRUE(contains(logs.err, "Error reading ms sprite:")) << logs.err;
}

}  // namespace

}  // namespace sprites_gl_loadable_sprite_test
