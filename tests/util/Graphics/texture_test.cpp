/*
 * Tests get_texture, which loads a PNG into a cached GL texture. It checks how padding to powers
 * of two and flipping lay out texels, and which GL formats palette, grey and RGB images get. It
 * also checks the parameters set at upload, how cache keys are built from the flags and from
 * whether a callback is given, and how failures are reported on stderr and kept out of the cache.
 * Texels are read back with glGetTexImage. ResourceTest collects items only the cache still holds
 * after each test, so one test's textures do not reach the next.
 */
#include "util/Graphics/Texture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "util/Graphics/resource_fixture.h"

namespace util_Graphics_texture_test {

namespace {

using Graphics::CachedTexture;
using Graphics::get_texture;

class TextureTest : public ResourceTest {
 protected:
  // Level 0 of the texture as bytes of the given format, rows bottom-up.
  std::vector<unsigned char> texels(GLuint obj, GLenum format, int channels) {
    // Binds the object, reads its level-0 size and fetches w * h * channels bytes, then resets the
    // binding to 0.
    glBindTexture(GL_TEXTURE_2D, obj);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> out(size_t(w) * size_t(h) * size_t(channels));
    // Alignment 1 keeps a 3-wide RGB row at 9 bytes; the default of 4 would pad it to 12 and
    // overrun out.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return out;
  }
  // Reads one parameter of a mip level, binding the object only for the query.
  GLint level_param(GLuint obj, GLint level, GLenum pname) {
    glBindTexture(GL_TEXTURE_2D, obj);
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
  }
  // Asks the cache for the key under which it holds this handle's item; a handle it does not hold
  // reads as "(not cached)".
  std::string key_of(const Graphics::CacheRef<CachedTexture>& t) {
    const std::string* key = Graphics::cache().find_key(t.ref);
    return key ? *key : std::string("(not cached)");
  }
};

// Texel of rgb_3x5.png at column i of file row j (row 0 is the top).
std::vector<unsigned char> rgb_3x5(int i, int j) {
  // Each channel is a different function of column and row, so a misplaced texel shows: column 2,
  // row 4 gives (21, 42, 174).
  return {(unsigned char)(10 * i + 1), (unsigned char)(10 * j + 2),
          (unsigned char)(200 - 7 * i - 3 * j)};
}

std::vector<unsigned char> rgb_at(const std::vector<unsigned char>& t, int width, int col,
                                  int row) {
  // Texels are three bytes and rows exactly width texels, matching what texels() reads at pack
  // alignment 1.
  const size_t at = (size_t(row) * size_t(width) + size_t(col)) * 3;
  return {t[at], t[at + 1], t[at + 2]};
}

TEST_F(TextureTest, PaddedFlippedRgbRepeatsLastColumnAndRow) {
  auto t = get_texture(graphics_data("rgb_3x5.png"), true, true);
  ASSERT_TRUE(t.ref);
  EXPECT_TRUE(t.ref->loaded);
  // size stays the image's 3x5, while tex_size is the padded 4x8, the next powers of two.
  EXPECT_EQ(t.ref->size, Vector2ui(3u, 5u));
  EXPECT_EQ(t.ref->tex_size, Vector2ui(4u, 8u));
  EXPECT_EQ(level_param(t.ref->obj, 0, GL_TEXTURE_WIDTH), 4);
  EXPECT_EQ(level_param(t.ref->obj, 0, GL_TEXTURE_HEIGHT), 8);
  EXPECT_EQ(level_param(t.ref->obj, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
  const auto tex = texels(t.ref->obj, GL_RGB, 3);
  // Flipped: the file's top row is the texture's first row.
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 4; ++col) {
      // Padding repeats the last real column and row: column 3 copies column 2, and rows 5 to 7
      // copy file row 4, hence the min.
      EXPECT_EQ(rgb_at(tex, 4, col, row), rgb_3x5(std::min(col, 2), std::min(row, 4)))
          << "column " << col << " row " << row;
    }
  }
}

TEST_F(TextureTest, UploadSettingsAndNothingLeftBound) {
  auto t = get_texture(graphics_data("rgb_3x5.png"), true, true);
  ASSERT_TRUE(t.ref);
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  // get_texture must leave no texture bound.
  EXPECT_EQ(bound, 0);
  glBindTexture(GL_TEXTURE_2D, t.ref->obj);
  GLint min = 0, mag = 0, mip = 0, wrap = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, &mip);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Expected: trilinear minification, linear magnification, mipmap generation on and repeat along
  // s.
  EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(mag, GL_LINEAR);
  EXPECT_EQ(mip, GL_TRUE);
  EXPECT_EQ(wrap, GL_REPEAT);
  // Mip levels were built at upload, down to 1x1.
  EXPECT_EQ(level_param(t.ref->obj, 3, GL_TEXTURE_WIDTH), 1);
  EXPECT_EQ(level_param(t.ref->obj, 3, GL_TEXTURE_HEIGHT), 1);
  // The unpack alignment set for the upload is put back.
  GLint align = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
  EXPECT_EQ(align, 4);
}

TEST_F(TextureTest, UnpaddedKeepsImageSizeUprightWithoutWarning) {
  testing::internal::CaptureStderr();
  auto t = get_texture(graphics_data("rgb_3x5.png"), false, false);
  const std::string messages = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(t.ref);
  // This driver has non-power-of-two textures, so nothing is said.
  EXPECT_EQ(messages, "");
  // Without padding the texture keeps the image's 3x5 size.
  EXPECT_EQ(t.ref->tex_size, Vector2ui(3u, 5u));
  const auto tex = texels(t.ref->obj, GL_RGB, 3);
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Not flipped, texture row 0 holds the file's bottom row, so row r is file row 4 - r.
      EXPECT_EQ(rgb_at(tex, 3, col, row), rgb_3x5(col, 4 - row)) << col << "," << row;
    }
  }
}

