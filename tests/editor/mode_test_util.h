#pragma once
// Synthetic SDL events for driving the editor's modes without a window.
#include <SDL.h>

#include <cstring>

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
