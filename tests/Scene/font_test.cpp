/*
 * Unit tests for Scene::Font, which decodes UTF-8 into code points and reports bad bytes on
 * stdout. It maps code-point sequences to glyph indices through a table of paths where the longest
 * match wins, and adds a placeholder glyph for a code point it cannot match. It also lays out
 * glyph meshes with per-pair advances and builds the built-in font from character-grid art. The
 * lookup tests build fonts by hand with add_glyph, so a glyph's index is always its position in
 * glyphs.
 */
#include "Scene/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Scene_font_test {

namespace {

using Scene::Char;
using Scene::Font;
using Scene::GlyphIndex;

// Font::to_chars reports bad bytes on stdout, so the output is captured and handed back for
// comparison with the expected log.
std::vector<Char> decode(const std::string& s, std::string* log = nullptr) {
  testing::internal::CaptureStdout();
  auto out = Font::to_chars(s);
  const std::string captured = testing::internal::GetCapturedStdout();
  if (log) *log = captured;
  return out;
}

// A truncated sequence is dropped without a log line: in "a\xE2\x82" only 'a' survives, and "\xC3"
// followed by 'A' keeps just the 'A'.
TEST(FontUtf8, DecodesAndSkipsBadBytes) {
  struct Case {
    std::string bytes;
    std::vector<Char> chars;
    std::string log;
  } cases[] = {
      {"\xC3\xA9", {0xE9}, ""},
      {"\xA9", {}, "Encountered an unexpected continuation byte (169) decoding string.\n"},
      {"\xC3" "A", {'A'}, ""},
      {"\xE2\x82\xAC", {0x20AC}, ""},
      {"\xF0\x9F\x98\x80", {0x1F600}, ""},
      {"\xC3\xFF\xA9", {0xE9}, "Encountered an invalid byte (255) decoding string.\n"},
      {"a\xE2\x82", {'a'}, ""},
      {"\xC0\x80", {0}, ""},  // overlong forms decode like any other
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(decode(c.bytes, &log), c.chars) << c.bytes;
    EXPECT_EQ(log, c.log) << c.bytes;
  }
}

// A glyph of one triangle whose corner marks its index.
void add_glyph(Font& font, const std::vector<Char>& text, float advance) {
  Scene::Glyph g;
  // The glyph's future index goes into one vertex's y, so no two test meshes are equal.
  const float mark = float(font.glyphs.size());
  g.mesh.verts = {Scene::Vert{{255, 255, 255, 255}, Vector2f(0.0f, 0.0f)},
                  Scene::Vert{{255, 255, 255, 255}, Vector2f(0.5f, mark)},
                  Scene::Vert{{255, 255, 255, 255}, Vector2f(0.0f, 1.0f)}};
  g.mesh.triangles = {Vector3ui(0, 1, 2)};
  g.mesh.compute_bounds();
  g.advance = Vector2f(advance, 0.0f);
  // The index is pushed before the glyph is appended, so it equals glyphs.size() at that moment.
  // Passing true creates any missing table nodes along the path.
  font.get_table(text, true)->glyphs.push_back(GlyphIndex{uint32_t(font.glyphs.size())});
  font.glyphs.push_back(g);
}

std::vector<uint32_t> indices(const std::vector<GlyphIndex>& g) {
  std::vector<uint32_t> out;
  for (auto i : g) out.push_back(i.idx);
  return out;
}

TEST(FontLookup, LongestMatchWins) {
  Font font;
  add_glyph(font, {'f', 'i'}, 1.0f);  // 0
  add_glyph(font, {'f'}, 1.0f);       // 1
  add_glyph(font, {'i'}, 1.0f);       // 2
  add_glyph(font, {'x'}, 1.0f);       // 3
  font.get_table({'f', 'i', 'x'}, true);  // a node without glyphs changes nothing
  // "fix" first matches f-i (0); the f-i-x node has no glyphs, so matching falls back to f-i and
  // then reads x (3).
  EXPECT_EQ(indices(font.to_glyphs({'f', 'i', 'x'})), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(indices(font.to_glyphs({'f', 'x', 'i'})), (std::vector<uint32_t>{1, 3, 2}));
  EXPECT_EQ(font.glyphs.size(), 4u);
  // With false, a missing path gives nullptr, while the empty path gives the root table enc.
  EXPECT_EQ(font.get_table({'q'}, false), nullptr);
  EXPECT_EQ(font.get_table({}, false), &font.enc);
}

TEST(FontLookup, MissingCodePointGetsOnePlaceholder) {
  Font font;
  add_glyph(font, {'f', 'i'}, 1.0f);
  // 'f' has a node (on the way to f-i) but no glyph of its own.
  EXPECT_EQ(indices(font.to_glyphs({'f'})), (std::vector<uint32_t>{1}));
  // The placeholder for 'f' is added once, at index 1, and reused for the second 'f'.
  EXPECT_EQ(indices(font.to_glyphs({'f', 'f'})), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(font.glyphs.size(), 2u);
  EXPECT_EQ(font.glyphs[1].advance, Vector2f(1.1f, 0.0f));
}

TEST(FontLookup, PlaceholderShowsTheBits) {
  Font font;
  font.add_generic_glyph(0x41);  // bits 0 and 6
  const Scene::Mesh& m = font.glyphs[0].mesh;
  ASSERT_EQ(m.verts.size(), 4u + 6u);
  ASSERT_EQ(m.triangles.size(), 2u + 2u);
  // Bit 0: digit 0, lower-left cell.
  EXPECT_EQ(m.verts[4].pos, Vector2f(0.0f, 0.0f));
  EXPECT_EQ(m.verts[4].color, (Vector<uint8_t, 4>(0, 0, 0, 255)));
  // Bit 6: digit 1, bit 2 -> upper-left cell of the second column group.
  EXPECT_EQ(m.verts[7].pos, Vector2f(3.0f / 11.0f, 1.0f / 5.0f));
  EXPECT_EQ(m.bounds.min, Vector2f(0.0f, 0.0f));
  EXPECT_EQ(m.bounds.max, Vector2f(1.0f, 1.0f));
  EXPECT_TRUE(m.valid());
}

TEST(FontLayout, KerningAppliesOnlyToTheNextGlyph) {
  Font font;
  add_glyph(font, {'A'}, 1.0f);
  add_glyph(font, {'B'}, 2.0f);
  font.glyphs[0].special_advance[GlyphIndex{1}] = Vector2f(0.5f, 0.25f);
  Vector2f size(0.0f, 0.0f);
  // A kerned advance replaces the glyph's own advance for that one pair. A's (0.5, 0.25) puts B at
  // 0.5, B's advance of 2 puts the next A at 2.5, and plain A gives 3.5. The size is then 3.5 + 1
  // = 4.5, and y keeps the 0.25 offset.
  Scene::Mesh m = font.get_mesh(font.to_glyphs({'A', 'B', 'A', 'A'}), &size);
  ASSERT_EQ(m.verts.size(), 12u);
  EXPECT_EQ(m.verts[3].pos, Vector2f(0.5f, 0.25f));  // B after A: kerned
  EXPECT_EQ(m.verts[6].pos, Vector2f(2.5f, 0.25f));  // A after B: B's advance
  EXPECT_EQ(m.verts[9].pos, Vector2f(3.5f, 0.25f));  // A after A: plain
  EXPECT_EQ(size, Vector2f(4.5f, 0.25f));
  // Each glyph's triangle indices are offset by the vertices before it: the fourth glyph starts at
  // vertex 9.
  EXPECT_EQ(m.triangles[3], Vector3ui(9, 10, 11));
  EXPECT_TRUE(m.valid());

  Vector2f untouched(7.0f, 7.0f);
  // An empty glyph list gives zero bounds and leaves the size output as it was.
  Scene::Mesh empty = font.get_mesh({}, &untouched);
  EXPECT_TRUE(empty.verts.empty());
  EXPECT_EQ(empty.bounds.min, Vector2f(0.0f, 0.0f));
  EXPECT_EQ(empty.bounds.max, Vector2f(0.0f, 0.0f));
  EXPECT_EQ(untouched, Vector2f(7.0f, 7.0f));
}

TEST(FontBuiltin, ArtFollowsTheGrid) {
  int width = 0;
  // Five rows make the art one unit high, so each cell is 0.2 and three columns give 0.6. The
  // filled cells count 3+1+3+1+3 = 11, two triangles each.
  Scene::Mesh e = Scene::to_mesh("xxx\nx..\nxxx\nx..\nXxx\n", width);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(e.bounds.min, Vector2f(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(e.bounds.max.c[0], 0.6f);
  EXPECT_FLOAT_EQ(e.bounds.max.c[1], 1.0f);
  EXPECT_EQ(e.triangles.size(), 22u);  // 11 filled cells

  // Descenders reach below the baseline; shared corners are one vertex.
  Scene::Mesh g = Scene::to_mesh(".x\n_x\nxx\n", width);
  EXPECT_EQ(width, 2);
  EXPECT_FLOAT_EQ(g.bounds.min.c[1], -0.2f);
  EXPECT_FLOAT_EQ(g.bounds.max.c[1], 0.4f);
  EXPECT_EQ(g.verts.size(), 10u);

  // default_font returns the same instance each time, with glyph i standing for code point 0x20 +
  // i.
  Font* font = Scene::default_font();
  EXPECT_EQ(font, Scene::default_font());
  EXPECT_EQ(font->glyphs.size(), 95u);
  for (Char c = 0x20; c <= 0x7E; ++c) {
    auto g2 = font->to_glyphs({c});
    ASSERT_EQ(g2.size(), 1u);
    EXPECT_EQ(g2[0].idx, c - 0x20);
  }
  const Scene::Glyph& big_e = font->glyphs['E' - 0x20];
  EXPECT_FLOAT_EQ(big_e.advance.c[0], 0.8f);
  EXPECT_FLOAT_EQ(big_e.mesh.bounds.max.c[1], 1.0f);
  EXPECT_TRUE(font->glyphs[0].mesh.verts.empty());  // the space
  EXPECT_EQ(font->glyphs.size(), 95u);  // no placeholders were needed
}

}  // namespace

}  // namespace Scene_font_test
