#pragma once
// Synthetic SDL events for driving the editor's modes without a window.
#include <SDL.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/frame_hooks.h"
#include "core/work_queue.h"

inline SDL_Event key_down(SDL_Keycode k) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  return e;
}
inline SDL_Event button_down(int button) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = Uint8(button);
  return e;
}
inline SDL_Event button_up(int button) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = Uint8(button);
  return e;
}
inline SDL_Event motion(int x = 0, int y = 0, Uint32 state = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.state = state;
  return e;
}
inline SDL_Event wheel(int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  return e;
}
inline SDL_Event text_input(const char* s) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, s, sizeof(e.text.text) - 1);
  return e;
}

// Holds modifier keys for the life of the object.
struct HeldMods {
  explicit HeldMods(SDL_Keymod m) { SDL_SetModState(m); }
  ~HeldMods() { SDL_SetModState(KMOD_NONE); }
};

// A fresh player folder for the whole process (the user root is resolved
// once), and the main thread's queue that the path store posts to.
inline std::string use_temp_home() {
  static const std::string home = [] {
    std::string h = ::testing::TempDir() + "editor_home_" + std::to_string(getpid());
    std::filesystem::remove_all(h);
    std::filesystem::create_directories(h);
    setenv("HOME", h.c_str(), 1);
    main_thread_id = SDL_ThreadID();
    if (!main_queue) main_queue = std::make_unique<MainThreadQueue>();
    return h;
  }();
  return home;
}
