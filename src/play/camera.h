#pragma once
// The play screen's camera and portal glow as plain maths: where the view
// is, how it eases toward its target, how drags and the wheel move it, which
// portal lies under a point and how the portals' glow springs. The play
// screen holds these members (it derives from PlayCamera) and supplies the
// targets; nothing here touches the window or the simulation.
#include <cstdint>
#include <vector>

#include "core/box.h"
#include "core/vector.h"
#include "core/world_state.h"

struct PortalSide;

// A portal's glow: a spring toward 0.75 while lit, a bouncing fall to 0
// otherwise.
struct PortalFade {
  float fade = 0.0f;
  float velocity = 0.0f;

  void step(float dt, bool lit);
};

// What decides which portal glows, highest first: the lab's start choice;
// the portal under the mouse while the left button is held (none when it is
// held over no portal); the path-select overlay's portal; nothing while the
// cursor computes; else the start portal at tick 0 and the exit portal once
// won.
struct LitPortalInput {
  static constexpr uint32_t None = 0xFFFFFFFF;
  bool in_lab = false;
  bool lab_start_chosen = false;
  bool button_held = false;
  uint32_t under_mouse = None;
  bool path_select = false;
  uint32_t path_select_portal = None;
  bool computing = false;
  uint32_t tick = 0;
  uint32_t start_portal = None;
  bool won = false;
  uint32_t exit_portal = None;
};
uint32_t lit_portal(const LitPortalInput& in);

struct PlayCamera {
  Vector2f camera_focus = Vector2f(0.0f, 0.0f);  // the followed world point
  float camera_zoom = 10.0f;                     // view half-height before the wheel zoom
  Vector2f camera_up = Vector2f(0.0f, 1.0f);     // screen-up in world coordinates
  float camera_mirror = 1.0f;                    // horizontal flip, +1 to -1
  Vector2f camera_pan = Vector2f(0.0f, 0.0f);    // offset from mouse drags
  Vector2f camera_pan_return = Vector2f(0.0f, 0.0f);  // pan still being eased away
  float log_zoom_target = 0.0f;                  // wheel zoom target in [-3, 3]
  float log_zoom = 0.0f;
  Vector2f mouse_pos = Vector2f(0.0f, 0.0f);     // view coordinates

  // The view's half-height in world units, its centre and its axes (world
  // vectors of one view unit right and up).
  float half_height() const;
  Vector2f view_centre() const;
  Vector2f right_axis() const;
  Vector2f up_axis() const;
  Vector2f view_to_world(Vector2f v) const;
  Vector2f world_to_view(Vector2f p) const;

  // Moves the fraction k of the pan into the focus; the view stays put.
  void absorb_pan(float k);
  // Eases up, mirror, focus and zoom the fraction t toward the target of
  // world state ws, focus F and half-height Z (t 1 snaps).
  void ease_toward(float t, WorldState ws, Vector2f F, float Z);
  // The wheel zoom's and the pan return's easing for one frame.
  void ease_zoom_and_pan_return(float dt);
  // A drag from view point a to b keeps the world point under the mouse.
  void drag(Vector2f from_view, Vector2f to_view);
  // One wheel event of y notches (up zooms in).
  void wheel(int y);
};

// Focus and half-height that frame the zone border (shrunk by 8 on each
// side) for a camera pointing `up`, on a screen of that aspect.
void frame_border(const Box2d& border, Vector2f up, float aspect, Vector2f& F, float& Z);
// Focus and half-height that frame a box (pos, right, up) of the lab.
void frame_box(Vector2d pos, Vector2d right, Vector2d up, float aspect, Vector2f& F, float& Z);

// The portal nearest to world point w within 0.1 (the lower index on a
// tie), or 0xFFFFFFFF.
uint32_t portal_under(const std::vector<PortalSide>& portals, Vector2f w);
