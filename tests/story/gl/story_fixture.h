#pragma once
// The story screens' tests: the process window (aspect 4/3) and stand-in mesh
// fonts for the typesetter (every printable character a square, the space
// empty).
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "Scene/font.h"
#include "Scene/font_load.h"
#include "core/work_queue.h"
#include "sprites/loadable_sprite.h"
#include "util/Graphics/window_fixture.h"
#include "test_data.h"

// A sprite in the registry under a name while this lives; what was there
// (or nothing) is put back after, so no test leaves its sprites to the next.
class RegisteredSprite {
 public:
  RegisteredSprite(std::string name, SpriteRef sprite) : name_(std::move(name)) {
    auto& reg = loaded_sprites();
    auto f = reg.find(name_);
    if (f != reg.end()) {
      had_ = true;
      old_ = f->second;
    }
    reg[name_] = sprite;
  }
  ~RegisteredSprite() {
    if (had_)
      loaded_sprites()[name_] = old_;
    else
      loaded_sprites().erase(name_);
  }
  RegisteredSprite(const RegisteredSprite&) = delete;
  RegisteredSprite& operator=(const RegisteredSprite&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  SpriteRef old_;
};

class StoryTest : public ProcessWindowTest {
 protected:
  void SetUp() override {
    ProcessWindowTest::SetUp();
    if (HasFatalFailure()) return;
    main_thread_id = SDL_ThreadID();
    LoadableFont& text_font = text_loadable();
    LoadableFont& key_font = key_loadable();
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

  // The typesetter's text and key-cap fonts; a test may put the shipped ones
  // in their place.
  static LoadableFont& text_loadable() {
    static LoadableFont f(0, "blank_check", true);
    return f;
  }
  static LoadableFont& key_loadable() {
    static LoadableFont f(0, "control", true);
    return f;
  }

  // Puts the shipped text and key-cap fonts in the typesetter's hands while
  // it lives, and the stand-ins back after.
  struct ShippedFonts {
    std::unique_ptr<Scene::Font> text = std::move(text_loadable().font);
    std::unique_ptr<Scene::Font> keys = std::move(key_loadable().font);
    bool load() {
      const std::string dir = std::string(ORMIK_TEST_DATA) + "/../../data/e_fonts/";
      for (LoadableFont* f : {&text_loadable(), &key_loadable()}) {
        std::ifstream in(dir + f->name + ".svg", std::ios::binary);
        f->font = Scene::load_svg_font(in);
        if (!f->font) return false;
      }
      return true;
    }
    ~ShippedFonts() {
      text_loadable().font = std::move(text);
      key_loadable().font = std::move(keys);
    }
  };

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
