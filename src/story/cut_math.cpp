/*
 * Geometry for the cut scene: blending 2D affine placements, laying out and outlining dialogue
 * balloons, turning outlines and sampled curves into triangle-strip vertex lists, and easing the
 * dialogue scroll. ShadowAcc appends to two caller-owned vectors in step and needs at least three
 * points before close; the other functions only compute and return values. line_and_shadow ties
 * the pieces together. It offsets a sampled curve into a ribbon strip, then runs one ShadowAcc per
 * ribbon edge so both shadow bands point away from the ribbon. Output is appended after whatever
 * the caller's vectors already hold.
 */
#include "story/cut_math.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"

Vector2d polar_lerp(const Vector2d& a, const Vector2d& b, double t) {
  const double la2 = dot(a, a), lb2 = dot(b, b);
  // Below a length of about 0.03 the angle means little, so the vectors blend linearly instead.
  if (la2 < 0.001 || lb2 < 0.001) return a + (b - a) * t;
  // phi is the signed angle from a to b, between -pi and pi, from atan2 of cross and dot, so the
  // turn always takes the shorter way round.
  const double phi = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
  const double la = std::sqrt(la2), lb = std::sqrt(lb2);
  const double ang = phi * t, c = std::cos(ang), s = std::sin(ang);
  const Vector2d u = a / la;
  const double len = la + (lb - la) * t;
  // Turns a's direction by phi*t and scales it to a linearly blended length. Example: a=(1,0),
  // b=(0,2), t=0.5 gives a 45 degree turn and length 1.5, about (1.06, 1.06).
  return Vector2d(c * u.x - s * u.y, s * u.x + c * u.y) * len;
}

namespace {

// Columns 0 and 1 of m are the axes and blend by angle with t; column 2 is the translation and
// blends linearly with tt, so movement can be eased apart from turning and scaling. t outside
// (0,1) returns an endpoint exactly, whatever tt is.
Transform2d interpolate(const Transform2d& a, const Transform2d& b, double t, double tt) {
  if (t <= 0.0) return a;
  if (t >= 1.0) return b;
  Transform2d r;
  for (int col = 0; col < 2; ++col) {
    const Vector2d v = polar_lerp(Vector2d(a.m[0][col], a.m[1][col]),
                                  Vector2d(b.m[0][col], b.m[1][col]), t);
    r.m[0][col] = v.x;
    r.m[1][col] = v.y;
  }
  for (int row = 0; row < 2; ++row) r.m[row][2] = a.m[row][2] + (b.m[row][2] - a.m[row][2]) * tt;
  return r;
}

// The miter of two unit normals: their mean direction, long enough that
// both offset lines meet on it.
template <typename V>
V miter(const V& na, const V& nb) {
  const auto cross = na.x * nb.y - na.y * nb.x;
  if (std::abs(cross) > 1e-4) {
    // k is (1 - cos)/sin of the angle between the normals, the tangent of half of it. Adding k
    // times na turned a quarter left gives a vector whose dot with na and with nb is 1. Example:
    // na=(1,0), nb=(0,1) gives k=1 and (1,1).
    const auto k = (1 - dot(na, nb)) / cross;
    return V(na.x - k * na.y, na.y + k * na.x);
  }
  // Parallel or opposite normals have no usable miter, so na is returned unchanged.
  return na;
}

// A zero vector gives (1,0) instead of a division by zero.
template <typename V>
V unit_or_x(const V& d) {
  if (d.x == 0 && d.y == 0) return V(1, 0);
  return d / std::sqrt(dot(d, d));
}

}  // namespace

Transform2d interpolate_xform(const Transform2d& a, const Transform2d& b, double t) {
  return interpolate(a, b, t, t);
}

Transform2d interpolate_xform_accel(const Transform2d& a, const Transform2d& b, double t) {
  // At t=0.5 the translation is a quarter of the way while the axes are halfway: slow start, fast
  // finish.
  return interpolate(a, b, t, t * t);
}

