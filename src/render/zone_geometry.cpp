/*
 * Builds the fixed vertex tables for drawing bursts once, on first use, and computes the per-frame
 * numbers of zone drawing: halo growth, ray triangles, ripple phase, a 2D inverse camera, the
 * border mask in clip space, the vehicle part transforms and the window pixels that a set of world
 * points covers. Nothing here touches graphics state. Matrices are read in OpenGL column-major
 * order, with the translation at entries 12 and 13. burst_ray_triangles expects one ray pair for
 * each entry of ray_dirs.
 */
#include "render/zone_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"

const std::vector<Vector2f>& ray_dirs() {
  // The lambda runs on the first call only, and later calls return the same table. Entry j lies at
  // angle j * 6 degrees, so entry 15 is (0, 1).
  static const std::vector<Vector2f> dirs = [] {
    std::vector<Vector2f> d;
    const unsigned int count = 60;
    for (unsigned int j = 0; j < count; ++j) {
      const double a = 2.0 * M_PI * double(j) / double(count);
      d.emplace_back(float(std::cos(a)), float(std::sin(a)));
    }
    return d;
  }();
  return dirs;
}

const BurstHalo& burst_halo() {
  static const BurstHalo halo = [] {
    BurstHalo h;
    auto& v = h.verts;
    auto& c = h.colors;
    // This makes 65 pairs: j = 0 and j = 64 both fall at angle 0, which closes the strip. Each
    // pair is an outer vertex at radius 1.05 with alpha 0 and an inner one at radius 1 with alpha
    // 170, so this ring has 130 vertices.
    for (int j = 0; j <= 64; ++j) {
      const float a = float(j) * (1.0f / 64.0f) * 2.0f * float(M_PI);
      const Vector2f d(std::cos(a), std::sin(a));
      v.push_back(d * 1.05f);
      c.emplace_back(255, 249, 202, 0);
      v.push_back(d);
      c.emplace_back(253, 223, 3, 170);
    }
    // Each following ring walks the inner vertices of the ring before it.
    auto ring = [&](bool to_centre) {
      for (int j = 0; j < 65; ++j) {
        // v grows by two on each pass, so 129 back is always the inner vertex at the same angle in
        // the previous ring. On the first band pass v holds 130 and prev is 1; on the next pass it
        // is 3. On the first fan pass v holds 260 and prev is 131.
        const size_t prev = v.size() - 129;
        ASSERT(prev < v.size() && "prev < burst_halo_verts.size()");
        const Vector2f p = v[prev];
        const Vector4ub pc = c[prev];
        v.push_back(p);
        c.push_back(pc);
        if (to_centre) {
          v.emplace_back(0.0f, 0.0f);
          c.emplace_back(120, 22, 95, 34);
        } else {
          v.push_back(p * 0.9f);
          c.emplace_back(197, 82, 49, 136);
        }
      }
    };
    // The band must come first, because the fan reads the band's inner vertices. The three rings
    // total 390 vertices.
    ring(false);
    ring(true);
    ASSERT(v.size() == c.size() && "burst_halo_verts.size() == burst_halo_colors.size()");
    return h;
  }();
  return halo;
}

float burst_halo_scale(uint32_t tick, float sub_tick, uint32_t activated_tick) {
  // sub_tick is weighted by 100, as in disrupt_ripple's division by 0.01. At 5 ticks x is 0.5 and
  // the scale is 0.75; at 10 ticks it is 1. x is not limited here, so at 20 ticks the formula
  // gives 0 again.
  const float x = (100.0f * sub_tick + float(tick) - float(activated_tick)) / 10.0f;
  return 1.0f - (1.0f - x) * (1.0f - x);
}

void burst_ray_triangles(const std::vector<Vector2f>& rays, std::vector<Vector2f>& verts,
                         std::vector<Vector4ub>& colors) {
  const std::vector<Vector2f>& dirs = ray_dirs();
  ASSERT(rays.size() == dirs.size() && "rays.size() == ray_dirs.size()");
  for (size_t j = 0; j < rays.size(); ++j) {
    // Each pair is (length a, width w) along dirs[j]. The faint tip sits at a + 0.5, and the two
    // base corners sit at a, 0.1 * w to either side. For a = 1, w = 2 and direction (1, 0), the
    // vertices are (1.5, 0), (1, -0.2) and (1, 0.2).
    const float a = rays[j].x;
    const float w = rays[j].y;
    if (w == 0.0f) continue;
    const Vector2f e = dirs[j];
    const Vector2f side = Vector2f(-e.y, e.x) * (0.1f * w);
    verts.push_back(e * (a + 0.5f));
    colors.emplace_back(255, 243, 10, 17);
    verts.push_back(e * a - side);
    colors.emplace_back(236, 181, 35, 170);
    verts.push_back(e * a + side);
    colors.emplace_back(236, 181, 35, 170);
  }
  ASSERT(colors.size() == verts.size() && "colors.size() == verts.size()");
}

