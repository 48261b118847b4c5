/*
 * Keeps a triangular lattice of float samples, with odd rows shifted by half a step, that round
 * splats pull toward +1 or -1. Each splat first grows the grid in steps of 20 nodes until the
 * splat fits, shifting the old samples when the grid grows left or down. After a batch of splats,
 * compute_loops traces the 0.5 contour through every lattice triangle into closed outlines,
 * interpolated along the edges and thinned of nearly straight points. A paint polygon's compute
 * copies the loop with a point nearest its source, taken across every grid of the Edit, and adds
 * its offset. Without such a loop it shows a small star at the source, and it bumps version
 * whenever its vertices change.
 */
#include "editor/paint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/assert.h"
#include "core/log.h"
#include "editor/edit.h"
#include "editor/param_text.h"

// [SECTION] Paint grid

E_PaintGrid::E_PaintGrid(const Vector2d& grid_at, const Vector2d& grid_right, float blank_value)
    : grid_at(grid_at), grid_right(grid_right), blank_value(blank_value) {
  // A new grid starts at 10 by 10 nodes of blank_value, at offset zero.
  resize_grid(Vector2ui(10u, 10u), Vector2i(0, 0));
}

void E_PaintGrid::resize_grid(Vector2ui size, Vector2i offset) {
  // The value count must always equal the node count, here and after every resize.
  ASSERT(size_t(grid_size.x) * grid_size.y == grid_values.size());
  // Odd rows sit half a step to the right, so shifting by an odd number of rows would change which
  // rows are shifted and move every node sideways. add_splats only ever shifts rows by multiples
  // of 20.
  ASSERT((offset.y & 1) == 0);
  // Nodes with no old sample start at blank_value.
  std::vector<float> values(size_t(size.x) * size.y, blank_value);
  for (unsigned y = 0; y < grid_size.y; ++y) {
    for (unsigned x = 0; x < grid_size.x; ++x) {
      // Unsigned, so a node moved below zero falls off.
      const unsigned nx = unsigned(offset.x) + x;
      // With a negative offset, a node that would land below zero wraps to a huge unsigned value
      // and fails the bounds test on the next line.
      const unsigned ny = unsigned(offset.y) + y;
      // For example, growing from 10 by 10 to 30 by 10 with offset (20, 0) puts old node (0, 0) at
      // (20, 0), and columns 0 to 19 stay blank.
      if (ny < size.y && nx < size.x) values[nx + size_t(ny) * size.x] = grid_values[grid_idx(x, y)];
    }
  }
  grid_size = size;
  grid_values = std::move(values);
}

// The size and values are emptied first so that the check in resize_grid holds. The grid then
// comes back as 10 by 10 blank nodes, with nothing carried over.
void E_PaintGrid::clear() {
  splats.clear();
  grid_size = Vector2ui(0u, 0u);
  grid_values.clear();
  resize_grid(Vector2ui(10u, 10u), Vector2i(0, 0));
}

unsigned E_PaintGrid::grid_idx(unsigned x, unsigned y) const {
  ASSERT(x < grid_size.x);
  ASSERT(y < grid_size.y);
  // The nodes are stored row by row, x fastest.
  return x + y * grid_size.x;
}

Vector2d E_PaintGrid::node_pos(unsigned x, unsigned y) const {
  // The node coordinates (u, v) are counted in spacings and then rotated and scaled by grid_right.
  // For example, with grid_right (0.1, 0), node (2, 1) lies at grid_at + (0.25, 0.0866).
  const double u = (y & 1) ? x + 0.5 : double(x);
  const double v = y * RowStep;
  return grid_at + Vector2d(u * grid_right.x - v * grid_right.y, u * grid_right.y + v * grid_right.x);
}

namespace {
// Truncates toward zero, within a range where every later sum stays an int.
int bound(double v) {
  // NaN fails both tests and becomes -Limit. Clamping to 1e7 keeps the later +20 steps and +2
  // margins within int.
  constexpr double Limit = 1e7;
  if (!(v > -Limit)) return -int(Limit);
  if (!(v < Limit)) return int(Limit);
  return int(v);
}
}  // namespace