void balloon_columns(int32_t from, int32_t to, int32_t of, double aspect, double& left,
                     double& right) {
  ASSERT(of >= 1);
  ASSERT(from < to);
  ASSERT(to <= of);
  // Splits a width of 2*aspect into of columns and pulls each edge in by the margin. Example:
  // from=0, to=1, of=2, aspect=1.5 gives left=-1.455 and right=-0.045.
  left = from * 2 * aspect / of - aspect + Balloon::Margin;
  right = to * 2 * aspect / of - aspect - Balloon::Margin;
}

double balloon_top(const std::vector<Box2d>& boxes, double left, double right) {
  // Starts at 0, the top of the stack, and only goes down, so with no boxes the result is 0.
  double top = 0.0;
  for (const Box2d& o : boxes) {
    double t;
    if (o.min.x > right) t = o.max.y - Balloon::Stagger;  // wholly to the right
    else if (left > o.max.x) t = o.max.y;                // wholly to the left
    else t = o.min.y - Balloon::TopMargin;               // overlapping across
    // The lowest candidate wins. Boxes off to the side only keep the new top level with their own
    // top, a stagger lower for those on the right; overlapping ones push it below their bottom by
    // TopMargin.
    top = std::min(top, t);
  }
  return top;
}

std::vector<Vector2d> balloon_outline(const Box2d& b, bool rounded) {
  const double left = b.min.x, bottom = b.min.y, right = b.max.x, top = b.max.y;
  if (!rounded) {
    return {Vector2d(left, bottom), Vector2d(right, bottom), Vector2d(right, top),
            Vector2d(left, top)};
  }
  const double R = Balloon::Corner;
  Vector2d r[11];
  for (int k = 0; k <= 10; ++k) {
    // Eleven angles from pi to 3pi/2 trace a quarter circle of radius R inside a corner square:
    // r[0]=(0,R), r[10]=(R,0).
    const double th = M_PI + (k / 10.0) * (M_PI / 2);
    r[k] = Vector2d(R * (1 + std::cos(th)), R * (1 + std::sin(th)));
  }
  std::vector<Vector2d> out;
  out.reserve(44);
  // Each loop mirrors the quarter circle into one corner, counter-clockwise: bottom-left,
  // bottom-right, top-right, top-left, 11 points each.
  for (int k = 0; k <= 10; ++k) out.emplace_back(left + r[k].x, bottom + r[k].y);
  for (int k = 10; k >= 0; --k) out.emplace_back(right - r[k].x, bottom + r[k].y);
  for (int k = 0; k <= 10; ++k) out.emplace_back(right - r[k].x, top - r[k].y);
  for (int k = 10; k >= 0; --k) out.emplace_back(left + r[k].x, top - r[k].y);
  return out;
}

std::vector<Vector3f> fill_strip(const std::vector<Vector2d>& path, float z) {
  ASSERT(path.size() >= 2);
  const size_t n = path.size();
  std::vector<Vector3f> out;
  // A0, An-1, A1, An-2, ... up to and including the middle vertex A(n/2).
  for (size_t k = 0; k <= 2 * (n / 2); ++k) {
    // Example with n=5: vertices 0, 4, 1, 3, 2, a zigzag whose triangles cover a convex outline.
    const Vector2d& p = (k % 2 == 0) ? path[k / 2] : path[n - 1 - k / 2];
    out.emplace_back(float(p.x), float(p.y), z);
  }
  return out;
}

std::vector<Vector3d> sample_cubic(const Vector3d& p0, const Vector3d& p1, const Vector3d& p2,
                                   const Vector3d& p3) {
  std::vector<Vector3d> out;
  out.reserve(Balloon::Samples);
  for (int k = 0; k < Balloon::Samples; ++k) {
    // t runs from 0 to 1 inclusive, so the first and last samples are exactly p0 and p3. The third
    // component is blended like the coordinates, so a curve can taper.
    const double t = k / double(Balloon::Samples - 1), s = 1 - t;
    out.push_back(p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) +
                  p3 * (t * t * t));
  }
  return out;
}

