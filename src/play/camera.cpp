/*
 * Decides which portal glows, steps each portal's glow spring, and keeps the play camera maths.
 * The view is the focus plus the drag pan, with half-height camera_zoom scaled by exp(log_zoom),
 * and axes taken from camera_up and the mirror sign. drag and wheel only change the pan and the
 * zoom target. ease_toward and ease_zoom_and_pan_return move the live values over time.
 * frame_border and frame_box produce the focus and half-height targets that ease_toward takes, and
 * portal_under picks a portal from a world point.
 */
#include "play/camera.h"

#include <algorithm>
#include <cmath>

#include "sim/sim.h"
#include "world/zone.h"

uint32_t lit_portal(const LitPortalInput& in) {
  // The lab check returns first and overrides every later case.
  if (in.in_lab) return in.lab_start_chosen ? 0 : LitPortalInput::None;
  // Returns under_mouse even when it is None, so holding the button over no portal lights none.
  if (in.button_held) return in.under_mouse;
  if (in.path_select) return in.path_select_portal;
  if (in.computing) return LitPortalInput::None;
  if (in.won) return in.exit_portal;
  return in.tick == 0 ? in.start_portal : LitPortalInput::None;
}

void PortalFade::step(float dt, bool lit) {
  if (lit) {
    // Damping halves the velocity every 1/30 s, the spring pulls toward 0.75, and the clamp caps
    // speed at 3 per second.
    velocity *= std::pow(0.5f, 30.0f * dt);
    velocity += 150.0f * dt * (0.75f - fade);
    velocity = std::clamp(velocity, -3.0f, 3.0f);
    fade += velocity * dt;
  } else {
    // The gap between velocity and -50 halves every 2 s.
    velocity += (1.0f - std::pow(0.5f, dt / 2.0f)) * (-50.0f - velocity);
    const float next = fade + velocity * dt;
    if (next < 0.0f) {
      fade = 0.0f;
      // On reaching 0 the glow bounces upward with 30% of its speed.
      velocity = 0.3f * std::fabs(velocity);
    } else {
      fade = next;
    }
  }
}

float PlayCamera::half_height() const { return camera_zoom * std::exp(log_zoom); }
Vector2f PlayCamera::view_centre() const { return camera_focus + camera_pan; }
Vector2f PlayCamera::right_axis() const {
  // Up turned clockwise by 90 degrees, so a mirror of -1 makes it point left.
  return Vector2f(camera_up[1], -camera_up[0]) * (camera_mirror * half_height());
}
Vector2f PlayCamera::up_axis() const { return camera_up * half_height(); }

Vector2f PlayCamera::view_to_world(Vector2f v) const {
  return view_centre() + right_axis() * v[0] + up_axis() * v[1];
}

Vector2f PlayCamera::world_to_view(Vector2f p) const {
  const Vector2f d = p - view_centre();
  const Vector2f R = right_axis(), U = up_axis();
  // R and U are perpendicular, so projecting onto each recovers that component of view_to_world.
  return Vector2f(dot(d, R) / dot(R, R), dot(d, U) / dot(U, U));
}

void PlayCamera::absorb_pan(float k) {
  camera_focus += camera_pan * k;
  // The sum focus + pan is unchanged for any k.
  camera_pan *= 1.0f - k;
}

void PlayCamera::ease_toward(float t, WorldState ws, Vector2f F, float Z) {
  const unsigned int g_dir = ws.gravity_dir();
  ASSERT(g_dir < Directions);
  const Vector2d g = DirectionVectors[g_dir];
  // Screen-up opposes gravity: gravity (0,-1) gives pi/2, that is up (0,1).
  double target = std::atan2(-g[1], -g[0]);
  // The loops below keep the target within pi of current, so a turn from 170 to -170 degrees goes
  // to 190.
  const double current = std::atan2(double(camera_up[1]), double(camera_up[0]));
  while (target > current + M_PI) target -= 2.0 * M_PI;
  while (target < current - M_PI) target += 2.0 * M_PI;
  if (t == 1.0f) {
    // Snapping lands exactly against gravity.
    camera_up = Vector2f(-g);
  } else {
    const double angle = current + (target - current) * double(t);
    camera_up = Vector2f(float(std::cos(angle)), float(std::sin(angle)));
  }

  const float m = ws.mirrored() ? -1.0f : 1.0f;
  camera_mirror = t == 1.0f ? m : camera_mirror + (m - camera_mirror) * t;

  if (t >= 1.0f) {
    camera_focus = F;
    camera_zoom = Z;
  } else {
    camera_focus += (F - camera_focus) * t;
    camera_zoom += (Z - camera_zoom) * t;
  }
}

