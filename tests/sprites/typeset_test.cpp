#include "sprites/typeset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "Scene/scene_fixture.h"

namespace sprites_typeset_test {

namespace {

using Scene::Font;

// Every printable character a white 0.2 square with advance 0.4; the space
// draws nothing. The key font knows "a" and "left" and has a space.
class TypesetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto text = std::make_unique<Font>();
    for (char c = 0x21; c <= 0x7E; ++c) text->add_art_glyph(c, "X\n");
    text->add_art_glyph(' ', "_\n");
    text_font_.font = std::move(text);
    auto keys = std::make_unique<Font>();
    keys->add_art_glyph('a', "Xx\nxx\n");
    keys->add_art_glyph(' ', "_\n");
    keys->get_table(Font::to_chars("left"), true)->glyphs.push_back(Scene::GlyphIndex{0});
    key_font_.font = std::move(keys);
    params_.height = 1.0;
    params_.box = Box2d(Vector2d(0.0, -10.0), Vector2d(10.0, 0.0));
  }

  Scene::Mesh set(const std::string& text, Logs* logs = nullptr) {
    Scene::Mesh mesh;
    Logs l = capture([&] { mesh = typeset_mesh(text, params_); });
    if (logs) *logs = l;
    EXPECT_TRUE(mesh.valid());
    return mesh;
  }
  static size_t glyphs(const Scene::Mesh& m) { return m.verts.size() / 4; }

  LoadableFont text_font_{0, "blank_check", true};
  LoadableFont key_font_{0, "control", true};
  TypesetParams params_;
};

TEST_F(TypesetTest, Markup) {
  struct Case {
    std::string text;
    size_t glyphs;
    std::string warning;
  } cases[] = {
      {"{col:888}A{col}B{col:}C", 3, ""},
      {"{col:red}A", 1, "Unknown color target 'red'\n"},
      {"{pre:1}{A", 2, ""},                      // the brace is text
      {"{pre:0x2}{}\nA", 3, ""},                 // hexadecimal; the newline still breaks
      {"{pre:50}x{y", 3, ""},                    // past the end: the rest is plain
      {"{pre:x}A", 1, "Escape pre with un-number-like target 'x'\n"},
      {"{pre:0}A", 1, "Escape pre with un-number-like target '0'\n"},
      {"{a{b}c:d}", 11, "Mysterious escape 'a{b}c' used in typeset_sprite.\n"},
      {"{key:zz}", 4, "Key name 'zz' doesn't map to a single glyph in control font.\n"},
      {"A}B", 3, ""},
      {"A{B\nC", 6, ""},  // never closed: plain; the newline is a placeholder of 10 vertices
  };
  for (const Case& c : cases) {
    Logs logs;
    Scene::Mesh m = set(c.text, &logs);
    EXPECT_EQ(glyphs(m), c.glyphs) << c.text;
    EXPECT_EQ(logs.err, c.warning) << c.text;
  }
}

TEST_F(TypesetTest, ColoursApplyToTheFollowingText) {
  Scene::Mesh m = set("{col:888}A{col}B{col:F0a}C{col:red}D");
  ASSERT_EQ(glyphs(m), 4u);
  EXPECT_EQ(m.verts[0].color, (Vector<uint8_t, 4>(136, 136, 136, 255)));
  EXPECT_EQ(m.verts[4].color, (Vector<uint8_t, 4>(255, 255, 255, 255)));
  EXPECT_EQ(m.verts[8].color, (Vector<uint8_t, 4>(255, 0, 170, 255)));
  EXPECT_EQ(m.verts[12].color, (Vector<uint8_t, 4>(255, 0, 170, 255)));
}