std::vector<Vector3d> ribbon_between(const Box2d& o, const Box2d& n) {
  double x0, x1;
  if (o.max.x < n.min.x) {
    x0 = o.max.x - Balloon::Handle;
    x1 = n.min.x + Balloon::Handle;
  } else if (o.min.x > n.max.x) {
    x0 = o.min.x + Balloon::Handle;
    x1 = n.max.x - Balloon::Handle;
  } else {
    // Boxes that overlap horizontally get a vertical ribbon through the middle of the overlap.
    // Boxes that are apart have both ends moved Handle towards each other.
    x0 = x1 = (std::min(n.max.x, o.max.x) + std::max(n.min.x, o.min.x)) / 2;
  }
  // 0.45 of the height from each centre puts the ends just above the old box's bottom and just
  // below the new box's top.
  const double y0 = (o.min.y + o.max.y) / 2 - 0.45 * (o.max.y - o.min.y);
  const double y1 = (n.min.y + n.max.y) / 2 + 0.45 * (n.max.y - n.min.y);
  const double w = Balloon::RibbonWidth;
  // Vertical handles leave the old box downward and enter the new one from above.
  return sample_cubic(Vector3d(x0, y0, w), Vector3d(x0, y0 - Balloon::Handle, w),
                      Vector3d(x1, y1 + Balloon::Handle, w), Vector3d(x1, y1, w));
}

double floor_for(double camera_top) {
  return camera_top <= Balloon::FloorCap ? camera_top : Balloon::FloorCap;
}

double capped_scroll(double floor_to, double scroll_target, double top_max) {
  const double limit = 1 - Balloon::TopMargin;
  // limit is 0.958. Example: floor_to=0.6, scroll_target=0.2, top_max=0.3 sum to 1.1, so the
  // target drops to 0.058.
  if (floor_to + scroll_target + top_max > limit) return limit - floor_to - top_max;
  return scroll_target;
}

double ease_scroll(double scroll, double target, double step) {
  const float k = std::pow(0.5f, float(step));
  // With k = 0.5^step, the gap to the target halves for every unit of step.
  const double s = scroll + (1 - k) * (target - scroll);
  // Upward moves also gain up to step more, capped at the target, so they finish; downward ones
  // only approach exponentially.
  if (target > s) return std::min(target, s + step);
  return s;
}

// ---- Bands ----

const Vector4ub ShadowInner(119, 119, 136, 255);
const Vector4ub ShadowOuter(255, 255, 255, 0);

ShadowAcc::ShadowAcc(std::vector<Vector3f>& verts, std::vector<Vector4ub>& colors,
                     const Vector4ub& inner, const Vector4ub& outer, bool flip)
    : verts(verts), colors(colors), inner(inner), outer(outer), flip(flip) {}

ShadowAcc::~ShadowAcc() { ASSERT(verts.size() == colors.size()); }

// The band runs one point behind, because a point's miter needs neighbours on both sides. Each
// call emits the inner and outer vertex for the previous point, cur. The first two calls only fill
// prev and cur, and the last point given never gets vertices.
void ShadowAcc::add(const Vector3f& p) {
  ++count;
  if (count >= 3) {
    if (count == 3) {
      // When other bands already fill these vectors, repeating their last vertex and this band's
      // first one makes zero-area triangles that bridge the strips.
      if (!verts.empty()) {
        // A degenerate join to whatever band came before.
        const Vector3f v = verts.back();
        const Vector4ub c = colors.back();
        verts.push_back(v);
        colors.push_back(c);
        verts.push_back(cur);
        colors.push_back(inner);
      }
      // Index of this band's first inner vertex, which close() repeats.
      first = int32_t(verts.size());
    }
    verts.push_back(cur);
    colors.push_back(inner);
    // (dy, -dx) is a segment's right-hand normal, so the outer edge lies right of the direction of
    // travel, or left when flip is set.
    const Vector2f a = unit_or_x(Vector2f(cur.y - prev.y, -(cur.x - prev.x)));
    const Vector2f b = unit_or_x(Vector2f(p.y - cur.y, -(p.x - cur.x)));
    Vector2f m = miter(a, b);
    if (flip) m = -m;
    const float w = float(Balloon::ShadowWidth);
    // The outer vertex lies ShadowWidth along the miter, at cur's depth. The miter's length keeps
    // the band's width even at corners.
    verts.emplace_back(cur.x + w * m.x, cur.y + w * m.y, cur.c[2]);
    colors.push_back(outer);
  }
  prev = cur;
  cur = p;
}

