#pragma once
// The developer screens drawn under Xvfb into the process window, and pixels
// read back from it.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>

#include "audio/background_music.h"
#include "util/Graphics/window_fixture.h"
#include "world/screens/screens_fixture.h"

class ScreensGlTest : public ProcessWindowTest {
 protected:
  void SetUp() override {
    ProcessWindowTest::SetUp();
    if (HasFatalFailure()) return;
    static bool blending = false;
    if (!blending) {  // once, as the program sets it at start-up
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      blending = true;
    }
    screens_process_setup();
  }
  // The level menu's music loader posts to the main queue, which goes after
  // the last test: it stops (for good) before then.
  void TearDown() override { BackgroundMusic::stop(); }

  // The window pixel under a point of the screen view (-4/3..4/3, -1..1).
  static std::array<int, 3> at_view(double x, double y) {
    return pixel(int((x / (64.0 / 48.0) + 1.0) * 32.0), int((y + 1.0) * 24.0));
  }
};