TEST_F(TypesetTest, KeyCapsComeFromTheControlFont) {
  // Both names lead to the control font's one 2x2-cell cap (the text font's
  // "a" is a single cell), placed one after the other by the cap's advance.
  const Scene::Glyph& cap = key_font_.font->glyphs[0];
  ASSERT_EQ(cap.mesh.verts.size(), 9u);
  Scene::Mesh m = set("{key:left}{key:a}");
  ASSERT_EQ(m.verts.size(), 2u * 9u);
  for (size_t k = 0; k < 2; ++k) {
    const Vector2f shift = m.verts[9 * k].pos - cap.mesh.verts[0].pos;
    EXPECT_NEAR(shift.c[0], k * cap.advance.c[0], 1e-5f) << k;
    for (size_t i = 0; i < 9; ++i) {
      EXPECT_NEAR(m.verts[9 * k + i].pos.c[0], cap.mesh.verts[i].pos.c[0] + shift.c[0], 1e-5f) << k << " " << i;
      EXPECT_NEAR(m.verts[9 * k + i].pos.c[1], cap.mesh.verts[i].pos.c[1] + shift.c[1], 1e-5f) << k << " " << i;
    }
  }
  EXPECT_EQ(m.triangles.size(), 2 * cap.mesh.triangles.size());
}

TEST_F(TypesetTest, LinesAndBreaks) {
  // Lines stand 1.25 apart; the first baseline is one unit below the top.
  Scene::Mesh m = set("A\n\nB\n");
  ASSERT_EQ(glyphs(m), 2u);
  EXPECT_FLOAT_EQ(m.verts[0].pos.c[1], -1.0f);
  EXPECT_FLOAT_EQ(m.verts[4].pos.c[1], -1.0f - 2.5f);

  params_.box = Box2d(Vector2d(0.0, -10.0), Vector2d(1.0, 0.0));
  Logs logs;
  m = set("AA AA", &logs);  // breaks at the space, which is dropped
  EXPECT_EQ(logs.err, "");
  ASSERT_EQ(glyphs(m), 4u);
  EXPECT_FLOAT_EQ(m.verts[8].pos.c[0], 0.0f);
  EXPECT_FLOAT_EQ(m.verts[8].pos.c[1], -2.25f);
  EXPECT_FLOAT_EQ(m.verts[12].pos.c[0], 0.4f);

  m = set("AAAAA", &logs);  // no space: broken after the glyph that overflows
  EXPECT_EQ(logs.err, "Bad line break.\n");
  ASSERT_EQ(glyphs(m), 5u);
  EXPECT_FLOAT_EQ(m.verts[12].pos.c[1], -1.0f);
  EXPECT_FLOAT_EQ(m.verts[16].pos.c[0], 0.0f);
  EXPECT_FLOAT_EQ(m.verts[16].pos.c[1], -2.25f);

  m = set("AA{col:888}AA", &logs);  // a chunk's start is a break point
  EXPECT_EQ(logs.err, "");
  EXPECT_FLOAT_EQ(m.verts[8].pos.c[1], -2.25f);
  EXPECT_FLOAT_EQ(m.verts[12].pos.c[0], 0.4f);

  params_.wrap = false;
  m = set("AAAAA", &logs);
  EXPECT_EQ(logs.err, "");
  EXPECT_FLOAT_EQ(m.bounds.max.c[0], 1.8f);
}

TEST_F(TypesetTest, ShrinksUntilItFits) {
  params_.box = Box2d(Vector2d(0.0, -3.5), Vector2d(10.0, 0.0));
  Logs logs;
  Scene::Mesh m = set("A\nA\nA\nA\nA", &logs);
  EXPECT_EQ(logs.out, "Need to shrink to fit.\nNeed to shrink to fit.\n");
  EXPECT_FLOAT_EQ(m.bounds.max.c[1] - m.bounds.min.c[1], 5.2f * 0.5625f);
}

