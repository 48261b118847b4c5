#pragma once
// The story screens' window: 64 x 48 pixels (aspect 4/3) without
// multisampling, so the output target resolves straight to the window, with
// framebuffers made and stand-in mesh fonts for the typesetter (every
// printable character a square, the space empty). The window and context
// live for the whole process.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "core/config.h"
#include "core/work_queue.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

class StoryTest : public ::testing::Test {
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
      up = true;
    }
    main_thread_id = SDL_ThreadID();
    static LoadableFont text_font(0, "blank_check", true), key_font(0, "control", true);
    if (!text_font.font) {
      auto text = std::make_unique<Scene::Font>();
      for (char c = 0x21; c <= 0x7E; ++c) text->add_art_glyph(c, "X\n");
      text->add_art_glyph(' ', "_\n");
      text_font.font = std::move(text);
      auto keys = std::make_unique<Scene::Font>();
      for (char c = 0x21; c <= 0x7E; ++c) keys->add_art_glyph(c, "X\n");
      keys->add_art_glyph(' ', "_\n");
      key_font.font = std::move(keys);
    }
    Framebuffer::output().bind();
    glViewport(0, 0, 64, 48);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // A window pixel, (0, 0) at the lower left.
  static std::array<int, 3> pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  // The window pixel under a point of the standard view (-4/3..4/3, -1..1).
  static std::array<int, 3> at(double x, double y) {
    return pixel(int((x / (4.0 / 3.0) + 1) * 32), int((y + 1) * 24));
  }
  static SDL_Event key(SDL_Keycode sym, SDL_Scancode code, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    return e;
  }
};

#define EXPECT_RGB(px, r, g, b, tol)       \
  do {                                     \
    const auto _p = (px);                  \
    EXPECT_NEAR(_p[0], (r), (tol)) << "r"; \
    EXPECT_NEAR(_p[1], (g), (tol)) << "g"; \
    EXPECT_NEAR(_p[2], (b), (tol)) << "b"; \
  } while (0)
