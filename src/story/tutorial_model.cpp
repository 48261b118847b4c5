/*
 * Frames and eases tutorial camera poses, maps world points and boxes into view units and window
 * pixels through a pose, and turns held keys into a control byte and a time rate.
 */
#include "story/tutorial_model.h"

#include <algorithm>
#include <cmath>

TutorialView blend_views(const TutorialView& from, const TutorialView& to, double transition) {
  const double u = 0.5 - 0.5 * std::cos(M_PI * transition);
  TutorialView v;
  v.center = from.center * u + to.center * (1 - u);
  v.scale = from.scale * u + to.scale * (1 - u);
  double af = std::atan2(from.up.y, from.up.x);
  const double at = std::atan2(to.up.y, to.up.x);
  // Shifts the start angle by a full turn so the two differ by at most pi: start -170°, target
  // 170° becomes start 190°, a 20° turn.
  if (at - M_PI > af) af += 2 * M_PI;
  else if (af > at + M_PI) af -= 2 * M_PI;
  const double a = (af - at) * u + at;
  v.up = Vector2d(std::cos(a), std::sin(a));
  v.flip = to.flip + u * (from.flip - to.flip);
  return v;
}

TutorialView fit_zone_view(const Box2d& border, double top, double aspect) {
  const Vector2d c = border.center();
  const double w = (border.max.x - border.min.x - 20) + 0.5;
  const double h = (border.max.y - border.min.y - 20) + 0.5;
  double k = 0.1;
  // The view is 2*aspect units wide, so a wider zone shrinks k to fit its width; the height check
  // may shrink it further.
  if (w * 0.1 > 2 * aspect) k = 2 * aspect / w;
  if ((1 - top) < h * k) k = (1 - top) / h;
  TutorialView v;
  // Puts the zone's middle at view height (1 + top) / 2, halfway between the caption top and the
  // window top.
  v.center = Vector2d(c.x, c.y - (1 + top) * 0.5 / k);
  v.scale = 1 / k;
  v.up = Vector2d(0.0, 1.0);
  v.flip = 1.0;
  return v;
}

uint8_t control_from_keys(bool fore, bool aft, bool up, bool down, bool mirrored) {
  const int fa = fore && !aft ? 2 : (aft && !fore ? 0 : 1);
  int ud = up && !down ? 2 : (down && !up ? 0 : 1);
  if (mirrored) ud = 2 - ud;
  // No keys give 1*3+1 = 4; fore with up gives 8.
  return uint8_t(fa * 3 + ud);
}

void time_from_keys(bool turbo, bool slow, bool past, bool future, double& mul, double& dir) {
  mul = 1.0;
  if (turbo) mul *= 2.0;
  // Turbo and slow together give 0.5.
  if (slow) mul *= 0.25;
  dir = past ? -1.0 : (future ? 1.0 : 0.0);
}

Vector2f to_view_units(const TutorialView& v, const Vector2d& p) {
  const Vector2d q = p - v.center;
  const double u2 = dot(v.up, v.up);
  // x runs along (up.y, -up.x), right of up; dividing by |up|^2 allows an up vector of any length.
  const double x = (v.up.y * q.x - v.up.x * q.y) / (u2 * v.flip * v.scale);
  const double y = dot(v.up, q) / (u2 * v.scale);
  return Vector2f(float(x), float(y));
}

std::array<int, 4> window_rect(const TutorialView& v, const Box2d& box, int w, int h) {
  const double a = double(w) / double(h);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Vector2d& p : {box.min, Vector2d(box.max.x, box.min.y), box.max,
                            Vector2d(box.min.x, box.max.y)}) {
    const Vector2f q = to_view_units(v, p);
    // View x spans -a..a, so dividing by a maps it to -1..1 before scaling to pixels.
    const double x = (q.x / a + 1.0) * 0.5 * w, y = (q.y + 1.0) * 0.5 * h;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  auto clamp = [](double c, int hi) { return int(std::clamp(std::round(c), 0.0, double(hi))); };
  return {clamp(x0, w), clamp(y0, h), clamp(x1, w), clamp(y1, h)};
}
