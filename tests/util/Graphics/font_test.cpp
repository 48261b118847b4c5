#include "util/Graphics/Font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "util/Graphics/TexFont.h"
#include "util/Graphics/resource_fixture.h"

namespace util_Graphics_font_test {

namespace {

using Graphics::CachedFont;
using Graphics::CacheRef;
using Graphics::get_font;

// The fixture font (tests/data/graphics/make_fixtures.py): ascent 3, descent
// 1, so a height of 16 pixels is 4 pixels a font unit. "A" is a solid 3x4
// block from one unit below the baseline with advance 4; "|" is 1x4 with
// advance 2.
class FontTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // Pixel units, y up, on a black window.
    glViewport(0, 0, Graphics::screen_x, Graphics::screen_y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, Graphics::screen_x, 0, Graphics::screen_y, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }

  CacheRef<CachedFont> font() {
    testing::internal::CaptureStderr();  // the fixture lacks most letters
    CacheRef<CachedFont> f = get_font(graphics_data("font_le0.txf"));
    testing::internal::GetCapturedStderr();
    return f;
  }

  // Red channel of the window, bottom row first.
  std::vector<unsigned char> picture() {
    std::vector<unsigned char> rgb(size_t(Graphics::screen_x) * Graphics::screen_y * 3);
    glReadPixels(0, 0, Graphics::screen_x, Graphics::screen_y, GL_RGB, GL_UNSIGNED_BYTE,
                 rgb.data());
    std::vector<unsigned char> red;
    for (size_t i = 0; i < rgb.size(); i += 3) red.push_back(rgb[i]);
    return red;
  }
  unsigned char at(const std::vector<unsigned char>& red, int x, int y) {
    return red[size_t(y) * Graphics::screen_x + size_t(x)];
  }
  void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

TEST_F(FontTest, DrawnTextCoversItsGlyphsAndNothingElse) {
  CacheRef<CachedFont> f = font();
  ASSERT_TRUE(f.ref);
  EXPECT_EQ(f.ref->scale, 0.25f);
  EXPECT_EQ(f.ref->baseline, 1.f);

  clear();
  f.ref->draw("A|", Vector2f(8.f, 8.f), 16.f);
  std::vector<unsigned char> red = picture();
  // "A" covers x 8-20 and "|" x 24-28 (the pen moved 16), both y 8-24: the
  // baseline lies one unit above y and the glyphs reach one unit below it.
  // (The mip-mapped upload resamples the 10-texel-wide image, so covered
  // texels are not quite full.)
  EXPECT_GT(at(red, 14, 16), 160);
  EXPECT_GT(at(red, 10, 9), 160);
  EXPECT_GT(at(red, 26, 16), 160);
  const int dark[][2] = {{22, 16}, {14, 4}, {14, 28}, {4, 16}, {32, 16}, {26, 27}};
  for (const auto& p : dark) EXPECT_EQ(at(red, p[0], p[1]), 0) << p[0] << "," << p[1];
  int lit = 0;
  for (int y = 0; y < Graphics::screen_y; ++y)
    for (int x = 0; x < Graphics::screen_x; ++x)
      if (at(red, x, y)) {
        ++lit;
        EXPECT_TRUE(x >= 8 && x < 28 && y >= 8 && y < 24) << x << "," << y;
      }
  EXPECT_GT(lit, 12 * 16);
  // The matrix and texturing are as they were.
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  EXPECT_EQ(m[12], 0.f);
  EXPECT_EQ(m[0], 1.f);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(FontTest, RightAndCentredTextEndAndCentreOnX) {
  CacheRef<CachedFont> f = font();
  ASSERT_TRUE(f.ref);
  // "A|" is 6 units, 24 pixels wide at height 16.
  EXPECT_EQ(f.ref->get_width("A|", 16.f), 24.f);
  EXPECT_EQ(f.ref->get_width("", 16.f), 0.f);
  EXPECT_EQ(f.ref->get_width("A\x1bM\x01\x02\x03|", 16.f), 24.f);

  clear();
  f.ref->draw("A|", Vector2f(20.f, 10.f), 16.f);
  const std::vector<unsigned char> left = picture();
  clear();
  f.ref->draw_right("A|", Vector2f(44.f, 10.f), 16.f);
  EXPECT_EQ(picture(), left);
  clear();
  f.ref->draw_centered("A|", Vector2f(32.f, 10.f), 16.f);
  EXPECT_EQ(picture(), left);
}

TEST_F(FontTest, FontIsReadOnceAndFailuresAreNotKept) {
  const std::string path = write_temp("cached.txf", read_bytes(graphics_data("font_le0.txf")));
  testing::internal::CaptureStderr();
  CacheRef<CachedFont> first = get_font(path);
  const std::string lacking = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first.ref);
  // Measuring the sample text at load reports the letters the font lacks.
  EXPECT_NE(lacking.find("texfont: tried to access unavailable font character \"C\" (67)\n"),
            std::string::npos)
      << lacking;
  EXPECT_EQ(lacking.find("\"A\""), std::string::npos) << lacking;
  std::remove(path.c_str());
  testing::internal::CaptureStderr();
  CacheRef<CachedFont> second = get_font(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(second.ref, first.ref);
  EXPECT_EQ(*Graphics::cache().find_key(first.ref), "font:" + path);

  const std::string later = write_temp("later.txf", {});
  std::remove(later.c_str());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(get_font(later).ref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error loading font '" + later + "'.\n");
  EXPECT_EQ(Graphics::cache().get("font:" + later), nullptr);
  write_temp("later.txf", read_bytes(graphics_data("font_be1.txf")));
  testing::internal::CaptureStderr();
  CacheRef<CachedFont> now = get_font(later);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(now.ref);
  EXPECT_NE(now.ref, first.ref);
  std::remove(later.c_str());
}

TEST_F(FontTest, KeyHeldByAnotherClassIsNotAFont) {
  Graphics::cache().add("font:taken.txf", new ForeignItem(Graphics::TEXTURE_ID));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(get_font("taken.txf").ref);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Item with key 'font:taken.txf' isn't a font.\n");
}

TEST_F(FontTest, TextureIsMipmappedAndFiltered) {
  CacheRef<CachedFont> f = font();
  ASSERT_TRUE(f.ref);
  ASSERT_NE(f.ref->font->texture, 0u);
  glBindTexture(GL_TEXTURE_2D, f.ref->font->texture);
  GLint min = 0, mag = 0, w1 = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
  EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(mag, GL_LINEAR);
  EXPECT_GT(w1, 0);  // level 1 exists
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

}  // namespace util_Graphics_font_test
