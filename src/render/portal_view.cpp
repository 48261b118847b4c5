/*
 * Works out a portal opening's shape for a fade without any GL calls. The rim is walked as a
 * circular arc in equal chords from the wall's top down to the axis. It then becomes shaded bands
 * mirrored below the axis, plus a fan that fills the opening. The fan is also mapped into world
 * space to give a screen rectangle matching what draw_portal_view draws.
 */
#include "render/portal_view.h"

#include <algorithm>
#include <cmath>

#include "core/world_state.h"
#include "sim/sim.h"
#include "world/zone.h"

namespace {

Vector2d unit(const Vector2d& v) { return normalized(v); }

}  // namespace

std::vector<Vector2f> portal_rim_curve(float fade, float* step_length) {
  const double a = fade;
  // The angle is linear up to fade 0.5, where theta is pi/2, then eased by a sine up to pi at fade
  // 1.
  const double theta =
      a <= 0.5 ? a * M_PI : (0.5 + 0.5 * std::sin((a - 0.5) * M_PI)) * M_PI;
  const Vector2d A(0.0, 1.0);
  Vector2d B, Q;
  // A starts the arc, Q ends it and B is where their tangents meet; at fade 0.5 this gives B = (1,
  // 1) and Q = (1, 0), a quarter of the unit circle.
  if (theta <= M_PI / 2.0) {
    const double t = 1.0 / (1.0 + std::cos(theta));
    B = Vector2d(t * std::sin(theta), t);
    Q = Vector2d(t * std::sin(theta), 0.0);
  } else {
    const double s = std::sin(M_PI - theta), c = std::cos(M_PI - theta);
    const double t = 1.0 / (1.0 + c);
    B = Vector2d(t * s, 2.0 - t);
    const Vector2d n = unit(B - A);
    const Vector2d q0(-t * s, 0.0);
    Q = q0 - n * (2.0 * dot(q0 - A, n));
  }
  // Shrink towards A until the chord is short, keeping the arc's shape.
  for (double h = length(Q - A) / 2.0; h >= 0.1; h = length(Q - A) / 2.0) {
    // Each pass moves Q to the arc's midpoint and B to the new tangents' meeting point: the
    // quarter circle's Q becomes (0.707, 0.707) and B becomes (0.414, 1).
    const double c = h / (length(B - A) + h);
    const Vector2d M = (A + Q) / 2.0;
    Q = M + (B - M) * c;
    B = A + (B - A) * c;
  }
  Vector2d step = Q - A;
  const double r = length(step) / 2.0;
  if (step_length) *step_length = float(length(step));
  const Vector2d e1 = unit(step), e2 = unit(Q - B);
  // cp and sp hold the angle between the chord and the end tangent, which is half the arc one
  // chord spans; c2 and s2 double it, turning each chord into the next.
  const double cp = dot(e1, e2), sp = cross(e1, e2);
  const double c2 = cp * cp - sp * sp, s2 = 2.0 * sp * cp;

  std::vector<Vector2f> out;
  Vector2d p = A;
  for (int i = 0; i < 200; ++i) {
    out.emplace_back(float(p.x), float(p.y));
    // The point within half a step of the axis is snapped onto it; at fade 0 the walk is straight
    // and ends at (0, 0) after nine points.
    if (r >= p.y) {
      out.back().y = 0.0f;
      return out;
    }
    p = p + step;
    step = Vector2d(step.x * c2 - step.y * s2, step.x * s2 + step.y * c2);
  }
  // If 200 points never reach the axis, two points 20 units further along x close the curve.
  out.emplace_back(float(p.x + 20.0), float(p.y));
  out.emplace_back(float(p.x + 20.0), 0.0f);
  return out;
}

