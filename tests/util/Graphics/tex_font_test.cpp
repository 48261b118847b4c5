/*
 * Checks the texture-font loader against fixture font files and byte-patched copies of them. It
 * covers that little- and big-endian files in formats 0 and 1 decode to one font, and that
 * malformed files fail with a set reason string. It also covers how glyph lookup falls back, how
 * string metrics skip escape sequences, and what the uploaded texture holds. Loaded fonts are
 * owned by FontPtr, whose deleter calls texfont_unload. Variants read font_le0.txf, patch
 * little-endian fields in place and write a temporary copy, so every patch offset refers to that
 * file's layout.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/Graphics/TexFont.h"
#include "util/Graphics/resource_fixture.h"

namespace util_Graphics_tex_font_test {

namespace {

// The fixture font (see tests/data/graphics/make_fixtures.py): a 10x4
// texture; glyphs space, "A", "B" (recorded twice, the second wins), "x"
// and "|", ascent 3, descent 1.
struct FontDeleter {
  // Lets unique_ptr return fonts through the library's own unload rather than delete.
  void operator()(TexFont* f) const { texfont_unload(f); }
};
using FontPtr = std::unique_ptr<TexFont, FontDeleter>;

// A failed load gives an empty FontPtr; the tests check that before touching fields and then read
// texfont_error_string for the reason.
FontPtr load(const std::string& path) { return FontPtr(texfont_load(path)); }

// Writes v little-endian into the two bytes at offset at; b must already reach at + 2, which holds
// because variants only patch inside the fixture.
void set_u16(std::vector<char>& b, size_t at, uint16_t v) {
  b[at] = char(v & 0xff);
  b[at + 1] = char(v >> 8);
}
// Writes v as four little-endian bytes, lowest first; going through uint32_t keeps negatives in
// two's complement, so -1 becomes four 0xff bytes.
void set_i32(std::vector<char>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}

// A variant of the little-endian byte-per-texel fixture.
std::string variant(const std::string& name, void (*change)(std::vector<char>&)) {
  // Always starts from the little-endian format-0 fixture, so the offsets callers patch match
  // set_u16 and set_i32's byte order.
  std::vector<char> bytes = read_bytes(graphics_data("font_le0.txf"));
  change(bytes);
  return write_temp(name, bytes);
}

// w starts at -1 so a call that never sets it cannot pass for a width of 0; ascent and descent
// must be the font's own whatever the text.
int width_of(const TexFont* f, const std::string& text) {
  int w = -1, a = 0, d = 0;
  texfont_string_metrics(f, text.data(), int(text.size()), &w, &a, &d);
  EXPECT_EQ(a, f->ascent);
  EXPECT_EQ(d, f->descent);
  return w;
}

TEST(TexFontLoad, BothByteOrdersAndBothFormatsLoadTheSameFont) {
  FontPtr ref = load(graphics_data("font_le0.txf"));
  ASSERT_TRUE(ref) << texfont_error_string();
  // Loading only reads the file; no texture name exists until texfont_establish_texture is called.
  EXPECT_EQ(ref->texture, 0u);
  EXPECT_EQ(ref->width, 10);
  EXPECT_EQ(ref->height, 4);
  EXPECT_EQ(ref->ascent, 3);
  EXPECT_EQ(ref->descent, 1);
  // Six records count B's duplicate; codes start at 32 and span 93 values, so 32 to 124.
  EXPECT_EQ(ref->glyph_count, 6);
  EXPECT_EQ(ref->first_code, 32);
  EXPECT_EQ(ref->code_count, 93);

  // "A": column 0, row 0, 3x4, offsets (0, -1), advance 4.
  const TexGlyphInfo& a = ref->glyphs[1];
  EXPECT_EQ(a.c, 65);
  EXPECT_EQ(a.yoffset, -1);
  EXPECT_EQ(a.advance, 4);
  const TexGlyphQuad& q = ref->quads[1];
  // Texture coordinates are shifted by half a texel, 0.05 across the 10 columns and 0.125 down the
  // 4 rows, so corner (3, 4) maps to (0.35, 1.125).
  const float sx = 0.5f / 10.f, sy = 0.5f / 4.f;
  const float t[4][2] = {{0.f / 10.f + sx, 0.f / 4.f + sy},
                         {3.f / 10.f + sx, 0.f / 4.f + sy},
                         {3.f / 10.f + sx, 4.f / 4.f + sy},
                         {0.f / 10.f + sx, 4.f / 4.f + sy}};
  // Corners run from bottom left counter-clockwise; the yoffset of -1 places the 4-high glyph from
  // -1 to 3.
  const short v[4][2] = {{0, -1}, {3, -1}, {3, 3}, {0, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.corner[i].t[0], t[i][0]) << i;
    EXPECT_EQ(q.corner[i].t[1], t[i][1]) << i;
    EXPECT_EQ(q.corner[i].v[0], v[i][0]) << i;
    EXPECT_EQ(q.corner[i].v[1], v[i][1]) << i;
  }
  EXPECT_EQ(q.advance, 4.f);
  // Two texels of the third row: column 8 empty, column 9 covered.
  const size_t row2 = 2 * 10 * 2;
  EXPECT_EQ(ref->image[row2 + 8 * 2], 0);
  EXPECT_EQ(ref->image[row2 + 9 * 2], 255);
  EXPECT_EQ(ref->image[row2 + 9 * 2 + 1], 255);
  // The later of two records with one code wins.
  EXPECT_EQ(texfont_glyph(ref.get(), 'B'), &ref->quads[5]);

  for (const char* name : {"font_be0.txf", "font_le1.txf", "font_be1.txf"}) {
    FontPtr f = load(graphics_data(name));
    ASSERT_TRUE(f) << name << ": " << texfont_error_string();
    EXPECT_EQ(f->width, ref->width) << name;
    EXPECT_EQ(f->height, ref->height) << name;
    EXPECT_EQ(f->ascent, ref->ascent) << name;
    EXPECT_EQ(f->descent, ref->descent) << name;
    EXPECT_EQ(f->glyph_count, ref->glyph_count) << name;
    EXPECT_EQ(f->first_code, ref->first_code) << name;
    EXPECT_EQ(f->code_count, ref->code_count) << name;
    // The decoded image must match byte for byte whichever byte order and format the file used.
    EXPECT_EQ(f->image, ref->image) << name;
    ASSERT_EQ(f->glyphs.size(), ref->glyphs.size()) << name;
    for (size_t i = 0; i < f->glyphs.size(); ++i) {
      const TexGlyphInfo &g = f->glyphs[i], &r = ref->glyphs[i];
      EXPECT_TRUE(g.c == r.c && g.width == r.width && g.height == r.height &&
                  g.xoffset == r.xoffset && g.yoffset == r.yoffset && g.advance == r.advance &&
                  g.x == r.x && g.y == r.y)
          << name << " glyph " << i;
      EXPECT_EQ(std::memcmp(&f->quads[i], &ref->quads[i], sizeof(TexGlyphQuad)), 0)
          << name << " quad " << i;
    }
    // by_code holds a quad pointer or null per code; comparing indices into quads instead of
    // pointers lets two separately loaded fonts be compared.
    for (size_t c = 0; c < f->by_code.size(); ++c) {
      const auto index = [](const TexFont& font, size_t code) {
        return font.by_code[code] ? font.by_code[code] - font.quads.data() : -1;
      };
      EXPECT_EQ(index(*f, c), index(*ref, c)) << name << " code " << c;
    }
  }
}

// Each case loads a missing or patched file and expects no font plus the given reason; setting
// offset 28 to 0 is what yields "font has no glyphs.".
TEST(TexFontLoad, BadFilesFailWithTheirReason) {
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {graphics_data("no_such_font.txf"), "file open failed."},
      {variant("short.txf", [](std::vector<char>& b) { b.resize(3); }), "not a texture font file."},
      {variant("magic.txf", [](std::vector<char>& b) { b[1] = 'T'; }), "not a texture font file."},
      {variant("mark.txf", [](std::vector<char>& b) { set_i32(b, 4, 0x12345679); }),
       "not a texture font file."},
      {variant("header.txf", [](std::vector<char>& b) { b.resize(20); }), "premature end of file."},
      {variant("records.txf", [](std::vector<char>& b) { b.resize(50); }),
       "premature end of file."},
      {variant("image.txf", [](std::vector<char>& b) { b.resize(120); }), "premature end of file."},
      {variant("count.txf", [](std::vector<char>& b) { set_i32(b, 28, 0x7fffffff); }),
       "premature end of file."},
      {variant("negative.txf", [](std::vector<char>& b) { set_i32(b, 28, -1); }),
       "not a texture font file."},
      {variant("empty.txf", [](std::vector<char>& b) { set_i32(b, 28, 0); }),
       "font has no glyphs."},
      {variant("huge.txf",
               [](std::vector<char>& b) {
                 // Both fields at the int32 maximum must be refused from the header rather than
                 // failing later for lack of data.
                 set_i32(b, 12, 0x7fffffff);
                 set_i32(b, 16, 0x7fffffff);
               }),
       "not a texture font file."},
      {variant("huge_bits.txf",
               [](std::vector<char>& b) {
                 // The same with 1 at offset 8, the field the format7 case shows is read as the
                 // format, so format 1's size check runs too.
                 set_i32(b, 8, 1);
                 set_i32(b, 12, 0x7fffffff);
                 set_i32(b, 16, 0x7fffffff);
               }),
       "not a texture font file."},
      {variant("wide.txf", [](std::vector<char>& b) { set_i32(b, 12, 16385); }), "not a texture font file."},
      // No texels but 2^31 - 1 rows of them: refused, not walked row by row.
      {variant("no_width.txf",
               [](std::vector<char>& b) {
                 set_i32(b, 8, 1);
                 set_i32(b, 12, 0);
                 set_i32(b, 16, 0x7fffffff);
                 set_i32(b, 28, 1);
                 // Cut to 44 bytes, yet the expected reason is not premature end of file, so the
                 // size check must come before any texel data is read.
                 b.resize(44);
               }),
       "not a texture font file."},
      {variant("no_height.txf", [](std::vector<char>& b) { set_i32(b, 16, 0); }), "not a texture font file."},
  };
  // The reason is library state read straight after each failed load, before the next load can
  // replace it.
  for (const auto& c : cases) {
    FontPtr f = load(c.file);
    EXPECT_FALSE(f) << c.file;
    EXPECT_STREQ(texfont_error_string(), c.error) << c.file;
  }
}

TEST(TexFontLoad, UnknownFormatLoadsWithoutImage) {
  // Format 7 is not decoded: the glyphs still load but image stays empty.
  FontPtr f = load(variant("format7.txf", [](std::vector<char>& b) { set_i32(b, 8, 7); }));
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->image.empty());
  EXPECT_EQ(f->glyph_count, 6);
}

TEST(TexFontGlyphs, LookupFallsBackToOtherCaseThenSpace) {
  FontPtr f = load(graphics_data("font_le0.txf"));
  ASSERT_TRUE(f);
  // The space quad is the final fallback, fetched once so each case can compare against it.
  const TexGlyphQuad* space = texfont_glyph(f.get(), ' ');
  const struct {
    int code;
    const TexGlyphQuad* quad;
    std::string message;
  } cases[] = {
      {'A', &f->quads[1], ""},
      {'a', &f->quads[1], ""},
      {'b', &f->quads[5], ""},
      {'X', &f->quads[3], ""},
      {'q', space, "texfont: tried to access unavailable font character \"q\" (113)\n"},
      {'~', space, "texfont: tried to access unavailable font character \"~\" (126)\n"},
      {'\n', space, "texfont: tried to access unavailable font character \" \" (10)\n"},
      {-56, space, "texfont: tried to access unavailable font character \" \" (-56)\n"},
      {300, space, "texfont: tried to access unavailable font character \" \" (300)\n"},
  };
  // 'a' and 'b' fall back to the upper-case glyphs and 'X' to x; codes with no glyph in either
  // case give the space and one stderr line, in which codes outside the printable range print as a
  // quoted space beside their number.
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(texfont_glyph(f.get(), c.code), c.quad) << c.code;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.code;
  }
  // texfont_has_glyph tests the exact code only, without the case fallback.
  EXPECT_TRUE(texfont_has_glyph(f.get(), 'A'));
  EXPECT_FALSE(texfont_has_glyph(f.get(), 'a'));
}

TEST(TexFontGlyphs, WithoutSpaceAnUnavailableCodeGetsAnEmptyGlyph) {
  // Rewrites the 16-bit code at offset 32 to '!', so no record carries the space code and the
  // space fallback is unavailable too.
  FontPtr f = load(variant("nospace.txf", [](std::vector<char>& b) { set_u16(b, 32, '!'); }));
  ASSERT_TRUE(f);
  testing::internal::CaptureStderr();
  const TexGlyphQuad* q = texfont_glyph(f.get(), 'q');
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "texfont: tried to access unavailable font character \"q\" (113)\n");
  // Even then a non-null quad comes back, with zero advance and no width, so callers can draw it
  // without a null check.
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->advance, 0.f);
  EXPECT_EQ(q->corner[2].v[0], 0);
}

TEST(TexFontGlyphs, MetricsSkipEscapeSequences) {
  FontPtr f = load(graphics_data("font_le0.txf"));
  ASSERT_TRUE(f);
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {"", 0},
      {"AB", 8},
      {"A x|", 4 + 3 + 5 + 2},
      {"\x1bM\x01\x02\x03x", 5},
      {"\x1bT123456A\x1bL123456B", 8},
      {"\x1b"
       "F123456789012x",
       5},
      {"\x1b|x", 2 + 5},         // not a sequence: only the escape is skipped
      {"A\x1b", 4},              // a lone escape at the end
      {"A\x1bM\x01\x02", 4},     // a sequence cut off by the end
      {"\x1bM\x01\x02\x03", 0},  // exactly one sequence
  };
  // Escape then M skips three more bytes, T and L six, F twelve; escape before any other byte
  // skips only itself, and a sequence cut off by the end drops the rest. For example,
  // "\x1bT123456A\x1bL123456B" measures only A and B, 4 + 4 = 8, and no case may warn.
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(width_of(f.get(), c.text), c.width) << c.text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
  }
  // Unavailable bytes measure as a space (3).
  testing::internal::CaptureStderr();
  // 0xc8 has no glyph, so it measures as the space's advance of 3 and writes a warning.
  EXPECT_EQ(width_of(f.get(), "A\xc8"), 4 + 3);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// A plain window fixture: fonts here are freed by FontPtr and their textures deleted by hand, not
// through the cache.
class TexFontDraw : public WindowTest {};

TEST_F(TexFontDraw, TextureHoldsCoverageAsAlphaAndLeavesPixelStoreAlone) {
  for (const char* name : {"font_le0.txf", "font_be1.txf"}) {
    FontPtr f = load(graphics_data(name));
    ASSERT_TRUE(f);
    // Passing 0 as the name makes the call create one, which it both stores in f->texture and
    // returns.
    GLuint texture = texfont_establish_texture(f.get(), 0, false);
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(f->texture, texture);
    GLint align = 0, internal = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    // The upload must leave GL_UNPACK_ALIGNMENT at GL's default of 4.
    EXPECT_EQ(align, 4);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_ALPHA);
    // 40 bytes is the 10x4 texture at one alpha byte per texel; pack alignment 1 keeps each
    // 10-byte row unpadded.
    std::vector<unsigned char> alpha(40);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha.data());
    // The uploaded alpha equals the first byte of each two-byte texel in image.
    for (size_t i = 0; i < alpha.size(); ++i) EXPECT_EQ(alpha[i], f->image[2 * i]) << name << i;
    glDeleteTextures(1, &texture);
  }
  // A font without an image gets a name and nothing else.
  FontPtr f = load(variant("format7.txf", [](std::vector<char>& b) { set_i32(b, 8, 7); }));
  ASSERT_TRUE(f);
  GLuint name = 0;
  glGenTextures(1, &name);
  // For an image-less font given a name, the call hands that same name back.
  EXPECT_EQ(texfont_establish_texture(f.get(), name, true), name);
  glDeleteTextures(1, &name);
}

}  // namespace

}  // namespace util_Graphics_tex_font_test
