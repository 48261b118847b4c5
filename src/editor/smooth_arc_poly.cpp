/*
 * Implements two derived outlines and the source link shared with dynamic polygons. set_source_of
 * and connect_by_tag keep a polygon's source pointer and the source's users set in step. The
 * smooth polygon copies its source's vertices whenever the source version moves, then repeatedly
 * cuts corners until none stands out. The arc polygon rebuilds whenever its own version differs
 * from computed_version, replacing each rounded corner with tangent points and arc points from
 * subdivide_arc. Loading resets the cached outline so the next compute rebuilds it.
 */
#include "editor/smooth_arc_poly.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "core/log.h"
#include "editor/dynamic_poly.h"
#include "editor/param_text.h"

// Unregisters from the old source and registers with the new one. It clears the outline and marks
// it not computed, so the next compute copies afresh whatever the source's version.
template <typename P>
void set_source_of(P& self, E_Poly* p) {
  if (self.source) {
    ASSERT(self.source->users.count(&self));
    self.source->users.erase(&self);
  }
  self.source = p;
  if (p) p->users.insert(&self);
  self.verts.clear();
  self.version = NotComputed;
}

template <typename P>
bool connect_by_tag(P& self, const std::vector<E_Poly*>& all) {
  // Drops the current link first. If no polygon carries the tag, the result is true with no
  // source.
  self.set_source(nullptr);
  bool found = false;
  for (E_Poly* p : all) {
    if (p->tag != self.source_tag) continue;
    // A source tag of 0 that matches a polygon tagged 0 is refused, not linked.
    if (p->tag == 0) {
      log_error() << "Poly with zero tag found as source." << std::endl;
      return false;
    }
    if (found) {
      log_error() << "Ambiguous source" << std::endl;
      return false;
    }
    self.set_source(p);
    found = true;
  }
  return true;
}

// Only these two polygon kinds are instantiated; other types would not link.
template void set_source_of(E_SmoothPoly&, E_Poly*);
template void set_source_of(E_DynamicPoly&, E_Poly*);
template bool connect_by_tag(E_SmoothPoly&, const std::vector<E_Poly*>&);
template bool connect_by_tag(E_DynamicPoly&, const std::vector<E_Poly*>&);

// [SECTION] Smooth polygon

namespace {
struct SmoothText {
  uint32_t source_tag = 0;
  template <typename OP>
  void distribute(OP& op) {
    op("source_tag", &source_tag);
  }
};
}  // namespace

const PolyType& E_SmoothPoly::poly_type() {
  static const PolyType t{"smooth", [] { return std::unique_ptr<E_Poly>(new E_SmoothPoly); }};
  return t;
}
const PolyType& E_SmoothPoly::type() const { return poly_type(); }

// Unregisters on destruction, so the source's users set keeps no pointer to a destroyed polygon.
E_SmoothPoly::~E_SmoothPoly() { set_source(nullptr); }

void E_SmoothPoly::set_source(E_Poly* p) { set_source_of(*this, p); }

bool E_SmoothPoly::connect_sources(const std::vector<E_Poly*>& all) { return connect_by_tag(*this, all); }

void E_SmoothPoly::save(ParamList& out) {
  // Saves the live source's tag rather than the loaded one, so relinking is reflected on save.
  source_tag = source ? source->tag : 0;
  if (source && source_tag == 0) log_warning() << "Source tag is zero!" << std::endl;
  extract_exact(SmoothText{source_tag}, out);
}

bool E_SmoothPoly::load(const ParamList& in) {
  // Load leaves `source` alone; the link is made later by connect_sources using source_tag.
  verts.clear();
  version = NotComputed;
  SmoothText text;
  const bool ok = read_params(in, text);
  source_tag = text.source_tag;
  return ok;
}

void E_SmoothPoly::compute() {
  if (!source) {
    verts.clear();
    collide = 0;
    version = NotComputed;
    return;
  }
  // Taking the source's version means an unchanged source skips the whole smoothing.
  if (version == source->version) return;
  version = source->version;
  verts = source->verts;
  collide = source->collide;

  // Squared, so a corner is cut while it stands more than 0.025 from its smoothed spot.
  constexpr double Tolerance = 0.025 * 0.025;
  std::vector<Vector2d> next;
  for (;;) {
    next.clear();
    const size_t n = verts.size();
    for (size_t i = 0; i < n; ++i) {
      const Vector2d& p = verts[(i + n - 1) % n];
      const Vector2d& v = verts[i];
      const Vector2d& nx = verts[(i + 1) % n];
      // `s` is where the corner would move under weights 1/8, 3/4 and 1/8. A corner that is too
      // far from it becomes the left midpoint, `s`, and the right midpoint.
      const Vector2d s = (p * 0.125 + nx * 0.125) + v * 0.75;
      const Vector2d d = v - s;
      if (d.x * d.x + d.y * d.y > Tolerance) {
        // The left midpoint is pushed only when the previous vertex was kept as is (or at the
        // start). A cut previous vertex already pushed this same point as its right midpoint.
        if (next.empty() || next.back() == p) next.push_back((p + v) / 2.0);
        next.push_back(s);
        next.push_back((v + nx) / 2.0);
      } else {
        next.push_back(v);
      }
    }
    // When both the first and the last vertex were cut, their shared midpoint appears at both
    // ends, so one copy is dropped.
    if (!next.empty() && next.back() == next.front()) next.pop_back();
    // A pass that leaves the count unchanged ends the loop.
    if (next.size() == verts.size()) return;
    verts.swap(next);
    if (verts.size() > MaxPoints) {
      log_warning() << "Smoothing stopped at " << verts.size() << " points." << std::endl;
      return;
    }
  }
}