TEST_F(TextureTest, PaddedUnflippedRepeatsBottomRowIntoSpareRowsBelow) {
  auto t = get_texture(graphics_data("rgb_3x5.png"), true, false);
  ASSERT_TRUE(t.ref);
  const auto tex = texels(t.ref->obj, GL_RGB, 3);
  // The image stands upright in the last five rows; the three below repeat
  // its bottom row.
  for (int row = 0; row < 8; ++row) {
    // Rows 0 to 2 repeat file row 4; from row 3 up, row r is file row 7 - r, so row 3 is file row
    // 4 and row 7 is file row 0.
    const int file_row = row < 3 ? 4 : 7 - row;
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(rgb_at(tex, 4, col, row), rgb_3x5(std::min(col, 2), file_row)) << col << "," << row;
    }
  }
}

TEST_F(TextureTest, PaletteBecomesRgbaOnlyWithTransparency) {
  struct Case {
    const char* file;
    GLenum format;
    std::vector<unsigned char> rgba;  // bottom-up after flip=false: file row 1 first
  };
  const Case cases[] = {
      {"palette_trns.png", GL_RGBA, {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 128, 0, 255, 0, 0}},
      {"palette_plain.png",
       GL_RGB,
       {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255}},
  };
  // Read back as RGBA, the texture without transparency shows alpha 255 throughout; only the file
  // with transparency gets GL_RGBA and alpha values such as 0 and 128.
  for (const Case& c : cases) {
    auto t = get_texture(graphics_data(c.file), false, false);
    ASSERT_TRUE(t.ref) << c.file;
    EXPECT_EQ(level_param(t.ref->obj, 0, GL_TEXTURE_INTERNAL_FORMAT), GLint(c.format)) << c.file;
    EXPECT_EQ(texels(t.ref->obj, GL_RGBA, 4), c.rgba) << c.file;
  }
}

