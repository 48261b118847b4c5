/*
 * E_DynamicPoly copies the outline of a source polygon, linked by tag, and turns it into a body.
 * It computes area, mass, centroid and moment, splits the outline into convex pieces, then rotates
 * and shifts it by rel_pos. compute redoes this only when the source's version differs from the
 * one copied. load clears verts and resets version, so the next compute rebuilds from the source.
 */
#include "editor/dynamic_poly.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "core/det_math.h"
#include "core/log.h"
#include "editor/param_text.h"
#include "editor/smooth_arc_poly.h"
#include "geometry/convex_decomp.h"

namespace {
// The saved record. rel_pos holds an x and y offset and, in its third component, the rotation
// angle.
struct DynamicText {
  uint32_t source_tag = 0;
  uint32_t seed = 0;
  uint32_t gravity = 8;
  double density = 1.0;
  double moment_factor = 1.0;
  Vector3d rel_pos;
  template <typename OP>
  void distribute(OP& op) {
    op("source_tag", &source_tag);
    op("seed", &seed);
    op("gravity", &gravity);
    op("density", &density);
    op("moment_factor", &moment_factor);
    op("rel_pos", &rel_pos);
  }
};
}  // namespace

const PolyType& E_DynamicPoly::poly_type() {
  static const PolyType t{"dynamic", [] { return std::unique_ptr<E_Poly>(new E_DynamicPoly); }};
  return t;
}
const PolyType& E_DynamicPoly::type() const { return poly_type(); }

E_DynamicPoly::~E_DynamicPoly() { set_source(nullptr); }

void E_DynamicPoly::set_source(E_Poly* p) { set_source_of(*this, p); }

bool E_DynamicPoly::connect_sources(const std::vector<E_Poly*>& all) { return connect_by_tag(*this, all); }

void E_DynamicPoly::save(ParamList& out) {
  // The tag is read from the current source at save time. Saving with no source writes 0.
  source_tag = source ? source->tag : 0;
  if (source && source_tag == 0) log_warning() << "Source tag is zero!" << std::endl;
  extract_exact(DynamicText{source_tag, seed, gravity, density, moment_factor, rel_pos}, out);
}

bool E_DynamicPoly::load(const ParamList& in) {
  verts.clear();
  version = NotComputed;
  DynamicText text;
  const bool ok = read_params(in, text);
  source_tag = text.source_tag;
  seed = text.seed;
  gravity = text.gravity;
  density = text.density;
  moment_factor = text.moment_factor;
  rel_pos = text.rel_pos;
  // The angle is range-checked as a 2-D vector (angle, 0).
  return ok && within_range("Dynamic polygon " + std::to_string(tag) + " rel_pos", Vector2d(rel_pos.x, rel_pos.y)) &&
         within_range("Dynamic polygon " + std::to_string(tag) + " angle", Vector2d(rel_pos.c[2], 0.0));
}

bool E_DynamicPoly::compute_mass() {
  centroid = Vector2d(0.0, 0.0);
  mass = 1.0;
  moment = 1.0;
  const size_t n = verts.size();
  double a = 0.0, sx = 0.0, sy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2d& vi = verts[i];
    const Vector2d& vj = verts[(i + 1) % n];
    // Shoelace terms. sx and sy build 6 · a · centroid, with a's sign.
    const double w = vj.x * vi.y - vi.x * vj.y;
    a += 0.5 * w;
    sx += (vj.x + vi.x) * w;
    sy += w * (vj.y + vi.y);
  }
  // a is minus the usual signed area: negative for a counter-clockwise outline.
  if (a < 0.0) {
    // Negating sx and sy alongside a keeps sx / (6a) the centroid. For the unit square listed
    // counter-clockwise, a = 1, sx = sy = 3 and the centroid is (0.5, 0.5).
    a = std::fabs(a);
    sx = -sx;
    sy = -sy;
  } else {
    // A clockwise or zero-area outline is reversed, so a stored outline with area is always
    // counter-clockwise.
    std::reverse(verts.begin(), verts.end());
  }
  // This also rejects NaN. An empty outline fails without logging.
  if (!(a > 0.0)) {
    if (!verts.empty()) log_error() << "Zero Area (" << a << ")" << std::endl;
    return false;
  }
  mass = a * density;
  const double q = 1.0 / (a * 6.0);
  centroid = Vector2d(sx * q, q * sy);
  double j = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2d vi = verts[i] - centroid;
    const Vector2d vj = verts[(i + 1) % n] - centroid;
    // Per-edge terms of the second moment about the centroid; the absolute value of j / 12 is the
    // area's moment.
    j += (vi.x * vi.x + vj.x * vj.x) * ((vj.y - vi.y) * (vj.x + vi.x)) -
         ((vj.x - vi.x) * (vj.y + vi.y)) * (vi.y * vi.y + vj.y * vj.y);
  }
  const double inertia = std::fabs(j * -0.08333333333333333);
  if (!(inertia > 0.0)) {
    log_error() << "Zero moment (" << inertia << ")!" << std::endl;
    // Mass and centroid are still valid, so this reports area and the moment keeps its placeholder
    // value of 1.
    return true;
  }
  moment = (density * moment_factor) * inertia;
  return true;
}

void E_DynamicPoly::compute() {
  if (!source) {
    verts.clear();
    version = NotComputed;
    collide = 0;
    return;
  }
  // Same version as the source: the copy is current.
  if (version == source->version) return;
  verts = source->verts;
  collide = source->collide;
  version = source->version;
  // Mass, moment and the pieces all use the outline after close points are dropped.
  drop_close_verts(0.01);
  const bool has_area = compute_mass();

  // The decomposition needs three distinct points; an outline with fewer,
  // or without area, has no pieces and so makes no body.
  pieces.clear();
  bool finite = true;
  for (const Vector2d& v : verts) finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
  // Above MaxSplitPoints the pieces stay empty.
  if (verts.size() > MaxSplitPoints) {
    log_warning() << "Dynamic outline of " << verts.size() << " points is too complex to split." << std::endl;
  } else if (has_area && finite && verts.size() >= 3) {
    ConvexDecomp cd(verts, 8, seed);
    pieces.resize(cd.chunks.size());
    for (size_t c = 0; c < cd.chunks.size(); ++c) {
      // Each chunk lists indices into cd.poly, the decomposition's own point list.
      for (unsigned i : cd.chunks[c]) {
        ASSERT(i < cd.poly.size());
        pieces[c].push_back(cd.poly[i]);
      }
    }
  }

  // The placed outline is collided geometry: its rotation must give the
  // same bits on every machine.
  const double c = det_cos(rel_pos.c[2]);
  const double s = det_sin(rel_pos.c[2]);
  for (Vector2d& v : verts) {
    const Vector2d d = v - centroid;
    // Rotates about the centroid, then shifts by rel_pos. The centroid and the pieces stay in the
    // source's unrotated frame.
    v = Vector2d((d.y * -s + d.x * c + centroid.x) + rel_pos.x, (d.x * s + d.y * c + centroid.y) + rel_pos.y);
  }
}
