#pragma once
// Drawing around the vehicle: plain wheels, the thrust indicator at the
// wheels, and trails of wheel poses (future previews and recorded paths).
// The geometry is plain code (wheel.cpp); drawing is in wheel_gl.cpp.
#include <array>
#include <vector>

#include "core/vector.h"
#include "sim/control.h"
#include "sim/draw_state.h"
#include "sim/sim_thread.h"
#include "sprites/sprite.h"

// The colours of a wheel drawn without a vehicle picture.
struct WheelLook {
  Vector3f outer;     // the disc
  Vector3f inner;     // the inner disc
  Vector3f trail;     // this wheel's line in draw_trail_simple
  float inner_scale;  // inner disc radius over the wheel's
};
extern const WheelLook front_wheel_look;
extern const WheelLook back_wheel_look;

// 27 points on a circle of the simulated wheel radius 0.25.
const std::vector<Vector2f>& wheel_circle();

// One thrust flame: two base corners around the tip near a wheel's centre.
struct ThrustFlame {
  std::array<Vector2f, 3> corners;  // base, tip, base
};
// The flames a control asks for: up/down at the front wheel, then fore/aft
// at the back wheel; none for a neutral digit.
std::vector<ThrustFlame> thrust_flames(Control control, const Vector2f& front,
                                       const Vector2f& back);

// A trail's textured quads: per pair k, the front wheel's quad then the back
// wheel's, texture coordinates (s, t, k) into the two halves of the trail
// texture.
struct TrailQuads {
  std::vector<Vector2f> verts;
  std::vector<Vector3f> texcoords;
};
TrailQuads trail_quads(const std::vector<WheelPair>& trail);

void draw_wheel(const WheelState& wheel, const WheelLook& look, float scale, const Vector4f& tint);
void draw_thrust_indicator(Control control, const Vector2f& front, const Vector2f& back);
// A ribbon between the two wheel paths and a line along each.
void draw_trail_simple(const std::vector<WheelPair>& trail);
// The trail as the vehicle's wheel pictures tinted along its length: entry k
// reads the tint texture at ofs + k * delta.
void draw_trail(const SpriteRef& car, const std::vector<WheelPair>& trail, unsigned int tint_tex,
                float ofs, float delta);
// The futures trail's tint texture (made on first use), for draw_trail.
unsigned int futures_tint();
