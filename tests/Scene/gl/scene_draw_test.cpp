#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Scene/font_load.h"
#include "Scene/mesh_fixture.h"
#include "Scene/object.h"
#include "Scene/text_draw.h"
#include "core/frame_hooks.h"
#include "sprites/key_legend.h"
#include "util/Graphics/resource_fixture.h"

namespace Scene_gl_scene_draw_test {

namespace {

class SceneDrawTest : public PixelViewTest {
 protected:
  void TearDown() override {
    run_frame_hooks();  // sweep the text cache twice: nothing stays
    run_frame_hooks();
    PixelViewTest::TearDown();
  }
  // Every printable character a 1x1 glyph-unit square with advance 2.
  static std::unique_ptr<Scene::Font> block_font() {
    auto font = std::make_unique<Scene::Font>();
    for (char c = 0x21; c <= 0x7E; ++c) font->add_art_glyph(c, "X\n");
    for (Scene::Glyph& g : font->glyphs) {
      for (Scene::Vert& v : g.mesh.verts) v.pos *= 5.0f;
      g.mesh.compute_bounds();
      g.advance = Vector2f(2.0f, 0.0f);
    }
    font->add_art_glyph(' ', "_\n");
    return font;
  }
};

const std::vector<int> black = {0, 0, 0};

TEST_F(SceneDrawTest, TreeDrawsUnderTransformsAndHidesInvisibleSubtrees) {
  Scene::Object root("root");
  auto* child = new Scene::MeshObject(square(0, 0, 4, 4, {255, 0, 0, 255}), "red");
  root.add_child(child);
  Transform2d t = Transform2d::identity();
  t.m[0][2] = 10, t.m[1][2] = 20;
  root.set_transform(t);
  t.m[0][2] = 5, t.m[1][2] = 0, t.m[0][0] = 2, t.m[1][1] = 2;
  child->set_transform(t);
  root.draw();
  EXPECT_EQ(pixel(16, 21), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(22, 27), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(24, 28), black);
  EXPECT_EQ(pixel(14, 21), black);
  EXPECT_TRUE(child->hit_test(Vector2d(4.0, 4.0)));

  clear();
  root.visible = false;  // hides the visible child too
  root.draw();
  EXPECT_FALSE(any_lit());

  // Drawing restores the matrix.
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 0.0);
}

TEST_F(SceneDrawTest, TextObjectDrawsItsCursorInTheTextColour) {
  auto font = block_font();
  // Height 10: glyph squares of 10 pixels, advances of 20, a cursor 1 wide.
  Scene::TextObject text(font.get(), "ab", "t", 10.0f, Vector4f(0, 1, 0, 1));
  EXPECT_EQ(text.before.verts.size(), 8u);
  EXPECT_TRUE(text.after.verts.empty());
  Transform2d t = Transform2d::identity();
  t.m[0][2] = 8, t.m[1][2] = 8;
  text.set_transform(t);
  const std::vector<int> green = {0, 255, 0};
  text.draw();
  EXPECT_EQ(pixel(9, 9), green);   // "a"
  EXPECT_EQ(pixel(29, 9), green);  // "b"
  EXPECT_EQ(pixel(48, 10), black);  // no cursor

  clear();
  text.set_text("ab", 0);  // everything after the cursor
  EXPECT_TRUE(text.before.verts.empty());
  EXPECT_EQ(text.before_size, Vector2f(0.0f, 0.0f));
  text.draw();
  EXPECT_EQ(pixel(8, 18), green);  // the cursor reaches above the glyphs
  EXPECT_EQ(pixel(18, 9), green);  // "a" moved past the cursor
  EXPECT_EQ(pixel(19, 9), black);

  clear();
  text.set_text("ab", 2);  // cursor after the last glyph
  EXPECT_EQ(text.before_size, Vector2f(4.0f, 0.0f));
  text.draw();
  EXPECT_EQ(pixel(48, 10), green);

  Scene::TextObject no_font(nullptr, "ab", "t", 4.0f, Vector4f(0, 1, 0, 1));
  EXPECT_TRUE(no_font.before.verts.empty());
}

TEST_F(SceneDrawTest, DrawTextWithTheMeshFont) {
  LoadableFont text_font(0, "blank_check", true);
  text_font.font = block_font();
  glColor3f(1, 1, 1);
  Vector2f end;
  draw_text("ab", Vector2f(40, 10), TextRight, &end, 2.0f);  // 4 glyph units wide
  EXPECT_EQ(end, Vector2f(32, 10));
  EXPECT_EQ(pixel(32, 10), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(37, 10), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(pixel(39, 10), black);  // the second glyph's trailing gap
  draw_text("ab", Vector2f(10, 30), TextCentered, &end, 2.0f);
  EXPECT_EQ(end, Vector2f(10, 30));
  EXPECT_EQ(pixel(6, 30), (std::vector<int>{255, 255, 255}));
  draw_text("", Vector2f(1, 2), TextLeft, &end, 2.0f);
  EXPECT_EQ(end, Vector2f(1, 2));

  // The outline is dark and leaves the current colour as it was.
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  draw_text_outline("a", Vector2f(50, 40), TextLeft, 2.0f);
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_FLOAT_EQ(color[1], 0.5f);
}

TEST_F(SceneDrawTest, DrawTextFallsBackToTheTextureFont) {
  const auto old = std::filesystem::current_path();
  const auto dir =
      std::filesystem::path(testing::TempDir()) / ("scene-txf-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(graphics_data("font_le0.txf"), dir / "default.txf",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(dir);
  glColor3f(1, 1, 1);
  Vector2f end(7, 7);
  testing::internal::CaptureStderr();  // the fixture font lacks most letters
  draw_text("A", Vector2f(40, 20), TextRight, &end, 16.0f);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(end, Vector2f(7, 7));
  EXPECT_TRUE(any_lit());
  std::filesystem::current_path(old);
}

TEST_F(SceneDrawTest, KeyLegendWaitsForTheFont) {
  KeyLegend legend;
  legend.draw();
  EXPECT_FALSE(any_lit());
  LoadableFont text_font(0, "blank_check", true);
  text_font.font = block_font();
  legend.draw();
  // The toggle row at the bottom left, in the key colour.
  EXPECT_TRUE(any_lit());
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
}

}  // namespace

}  // namespace Scene_gl_scene_draw_test