float disrupt_ripple(uint32_t tick, float sub_tick) {
  // tick % 50 keeps the phase within one turn. At tick 75 with sub_tick 0 the phase is 2π * 25/50
  // = π.
  return float(2.0 * M_PI) * ((sub_tick / 0.01f + float(tick % 50)) / 50.0f);
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      // Entry (row, col) is stored at col * 4 + row. Each entry is the sum over k of a(row, k) *
      // b(k, col), so on column vectors the result applies b first.
      for (int k = 0; k < 4; ++k) s += a[size_t(k * 4 + row)] * b[size_t(col * 4 + k)];
      r[size_t(col * 4 + row)] = s;
    }
  return r;
}

Mat4 inverse_affine_2d(const Mat4& m) {
  // [a b x; c d y] from the column-major entries.
  const double a = m[0], b = m[4], x = m[12];
  const double c = m[1], d = m[5], y = m[13];
  Mat4 r{};
  r[0] = r[5] = r[10] = r[15] = 1.0f;
  const double det = a * d - b * c;
  if (det == 0.0) return r;
  // The 2x2 part is inverted as (d, -b; -c, a) / det, and the new translation is minus that
  // inverse applied to (x, y). For example, scale 2 with offset (4, 0) becomes scale 0.5 with
  // offset (-2, 0).
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  r[0] = float(ia);
  r[4] = float(ib);
  r[1] = float(ic);
  r[5] = float(id);
  r[12] = float(-(ia * x + ib * y));
  r[13] = float(-(ic * x + id * y));
  return r;
}

BorderMask border_mask(const Box2d& border, const Mat4& mvp) {
  BorderMask mask;
  // Neighbours in this array are neighbours on the box, and the outer-point loop relies on that
  // order.
  const Vector2d corners[4] = {border.min, Vector2d(border.max.x, border.min.y), border.max,
                               Vector2d(border.min.x, border.max.y)};
  for (int i = 0; i < 4; ++i) {
    const float px = float(corners[i].x), py = float(corners[i].y);
    float x = mvp[0] * px + mvp[4] * py + mvp[12];
    float y = mvp[1] * px + mvp[5] * py + mvp[13];
    const float w = mvp[3] * px + mvp[7] * py + mvp[15];
    if (w != 0.0f) {
      x /= w;
      y /= w;
    }
    mask.corner[size_t(i)] = Vector2f(x, y);
  }
  for (size_t i = 0; i < 4; ++i) {
    const Vector2f& c = mask.corner[i];
    const Vector2f& prev = mask.corner[(i + 3) % 4];
    const Vector2f& next = mask.corner[(i + 1) % 4];
    // Each corner is pushed one unit further along each of its two edges. For the clip square,
    // corner (1, 1) with neighbours (1, -1) and (-1, 1) gives (2, 2).
    mask.outer[i] = c + normalized(c - prev) + normalized(c - next);
  }
  mask.lo = mask.hi = mask.corner[0];
  for (const Vector2f& c : mask.corner) {
    mask.lo = min(mask.lo, c);
    mask.hi = max(mask.hi, c);
  }
  return mask;
}

SpriteBox wheel_box(const WheelState& wheel) {
  // pos.c holds x, y and the angle. The two half-axes, each 0.25 long, follow that angle and its
  // perpendicular.
  const double th = wheel.body.pos.c[2];
  return SpriteBox(Vector2d(wheel.body.pos.c[0], wheel.body.pos.c[1]),
                   Vector2d(std::cos(th), std::sin(th)) * 0.25,
                   Vector2d(-std::sin(th), std::cos(th)) * 0.25);
}

