#pragma once
// A small window with an OpenGL context for each test (needs a display).
#include <gtest/gtest.h>

#include "util/Graphics/Graphics.h"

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
