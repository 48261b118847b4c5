#pragma once
// Frame pacing of screens that stand idle (the menu of teams, the lab):
// while only their own small animations move, they are drawn at a lower rate
// than the main loop's, and input still wakes them at once. Main thread.
#include <SDL.h>

#include <cstdint>

#include "util/Basis/Basis.h"

// Shortest time between the frames of an idle screen.
constexpr uint32_t IdleFrameMs = 33;

// Whether the screen is the top layer of the screen stack.
inline bool is_top_screen(const Basis::Screen* screen) {
  return !Basis::layers.empty() && Basis::layers.back().screen == screen;
}

// Called once a frame from the screen's pace_frame: when idle and the top
// layer, waits until IdleFrameMs have passed since the last call, or until
// an event is queued (the event stays queued for the frame). last_ms is the
// screen's own.
inline void pace_idle_frame(uint32_t& last_ms, const Basis::Screen* screen, bool idle) {
  if (idle && is_top_screen(screen)) {
    const uint32_t gone = SDL_GetTicks() - last_ms;
    if (gone < IdleFrameMs) SDL_WaitEventTimeout(nullptr, int(IdleFrameMs - gone));
  }
  last_ms = SDL_GetTicks();
}
