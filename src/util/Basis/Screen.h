#pragma once
// Base of every full-window screen run by the main loop (Basis::run). The
// loop hands the top screen its events, then update with the elapsed
// seconds, then draw; screens below the top get nothing from the loop.
#include <SDL.h>

#include "core/box.h"
#include "core/vector.h"

namespace Basis {

class Screen {
 public:
  // Covers the whole window: viewport in pixels, view box (-aspect, -1) to
  // (aspect, 1) in view units with y up.
  Screen();
  virtual ~Screen();
  virtual void update(float elapsed);
  virtual void handle_event(const SDL_Event& event);
  virtual void draw();
  // Called by the main loop on the top screen before each frame, outside
  // the frame's measured compute time: a screen standing idle may wait here
  // for its next frame. Does nothing by default.
  virtual void pace_frame();

  // View box width over height.
  float aspect() const;
  // Mouse position of a button or motion event in view units: -aspect to
  // aspect across the viewport, 1 at the top to -1 at the bottom.
  void to_view(const SDL_Event& event, Vector2f& out) const;
  void to_view(const SDL_Event& event, Vector2d& out) const;
  // Adds a motion event's movement in view units.
  void motion_to_view(const SDL_Event& event, Vector2f& inout) const;
  void motion_to_view(const SDL_Event& event, Vector2d& inout) const;

  Box2f viewport;
  Box2f view;
};

}  // namespace Basis