void PlayCamera::ease_zoom_and_pan_return(float dt) {
  // f is the share of the gap left after dt (half-life 0.1 s). The linear step below adds at least
  // 1 per second, so the easing ends in finite time.
  const float f = std::pow(0.5f, dt / 0.1f);
  log_zoom += (1.0f - f) * (log_zoom_target - log_zoom);
  if (log_zoom < log_zoom_target)
    log_zoom = std::min(log_zoom + dt, log_zoom_target);
  else
    log_zoom = std::max(log_zoom - dt, log_zoom_target);

  if (camera_pan_return != Vector2f(0.0f, 0.0f)) {
    const float L = length(camera_pan_return);
    // Speed grows with the view size, and the pan return ends exactly once a step covers what is
    // left.
    const float step = (1.0f - f) * L + half_height() * dt;
    if (L > step) {
      const float r = step / L;
      camera_pan -= camera_pan_return * r;
      camera_pan_return *= 1.0f - r;
    } else {
      camera_pan -= camera_pan_return;
      camera_pan_return = Vector2f(0.0f, 0.0f);
    }
  }
}

void PlayCamera::drag(Vector2f from_view, Vector2f to_view) {
  // The new pan puts the world point first seen at from_view under to_view. Clearing the return
  // cancels its easing.
  camera_pan += view_to_world(from_view) - view_to_world(to_view);
  camera_pan_return = Vector2f(0.0f, 0.0f);
}

void PlayCamera::wheel(int y) {
  // Each notch moves the log zoom by 0.25, so one notch up scales the half-height by exp(-0.25),
  // about 0.78.
  log_zoom_target = std::clamp(log_zoom_target - 0.25f * float(y), -3.0f, 3.0f);
}

void frame_border(const Box2d& border, Vector2f up, float aspect, Vector2f& F, float& Z) {
  const double x0 = border.min[0] + 8.0, x1 = border.max[0] - 8.0;
  const double y0 = border.min[1] + 8.0, y1 = border.max[1] - 8.0;
  F = Vector2f(float((x0 + x1) / 2.0), float((y0 + y1) / 2.0));
  const float w = float(x1 - x0), h = float(y1 - y0);
  // For up (0,1), w 40, h 20 and aspect 1.5: Z is 10, across is 20 > 15, so Z becomes 13.33.
  Z = std::max(10.0f, (std::fabs(up[0] * w) + std::fabs(up[1] * h)) / 2.0f);
  const float across = (std::fabs(up[1] * w) + std::fabs(up[0] * h)) / 2.0f;
  if (across > Z * aspect) Z = across / aspect;
}

void frame_box(Vector2d pos, Vector2d right, Vector2d up, float aspect, Vector2f& F, float& Z) {
  F = Vector2f(pos);
  Z = float(std::fabs(right[1]) + std::fabs(up[1]));
  const float W = float(std::fabs(right[0]) + std::fabs(up[0]));
  if (W > Z * aspect) Z = W / aspect;
}

uint32_t portal_under(const std::vector<PortalSide>& portals, Vector2f w) {
  uint32_t best = 0xFFFFFFFF;
  // Only portals closer than 0.1 count, and the strict < keeps the lower index.
  float best_d2 = 0.1f * 0.1f;
  const float half_along = float(PortalSize[1] / 2.0), half_across = float(PortalSize[0] / 2.0);
  for (size_t i = 0; i < portals.size(); ++i) {
    const Vector2f p(portals[i].pos);
    const Vector2f d(DirectionVectors[portals[i].up_dir % Directions]);
    const Vector2f across_dir(d[1], -d[0]);
    const Vector2f off = w - p;
    // Clamping the offset in the portal's frame gives the nearest point of its rectangle, so a
    // point inside has distance 0.
    const float along = std::clamp(dot(off, d), -half_along, half_along);
    const float across = std::clamp(dot(off, across_dir), -half_across, half_across);
    const Vector2f nearest = p + d * along + across_dir * across;
    const Vector2f diff = w - nearest;
    const float d2 = dot(diff, diff);
    if (d2 < best_d2) {
      best_d2 = d2;
      best = uint32_t(i);
    }
  }
  return best;
}
