#pragma once
// The developer screens' window: 64 x 48 pixels (aspect 4/3) without
// multisampling, so the output target resolves straight to the window, with
// framebuffers made and stand-in mesh fonts (every printable character a
// square). Each test runs in an empty folder standing for the game data.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "core/config.h"
#include "core/work_queue.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

class ToolsGLTest : public ::testing::Test {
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
    for (LoadableFont* f : {&text_font, &key_font}) {
      if (f->font) continue;
      auto font = std::make_unique<Scene::Font>();
      for (char c = 0x21; c <= 0x7E; ++c) font->add_art_glyph(c, "X\n");
      font->add_art_glyph(' ', "_\n");
      f->font = std::move(font);
    }
    glViewport(0, 0, 64, 48);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(testing::TempDir()) /
           ("tools-gl-" + std::to_string(getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  // A window pixel, (0, 0) at the lower left.
  static std::array<int, 3> pixel(int x, int y) {
    unsigned char px[4] = {0, 0, 0, 0};
    GL_ARB_framebuffer_object_NAMESPACE::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  static SDL_Event key(SDL_Keycode sym, SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    return e;
  }

  std::filesystem::path old_, dir_;
};

#define EXPECT_RGB(px, r, g, b, tol)       \
  do {                                     \
    const auto _p = (px);                  \
    EXPECT_NEAR(_p[0], (r), (tol)) << "r"; \
    EXPECT_NEAR(_p[1], (g), (tol)) << "g"; \
    EXPECT_NEAR(_p[2], (b), (tol)) << "b"; \
  } while (0)
