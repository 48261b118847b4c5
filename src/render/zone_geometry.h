#pragma once
// The fixed pictures and the camera arithmetic of zone drawing: burst halos
// and rays, the ripple of the disrupted layers, the inverse camera, the
// black mask outside the border and where the vehicle's parts go. Plain
// numbers; Zone::draw (zone_draw_gl.cpp) hands them to OpenGL.
#include <array>
#include <cstdint>
#include <vector>

#include "core/box.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "sim/draw_state.h"
#include "sprites/sprite.h"

// A 4x4 matrix in OpenGL's column-major order.
using Mat4 = std::array<float, 16>;

// The 60 directions a burst casts its rays in.
const std::vector<Vector2f>& ray_dirs();

// One triangle strip: an outer glow ring, a middle band and a fan to the
// centre, radius 1.05 at the edge.
struct BurstHalo {
  std::vector<Vector2f> verts;
  std::vector<Vector4ub> colors;
};
const BurstHalo& burst_halo();

// How far a burst's halo has grown at the drawn moment: 1 - (1 - x)^2 with
// x the ticks since activation over 10.
float burst_halo_scale(uint32_t tick, float sub_tick, uint32_t activated_tick);

// The rays of one burst as triangles; pairs with w = 0 give none.
void burst_ray_triangles(const std::vector<Vector2f>& rays, std::vector<Vector2f>& verts,
                         std::vector<Vector4ub>& colors);

// Phase of the disrupted layers' ripple: one turn every 50 ticks.
float disrupt_ripple(uint32_t tick, float sub_tick);
// How far the ripple moves a texture lookup, in world units (the disruption
// shader's 0.2, rounded up).
inline constexpr double RippleReach = 0.25;

// a * b.
Mat4 mat4_mul(const Mat4& a, const Mat4& b);
// The inverse of m's two-dimensional affine part (x and y rows and columns
// with the translation) as a 4x4 matrix with 1 on the z and w diagonal; the
// identity when that part is singular.
Mat4 inverse_affine_2d(const Mat4& m);

// Window pixels [x0, x1) x [y0, y1); empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};
// The window pixels that the world points' bounding box covers under the
// column-major matrix mvp (world to clip), grown by `grow` world units and
// `pad` pixels, clamped to a window of width x height.
PixelRect window_rect(const std::vector<Vector2d>& points, const Mat4& mvp, int width, int height,
                      double grow, int pad);
// The pixels in both.
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// The mask around a border, in clip coordinates: the projected corners,
// points pushed out from each, and the corners' bounding box.
struct BorderMask {
  std::array<Vector2f, 4> corner;
  std::array<Vector2f, 4> outer;
  Vector2f lo, hi;
};
BorderMask border_mask(const Box2d& border, const Mat4& mvp);

// The box that a simulated wheel of radius 0.25 fills, turned by its angle.
SpriteBox wheel_box(const WheelState& wheel);

// Where parts 1 to 5 of a vehicle picture go (entry 0 unused), from the
// parts' boxes: 1 and 2 the wheels' "wheel" boxes, the spring's "car" and
// "spring" boxes, and the "car" boxes of the two body halves.
struct VehicleBoxes {
  SpriteBox back_wheel, front_wheel, spring_car, spring, back_car, front_car;
};
std::array<Transform2d, 6> vehicle_layout(const VehicleBoxes& boxes, const WheelState& back,
                                          const WheelState& front);
