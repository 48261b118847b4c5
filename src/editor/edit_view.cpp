/*
 * Maps window pixels, view units and world positions for the editor, keeps the snapping grid that
 * every editor shares, and runs the editor view's work for each event and each frame. Each event
 * first refreshes the controller's mouse and camera fields and then goes to the mode stack. The
 * view pans, zooms, turns or mirrors the camera only when every mode has declined the event.
 * Camera changes that keep the point under the mouse in place record that point's world position
 * first and then shift the camera by the difference.
 */
#include "editor/edit_view.h"

#include <cmath>

#include "core/assert.h"
#include "core/world_state.h"
#include "editor/edit.h"
#include "editor/root_mode.h"

// Each EditView constructor overwrites this value.
double editor_aspect = 4.0 / 3.0;
int snap_level = 0;
bool snap_on = false;

// For example, with snap_level 3, key 3 flips snapping, while key 5 sets level 5 and switches
// snapping on. The event's key fields are read without checking its type.
bool snap_key(const SDL_Event& e) {
  SDL_Keycode k = e.key.keysym.sym;
  if (k < SDLK_0 || k > SDLK_9) return false;
  int d = int(k - SDLK_0);
  if (d == snap_level) {
    snap_on = !snap_on;
  } else {
    snap_level = d;
    snap_on = true;
  }
  return true;
}

bool snap_active() { return snap_on || (SDL_GetModState() & KMOD_CTRL); }

// Level 0 gives a step of 1, and level 3 gives 0.125.
double snap_step() { return std::pow(0.5, snap_level); }

Vector2d snap(const Vector2d& p) {
  double step = snap_step();
  // Floor rounds toward minus infinity: with step 0.5, -0.2 becomes -0.5 and 0.7 becomes 0.5.
  return Vector2d(std::floor(p.x / step) * step, std::floor(p.y / step) * step);
}

void snap_grid_lines(const Box2d& box, std::vector<double>& xs, std::vector<double>& ys) {
  xs.clear();
  ys.clear();
  Vector2d start = snap(box.min);
  // For a box 100 wide at level 3, the step goes from 0.125 (800 across) to 0.25 (400) to 0.5
  // (200), where doubling stops; lines start from the minimum snapped to the finer step.
  double step = snap_step();
  while ((box.max.x - box.min.x) / step > 200) step *= 2;
  for (double x = start.x; x < box.max.x; x += step) xs.push_back(x);
  for (double y = start.y; y < box.max.y; y += step) ys.push_back(y);
}

void get_camera(const Edit& edit, double aspect, Vector2d& right, Vector2d& up) {
  ASSERT(edit.gravity < Directions);
  up = -DirectionVectors[edit.gravity] * edit.zoom;
  // (up.y, -up.x) turns up a quarter clockwise: up (0,1) gives right (1,0), then scaled by the
  // aspect.
  right = Vector2d(up.y, -up.x) * aspect;
  if (edit.mirrored) right = -right;
}

Vector2d view_to_world(const Edit& edit, double aspect, const Vector2d& m) {
  Vector2d right, up;
  get_camera(edit, aspect, right, up);
  // right already carries the aspect, so m.x is divided by it; m.x equal to aspect lands exactly
  // on camera + right.
  return edit.camera + right * (m.x / aspect) + up * m.y;
}

EditView::EditView(std::unique_ptr<Edit> e, double aspect, int screen_w, int screen_h)
    : edit(e ? std::move(e) : std::make_unique<Edit>()), aspect(aspect), screen_w(screen_w), screen_h(screen_h) {
  editor_aspect = aspect;
  // The controller's stack owns the root mode from here on.
  controller.push_mode(new IFMRoot(edit.get()));
}

// The modes go before the level: their destructors must not touch it.
EditView::~EditView() {
  edit->clear();
  controller.clear();
}

Vector2d EditView::view_to_world(const Vector2d& m) const { return ::view_to_world(*edit, aspect, m); }

void EditView::refresh(bool remap_mouse) {
  IFModeController& c = controller;
  c.prev_mouse = c.mouse;
  c.prev_mouse_world = c.mouse_world;
  // Draw passes false, so mouse_world keeps the value from the last event or update.
  if (remap_mouse) c.mouse_world = view_to_world(c.mouse);
  c.camera_at = edit->camera;
  get_camera(*edit, aspect, c.camera_right, c.camera_up);
}

void EditView::handle_event(const SDL_Event& e) {
  IFModeController& c = controller;
  c.prev_mouse = c.mouse;
  c.prev_mouse_world = c.mouse_world;
  if (e.type == SDL_MOUSEMOTION) {
    // For screen_w 800, pixel x 600 gives aspect·(0.75·2−1) = 0.5·aspect; y maps pixel 0 to 1 and
    // screen_h to −1.
    c.mouse.x = aspect * (double(float(e.motion.x) / float(screen_w)) * 2 - 1);
    c.mouse.y = double(float(e.motion.y) / float(screen_h)) * -2 + 1;
  }
  c.mouse_world = view_to_world(c.mouse);
  c.camera_at = edit->camera;
  get_camera(*edit, aspect, c.camera_right, c.camera_up);
  // Modes get the event first; the camera handling below runs only when all of them declined it.
  if (c.handle_event(e)) return;

  Edit& ed = *edit;
  if (e.type == SDL_MOUSEMOTION) {
    bool middle = e.motion.state & SDL_BUTTON_MMASK;
    bool left_gui = (e.motion.state & SDL_BUTTON_LMASK) && (SDL_GetModState() & KMOD_GUI);
    // The camera moves back by the world distance the mouse covered, so the grabbed point stays
    // under the cursor.
    if (middle || left_gui) ed.camera -= view_to_world(c.mouse) - view_to_world(c.prev_mouse);
  } else if (e.type == SDL_MOUSEWHEEL) {
    Vector2d w = view_to_world(c.mouse);
    ed.wheel += e.wheel.y;
    // zoom = 10·1.1^wheel: wheel 0 gives 10 and wheel 2 gives 12.1; a larger zoom lengthens up, so
    // more of the world shows.
    ed.zoom = double(std::pow(1.1f, float(ed.wheel)) * 10.0f);
    ed.camera += w - view_to_world(c.mouse);
  } else if (e.type == SDL_KEYDOWN) {
    SDL_Keycode k = e.key.keysym.sym;
    int turn = 0;
    if (k == SDLK_LEFTBRACKET) turn = 1;
    if (k == SDLK_RIGHTBRACKET) turn = -1;
    bool mirror = k == SDLK_p || k == SDLK_KP_MINUS;
    if (!turn && !mirror) return;
    Vector2d w = view_to_world(c.mouse);
    // Mirroring reverses the turn, so each bracket key turns the same way on screen.
    if (ed.mirrored) turn = -turn;
    // Adding 8 keeps the sum non-negative before the modulo: gravity 0 with turn −1 gives 7.
    ed.gravity = (ed.gravity + 8 + turn) % 8;
    if (mirror) ed.mirrored = !ed.mirrored;
    ed.camera += w - view_to_world(c.mouse);
  }
}

void EditView::update(float dt) {
  // The camera may have moved since the last event, so the world mouse is remapped before the
  // modes update.
  refresh(true);
  controller.update(double(dt));
}
