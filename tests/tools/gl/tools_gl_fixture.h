#pragma once
// The developer screens' tests: the process window (64 x 48, aspect 4/3,
// framebuffers made, no multisampling) and stand-in mesh fonts (every
// printable character a square). Each test runs in an empty folder standing
// for the game data.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "Scene/scene_fixture.h"
#include "core/work_queue.h"
#include "util/Graphics/window_fixture.h"

class ToolsGLTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    ASSERT_TRUE(open_process_window());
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
  }

  static std::array<int, 3> pixel(int x, int y) { return back_buffer_pixel(x, y); }
  static SDL_Event key(SDL_Keycode sym, SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = code;
    return e;
  }
};
