/*
 * Exercises GLTexture and ScopedTextureBinding against the live GL context that WindowTest
 * provides, reading results straight back from GL. The helpers query GL state without disturbing
 * it. bound_on restores the active unit it changes. level_param, tex_param and level_pixels bind
 * the texture on unit 0 only inside a ScopedTextureBinding. The tests cover state restoration by
 * every set overload, upload layout and defaults, the order of the parameter callback, zeroed fill
 * buffers, the full mip chain, and deletion of replaced or cleared textures.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "util/Graphics/GLTexture.h"
#include "util/Graphics/window_fixture.h"

namespace util_Graphics_gl_texture_test {

namespace {

using Pixels = GLTexture::Pixels;

// Reads what is bound to GL_TEXTURE_2D on a given unit. The active unit is read first and restored
// last, so probing several units mid-test leaves the state the tests compare unchanged.
GLuint bound_on(GLenum unit) {
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glActiveTexture(unit);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glActiveTexture(GLenum(active));
  return GLuint(bound);
}

GLenum active_unit() {
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  return GLenum(active);
}

// The texture is bound only for the query. v starts at -1, so a query that writes nothing reads as
// -1 rather than a plausible 0.
GLint level_param(GLuint name, GLint level, GLenum pname) {
  const ScopedTextureBinding bind(GL_TEXTURE0, name);
  GLint v = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &v);
  return v;
}

GLint tex_param(GLuint name, GLenum pname) {
  const ScopedTextureBinding bind(GL_TEXTURE0, name);
  GLint v = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
  return v;
}

// glGetTexImage writes the whole level into out, so count must be at least that level's width
// times height.
Pixels level_pixels(GLuint name, GLint level, size_t count) {
  const ScopedTextureBinding bind(GL_TEXTURE0, name);
  Pixels out(count);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// Parameter callback that sets nothing, so the texture keeps GLTexture's defaults.
void no_params() {}

class GLTextureTest : public WindowTest {};

// Different textures are bound on units 0 and 2, with unit 2 left active. After each of the three
// set overloads, the active unit and both bindings must match what was there before, and the label
// names the overload that failed.
TEST_F(GLTextureTest, EverySetLeavesActiveUnitAndBindingsAsFound) {
  GLuint others[2];
  glGenTextures(2, others);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, others[0]);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, others[1]);

  GLTexture t;
  // 4x2 is 8 pixels, matching Pixels(8) in the first overload.
  const Vector2ui size(4u, 2u);
  const std::vector<std::pair<const char*, std::function<void()>>> sets = {
      {"pixels", [&] { t.set(size, Pixels(8), no_params); }},
      {"fill",
       [&] {
         t.set(
             size, [](const Vector2ui&, Pixels&) {}, no_params);
       }},
      {"levels",
       [&] {
         t.set(
             size, [](uint32_t, const Vector2ui&, Pixels&) {}, no_params);
       }},
  };
  for (const auto& [what, set] : sets) {
    set();
    EXPECT_NE(t.name, 0u) << what;
    EXPECT_EQ(active_unit(), GLenum(GL_TEXTURE2)) << what;
    EXPECT_EQ(bound_on(GL_TEXTURE0), others[0]) << what;
    EXPECT_EQ(bound_on(GL_TEXTURE2), others[1]) << what;
  }
  glDeleteTextures(2, others);
}

TEST_F(GLTextureTest, PixelsUploadAsRgbaRowsFromTZero) {
  // The first three values are the first row. Readback returns rows in the same order, so
  // element-by-element equality shows rows are uploaded unflipped.
  const Pixels data = {Vector4ub(1, 2, 3, 4),     Vector4ub(5, 6, 7, 8),
                       Vector4ub(9, 10, 11, 12),  Vector4ub(13, 14, 15, 16),
                       Vector4ub(17, 18, 19, 20), Vector4ub(21, 22, 23, 24)};
  GLTexture t(Vector2ui(3u, 2u), data, no_params);
  EXPECT_EQ(t.size, Vector2ui(3u, 2u));
  EXPECT_EQ(level_param(t.name, 0, GL_TEXTURE_WIDTH), 3);
  EXPECT_EQ(level_param(t.name, 0, GL_TEXTURE_HEIGHT), 2);
  EXPECT_EQ(level_param(t.name, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
  const Pixels back = level_pixels(t.name, 0, 6);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(back[i], data[i]) << i;
  // Defaults: clamped, nearest.
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

// seen == t.name shows the callback runs with the new texture bound. WRAP_S and MIN_FILTER take
// the callback's values while WRAP_T keeps the clamp default, which shows the defaults are applied
// before the callback, not after.
TEST_F(GLTextureTest, ParameterFunctionRunsAfterDefaultsOnTheNewTexture) {
  GLuint seen = 0;
  GLTexture t(
      Vector2ui(2u, 2u), [](const Vector2ui&, Pixels&) {},
      [&] {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        seen = GLuint(bound);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      });
  EXPECT_EQ(seen, t.name);
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(tex_param(t.name, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

// 5x3 gives 15 pixels. Index 14 is the last one (x=4, y=2), and reading it back shows that what
// the callback writes is what gets uploaded.
TEST_F(GLTextureTest, FillFunctionGetsZeroedBufferOfExactSize) {
  size_t count = 0;
  bool zero = false;
  GLTexture t(
      Vector2ui(5u, 3u),
      [&](const Vector2ui& size, Pixels& data) {
        count = data.size();
        zero = true;
        for (const Vector4ub& p : data) zero = zero && p == Vector4ub(0, 0, 0, 0);
        EXPECT_EQ(size, Vector2ui(5u, 3u));
        data[14] = Vector4ub(200, 100, 50, 25);
      },
      no_params);
  EXPECT_EQ(count, 15u);
  EXPECT_TRUE(zero);
  EXPECT_EQ(level_pixels(t.name, 0, 15)[14], Vector4ub(200, 100, 50, 25));
}

// Each level halves both sides, rounding down but never below 1: 256x32 goes to 16x2, then 8x1,
// 4x1, 2x1, 1x1, nine levels in all. A 1x1 texture has only level 0, and 4x1 has three levels.
TEST_F(GLTextureTest, LevelFunctionFillsEveryMipLevelDownToOneByOne) {
  struct Case {
    Vector2ui size;
    std::vector<Vector2ui> levels;
  };
  const Case cases[] = {
      {Vector2ui(256u, 32u),
       {Vector2ui(256u, 32u), Vector2ui(128u, 16u), Vector2ui(64u, 8u), Vector2ui(32u, 4u),
        Vector2ui(16u, 2u), Vector2ui(8u, 1u), Vector2ui(4u, 1u), Vector2ui(2u, 1u),
        Vector2ui(1u, 1u)}},
      {Vector2ui(1u, 1u), {Vector2ui(1u, 1u)}},
      {Vector2ui(4u, 1u), {Vector2ui(4u, 1u), Vector2ui(2u, 1u), Vector2ui(1u, 1u)}},
  };
  for (const Case& c : cases) {
    std::vector<Vector2ui> seen;
    bool all_zero_and_sized = true;
    GLTexture t(
        c.size,
        [&](uint32_t level, const Vector2ui& size, Pixels& data) {
          // Levels must arrive in order 0, 1, 2 and so on, one call each.
          EXPECT_EQ(level, seen.size());
          seen.push_back(size);
          all_zero_and_sized = all_zero_and_sized && data.size() == size_t(size.x) * size.y;
          for (Vector4ub& p : data) {
            all_zero_and_sized = all_zero_and_sized && p == Vector4ub(0, 0, 0, 0);
            // level*10 tags each level's pixels so readback can tell levels apart. The highest
            // here is 8*10 = 80, which fits in a byte.
            p = Vector4ub(uint8_t(level * 10), 1, 2, 3);
          }
        },
        no_params);
    ASSERT_EQ(seen.size(), c.levels.size());
    EXPECT_TRUE(all_zero_and_sized);
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i], c.levels[i]) << i;
      // Read back from GL: each level has its size and its own pixels.
      EXPECT_EQ(level_param(t.name, GLint(i), GL_TEXTURE_WIDTH), GLint(c.levels[i].x));
      EXPECT_EQ(level_param(t.name, GLint(i), GL_TEXTURE_HEIGHT), GLint(c.levels[i].y));
      const size_t n = size_t(c.levels[i].x) * c.levels[i].y;
      EXPECT_EQ(level_pixels(t.name, GLint(i), n).back(), Vector4ub(uint8_t(i * 10), 1, 2, 3));
    }
    // No level beyond the last.
    EXPECT_EQ(level_param(t.name, GLint(seen.size()), GL_TEXTURE_WIDTH), 0);
  }
}

// Replacing contents with set, and calling clear, both delete the previous GL name. clear zeroes
// name and size, and calling it again on an empty texture is harmless. The inner scope shows
// destruction deletes the texture too.
TEST_F(GLTextureTest, NewContentsAndClearDeleteTheOldTexture) {
  GLTexture t(Vector2ui(1u, 1u), Pixels(1), no_params);
  const GLuint first = t.name;
  ASSERT_TRUE(glIsTexture(first));
  t.set(Vector2ui(2u, 1u), Pixels(2), no_params);
  EXPECT_FALSE(glIsTexture(first));
  const GLuint second = t.name;
  EXPECT_TRUE(glIsTexture(second));
  t.clear();
  EXPECT_FALSE(glIsTexture(second));
  EXPECT_EQ(t.name, 0u);
  EXPECT_EQ(t.size, Vector2ui(0u, 0u));
  t.clear();  // empty: nothing happens
  EXPECT_EQ(t.name, 0u);
  {
    GLTexture scoped(Vector2ui(1u, 1u), Pixels(1), no_params);
    ASSERT_TRUE(glIsTexture(scoped.name));
    // Copying the name into t only records it for the check after the scope. t.name is set back to
    // 0 at the end, leaving t empty as it was after clear.
    t.name = scoped.name;  // only to remember it
  }
  EXPECT_FALSE(glIsTexture(t.name));
  t.name = 0;
}

// The binding goes onto the named unit without changing which unit is active. On exit it restores
// the previous texture on that unit (names[0] after the outer scope) but leaves the active unit
// wherever the scope moved it (GL_TEXTURE0). Nested scopes unwind in order.
TEST_F(GLTextureTest, ScopedBindingRestoresUnitAndPreviousTexture) {
  GLuint names[3];
  glGenTextures(3, names);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, names[0]);
  glActiveTexture(GL_TEXTURE3);
  {
    ScopedTextureBinding outer(GL_TEXTURE1, names[1]);
    EXPECT_EQ(active_unit(), GLenum(GL_TEXTURE3));
    EXPECT_EQ(bound_on(GL_TEXTURE1), names[1]);
    glActiveTexture(GL_TEXTURE0);  // the scope may move the active unit
    {
      ScopedTextureBinding inner(GL_TEXTURE1, names[2]);
      EXPECT_EQ(bound_on(GL_TEXTURE1), names[2]);
    }
    EXPECT_EQ(bound_on(GL_TEXTURE1), names[1]);
    EXPECT_EQ(active_unit(), GLenum(GL_TEXTURE0));
  }
  EXPECT_EQ(bound_on(GL_TEXTURE1), names[0]);
  EXPECT_EQ(active_unit(), GLenum(GL_TEXTURE0));
  glDeleteTextures(3, names);
}

}  // namespace

}  // namespace util_Graphics_gl_texture_test
