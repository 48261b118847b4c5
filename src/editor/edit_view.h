#pragma once
// The editor screen's headless half: the camera maths over an Edit, the
// snapping grid, and the screen's event and frame handling (mouse mapping,
// handing events to the modes, then panning, zooming, turning and
// mirroring the view with whatever the modes declined). The GL screen
// (edit_screen_gl) adds drawing.
#include <SDL.h>

#include <memory>
#include <vector>

#include "core/box.h"
#include "core/vector.h"
#include "editor/ifmode.h"

class Edit;

// The window's width over its height, as the latest editor view was made
// with; modes that lay themselves out on the screen read it.
extern double editor_aspect;

// The snapping grid, shared by every editor: step 0.5^snap_level.
extern int snap_level;
extern bool snap_on;
// Digit keys: the current level toggles snapping, another level switches
// it on at that level. True when the key was a digit. Key-down events only.
bool snap_key(const SDL_Event& e);
// Switched on, or Ctrl held.
bool snap_active();
double snap_step();
// Each coordinate rounded down to the grid.
Vector2d snap(const Vector2d& p);
// The grid lines over a box: x positions of the vertical lines and y of the
// horizontal ones, the step doubled until at most 200 fit across the width.
void snap_grid_lines(const Box2d& box, std::vector<double>& xs, std::vector<double>& ys);

// The view's right and up vectors in world units (up against the gravity
// direction, its length the zoom; right a quarter turn clockwise, times the
// aspect, negated when mirrored).
void get_camera(const Edit& edit, double aspect, Vector2d& right, Vector2d& up);
// A view position (x in -aspect..aspect, y in -1..1) in the world.
Vector2d view_to_world(const Edit& edit, double aspect, const Vector2d& m);

class EditView {
 public:
  std::unique_ptr<Edit> edit;
  IFModeController controller;  // the root mode at the bottom
  double aspect;
  int screen_w, screen_h;  // window size in pixels

  // Takes the level (a fresh empty one when null) and pushes the root mode.
  EditView(std::unique_ptr<Edit> edit, double aspect, int screen_w, int screen_h);
  ~EditView();

  void handle_event(const SDL_Event& e);
  void update(float dt);
  // The refresh that opens every pass; draw does not remap the world mouse.
  void refresh(bool remap_mouse);
  Vector2d view_to_world(const Vector2d& m) const;
};