PortalBands portal_bands(const std::vector<Vector2f>& curve, float step_length, float fade) {
  const float a = fade;
  // Band width is 0.7 fade + 0.2, ramped to zero below fade 0.2; `along` grows by g per point, a
  // fifth of step_length at fade 1.
  float w0 = 0.7f * a + 0.2f;
  if (a < 0.2f) w0 *= a / 0.2f;
  const float g = step_length * (0.6f * (1.0f - a * a) + 0.2f);

  PortalBands b;
  float along = 0.0f;
  Vector2f prev(0.0f, 0.0f);
  for (size_t k = 1; k < curve.size(); ++k) {
    const Vector2f q = curve[k - 1];
    const Vector2f e = normalized(curve[k] - q);
    const Vector2f side(-e.y, e.x);
    const float f = 1.0f - std::fmin(along, 1.0f);
    // The offset grows from 0 at along 0 to w0 once along reaches 1, and is averaged with the
    // previous segment's offset.
    const Vector2f o = side * (w0 * (1.0f - f * f));
    const Vector2f m = (o + prev) / 2.0f;
    b.inner.push_back({q.x, q.y, 0.0f, along});
    b.inner.push_back({q.x - m.x, q.y - m.y, 1.0f, along});
    b.outer.push_back({q.x, q.y, 0.0f, along});
    b.outer.push_back({q.x + m.x, q.y + m.y, 1.0f, along});
    along += g;
    prev = o;
  }
  if (!curve.empty()) {
    const float x = curve.back().x;
    b.inner.push_back({x, 0.0f, 0.0f, along});
    b.inner.push_back({x - prev.x, 0.0f, 1.0f, along});
    b.outer.push_back({x, 0.0f, 0.0f, along});
    b.outer.push_back({x + prev.x, 0.0f, 1.0f, along});
  }
  // Mirror each strip below the axis: its pairs again in reverse order.
  for (auto* strip : {&b.inner, &b.outer}) {
    const size_t n = strip->size();
    strip->resize(2 * n);
    // Pair i lands at 2n - i - 2, so with n = 4 pairs 0 and 2 fill slots 6-7 and 4-5: the strip
    // runs down the upper half and back up its mirror.
    for (size_t i = 0; i + 1 < n; i += 2) {
      auto lo = (*strip)[i], hi = (*strip)[i + 1];
      lo[1] = -lo[1];
      hi[1] = -hi[1];
      (*strip)[2 * n - i - 2] = lo;
      (*strip)[2 * n - i - 1] = hi;
    }
  }
  b.fan.emplace_back(0.0f, 0.0f);
  for (size_t i = 0; i < b.inner.size(); i += 2) b.fan.emplace_back(b.inner[i][0], b.inner[i][1]);
  return b;
}

PortalGlow portal_glow(float fade) {
  // p reaches 1 at fade 0.6; at fade 0.3, p = 0.5 gives f1 0.75, f2 0.0625 and f3 0.65.
  const float p = fade < 0.6f ? fade / 0.6f : 1.0f;
  return PortalGlow{1.0f - (1.0f - p) * (1.0f - p), 0.25f * p * p, 1.0f - 0.7f * p};
}

Vector2d portal_glow_reach() {
  // The glow is widest once open (fade 0.6 and beyond); the flares run the
  // wall's whole length.
  const PortalGlow open = portal_glow(1.0f);
  const double half = PortalSize.y / 2.0;
  return Vector2d(half * std::max(open.f1, open.f2), half);
}

PixelRect portal_window_rect(const PortalSide& portal, float fade, const Mat4& mvp, int width,
                             int height, double grow) {
  float step_length = 0.0f;
  const PortalBands bands = portal_bands(portal_rim_curve(fade, &step_length), step_length, fade);
  // The frame draw_portal_view draws the opening in.
  const Vector2d u = DirectionVectors[portal.up_dir % Directions];
  const Vector2d s(u.y, -u.x);
  const Vector2d at = portal.pos - s * (PortalSize.x / 2.0);
  const double half = PortalSize.y / 2.0;
  std::vector<Vector2d> world;
  world.reserve(bands.fan.size());
  for (const Vector2f& p : bands.fan)
    world.push_back(at + s * (double(p.x) * half) + u * (double(p.y) * half));
  return window_rect(world, mvp, width, height, grow, 2);
}
