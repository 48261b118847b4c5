/*
 * Test base class that sets a 64x48 viewport with an orthographic projection of one unit per
 * pixel, y growing upward, and clears to opaque black; pixel returns the RGB of one back-buffer
 * pixel with alpha dropped, and any_lit reports whether any pixel of the whole view has a nonzero
 * colour channel.
 */
#pragma once
// The sprite drawing tests' window: pixel units, y up, black.
#include <GL/gl.h>

#include <vector>

#include "util/Graphics/resource_fixture.h"

class PixelViewTest : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    glViewport(0, 0, 64, 48);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 48, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    clear();
  }
  static void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  static std::vector<int> pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  static bool any_lit() {
    std::vector<unsigned char> px(64 * 48 * 4);
    glReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (size_t i = 0; i < px.size(); i += 4)
      if (px[i] || px[i + 1] || px[i + 2]) return true;
    return false;
  }
};