void E_PaintGrid::add_splats(const std::vector<Vector<double, 5>>& list) {
  if (list.empty()) return;
  const Vector2d r = grid_right;
  // R is the node spacing. The column and row positions below are measured in spacings and rows.
  const double R = length(r);
  const double R2 = R * R;
  for (const Vector<double, 5>& splat : list) {
    splats.push_back(splat);
    const double inner = splat.c[2], falloff = splat.c[3], strength = splat.c[4];
    Vector2d L = Vector2d(splat.c[0], splat.c[1]) - grid_at;
    const double col = dot(L, r) / R2;
    // The factor is 1 / RowStep, which turns a distance in spacings into rows. The sign follows
    // the left normal of grid_right, as node_pos does.
    const double row = dot(L, Vector2d(-r.y, r.x)) / R2 * 1.1547005383792517;
    const double reach = inner + falloff;
    const double dc = reach / R;
    const double dq = reach / (R * RowStep);
    // A margin of two nodes is kept on each side. For example, col 5.3 with dc 1.2 gives x0 =
    // int(2.1) = 2 and x1 = int(8.5) = 8.
    int x0 = bound(col - dc - 2), x1 = bound(col + dc + 2);
    int y0 = bound(row - dq - 2), y1 = bound(row + dq + 2);

    // Grow in steps of 20: left and down by shifting, right and up by extending.
    int w = int(grid_size.x), h = int(grid_size.y);
    Vector2i shift(0, 0);
    // Each pass grows by 20 on every side that is still short and repeats until nothing changes.
    // Once a side passes MaxSide, growth stops and the painting loop below clips to the grid.
    // shift.y is always a multiple of 20, as resize_grid requires.
    for (;;) {
      if (w > int(MaxSide) || h > int(MaxSide)) break;
      bool changed = false;
      if (x0 < 0) {
        x0 += 20, x1 += 20, shift.x += 20, w += 20;
        changed = true;
      }
      if (w <= x1) {
        w += 20;
        changed = true;
      }
      if (y0 < 0) {
        y0 += 20, y1 += 20, shift.y += 20, h += 20;
        if (h <= y1) h += 20;
        // Any vertical growth starts another pass, so that the column tests run again before the
        // loop can stop.
        continue;
      }
      if (h <= y1) {
        h += 20;
        continue;
      }
      if (!changed) break;
    }
    if (unsigned(w) != grid_size.x || unsigned(h) != grid_size.y) {
      // Old samples move by shift, so grid_at and the splat's local position L are moved by the
      // matching distance to keep the painted area lined up.
      resize_grid(Vector2ui(unsigned(w), unsigned(h)), shift);
      const Vector2d move(shift.x * R, shift.y * R * RowStep);
      grid_at -= move;
      L += move;
    }

    // The sign of strength picks the target and its size is the blend weight. For example,
    // strength -0.5 on a sample of 0 inside the inner radius gives -0.5.
    const double target = strength >= 0.0 ? 1.0 : -1.0;
    const double weight = std::fabs(strength);
    for (int y = std::max(y0, 0); y <= y1 && y < h; ++y) {
      const double s = (y & 1) ? 0.5 : 0.0;
      for (int x = std::max(x0, 0); x <= x1 && x < w; ++x) {
        // This is the node's position relative to grid_at, the same as node_pos minus grid_at.
        const Vector2d P((x + s) * r.x - y * RowStep * r.y, y * RowStep * r.x + (x + s) * r.y);
        const double d = length(P - L);
        float& sample = grid_values[grid_idx(unsigned(x), unsigned(y))];
        const double v = sample;
        if (d < inner) {
          sample = float(v + weight * (target - v));
        } else if (d < inner + falloff) {
          // The weight falls off linearly across the falloff ring. For example, with inner 1,
          // falloff 2, d = 2, weight 1 and sample 0 toward +1, the sample becomes 0.5.
          sample = float(v + weight * ((inner + falloff - d) / falloff) * (target - v));
        }
      }
    }
  }
  // The loops are rebuilt once for the whole batch, not once per splat.
  compute_loops();
}

