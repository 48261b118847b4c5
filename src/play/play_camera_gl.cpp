// The play screen's camera targets, the per-frame camera and sound step,
// the portal glow and the mouse's camera controls.
#include <cmath>

#include "play/lab.h"
#include "play/path_select.h"
#include "play/play.h"
#include "util/Graphics/Graphics.h"

// t is the easing fraction toward the camera target and k the pan absorption, which is skipped
// while a path-select overlay exists. The target is a lab screen box in the lab, the zone border
// in path select, and otherwise the midpoint of the two wheels at zoom 10.
void Play::adjust_camera(float t, float k) {
  if (!path_select_overlay && k != 0.0f) absorb_pan(k);
  if (t == 0.0f || !at) return;

  Vector2f F;
  float Z = 10.0f;
  const float screen_aspect = float(Graphics::screen_x) / float(Graphics::screen_y);
  if (in_lab()) {
    const char* name = "camera";
    bool scale_up = false;
    if (computer_open && lab_choice == Vector2ui(0u, 0u)) name = "memories";
    if (computer_open && lab_choice == Vector2ui(0u, 1u)) {
      name = "challenge";
      scale_up = true;
    }
    SpriteBox box = lab_screen_box(*this, name);
    if (scale_up) box.up = box.up * 0.8;
    frame_box(box.pos, box.right, box.up, screen_aspect, F, Z);
  } else if (mode == MODE_PATH_SELECT) {
    frame_border(at->get_zone().border, camera_up, screen_aspect, F, Z);
  } else {
    Vector3f front, back;
    at->extract_wheel_pos(front, back);
    F = Vector2f((front[0] + back[0]) * 0.5f, (front[1] + back[1]) * 0.5f);
  }
  ease_toward(t, at->get_world_state(), F, Z);
}

void Play::update_camera_and_sound(float dt, double speed) {
  ease_zoom_and_pan_return(dt);
  // 1-0.5^(2dt) halves the distance to the target every half second at any frame rate, so dt=0.5
  // gives 0.5. Pan absorption uses 1-0.5^dt scaled by the speed's magnitude, so it is zero while
  // play is still.
  adjust_camera(1.0f - std::pow(0.5f, 2.0f * dt), (1.0f - std::pow(0.5f, dt)) * float(std::fabs(speed)));

  ASSERT(at);
  DrawState state;
  // The interpolation argument (0.01+tick_acc)/0.01 is 1 when tick_acc is 0.
  at->extract_draw_state(state, float((0.01 + tick_acc) / 0.01));
  const auto view = [&](float x, float y) { return world_to_view(Vector2f(x, y)); };
  // Both thrust mixes pan from the front wheel, so the back wheel's place is not needed.
  const Vector2f front = view(state.front_wheel.body.pos[0], state.front_wheel.body.pos[1]);
  std::vector<GemSoundInfo> gems;
  gems.reserve(state.gems.size());
  for (const GemState& g : state.gems) {
    GemSoundInfo info;
    // A gem is sounded where it is until its activation tick, then from where it was taken.
    info.present = state.current_tick < g.activated_tick;
    info.pos = info.present ? view(g.body.pos[0], g.body.pos[1]) : view(g.activated_pos[0], g.activated_pos[1]);
    gems.push_back(info);
  }
  // Away from STATUS_PLAYING the sound is given speed 0.
  if (at->get_status() != STATUS_PLAYING) speed = 0.0;
  const float aspect = float(Graphics::screen_x) / float(Graphics::screen_y);
  const Vector2f extent = right_axis() * aspect;
  play_sound.update_in_view(aspect, at->get_tick(), float(tick_acc), float(speed), view_centre(), extent,
                            front, state.up_down_thrust, state.fore_aft_thrust, gems);
}

void Play::update_portal_fades(float dt) {
  // Moves the glimmer texture 0.02 per second and wraps its offset back into 0..1.
  glimmer_offset += 0.02f * dt;
  if (glimmer_offset > 1.0f) glimmer_offset -= 1.0f;
  ASSERT(at);
  LitPortalInput in;
  in.in_lab = in_lab();
  in.lab_start_chosen = lab_choice == Vector2ui(1u, 1u);
  in.button_held = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
  // The portal under the mouse counts only while the left button is held outside the lab; the
  // overlay's chosen portal counts only when it is not held.
  if (in.button_held && !in.in_lab) in.under_mouse = mouse_over_portal();
  in.path_select = mode == MODE_PATH_SELECT && path_select_overlay;
  if (in.path_select && !in.in_lab && !in.button_held) in.path_select_portal = path_select_overlay->get_portal();
  in.computing = at->computing();
  // While the cursor is computing, tick, start portal and win are not filled in.
  if (!in.computing) {
    in.tick = at->get_tick();
    in.start_portal = sim_thread->start.portal;
    in.won = at->get_status() == STATUS_WON;
    // Only a won run pays for a full draw state to read its exit portal.
    if (in.won) {
      DrawState state;
      at->extract_draw_state(state, 1.0f);
      in.exit_portal = state.exit_portal;
    }
  }
  const uint32_t lit = lit_portal(in);
  ASSERT(portal_fades.size() == at->get_zone().portals.size());
  // Only the portal chosen by lit_portal steps toward lit, and the assert requires one fade per
  // portal of the zone.
  for (size_t i = 0; i < portal_fades.size(); ++i) portal_fades[i].step(dt, i == lit);
}

uint32_t Play::mouse_over_portal() const {
  ASSERT(at);
  return portal_under(at->get_zone().portals, view_to_world(mouse_pos));
}

// Motion always updates mouse_pos but counts as handled only when dragging with the left button.
// Wheel events always zoom and count as handled, and anything else returns false.
bool Play::handle_camera_mouse(const SDL_Event& event) {
  if (event.type == SDL_MOUSEMOTION) {
    const Vector2f old = mouse_pos;
    to_view(event, mouse_pos);
    if (event.motion.state & SDL_BUTTON_LMASK) {
      drag(old, mouse_pos);
      return true;
    }
    return false;
  }
  if (event.type == SDL_MOUSEWHEEL) {
    wheel(event.wheel.y);
    return true;
  }
  return false;
}
