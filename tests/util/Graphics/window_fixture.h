#pragma once
// Windows with an OpenGL context for the drawing tests (need a display): a
// fresh one for each test, or one kept for the process; and pixels read back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/config.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

// Starts the framebuffers as the program does: init, then what the first
// pictures need, which the program makes behind its black frames (a
// multisampled output among it), so that the output is the one the
// screens draw into from then on.
inline bool start_framebuffers() {
  if (!Framebuffer::init()) return false;
  while (Framebuffer::first_frames_step()) {
  }
  return true;
}

// Has the driver refuse the multisampled output while its pieces are made
// (the window is wider than a target may be); what the start-up said.
inline std::string refuse_multisampled_output() {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  const int width = Graphics::screen_x;
  Graphics::screen_x = max_size + 1;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10 && Framebuffer::first_frames_step(); ++i) {
  }
  const std::string messages = testing::internal::GetCapturedStderr();
  Graphics::screen_x = width;
  return messages;
}

// A small window made for each test and closed after it.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Graphics::screen_x = 64;
    Graphics::screen_y = 48;
    Graphics::fullscreen = false;
    ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
  }
  void TearDown() override { Graphics::deinit(); }
};

// Opens the window on the first call and keeps it, with its context, for the
// whole process: the drawing code keeps its programs in statics. There is no
// multisampling, so the output target is the window itself; the framebuffers
// are made. After a failure the next call tries again.
inline ::testing::AssertionResult open_process_window() {
  static bool up = false;
  if (up) return ::testing::AssertionSuccess();
  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  Graphics::fullscreen = false;
  if (!Graphics::init(Graphics::GRAPHICS_STENCIL))
    return ::testing::AssertionFailure() << "no 64 x 48 window";
  window_aa_samples = 0;
  if (!Framebuffer::init()) return ::testing::AssertionFailure() << "no framebuffers";
  up = true;
  return ::testing::AssertionSuccess();
}

// A pixel of the window's back buffer, (0, 0) at the lower left, whatever
// framebuffer is bound for drawing.
inline std::array<int, 3> back_buffer_pixel(int x, int y) {
  unsigned char px[4] = {0, 0, 0, 0};
  GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2]};
}

// The fixture of tests drawing into the process window.
class ProcessWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(open_process_window()); }
  static std::array<int, 3> pixel(int x, int y) { return back_buffer_pixel(x, y); }
};

// Expects a colour within tolerance.
#define EXPECT_RGB(px, r, g, b, tol)       \
  do {                                     \
    const auto _p = (px);                  \
    EXPECT_NEAR(_p[0], (r), (tol)) << "r"; \
    EXPECT_NEAR(_p[1], (g), (tol)) << "g"; \
    EXPECT_NEAR(_p[2], (b), (tol)) << "b"; \
  } while (0)