namespace {
using Edge = std::pair<unsigned, unsigned>;
using EdgeMap = std::map<Edge, Edge>;

// A node counts as inside when its sample is above 0.5. A triangle whose three nodes are all
// inside or all outside has no contour.
void triangle_helper(const std::vector<float>& values, EdgeMap& edges, unsigned a, unsigned b, unsigned c) {
  auto above = [&](unsigned n) { return values[n] > 0.5f; };
  const int count = int(above(a)) + int(above(b)) + int(above(c));
  if (count == 0 || count == 3) return;
  // Rotating (a, b, c) keeps the winding and brings an inside node to a. At least one node is
  // inside, so the loop ends.
  while (!above(a)) {
    const unsigned t = a;
    a = b, b = c, c = t;
  }
  // Key: where the 0.5 line enters (above, below); value: where it leaves (below, above).
  if (above(b)) {
    // Here a and b are inside and c is outside: the line enters across b-c and leaves across c-a.
    // Each edge is stored as a directed (from, to) node pair.
    edges.emplace(Edge(b, c), Edge(c, a));
  } else if (above(c)) {
    edges.emplace(Edge(a, b), Edge(b, c));
  } else {
    edges.emplace(Edge(a, b), Edge(c, a));
  }
}

// This gives the squared distance from point b to segment a-c, with the projection clamped to the
// segment. It divides by the segment length, so a must differ from c.
double dist2_to_segment(const Vector2d& a, const Vector2d& b, const Vector2d& c) {
  const Vector2d ac = c - a;
  const double len = length(ac);
  const Vector2d u = ac / len;
  const double t = std::clamp(dot(b - a, u), 0.0, len);
  const Vector2d d = b - (a + u * t);
  return dot(d, d);
}
}  // namespace

void E_PaintGrid::compute_loops() {
  loops.clear();
  EdgeMap edges;
  const unsigned W = grid_size.x;
  // Each lattice square is split into two triangles. The diagonal is chosen by row parity so that
  // the triangles follow the half-step shift of the odd rows.
  for (unsigned y = 0; y + 1 < grid_size.y; ++y) {
    for (unsigned x = 0; x + 1 < grid_size.x; ++x) {
      const unsigned n00 = x + y * W, n10 = n00 + 1, n01 = n00 + W, n11 = n01 + 1;
      if ((y & 1) == 0) {
        triangle_helper(grid_values, edges, n00, n10, n01);
        triangle_helper(grid_values, edges, n10, n11, n01);
      } else {
        triangle_helper(grid_values, edges, n00, n11, n01);
        triangle_helper(grid_values, edges, n00, n10, n11);
      }
    }
  }

  auto pos = [&](unsigned n) { return node_pos(n % W, n / W); };
  while (!edges.empty()) {
    auto it = edges.begin();
    std::vector<Edge> chain{it->first};
    for (;;) {
      const Edge out = it->second;
      edges.erase(it);
      // The exit edge reversed is how the neighbouring triangle keys the same edge as its entry,
      // so looking it up walks on into that triangle.
      const Edge next(out.second, out.first);
      chain.push_back(next);
      it = edges.find(next);
      if (it == edges.end()) break;
    }
    // A chain that reaches the grid border without coming back to its first edge is dropped. A
    // closed chain ends with its first edge, so each loop repeats its first point last.
    if (chain.front() != chain.back()) {
      log_info() << "Ignoring non-loopy loop of size " << chain.size() << std::endl;
      continue;
    }
    std::vector<Vector2d> loop;
    loop.reserve(chain.size());
    for (const Edge& e : chain) {
      const float va = grid_values[e.first], vb = grid_values[e.second];
      const Vector2d pa = pos(e.first), pb = pos(e.second);
      // One end of the edge is above 0.5 and the other is not, so vb - va is never zero. For
      // example, va 0.8 and vb 0.2 put the point halfway along the edge.
      loop.push_back(pa + (pb - pa) * ((0.5 - va) / double(vb - va)));
    }
    loops.push_back(std::move(loop));
  }

  for (std::vector<Vector2d>& loop : loops) {
    // Passes repeat until none removes a point. A middle point within 0.025 of the line between
    // its neighbours is dropped. The first and last points are never dropped, so the loop stays
    // closed.
    for (bool removed = true; removed;) {
      removed = false;
      for (size_t i = 1; i + 1 < loop.size(); ++i) {
        const Vector2d& a = loop[i - 1];
        const Vector2d& c = loop[i + 1];
        // Equal neighbours would give dist2_to_segment a segment of zero length.
        if (a == c) continue;
        if (dist2_to_segment(a, loop[i], c) < 0.025 * 0.025) {
          loop.erase(loop.begin() + long(i));
          removed = true;
        }
      }
    }
  }
}

