#include <gtest/gtest.h>

#include "Scene/text_draw.h"
#include "core/frame_hooks.h"

namespace Scene_text_cache_test {

namespace {

Scene::Font one_glyph_font(float advance) {
  Scene::Font font;
  font.add_art_glyph('a', "X\n");
  font.glyphs[0].advance = Vector2f(advance, 0.0f);
  return font;
}

TEST(TextCache, EntriesLiveWhileAskedForEveryFrame) {
  Scene::Font a = one_glyph_font(1.0f), b = one_glyph_font(2.0f);
  Vector2f size;
  const Scene::Mesh* first = &get_mesh(&a, "aa", &size);
  EXPECT_EQ(size, Vector2f(2.0f, 0.0f));
  EXPECT_EQ(first->verts.size(), 8u);
  EXPECT_EQ(&get_mesh(&a, "aa", nullptr), first);
  // Another font makes another entry.
  get_mesh(&b, "aa", &size);
  EXPECT_EQ(size, Vector2f(4.0f, 0.0f));

  // Asked for on every frame: laid out once, so a changed font goes unseen.
  a.glyphs[0].advance = Vector2f(3.0f, 0.0f);
  for (int frame = 0; frame < 3; ++frame) {
    run_frame_hooks();
    get_mesh(&a, "aa", &size);
    EXPECT_EQ(size, Vector2f(2.0f, 0.0f));
  }
  // Skipped for a frame: swept, and laid out again on the next request.
  run_frame_hooks();
  run_frame_hooks();
  get_mesh(&a, "aa", &size);
  EXPECT_EQ(size, Vector2f(6.0f, 0.0f));

  get_mesh(&a, "", &size);
  EXPECT_EQ(size, Vector2f(0.0f, 0.0f));
  run_frame_hooks();
  run_frame_hooks();  // leave nothing pointing at the fonts of this test
}

}  // namespace

}  // namespace Scene_text_cache_test
