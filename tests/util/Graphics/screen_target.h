#pragma once
// An off-screen target of a real window's size, for tests that read text
// back at the size a player sees it. While it lives the window size that the
// drawing code reads (Graphics::screen_x, screen_y) is the target's, so that
// texts typeset meanwhile are baked for it; the old size is put back after.
// Pictures are drawn in the standard view: x from -aspect to aspect, y from
// -1 (bottom) to 1 (top).
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

class ScreenTarget {
 public:
  explicit ScreenTarget(int w = 1280, int h = 720)
      : w_(w), h_(h), old_x_(Graphics::screen_x), old_y_(Graphics::screen_y) {
    Graphics::screen_x = w;
    Graphics::screen_y = h;
    fb_ = std::make_unique<Framebuffer::FB>(Framebuffer::FB_NEED_ALPHA, 0, nullptr);
  }
  ~ScreenTarget() {
    fb_.reset();
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Graphics::screen_x = old_x_;
    Graphics::screen_y = old_y_;
    glViewport(0, 0, old_x_, old_y_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  ScreenTarget(const ScreenTarget&) = delete;
  ScreenTarget& operator=(const ScreenTarget&) = delete;

  double aspect() const { return double(w_) / double(h_); }

  // Binds the target, clears it to the colour and sets up the standard view
  // (baking a sprite binds the window: call this after typesetting).
  void begin(float r, float g, float b) const {
    fb_->bind();
    glViewport(0, 0, w_, h_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-aspect(), aspect(), -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  // Reads the picture back; afterwards lum() answers for it.
  void read() {
    namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;
    pixels_.assign(size_t(w_) * size_t(h_) * 4, 0);
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, fb_->fb);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }

  // Pixel column and row (row 0 at the bottom) of a point of the view.
  int px(double x) const { return std::clamp(int((x / aspect() + 1.0) * 0.5 * w_), 0, w_ - 1); }
  int py(double y) const { return std::clamp(int((y + 1.0) * 0.5 * h_), 0, h_ - 1); }

  // Mean of the three channels of a pixel read, 0 to 255.
  int lum(int x, int y) const {
    const unsigned char* p = &pixels_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  }

  // The red, green and blue of a pixel read.
  std::array<int, 3> rgb(int x, int y) const {
    const unsigned char* p = &pixels_[(size_t(y) * size_t(w_) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }

  // The runs of pixel rows, from the top of the view area down, that hold
  // at least one pixel for which ink(lum) holds, within the columns of the
  // area: the lines of a text. Pairs of first and last row, counted down
  // from the area's top.
  std::vector<std::pair<int, int>> ink_runs(double x0, double y0, double x1, double y1,
                                            const std::function<bool(int)>& ink) const {
    std::vector<std::pair<int, int>> runs;
    const int c0 = px(x0), c1 = px(x1), top = py(y1), bottom = py(y0);
    bool in = false;
    for (int r = top; r >= bottom; --r) {
      bool any = false;
      for (int c = c0; c <= c1 && !any; ++c) any = ink(lum(c, r));
      const int down = top - r;
      if (any && !in) runs.push_back({down, down});
      if (any) runs.back().second = down;
      in = any;
    }
    return runs;
  }

  // Ink pixels (lum at least ink_min) in the pixel columns c0..c1 and rows
  // r0..r1, and the pixels gap to the left, right, above and below each of
  // them that are not ink: how many there are and their summed lum. Their
  // mean is the ground a text stands out from.
  struct GroundBesideInk {
    long letters = 0, beside = 0, sum = 0;
  };
  GroundBesideInk ground_beside_ink(int c0, int c1, int r0, int r1, int ink_min, int gap) const {
    GroundBesideInk g;
    const auto ink = [&](int x, int y) { return lum(x, y) >= ink_min; };
    for (int y = r0; y <= r1; ++y)
      for (int x = c0; x <= c1; ++x) {
        if (!ink(x, y)) continue;
        ++g.letters;
        for (auto [dx, dy] : {std::pair{gap, 0}, {-gap, 0}, {0, gap}, {0, -gap}})
          if (!ink(x + dx, y + dy)) {
            ++g.beside;
            g.sum += lum(x + dx, y + dy);
          }
      }
    return g;
  }

 private:
  int w_, h_, old_x_, old_y_;
  std::unique_ptr<Framebuffer::FB> fb_;
  std::vector<unsigned char> pixels_;
};
