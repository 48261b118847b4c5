/*
 * Computes the geometry for wheel drawing without calling OpenGL: the two wheel colour sets, a
 * cached circle outline, thrust flame triangles from a control and the wheel positions, and
 * textured quads for trails.
 */
#include "render/wheel.h"

#include <cmath>

const WheelLook front_wheel_look = {
    Vector3f(0.9f, 0.9f, 0.9f), Vector3f(0.4f, 0.4f, 0.4f), Vector3f(0.9f, 0.9f, 0.9f), 0.9f};
const WheelLook back_wheel_look = {
    Vector3f(0.4f, 0.4f, 0.4f), Vector3f(0.9f, 0.9f, 0.9f), Vector3f(0.4f, 0.4f, 0.4f), 0.5f};

// Built on the first call and shared afterwards. It holds 27 evenly spaced angles, starting with
// point 0 at (0.25, 0).
const std::vector<Vector2f>& wheel_circle() {
  static const std::vector<Vector2f> circle = [] {
    std::vector<Vector2f> c;
    for (int i = 0; i < 27; ++i) {
      const float a = 2.0f * float(M_PI) * float(i) / 27.0f;
      c.emplace_back(0.25f * std::cos(a), 0.25f * std::sin(a));
    }
    return c;
  }();
  return circle;
}

// n points from the back wheel to the front wheel, and p is n turned a quarter left. packed holds
// two base-3 digits. The low digit puts a flame along ±p at the front wheel and the next digit one
// along ±n at the back wheel; digit 1 adds nothing. For example, packed 6 has low digit 0 (a front
// flame) and next digit 2 (a back flame).
std::vector<ThrustFlame> thrust_flames(Control control, const Vector2f& F, const Vector2f& B) {
  const Vector2f n = normalized(F - B);
  const Vector2f p(-n.y, n.x);
  std::vector<ThrustFlame> out;
  const unsigned int u = control.packed % 3;
  if (u == 0) out.push_back({{F + p * 0.425f + n * 0.2f, F + p * 0.025f, F + p * 0.425f - n * 0.2f}});
  if (u == 2) out.push_back({{F - p * 0.425f - n * 0.2f, F - p * 0.025f, F - p * 0.425f + n * 0.2f}});
  const unsigned int f = control.packed / 3 % 3;
  if (f == 0) out.push_back({{B + n * 0.425f - p * 0.2f, B + n * 0.025f, B + n * 0.425f + p * 0.2f}});
  if (f == 2) out.push_back({{B - n * 0.425f + p * 0.2f, B - n * 0.025f, B - n * 0.425f - p * 0.2f}});
  return out;
}

// Each wheel gets a 1.25-unit square turned to its angle. The front wheel uses s 0..0.5 and the
// back wheel 0.5..1, and the third coordinate is the pair index, which the trail shader turns into
// a tint position.
TrailQuads trail_quads(const std::vector<WheelPair>& trail) {
  TrailQuads q;
  auto quad = [&](const WheelState& w, float s0, float s1, float k) {
    const Vector2f c(w.body.pos.c[0], w.body.pos.c[1]);
    const float th = w.body.pos.c[2];
    const Vector2f a = Vector2f(std::cos(th), std::sin(th)) * 0.625f;
    const Vector2f b = Vector2f(-std::sin(th), std::cos(th)) * 0.625f;
    q.verts.push_back(c - a - b);
    q.verts.push_back(c + a - b);
    q.verts.push_back(c + a + b);
    q.verts.push_back(c - a + b);
    q.texcoords.emplace_back(s0, 0.0f, k);
    q.texcoords.emplace_back(s1, 0.0f, k);
    q.texcoords.emplace_back(s1, 1.0f, k);
    q.texcoords.emplace_back(s0, 1.0f, k);
  };
  for (size_t k = 0; k < trail.size(); ++k) {
    quad(trail[k].first, 0.0f, 0.5f, float(k));
    quad(trail[k].second, 0.5f, 1.0f, float(k));
  }
  return q;
}