void ShadowAcc::close() {
  ASSERT(verts.size() == colors.size());
  // Requires at least three add() calls since construction or the last close.
  ASSERT(first >= 0 && size_t(first) + 1 < verts.size());
  const Vector3f v0 = verts[first], v1 = verts[first + 1];
  const Vector4ub c0 = colors[first], c1 = colors[first + 1];
  verts.push_back(v0);
  colors.push_back(c0);
  verts.push_back(v1);
  colors.push_back(c1);
  // The reset lets the same accumulator start another band, joined by the degenerate step in
  // add().
  count = 0;
  first = -1;
}

void line_and_shadow(const std::vector<Vector3d>& line, float z, std::vector<Vector3f>& strip,
                     std::vector<Vector3f>& shadow_verts, std::vector<Vector4ub>& shadow_colors) {
  ASSERT(line.size() >= 2);
  std::vector<Vector2d> m_pts, p_pts;
  // A virtual point before the start, line[1] mirrored through line[0], keeps the first corner
  // straight. The last point's next is mirrored the same way.
  Vector2d prev(2 * line[0].x - line[1].x, 2 * line[0].y - line[1].y);
  for (size_t i = 0; i < line.size(); ++i) {
    const Vector2d p(line[i].x, line[i].y);
    const double w = line[i].c[2];
    const Vector2d next = i + 1 < line.size() ? Vector2d(line[i + 1].x, line[i + 1].y)
                                              : p * 2.0 - prev;
    // (-dy, dx) are left-hand normals. The miter times the point's half-width w gives the two
    // edges: m_pts on the right and p_pts on the left.
    const Vector2d na = unit_or_x(Vector2d(-(p.y - prev.y), p.x - prev.x));
    const Vector2d nb = unit_or_x(Vector2d(-(next.y - p.y), next.x - p.x));
    const Vector2d m = miter(na, nb);
    m_pts.push_back(p - m * w);
    p_pts.push_back(p + m * w);
    prev = p;
  }
  ASSERT(m_pts.size() == p_pts.size());
  // Two repeated vertices join this ribbon to earlier ones in strip with degenerate triangles.
  if (!strip.empty()) {
    const Vector3f last = strip.back();
    strip.push_back(last);
    strip.emplace_back(float(m_pts[0].x), float(m_pts[0].y), z);
  }
  for (size_t i = 0; i < m_pts.size(); ++i) {
    strip.emplace_back(float(m_pts[i].x), float(m_pts[i].y), z);
    strip.emplace_back(float(p_pts[i].x), float(p_pts[i].y), z);
  }
  auto band = [&](const std::vector<Vector2d>& pts, bool flip) {
    ASSERT(pts.size() >= 2);
    ShadowAcc acc(shadow_verts, shadow_colors, ShadowInner, ShadowOuter, flip);
    auto add = [&](const Vector2d& v) { acc.add(Vector3f(float(v.x), float(v.y), z)); };
    // ShadowAcc drops the first and last points it gets, so an extrapolated point at each end
    // gives every real edge point a vertex pair.
    add(pts[0] * 2.0 - pts[1]);
    for (const Vector2d& v : pts) add(v);
    add(pts.back() * 2.0 - pts[pts.size() - 2]);
  };
  // The right edge's band goes right, and the left edge's band, flipped, goes left: both face away
  // from the ribbon.
  band(m_pts, false);
  band(p_pts, true);
}