std::array<Transform2d, 6> vehicle_layout(const VehicleBoxes& boxes, const WheelState& back,
                                          const WheelState& front) {
  const int both = BoxRight | BoxUp;
  std::array<Transform2d, 6> out;
  out[0] = Transform2d::identity();
  out[1] = box_transform(boxes.back_wheel, wheel_box(back), 4, 4, both);
  out[2] = box_transform(boxes.front_wheel, wheel_box(front), 4, 4, both);

  // d is only the direction from the back wheel to the front. The distance between the wheels
  // enters through p1, p2 and C.
  const Vector2d B(back.body.pos.c[0], back.body.pos.c[1]);
  const Vector2d F(front.body.pos.c[0], front.body.pos.c[1]);
  const Vector2d d = normalized(F - B);

  // The spring: laid into a car 1.5 by 0.5 units with its wheels at x = -0.5
  // and 0.5, then stretched so each end keeps its distance from its wheel.
  const SpriteBox R(Vector2d(0.0, 0.0), Vector2d(0.75, 0.0), Vector2d(0.0, 0.25));
  const Transform2d t1 = box_transform(boxes.spring_car, R, 4, 4, both);
  Transform2d lin = t1;
  lin.m[0][2] = lin.m[1][2] = 0.0;
  const Vector2d c = t1 * boxes.spring.pos;
  const Vector2d r = lin * boxes.spring.right;
  const Vector2d v = lin * boxes.spring.up;
  // L and H are the leftmost and rightmost x that the spring box reaches in car space. lin carries
  // no translation, so right and up are mapped as directions.
  const double L = c.x - std::fabs(r.x) - std::fabs(v.x);
  const double H = c.x + std::fabs(r.x) + std::fabs(v.x);
  // For example, L = -0.3 and H = 0.3 give p1 = B + 0.2 d and p2 = F - 0.2 d.
  const Vector2d p1 = B + d * (L + 0.5);
  const Vector2d p2 = F - d * (0.5 - H);
  const Transform2d t2 =
      box_transform(SpriteBox(Vector2d((L + H) / 2.0, 0.0), Vector2d((H - L) / 2.0, 0.0),
                              Vector2d(0.0, 0.25)),
                    SpriteBox((p1 + p2) / 2.0, (p2 - p1) / 2.0, Vector2d(-d.y, d.x) * 0.25), 4, 4,
                    both);
  // t1 places the spring in the car, then t2 maps the span from L to H onto p1..p2.
  out[3] = t2 * t1;

  const SpriteBox C((B + F) / 2.0, (F - B) / 2.0, Vector2d(-d.y, d.x) * 0.25);
  SpriteBox back_car = boxes.back_car;
  back_car.right = back_car.right * (2.0 / 3.0);
  out[4] = box_transform(back_car, C, 3, 3, BoxUp);
  SpriteBox front_car = boxes.front_car;
  front_car.right = front_car.right * (2.0 / 3.0);
  out[5] = box_transform(front_car, C, 5, 5, BoxUp);
  return out;
}

PixelRect window_rect(const std::vector<Vector2d>& points, const Mat4& mvp, int width, int height,
                      double grow, int pad) {
  PixelRect r;
  if (points.empty()) return r;
  double lo_x = 1e30, lo_y = 1e30, hi_x = -1e30, hi_y = -1e30;
  for (const Vector2d& w : points) {
    double x = mvp[0] * w.x + mvp[4] * w.y + mvp[12];
    double y = mvp[1] * w.x + mvp[5] * w.y + mvp[13];
    const double q = mvp[3] * w.x + mvp[7] * w.y + mvp[15];
    if (q != 0.0) {
      x /= q;
      y /= q;
    }
    lo_x = std::min(lo_x, x);
    lo_y = std::min(lo_y, y);
    hi_x = std::max(hi_x, x);
    hi_y = std::max(hi_y, y);
  }
  // World units to clip units: the longer of the two axes' images.
  const double g = grow * std::max(std::hypot(mvp[0], mvp[1]), std::hypot(mvp[4], mvp[5]));
  // This maps clip -1..1 to pixels 0..size, so for width 800, clip 0 is pixel 400. The low edges
  // floor and the high edges ceil, so rounding goes outward before the clamp.
  const auto px = [](double c, int size) { return (c + 1.0) * 0.5 * size; };
  const auto clamp_px = [](double v, int size) { return int(std::clamp(v, 0.0, double(size))); };
  r.x0 = clamp_px(std::floor(px(lo_x - g, width)) - pad, width);
  r.x1 = clamp_px(std::ceil(px(hi_x + g, width)) + pad, width);
  r.y0 = clamp_px(std::floor(px(lo_y - g, height)) - pad, height);
  r.y1 = clamp_px(std::ceil(px(hi_y + g, height)) + pad, height);
  return r;
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  // Disjoint rectangles yield x0 >= x1 or y0 >= y1, which empty() reports.
  return PixelRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                   std::min(a.y1, b.y1)};
}
