#pragma once
// The developer screens drawn under Xvfb: a 64 x 48 window without
// multisampling kept for the process, and pixels read back from it.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

#include "core/config.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"
#include "world/screens/screens_fixture.h"

class ScreensGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool up = false;
    if (!up) {
      Graphics::screen_x = 64;
      Graphics::screen_y = 48;
      Graphics::fullscreen = false;
      ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
      window_aa_samples = 0;
      ASSERT_TRUE(Framebuffer::init());
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      up = true;
    }
    screens_process_setup();
  }

  static std::array<int, 3> pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  // The window pixel under a point of the screen view (-4/3..4/3, -1..1).
  static std::array<int, 3> at_view(double x, double y) {
    return pixel(int((x / (64.0 / 48.0) + 1.0) * 32.0), int((y + 1.0) * 24.0));
  }
};

#define EXPECT_RGB(px, r, g, b, tol)       \
  do {                                     \
    const auto _p = (px);                  \
    EXPECT_NEAR(_p[0], (r), (tol)) << "r"; \
    EXPECT_NEAR(_p[1], (g), (tol)) << "g"; \
    EXPECT_NEAR(_p[2], (b), (tol)) << "b"; \
  } while (0)
