/*
 * Tests the Graphics context lifecycle through init, deinit and on_init. Work queued with on_init
 * runs in queue order after the first successful init, with the context already made, and never
 * again on later inits. A failed init leaves no window and SDL video shut down, and keeps the
 * queue for the retry. Requested sizes come from the screen_x, screen_y and fullscreen globals.
 * gl_errors drains and labels pending GL errors.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "captured_output.h"
#include "util/Graphics/Graphics.h"

namespace util_Graphics_graphics_context_test {

namespace {

// Points at the running test's list. record writes through it, so each test sets it before
// queueing work.
std::vector<int>* calls = nullptr;

void record(void* arg) {
  // Work on the list runs with the context made.
  EXPECT_TRUE(Graphics::initialized());
  calls->push_back(*static_cast<int*>(arg));
}

// Sets a 64x48 windowed request in the globals that init reads.
void set_small_window() {
  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  Graphics::fullscreen = false;
}

TEST(GraphicsContext, OpensWindowAndRunsQueuedWorkOnceInOrder) {
  std::vector<int> seen;
  calls = &seen;
  int a = 1, b = 2;
  Graphics::on_init(record, &a);
  Graphics::on_init(record, &b);
  EXPECT_FALSE(Graphics::initialized());
  EXPECT_TRUE(seen.empty());

  set_small_window();
  // With GRAPHICS_STENCIL the context is asked for a stencil buffer, and the check below expects 8
  // bits. Both queued callbacks have run by the time init returns, in the order they were queued.
  ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL | Graphics::GRAPHICS_VSYNC));
  EXPECT_TRUE(Graphics::initialized());
  ASSERT_NE(Graphics::window, nullptr);
  ASSERT_NE(Graphics::context, nullptr);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  int w = 0, h = 0;
  SDL_GetWindowSize(Graphics::window, &w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  int stencil = 0;
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  EXPECT_EQ(stencil, 8);

  // A later start runs nothing again.
  Graphics::deinit();
  EXPECT_FALSE(Graphics::initialized());
  EXPECT_EQ(Graphics::window, nullptr);
  // seen stays at two entries: queued work ran only on the first successful init. Calling deinit a
  // second time on a closed context is harmless.
  ASSERT_TRUE(Graphics::init(0));
  EXPECT_EQ(seen.size(), 2u);
  Graphics::deinit();
  Graphics::deinit();  // twice does nothing
}

TEST(GraphicsContext, FailedStartLeavesNothingAndTheRetryRunsQueuedWork) {
  std::vector<int> seen;
  calls = &seen;
  int a = 7;
  Graphics::on_init(record, &a);
  // The old value is saved so it can be restored. A driver name that does not exist makes video
  // initialisation fail.
  std::string old = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Graphics::init(Graphics::GRAPHICS_STENCIL));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Could not init video: ", 0), 0u) << err;
  EXPECT_FALSE(Graphics::initialized());
  EXPECT_EQ(Graphics::window, nullptr);
  EXPECT_TRUE(seen.empty());
  // Zero means the failed init left the SDL video subsystem shut down again.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

  if (old.empty()) {
    unsetenv("SDL_VIDEODRIVER");
  } else {
    setenv("SDL_VIDEODRIVER", old.c_str(), 1);
  }
  set_small_window();
  ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_STENCIL));
  // The callback queued before the failure was kept and runs on this retry.
  EXPECT_EQ(seen, (std::vector<int>{7}));
  Graphics::deinit();
}

TEST(GraphicsContext, ReportsPendingGlErrorsWithTheirLabel) {
  set_small_window();
  ASSERT_TRUE(Graphics::init(0));
  // 0x1234 is not a valid capability, so glEnable raises GL_INVALID_ENUM, reported as 1280. The
  // second gl_errors prints nothing because the first one already drained the error.
  glEnable(0x1234);  // INVALID_ENUM
  testing::internal::CaptureStderr();
  Graphics::gl_errors("here");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "(in here) OpenGL error #1280: INVALID_ENUM\n");
  testing::internal::CaptureStderr();
  Graphics::gl_errors("again");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Graphics::deinit();
}

// What the video driver's probing may print when no Wayland session is
// around is not ours: the rest of the captured text is.
std::string without_wayland_probe(const std::string& err) {
  const std::string probe = "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n";
  std::string out = err;
  // Each found copy is erased, and the condition searches again, until none remain.
  for (size_t at; (at = out.find(probe)) != std::string::npos;) out.erase(at, probe.size());
  return out;
}

// A full-screen window takes the display's mode (Xvfb has one), so it comes
// at another size than asked.
TEST(GraphicsContext, GrantedSizeIsAdoptedOrAccepted) {
  // Both runs print the same mismatch line. By default init adopts the granted mode into screen_x
  // and screen_y. With GRAPHICS_ACCEPT_SIZE the requested 64x48 is kept. The test skips when the
  // display mode happens to equal the request.
  SDL_DisplayMode mode;
  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  Graphics::fullscreen = true;
  std::string err;
  {
    CapturedOutput captured(CapturedOutput::Stderr);
    ASSERT_TRUE(Graphics::init(0));
    // The text is read inside the scope, while CapturedOutput still holds the capture.
    err = without_wayland_probe(captured.text());
  }
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
  if (mode.w == 64 && mode.h == 48) GTEST_SKIP() << "display mode matches the request";
  const std::string mismatch = "Asked for a screen of size 64x48; got one of size " +
                               std::to_string(mode.w) + "x" + std::to_string(mode.h) + ".\n";
  EXPECT_EQ(err, mismatch);
  EXPECT_EQ(Graphics::screen_x, mode.w);
  EXPECT_EQ(Graphics::screen_y, mode.h);
  int w = 0, h = 0;
  SDL_GetWindowSize(Graphics::window, &w, &h);
  EXPECT_EQ(w, mode.w);
  EXPECT_EQ(h, mode.h);
  Graphics::deinit();

  Graphics::screen_x = 64;
  Graphics::screen_y = 48;
  {
    CapturedOutput captured(CapturedOutput::Stderr);
    ASSERT_TRUE(Graphics::init(Graphics::GRAPHICS_ACCEPT_SIZE));
    err = without_wayland_probe(captured.text());
  }
  EXPECT_EQ(err, mismatch);
  EXPECT_EQ(Graphics::screen_x, 64);
  EXPECT_EQ(Graphics::screen_y, 48);
  Graphics::deinit();
  // Fullscreen is reset so later tests ask for a window again.
  Graphics::fullscreen = false;
}

}  // namespace

}  // namespace util_Graphics_graphics_context_test