// [SECTION] Paint polygon

namespace {
// These are the fields a paint polygon saves. Its vertices are not saved, because compute rebuilds
// them from the grids.
struct PaintText {
  Vector2d source;
  Vector2d offset;
  template <typename OP>
  void distribute(OP& op) {
    op("source", &source);
    op("offset", &offset);
  }
};
}  // namespace

const PolyType& E_PaintPoly::poly_type() {
  static const PolyType t{"paint", [] { return std::unique_ptr<E_Poly>(new E_PaintPoly); }};
  return t;
}
const PolyType& E_PaintPoly::type() const { return poly_type(); }

void E_PaintPoly::save(ParamList& out) { extract_exact(PaintText{source, offset}, out); }

bool E_PaintPoly::load(const ParamList& in) {
  verts.clear();
  // Clearing the vertices and version makes the next compute rebuild the outline from the new
  // source.
  version = 0;
  PaintText text;
  const bool ok = read_params(in, text);
  // The fields are copied whatever the reader left in them, also when it reports failure.
  source = text.source;
  offset = text.offset;
  return ok;
}

void E_PaintPoly::compute(Edit* edit) {
  // 0.0625 is 0.25 squared, so only loop points within 0.25 of source count. Because the test is
  // strict, the first point found wins a tie, with earlier grids and loops searched first.
  double best = 0.0625;
  size_t found_paint = 0, found_loop = 0;
  bool found = false;
  if (edit) {
    for (size_t g = 0; g < edit->paints.size(); ++g) {
      const auto& grid_loops = edit->paints[g].loops;
      for (size_t l = 0; l < grid_loops.size(); ++l) {
        for (const Vector2d& p : grid_loops[l]) {
          const Vector2d d = p - source;
          const double d2 = dot(d, d);
          if (d2 < best) {
            best = d2;
            found_paint = g;
            found_loop = l;
            found = true;
          }
        }
      }
    }
  }
  // The old vertices are kept only to decide at the end whether version changes.
  const std::vector<Vector2d> old = std::move(verts);
  verts.clear();
  if (found) {
    ASSERT(found_loop < edit->paints[found_paint].loops.size());
    verts = edit->paints[found_paint].loops[found_loop];
  } else {
    // Twelve points, reaching at most 0.25 from the source in each axis.
    static const double star[12][2] = {{0.125, 0},     {0.25, 0.125},   {0.125, 0.25},  {0, 0.125},
                                       {-0.125, 0.25}, {-0.25, 0.125},  {-0.125, 0},    {-0.25, -0.125},
                                       {-0.125, -0.25}, {0, -0.125},    {0.125, -0.25}, {0.25, -0.125}};
    for (const auto& p : star) verts.push_back(Vector2d(p[0], p[1]) + source);
  }
  for (Vector2d& v : verts) v += offset;
  // Near-duplicate points are dropped before the comparison, so they never count as a change.
  drop_close_verts(0.01);
  if (verts != old) ++version;
}
