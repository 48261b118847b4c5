// Stroke outlines, and the collection and triangulation of SVG shapes.
#include "geometry/svg_mesh.h"

#include <cmath>

#include "core/assert.h"
#include "core/log.h"
#include "geometry/planar_map.h"

namespace SVG {
namespace {

// Left normal of unit length; a zero vector gives (1, 0) rather than dividing by zero.
Vector2d normal_of(const Vector2d& d) {
  const double len = length(d);
  if (len == 0.0) return Vector2d(1.0, 0.0);
  return Vector2d(-d.y / len, d.x / len);
}

// Cap at a, on the side the normal of a -> b points to. With `flip` the
// normal is negated (the end cap is the start cap seen from the other end).
void do_start_cap(const Vector2d& a, const Vector2d& b, int cap, double hw, bool flip,
                  Polyline& out) {
  const Vector2d d = b - a;
  const double len = length(d);
  const Vector2d u = len == 0.0 ? Vector2d(1.0, 0.0) : d / len;
  Vector2d n = Vector2d(-u.y, u.x) * hw;
  if (flip) n = -n;
  // Each cap covers only one side of the axis; the pass over the reversed spine draws the other
  // half.
  switch (cap) {
    case CapButt:
      out.push_back(a);
      out.push_back(a + n);
      break;
    case CapSquare:
      out.push_back(a - u * hw);
      out.push_back(a - u * hw + n);
      break;
    case CapRound:
      // psi runs from Pi down to Pi/2 in steps of Pi/16, giving a quarter circle in 8 segments
      // from a - u*hw behind a to a + n.
      for (int i = 0; i <= 8; ++i) {
        const double psi = Pi * (1.0 - i / 16.0);
        out.push_back(a + u * (std::cos(psi) * hw) + n * std::sin(psi));
      }
      break;
    default:
      ASSERT(cap == CapButt || cap == CapRound || cap == CapSquare);
  }
}

void do_end_cap(const Vector2d& a, const Vector2d& b, int cap, double hw, Polyline& out) {
  Polyline pts;
  // Built as a start cap at b looking toward a with the normal flipped, then reversed: for a butt
  // cap this gives [b + n, b], on the same side as the start cap.
  do_start_cap(b, a, cap, hw, true, pts);
  out.insert(out.end(), pts.rbegin(), pts.rend());
}

// One side of a stroke: the offset on the side the normals point to.
void do_outset(double width, int join, int cap, double miter_limit, const Polyline& spine,
               Polyline& out, bool reversed, bool closed) {
  ASSERT(join == JoinBevel || join == JoinRound || join == JoinMiter);
  const double hw = width / 2.0;
  const size_t n = spine.size();
  if (n == 0) return;
  // A lone point has no direction, so ±x is used; the reversed pass picks -x to draw the opposite
  // half.
  if (n == 1) {
    ASSERT(!closed);
    const Vector2d d = reversed ? Vector2d(-1.0, 0.0) : Vector2d(1.0, 0.0);
    do_start_cap(spine[0], spine[0] + d, cap, hw, false, out);
    do_end_cap(spine[0] - d, spine[0], cap, hw, out);
    return;
  }
  if (closed) ASSERT(spine.front() == spine.back());
  if (!closed) do_start_cap(spine[0], spine[1], cap, hw, false, out);

  if (n >= 3) {
    // The miter is kept while the turn stays below 2*acos(1/limit): a limit of 4 gives about 2.636
    // rad, and a limit of 1 or less gives 0, so every miter becomes a bevel.
    const double miter_angle = miter_limit > 1.0 ? 2.0 * std::acos(1.0 / miter_limit) : 0.0;
    size_t first, last;
    Vector2d np;
    // A closed spine starts at j = 0 with np taken from its last segment, so the join at the
    // closing point is drawn too; an open spine gets joins only at points 1 to n-2.
    if (closed) {
      first = 0;
      last = n - 2;
      np = normal_of(spine[n - 1] - spine[n - 2]);
    } else {
      first = 1;
      last = n - 2;
      np = normal_of(spine[1] - spine[0]);
    }
    for (size_t j = first; j <= last; ++j) {
      const Vector2d c = spine[j];
      const Vector2d p = spine[j + 1];
      const Vector2d nn = normal_of(p - c);
      // up is np turned back by 90 degrees, which is the unit direction of the previous segment.
      const Vector2d up(np.y, -np.x);
      // When the next segment heads toward this side, the side is the inside of the turn, and two
      // offset points are enough.
      if (dot(p - c, np) > 0.0 || join == JoinBevel) {
        out.push_back(c + np * hw);
        out.push_back(c + nn * hw);
      } else {
        // a is the angle of nn measured from up toward np; going straight on gives Pi/2, so Pi/2 -
        // a is the turn.
        const float a = float(std::atan2(dot(nn, np), dot(nn, up)));
        if (join == JoinRound) {
          // A turn that is not a number (coordinates past the double
          // range) still gets one segment.
          const double segments = (Pi / 2.0 - a) / (2.0 * Pi) * 32.0;
          const int count = segments >= 1.0 ? int(segments) : 1;
          for (int i = 0; i <= count; ++i) {
            const double phi = Pi / 2.0 + double(i) / count * (a - Pi / 2.0);
            out.push_back(c + (np * std::sin(phi) + up * std::cos(phi)) * hw);
          }
        } else {
          const float t = float(Pi / 2.0 - a);
          const float half = t / 2.0f;
          // The miter point lies at hw / cos(half) along the bisector: for a turn of Pi/2 that is
          // 1.414*hw, which is under a limit of 4.
          if (miter_angle > t) {
            const double h = half;
            out.push_back(c + (np * std::cos(h) + up * std::sin(h)) * (hw / std::cos(h)));
          } else {
            out.push_back(c + np * hw);
            out.push_back(c + nn * hw);
          }
        }
      }
      // The current normal becomes the previous one for the next join.
      np = nn;
    }
  }

  if (!closed) do_end_cap(spine[n - 2], spine[n - 1], cap, hw, out);
}

uint8_t pack_channel(float v) {
  // Written as !(v > 0) so that NaN also maps to 0.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(int(v));
}

Vector<uint8_t, 4> pack_paint(const Paint& paint) {
  // The scale is 256 so that 1.0 clamps to 255 and 0.5 gives 128; the alpha also includes the
  // paint's opacity.
  return Vector<uint8_t, 4>(pack_channel(256.0f * paint.color.c[0]),
                            pack_channel(256.0f * paint.color.c[1]),
                            pack_channel(256.0f * paint.color.c[2]),
                            pack_channel(256.0f * paint.color.c[3] * paint.opacity));
}

std::vector<Polyline> transformed(const Transform2d& m, std::vector<Polyline> paths) {
  for (Polyline& path : paths)
    for (Vector2d& p : path) p = m * p;
  return paths;
}

}  // namespace

void stroke_paths(int join, int cap, const std::vector<Polyline>& paths, std::vector<Polyline>& out,
                  double width, double miter_limit) {
  if (width == 0.0) return;
  for (const Polyline& path : paths) {
    if (path.empty()) continue;
    Polyline spine;
    // Consecutive duplicate points are dropped so that every segment has a direction; [P, P]
    // becomes [P] and is stroked as a lone point.
    for (const Vector2d& p : path)
      if (spine.empty() || p != spine.back()) spine.push_back(p);
    Polyline reversed(spine.rbegin(), spine.rend());
    // A closed spine gives two separate rings; an open one gets both sides appended to the same
    // polyline, forming a single polygon.
    if (spine.size() >= 2 && spine.front() == spine.back()) {
      Polyline a, b;
      do_outset(width, join, cap, miter_limit, spine, a, false, true);
      do_outset(width, join, cap, miter_limit, reversed, b, true, true);
      out.push_back(std::move(a));
      out.push_back(std::move(b));
    } else {
      Polyline a;
      do_outset(width, join, cap, miter_limit, spine, a, false, false);
      do_outset(width, join, cap, miter_limit, reversed, a, true, false);
      out.push_back(std::move(a));
    }
  }
}

void node_to_polygons(const Transform2d& xf, const Node& node, std::vector<PaintedPaths>& out,
                      FilterCallback filter, void* data) {
  const Transform2d m = xf * node.transform;
  std::vector<Polyline> polylines;
  // The flattening and stroking run in the node's own coordinates and are mapped by m only
  // afterwards, so the stroke width scales with the transform.
  node.execute(Transform2d::identity(), Pi / 36.0, polylines);
  if (!polylines.empty()) {
    const Vector<uint8_t, 4> fill = pack_paint(node.fill);
    // A fill whose packed alpha is 0 is skipped, and the fill is emitted before the stroke to keep
    // the drawing order.
    if (fill.c[3] != 0)
      out.push_back(PaintedPaths{transformed(m, polylines), fill, node.fill_rule});
    if (node.stroke_width > 0.0) {
      const Vector<uint8_t, 4> stroke = pack_paint(node.stroke);
      if (stroke.c[3] != 0) {
        std::vector<Polyline> outlines;
        stroke_paths(node.join, node.cap, polylines, outlines, node.stroke_width, node.miter_limit);
        // Stroke outlines always use non-zero, so where offset rings overlap they still fill.
        out.push_back(PaintedPaths{transformed(m, std::move(outlines)), stroke, 1});
      }
    }
  }
  for (const Node& child : node.children) {
    // Only children are filtered, so the root node is always meshed.
    if (filter && !filter(child.label, data)) continue;
    node_to_polygons(m, child, out, filter, data);
  }
}

void node_to_mesh(const Transform2d& xf, const Node& root, Scene::Mesh& mesh, FilterCallback filter,
                  void* data) {
  std::vector<PaintedPaths> list;
  node_to_polygons(xf, root, list, filter, data);
  // Coordinates from a file can compose past the range of a double, or span
  // so little that the grid scale overflows; such a drawing cannot be put on
  // the grid at all.
  bool finite = true;
  Box2d box;
  for (const PaintedPaths& entry : list) {
    for (const Polyline& path : entry.paths) {
      for (const Vector2d& p : path) {
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        box.add(p);
      }
    }
  }
  // With nothing to bound, the unit box stands in, so the scale stays finite.
  if (box.empty()) box = Box2d(Vector2d(0.0, 0.0), Vector2d(1.0, 1.0));
  const double w = box.max.x - box.min.x, h = box.max.y - box.min.y;
  const double longest = w > h ? w : h;
  if (!finite || !std::isfinite(w) || !std::isfinite(h) ||
      !std::isfinite((box.min.x + box.max.x) * 0.5) ||
      !std::isfinite((box.min.y + box.max.y) * 0.5) ||
      (longest > 0.0 && !std::isfinite(MaxDiam / longest))) {
    log_error() << "SVG shapes out of range, not meshed." << std::endl;
    return;
  }

  // Each shape is triangulated on its own, but every shape uses the same box, so they share one
  // grid.
  for (const PaintedPaths& entry : list) {
    std::vector<Vector2d> vertices;
    std::vector<Vector3ui> triangles;
    triangulate_paths(entry.fill_rule, entry.paths, box, vertices, triangles);
    // base is read before this shape's vertices are appended, so its triangle indices point at the
    // vertices added below.
    const unsigned base = unsigned(mesh.verts.size());
    for (const Vector3ui& t : triangles)
      mesh.triangles.push_back(Vector3ui(t.c[0] + base, t.c[1] + base, t.c[2] + base));
    for (const Vector2d& v : vertices) {
      Scene::Vert vert;
      vert.color = entry.color;
      vert.pos = Vector2f(float(v.x), float(v.y));
      mesh.verts.push_back(vert);
    }
  }
}

bool bound_node(const Transform2d& xf, const Node& root, Box2d& box, FilterCallback filter,
                void* data) {
  box = Box2d(Vector2d(0.0, 0.0), Vector2d(1.0, 1.0));
  // A full mesh is built and then discarded only to measure it.
  Scene::Mesh mesh;
  node_to_mesh(xf, root, mesh, filter, data);
  if (mesh.verts.empty()) return false;
  mesh.compute_bounds();
  ASSERT(mesh.valid());
  box = Box2d(Vector2d(mesh.bounds.min), Vector2d(mesh.bounds.max));
  return true;
}

}  // namespace SVG