TEST_F(TextureTest, GreyStaysLuminanceWithUnscaledSamples) {
  // 16 bits: the high bytes. 4 bits: one byte a sample, not scaled up.
  auto deep = get_texture(graphics_data("grey16_2x2.png"), false, true);
  ASSERT_TRUE(deep.ref);
  EXPECT_EQ(level_param(deep.ref->obj, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE);
  EXPECT_EQ(texels(deep.ref->obj, GL_LUMINANCE, 1), (std::vector<unsigned char>{40, 140, 90, 190}));
  auto shallow = get_texture(graphics_data("grey4_4x1.png"), false, false);
  ASSERT_TRUE(shallow.ref);
  EXPECT_EQ(level_param(shallow.ref->obj, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE);
  // 4-bit samples stay 0 to 15 rather than being widened to 0 to 255.
  EXPECT_EQ(texels(shallow.ref->obj, GL_LUMINANCE, 1), (std::vector<unsigned char>{0, 5, 10, 15}));
}

// Call counters, read by the cache-key test to tell which callback ran.
int calls_a = 0;
int calls_b = 0;
bool callback_a(uint32_t&, uint32_t&, uint8_t*&, GLint&, GLenum&) {
  ++calls_a;
  return true;
}
bool callback_b(uint32_t&, uint32_t&, uint8_t*&, GLint&, GLenum&) {
  ++calls_b;
  return true;
}
// Returning false makes the load fail, as the failure test expects.
bool refuse(uint32_t&, uint32_t&, uint8_t*&, GLint&, GLenum&) { return false; }

// Turns grey into an RGB buffer of its own: (g, 255 - g, 7).
bool grey_to_rgb(uint32_t& w, uint32_t& h, uint8_t*& pixels, GLint& internal_format,
                 GLenum& format) {
  // Only grey is converted; any other format returns false and so fails the load.
  if (format != GL_LUMINANCE) return false;
  uint8_t* rgb = new uint8_t[size_t(w) * h * 3];
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    rgb[3 * i] = pixels[i];
    rgb[3 * i + 1] = uint8_t(255 - pixels[i]);
    rgb[3 * i + 2] = 7;
  }
  // The callback frees the buffer it was given and returns its own through pixels, with both
  // formats changed to match the new layout.
  delete[] pixels;
  pixels = rgb;
  internal_format = GL_RGB;
  format = GL_RGB;
  return true;
}

TEST_F(TextureTest, KeysNameFlagsAndCallbackPresenceOnly) {
  const std::string file = graphics_data("rgb_3x5.png");
  auto plain = get_texture(file, false, false);
  auto all = get_texture(file, true, true, callback_a);
  auto pad_only = get_texture(file, true, false);
  // Keys are "texture:", then P or p for padding, F or f for flipping, 1 or 0 for whether a
  // callback was given, then the path.
  EXPECT_EQ(key_of(plain), "texture:pf:0:" + file);
  EXPECT_EQ(key_of(all), "texture:PF:1:" + file);
  EXPECT_EQ(key_of(pad_only), "texture:Pf:0:" + file);

  // callback_a also ran for the all-flags texture above, so the counters are reset first.
  calls_a = calls_b = 0;
  auto first = get_texture(file, false, true, callback_a);
  auto second = get_texture(file, false, true, callback_b);
  // Same flags and some callback give the same key, so the second call gets the cached texture and
  // callback_b never runs: which callback it is does not enter the key.
  EXPECT_EQ(first.ref, second.ref);
  EXPECT_EQ(calls_a, 1);
  EXPECT_EQ(calls_b, 0);
  EXPECT_EQ(first.ref->refcount, 3);  // two handles and the cache
}

TEST_F(TextureTest, CallbackMayReplaceBufferAndFormat) {
  auto t = get_texture(graphics_data("grey4_4x1.png"), false, false, grey_to_rgb);
  ASSERT_TRUE(t.ref);
  EXPECT_EQ(level_param(t.ref->obj, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
  // Each grey sample g becomes (g, 255 - g, 7): 5 gives 5, 250, 7.
  EXPECT_EQ(texels(t.ref->obj, GL_RGB, 3),
            (std::vector<unsigned char>{0, 255, 7, 5, 250, 7, 10, 245, 7, 15, 240, 7}));
}

TEST_F(TextureTest, FailuresAreReportedAndNotCached) {
  const std::string missing = graphics_data("no_such_image.png");
  const std::string png = graphics_data("rgb_3x5.png");
  const std::string upper = write_temp("upper_case.PNG", read_bytes(png));
  std::vector<char> cut = read_bytes(png);
  cut.resize(cut.size() - 30);
  const std::string truncated = write_temp("truncated.png", cut);
  struct Case {
    std::string file;
    Graphics::PixelCallback callback;
    std::string messages;
  };
  // Type comes from the ending: no ending or .gif is unknown, .jpg and .JPEG stop at the missing
  // jpeg support before any file is opened, and the refusing callback fails after decoding.
  const Case cases[] = {
      {missing, nullptr, "  cannot open file.\nTexture loading failed for " + missing + ".\n"},
      {"textures/noext", nullptr,
       "  unknown image type.\nTexture loading failed for textures/noext.\n"},
      {"a.gif", nullptr, "  unknown image type.\nTexture loading failed for a.gif.\n"},
      {"photo.jpg", nullptr,
       "Not compiled with jpeg support.\nTexture loading failed for photo.jpg.\n"},
      {"photo.JPEG", nullptr,
       "Not compiled with jpeg support.\nTexture loading failed for photo.JPEG.\n"},
      {png, refuse, "  error processing " + png + ".\nTexture loading failed for " + png + ".\n"},
  };
  for (const Case& c : cases) {
    // Each case runs twice; identical messages and an empty handle both times show that a failure
    // leaves nothing cached to hit.
    for (int attempt = 0; attempt < 2; ++attempt) {
      testing::internal::CaptureStderr();
      auto t = get_texture(c.file, false, false, c.callback);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages) << c.file << " " << attempt;
      EXPECT_FALSE(t.ref);
    }
  }
  // The PNG refused by its callback has no entry under its "pf:1" key.
  EXPECT_EQ(Graphics::cache().get("texture:pf:1:" + png), nullptr);

  // A library error ends the load cleanly.
  testing::internal::CaptureStderr();
  auto t = get_texture(truncated, false, false);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(t.ref);
  // Only the loader's own two lines are matched; other output around them is allowed.
  EXPECT_NE(messages.find("  png interal error.\nTexture loading failed for " + truncated + ".\n"),
            std::string::npos)
      << messages;

  // Any case of the ending reads as PNG.
  EXPECT_TRUE(get_texture(upper, false, false).ref);
}

TEST_F(TextureTest, AbsurdSizeIsRefusedBeforeAnyBuffer) {
  const std::string file = graphics_data("huge_header.png");
  // With and without padding, the 60000 x 60000 header is refused with its size in the message and
  // no texture.
  for (bool pad : {false, true}) {
    testing::internal::CaptureStderr();
    auto t = get_texture(file, pad, false);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(t.ref);
    EXPECT_EQ(messages,
              "  image too large (60000 x 60000).\nTexture loading failed for " + file + ".\n");
  }
}

TEST_F(TextureTest, KeyHeldByAnotherClassGivesEmptyHandle) {
  const std::string file = graphics_data("rgb_3x5.png");
  const std::string key = "texture:pf:0:" + file;
  // Puts an item of another class under the exact key that get_texture(file, false, false) will
  // use.
  auto* other = new ForeignItem(Graphics::FONT_ID);
  Graphics::cache().add(key, other);
  testing::internal::CaptureStderr();
  // The lookup finds the key but an item of the wrong class, so it reports that and returns an
  // empty handle instead of loading.
  auto t = get_texture(file, false, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Item with key '" + key + "' isn't a texture.\n");
  EXPECT_FALSE(t.ref);
}

}  // namespace

}  // namespace util_Graphics_texture_test