// [SECTION] Arc polygon

namespace {
struct ArcText {
  uint8_t collide = 0;
  std::vector<Vector3d> pts;
  template <typename OP>
  void distribute(OP& op) {
    op("collide", &collide);
    op("pts", &pts);
  }
};
}  // namespace

const PolyType& E_ArcPoly::poly_type() {
  static const PolyType t{"arc", [] { return std::unique_ptr<E_Poly>(new E_ArcPoly); }};
  return t;
}
const PolyType& E_ArcPoly::type() const { return poly_type(); }

// Saves the collide flag and every corner with its radius as they stand.
void E_ArcPoly::save(ParamList& out) { extract_exact(ArcText{collide, pts}, out); }

bool E_ArcPoly::load(const ParamList& in) {
  verts.clear();
  // Version 0 against a NotComputed computed_version forces the next compute to rebuild.
  version = 0;
  computed_version = NotComputed;
  ArcText text;
  const bool ok = read_params(with_collide_first(in), text);
  collide = text.collide;
  pts = std::move(text.pts);
  // Any corner out of range fails the load, even if the parameters parsed.
  for (const Vector3d& p : pts)
    if (!within_range("Arc polygon " + std::to_string(tag) + " corner", Vector2d(p.x, p.y))) return false;
  return ok;
}

// Deep enough for any arc of a sane size; with the cap on the outline's
// points it bounds the work for absurd radii.
constexpr int MaxArcDepth = 16;

// a and b are the tangent points, and c is the corner where the tangents meet.
void subdivide_arc(const Vector2d& a, const Vector2d& c, const Vector2d& b, std::vector<Vector2d>& out,
                   int depth) {
  constexpr double Tol = 0.015625;
  const Vector2d ca = c - a;
  const double ca2 = dot(ca, ca);
  // A corner within 0.0625 of a is emitted as the single arc point.
  if (4.0 * ca2 < Tol) {
    out.push_back(c);
    return;
  }
  const Vector2d m = (a + b) / 2.0;
  const Vector2d ma = m - a;
  // When half the chord is under 0.125, no inner point is added.
  if (dot(ma, ma) < Tol) return;
  const double k = std::sqrt(ca2) / (std::sqrt(dot(ma, ma)) + std::sqrt(ca2));
  // q splits c-to-m in the ratio |ca| : |ma|. By the angle-bisector rule it lies on the bisector
  // at a, which is the arc's midpoint.
  const Vector2d q = c + (m - c) * k;
  const Vector2d qm = q - m;
  // Stops at q when it is within 0.125 of the chord, at the depth limit, or once the output
  // reaches the point cap.
  if (dot(qm, qm) < Tol || depth >= MaxArcDepth || out.size() >= E_SmoothPoly::MaxPoints) {
    out.push_back(q);
    return;
  }
  // The tangent at q is parallel to ab, so it cuts ca and cb at the same ratio k; these points
  // become the corners of the two half arcs.
  subdivide_arc(a, c + (a - c) * k, q, out, depth + 1);
  out.push_back(q);
  subdivide_arc(q, c + (b - c) * k, b, out, depth + 1);
}

void E_ArcPoly::compute() {
  // Rebuilds only when the version changed since the last compute.
  if (version == computed_version) return;
  computed_version = version;
  verts.clear();
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector3d& P3 = pts[i];
    const Vector3d& A3 = pts[(i + n - 1) % n];
    const Vector3d& B3 = pts[(i + 1) % n];
    const Vector2d p(P3.x, P3.y);
    const double r = P3.c[2];
    // A radius under 0.125, or NaN (which fails the comparison), keeps a sharp corner.
    if (!(r >= 0.125)) {
      verts.push_back(p);
      continue;
    }
    const Vector2d a0(A3.x, A3.y);
    const Vector2d b0(B3.x, B3.y);
    const double da = length(a0 - p);
    const double db = length(b0 - p);
    // A negative neighbour radius counts as none, so the shares stay finite.
    const double ra = std::max(A3.c[2], 0.0);
    const double rb = std::max(B3.c[2], 0.0);
    // t is the distance from the corner to each tangent point. It is capped by the radius and by
    // this corner's share of each side, split in proportion to the two radii. E.g. a side of 2
    // with r 1 and neighbour radius 1 allows 1.
    const double t = std::min({r, da * r / (r + ra), r * db / (r + rb)});
    if (!(t >= 0.125)) {
      verts.push_back(p);
      continue;
    }
    const Vector2d t1 = p + (a0 - p) * (t / da);
    const Vector2d t2 = p + (b0 - p) * (t / db);
    // A tangent point within 0.1 of the last point is not pushed again, which avoids doubling a
    // neighbour's end.
    if (verts.empty() || dot(verts.back() - t1, verts.back() - t1) > 0.01) verts.push_back(t1);
    subdivide_arc(t1, p, t2, verts);
    verts.push_back(t2);
  }
  // The closing point is dropped if it lies within 0.1 of the first, then near-duplicates are
  // removed throughout.
  if (!verts.empty() && dot(verts.back() - verts.front(), verts.back() - verts.front()) < 0.01) verts.pop_back();
  drop_close_verts(0.01);
}