// A window a pixel wide or high gives screens empty or inverted boxes: the
// text is left out, with no assertion and no endless shrinking.
TEST_F(TypesetTest, NoRoomSetsNothing) {
  const struct {
    Box2d box;
    double height;
  } cases[] = {
      {Box2d(Vector2d(0.0, -10.0), Vector2d(0.0, 0.0)), 1.0},
      {Box2d(Vector2d(0.0, 0.0), Vector2d(10.0, 0.0)), 1.0},
      {Box2d(Vector2d(0.5, -10.0), Vector2d(-0.5, 0.0)), 1.0},
      {Box2d(Vector2d(0.0, -10.0), Vector2d(10.0, 0.0)), 0.0},
  };
  for (const auto& c : cases) {
    params_.box = c.box;
    params_.height = c.height;
    params_.panel = 1;
    Logs logs;
    Scene::Mesh m = set("Some {col:f00}text\non two lines", &logs);
    EXPECT_TRUE(m.verts.empty());
    EXPECT_EQ(logs.out, "");
  }
}

TEST_F(TypesetTest, JustifyAndAlign) {
  params_.box = Box2d(Vector2d(1.0, -10.0), Vector2d(5.0, 2.0));
  params_.justify = JustifyRight;
  Scene::Mesh m = set("A\nAAA");
  EXPECT_FLOAT_EQ(m.verts[0].pos.c[0], 4.8f);   // each line ends at the right edge
  EXPECT_FLOAT_EQ(m.verts[4].pos.c[0], 4.0f);
  EXPECT_FLOAT_EQ(m.bounds.max.c[1], 1.2f);     // the first line's top just below the box top
  params_.justify = JustifyCenter | AlignBottom | AlignLeft;
  m = set("A\nAAA");
  EXPECT_FLOAT_EQ(m.bounds.min.c[1], -10.0f);
  EXPECT_FLOAT_EQ(m.bounds.min.c[0], 1.0f);
  EXPECT_FLOAT_EQ(m.verts[0].pos.c[0], 1.4f);  // the short line centred over the long one
  params_.justify = JustifyLeft | AlignMiddle | AlignCenter;
  m = set("A");
  EXPECT_FLOAT_EQ(m.bounds.min.c[0] + m.bounds.max.c[0], 6.0f);
  EXPECT_FLOAT_EQ(m.bounds.min.c[1] + m.bounds.max.c[1], -8.0f);
}

TEST_F(TypesetTest, PanelRecolourAndOutline) {
  Scene::Mesh empty = set("");
  EXPECT_TRUE(empty.verts.empty());
  EXPECT_EQ(empty.bounds.max, Vector2f(0.0f, 0.0f));

  params_.panel = 1;
  params_.panel_fits_text = true;
  params_.panel_padding = 0.5;
  params_.panel_border = 0.25;
  Scene::Mesh p = set("");
  ASSERT_EQ(p.verts.size(), 12u);
  EXPECT_EQ(p.bounds.min, Vector2f(-0.75f, -0.75f));

  params_.dark_color = Vector4f(0.5f, 0.0f, 0.0f, 1.0f);
  params_.light_color = Vector4f(1.0f, 1.0f, 0.0f, 1.0f);
  params_.outline_alpha = 1.0f;
  Scene::Mesh m = set("A");
  // Text 4 vertices, panel 12; eight outline copies of all 16.
  ASSERT_EQ(m.verts.size(), 16u * 9u);
  ASSERT_EQ(m.triangles.size(), 12u * 9u);
  // The panel's frame comes first among the text's own triangles.
  EXPECT_EQ(m.triangles[8 * 12], Vector3ui(4, 5, 8));
  EXPECT_EQ(m.verts[0].color, (Vector<uint8_t, 4>(255, 255, 0, 255)));   // white text
  EXPECT_EQ(m.verts[12].color, (Vector<uint8_t, 4>(127, 0, 0, 255)));    // black fill
  EXPECT_EQ(m.verts[16].color, (Vector<uint8_t, 4>(0, 0, 0, 32)));       // outline
  EXPECT_FLOAT_EQ(m.verts[16].pos.c[1], m.verts[0].pos.c[1] - 0.1f);

  params_.outline_alpha = 8.0f;  // the low byte of 256 is 0: no outline
  EXPECT_EQ(set("A").verts.size(), 16u);
}

}  // namespace

}  // namespace sprites_typeset_test
