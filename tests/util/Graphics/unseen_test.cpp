/*
 * Checks that drawing inside Graphics::draw_unseen, clears included, leaves the window's back
 * buffer unchanged, except for drawing done while a Graphics::SeenDrawing guard lives.
 * Graphics::drawing_unseen reports which case applies. Pixels are read back after glFinish.
 */
#include "util/Graphics/Unseen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include "util/Graphics/window_fixture.h"

namespace util_Graphics_unseen_test {

namespace {

class UnseenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Draws into the window's own back buffer so that back_buffer_pixel reads what was drawn, over
    // the full 64 x 48 window.
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, 64, 48);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    // The green clear is the baseline that unseen drawing must leave in place.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

// Draws a full-height quad in clip coordinates. With the 64-pixel viewport, x from -1 to 0 covers
// columns 0 to 31, so pixel 8 falls inside it and pixel 56 does not.
void fill(float r, float g, float b, float x0, float x1) {
  glColor3f(r, g, b);
  glBegin(GL_QUADS);
  glVertex2f(x0, -1.0f);
  glVertex2f(x1, -1.0f);
  glVertex2f(x1, 1.0f);
  glVertex2f(x0, 1.0f);
  glEnd();
}

// Unseen drawing (clears included) leaves every pixel; a bake inside it
// reaches its target, and what follows the bake is unseen again.
TEST_F(UnseenTest, DrawsNothingButWhatIsBakedSeen) {
  bool inside = false;
  Graphics::draw_unseen([&] {
    inside = Graphics::drawing_unseen();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fill(1.0f, 0.0f, 0.0f, -1.0f, 1.0f);
    {
      const Graphics::SeenDrawing seen;
      EXPECT_FALSE(Graphics::drawing_unseen());
      fill(0.0f, 0.0f, 1.0f, -1.0f, 0.0f);
    }
    EXPECT_TRUE(Graphics::drawing_unseen());
    fill(1.0f, 1.0f, 1.0f, -1.0f, 1.0f);
  });
  EXPECT_TRUE(inside);
  EXPECT_FALSE(Graphics::drawing_unseen());
  glFinish();
  // Only the guarded blue left half shows. The red clear and the red and white fills leave the
  // right half green.
  EXPECT_EQ(back_buffer_pixel(8, 24), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(back_buffer_pixel(56, 24), (std::array<int, 3>{0, 255, 0}));

  // Afterwards drawing is seen again, and a guard outside does nothing.
  {
    const Graphics::SeenDrawing seen;
    fill(1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  }
  fill(1.0f, 1.0f, 1.0f, -1.0f, 0.0f);
  glFinish();
  // Outside draw_unseen, both fills show, with or without the guard.
  EXPECT_EQ(back_buffer_pixel(56, 24), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(back_buffer_pixel(8, 24), (std::array<int, 3>{255, 255, 255}));
}

}  // namespace

}  // namespace util_Graphics_unseen_test
