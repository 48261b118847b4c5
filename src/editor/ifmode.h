#pragma once
// The editor's interaction modes and the stack that runs them. The top mode
// sees each event first and a mode below sees it only when every mode above
// declined it; every mode is updated each frame (top first) and draws in
// both passes (bottom first) with the number of modes above it, so handles
// show only on the top mode. A mode ends itself with pop_mode(this); the
// mode under it reads its result in returned_from before it is destroyed.
#include <SDL.h>

#include <vector>

#include "core/vector.h"

class IFModeController;

class IFMode {
 public:
  IFMode() = default;
  IFMode(const IFMode&) = delete;
  IFMode& operator=(const IFMode&) = delete;
  virtual ~IFMode() = default;
  // True when the event was used; the modes below then do not see it.
  virtual bool handle_event(IFModeController* con, const SDL_Event& e);
  virtual void update(IFModeController* con, double dt);
  virtual void draw_world(IFModeController* con, unsigned modes_above);
  virtual void draw_screen(IFModeController* con, unsigned modes_above);
  // `returned` has just been popped off the stack; it is destroyed after.
  virtual void returned_from(IFModeController* con, IFMode* returned);
};

class IFModeController {
 public:
  // Refreshed by the editor screen before every dispatch. View units span
  // x from -aspect to aspect and y from -1 (bottom) to 1 (top).
  Vector2d mouse;
  Vector2d prev_mouse;
  Vector2d mouse_world;
  Vector2d prev_mouse_world;
  Vector2d camera_at;
  Vector2d camera_right{1.0, 0.0};  // view centre to the right edge, in world units
  Vector2d camera_up{0.0, 1.0};     // view centre to the top edge
  std::vector<IFMode*> stack;       // bottom first; owned

  IFModeController() = default;
  IFModeController(const IFModeController&) = delete;
  IFModeController& operator=(const IFModeController&) = delete;
  ~IFModeController();

  void push_mode(IFMode* m);
  // m must be the top; the new top's returned_from runs before m is deleted.
  void pop_mode(IFMode* m);
  bool handle_event(const SDL_Event& e);
  void update(double dt);
  void draw_world();
  void draw_screen();
  // Deletes every mode, the top first.
  void clear();

  bool is_top(const IFMode* m) const { return !stack.empty() && stack.back() == m; }
};
