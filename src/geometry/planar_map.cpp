// Planar map insertion: the grid, exact predicates, points and edges with
// all splitting, the quadtree cells edges are filed in, the grid lookups
// of points and edges, and the angular order of edges.
#include "geometry/planar_map.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"

namespace {

// LevelsSize[L]: cells in the levels above level L; a cell at level L heads
// a subtree of LevelsSize[5 - L] cells.
constexpr unsigned LevelsSize[PlanarMap::Levels + 1] = {0, 1, 5, 21, 85, 341};

// Walks the quadtree toward the box of a and b and returns the cell that
// holds it. With to_check, also lists every cell whose edges can meet the
// box: the cells on the way down, then the whole subtree of the holding
// cell when the walk stopped early.
unsigned find_bin(Point a, Point b, std::vector<unsigned>* to_check) {
  const int64_t mn[2] = {std::min<int64_t>(a.x, b.x), std::min<int64_t>(a.y, b.y)};
  const int64_t mx[2] = {std::max<int64_t>(a.x, b.x), std::max<int64_t>(a.y, b.y)};
  int32_t lo[2] = {-MaxDiam, -MaxDiam};
  int32_t hi[2] = {MaxDiam, MaxDiam};
  unsigned h = 0;
  if (to_check) to_check->push_back(0);
  for (int level = 1; level < PlanarMap::Levels; ++level) {
    unsigned bits = 0;
    bool straddle = false;
    int32_t new_lo[2], new_hi[2];
    for (int axis = 0; axis < 2; ++axis) {
      int32_t mid = (lo[axis] + hi[axis]) >> 1;
      if (mx[axis] <= mid) {
        new_lo[axis] = lo[axis];
        new_hi[axis] = mid;
      } else if (mn[axis] > mid) {
        new_lo[axis] = mid + 1;
        new_hi[axis] = hi[axis];
        bits |= 1u << axis;
      } else {
        straddle = true;
      }
    }
    const unsigned sub = LevelsSize[PlanarMap::Levels - level];
    if (straddle) {
      if (to_check)
        for (unsigned k = h + 1; k <= h + 4 * sub; ++k) to_check->push_back(k);
      return h;
    }
    h = h + 1 + bits * sub;
    for (int axis = 0; axis < 2; ++axis) {
      lo[axis] = new_lo[axis];
      hi[axis] = new_hi[axis];
    }
    if (to_check) to_check->push_back(h);
  }
  return h;
}

void quad_and_slope(int64_t dx, int64_t dy, int& q, int64_t& u, int64_t& v) {
  if (dx > 0 && dy >= 0) {
    q = 0, u = dx, v = dy;
  } else if (dx <= 0 && dy > 0) {
    q = 1, u = dy, v = -dx;
  } else if (dx < 0 && dy <= 0) {
    q = 2, u = -dx, v = -dy;
  } else {
    q = 3, u = -dy, v = dx;
  }
}

// The lookup grid: square cells of 2^CellBits units from the grid's lower
// corner.
constexpr int CellBits = 11;
constexpr int64_t CellOrigin = int64_t(1) << 19;

int64_t cell_of(int64_t v) { return (v + CellOrigin) >> CellBits; }
uint64_t cell_key(int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) | uint64_t(cy); }
uint64_t point_key(Point p) { return (uint64_t(uint32_t(p.x.value)) << 32) | uint32_t(p.y.value); }

int64_t floor_div(int64_t n, int64_t d) {  // d > 0
  const int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// Calls f with the key of every cell that a point of the segment a-b can
// lie in (a few more at most): column by column, the rows between the
// segment's heights at the column's sides.
template <typename F>
void for_each_cell(Point a, Point b, F&& f) {
  int64_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (bx < ax) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t ymin = std::min(ay, by), ymax = std::max(ay, by);
  const int64_t c0 = cell_of(ax), c1 = cell_of(bx);
  for (int64_t c = c0; c <= c1; ++c) {
    int64_t lo = ymin, hi = ymax;
    if (c0 != c1) {
      const int64_t x0 = std::max(ax, (c << CellBits) - CellOrigin);
      const int64_t x1 = std::min(bx, ((c + 1) << CellBits) - CellOrigin);
      const int64_t dx = bx - ax, dy = by - ay;
      const int64_t n0 = dy * (x0 - ax), n1 = dy * (x1 - ax);
      lo = std::max(lo, ay + floor_div(std::min(n0, n1), dx));
      hi = std::min(hi, ay - floor_div(-std::max(n0, n1), dx));
    }
    for (int64_t r = cell_of(lo); r <= cell_of(hi); ++r) f(cell_key(c, r));
  }
}

void erase_one(std::vector<unsigned>& list, unsigned value) {
  auto f = std::find(list.begin(), list.end(), value);
  ASSERT(f != list.end());
  list.erase(f);
}

PointDelta delta(Point a, Point b) {
  return PointDelta(int64_t(a.x) - int64_t(b.x), int64_t(a.y) - int64_t(b.y));
}

}  // namespace

bool CClockwise::operator()(unsigned ia, unsigned ib) const {
  const PointDelta a = delta(points[ia], points[ci]);
  const PointDelta b = delta(points[ib], points[ci]);
  ASSERT(a.x != 0 || a.y != 0);
  ASSERT(b.x != 0 || b.y != 0);
  int qa, qb;
  int64_t ua, va, ub, vb;
  quad_and_slope(a.x, a.y, qa, ua, va);
  quad_and_slope(b.x, b.y, qb, ub, vb);
  if (qa != qb) return qa < qb;
  return va * ub < vb * ua;
}

unsigned edge_bin(Point a, Point b) { return find_bin(a, b, nullptr); }

PlanarMap::PlanarMap(int fill_rule, unsigned seed) : fill_rule(fill_rule), rng(seed) {
  bin_rank.assign(LevelsSize[Levels], -1);
}

int PlanarMap::line_side(Point a, Point b, Point c) {
  const int32_t ay = int32_t(a.y) - int32_t(b.y), cx = int32_t(c.x) - int32_t(b.x);
  const int32_t ax = int32_t(a.x) - int32_t(b.x), by = int32_t(b.y) - int32_t(c.y);
  const int64_t v = int64_t(ay) * cx + int64_t(ax) * by;
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

bool PlanarMap::on_segment(Point p, Point a, Point b) {
  if (a == b) return p == a;
  const int64_t px = p.x, py = p.y, ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (ax == bx) return px == ax && py >= std::min(ay, by) && py <= std::max(ay, by);
  if (px < std::min(ax, bx) || px > std::max(ax, bx)) return false;
  return (px - ax) * (by - ay) == (bx - ax) * (py - ay);
}

Point PlanarMap::round_to_point(Vector2d v) {
  int64_t c[2];
  for (int i = 0; i < 2; ++i) {
    const double x = v.c[i];
    // Out of the grid's range (or not a number): refused before the
    // conversion, which would otherwise be undefined.
    ASSERT(std::fabs(x) < 1e12);
    c[i] = x >= 0.0 ? int64_t(x + 0.5) : int64_t(x - 0.5);
  }
  return Point(c[0], c[1]);
}

void PlanarMap::index_edge(unsigned e) {
  const Point a = points[edges[e].c[0]], b = points[edges[e].c[1]];
  edge_slots[e] = {find_bin(a, b, nullptr), next_stamp++};
  for_each_cell(a, b, [&](uint64_t key) { edge_cells[key].push_back(e); });
}

void PlanarMap::unindex_edge(unsigned e) {
  const Point a = points[edges[e].c[0]], b = points[edges[e].c[1]];
  for_each_cell(a, b, [&](uint64_t key) { erase_one(edge_cells[key], e); });
}

void PlanarMap::push_edge(const PMEdge& e) {
  edges.push_back(e);
  edge_slots.emplace_back();
  index_edge(unsigned(edges.size() - 1));
}

void PlanarMap::clear_index() {
  edge_slots.clear();
  edge_slots.shrink_to_fit();
  point_at = {};
  point_cells = {};
  edge_cells = {};
}

size_t PlanarMap::add_point(Point p) {
  const auto known = point_at.find(point_key(p));
  if (known != point_at.end()) return known->second;
  if (std::abs(int64_t(p.x)) > MaxDiam || std::abs(int64_t(p.y)) > MaxDiam)
    log_error() << "Point outside MaxDiam -- could be a numerical issue later." << std::endl;

  std::vector<unsigned> path;
  find_bin(p, p, &path);
  ASSERT(path.size() == size_t(Levels));
  for (size_t i = 0; i < path.size(); ++i) bin_rank[path[i]] = int(i);
  // The first edge through p on the walk down to p's cell.
  const unsigned none = ~0u;
  unsigned best = none;
  const auto cell = edge_cells.find(cell_key(cell_of(p.x), cell_of(p.y)));
  if (cell != edge_cells.end()) {
    work += cell->second.size();
    for (unsigned e : cell->second) {
      const int rank = bin_rank[edge_slots[e].bin];
      if (rank < 0) continue;
      if (best != none) {
        const int best_rank = bin_rank[edge_slots[best].bin];
        if (rank > best_rank || (rank == best_rank && edge_slots[e].stamp > edge_slots[best].stamp))
          continue;
      }
      if (on_segment(p, points[edges[e].c[0]], points[edges[e].c[1]])) best = e;
    }
  }
  for (unsigned b : path) bin_rank[b] = -1;

  const unsigned new_index = unsigned(points.size());
  points.push_back(p);
  point_at.emplace(point_key(p), new_index);
  point_cells[cell_key(cell_of(p.x), cell_of(p.y))].push_back(new_index);
  if (best != none) {
    // The new point splits the edge: it keeps its start and ends at p; the
    // piece from its old end to p runs against it, so its count is negated.
    const unsigned old_c1 = edges[best].c[1];
    unindex_edge(best);
    edges[best].c[1] = new_index;
    index_edge(best);
    push_edge(PMEdge(old_c1, new_index, -edges[best].count));
  }
  return new_index;
}

// Crossing points are rounded onto the grid, so the pieces of a split edge
// bend a little. A segment that nearly repeats a bent one can then cross
// its pieces again and again, each rounded crossing a new point one step
// further on. Without rounding, the pieces made by one insertion never
// cross each other (they meet at the crossing points), and a segment
// crosses each existing edge at most once. So an insertion that keeps
// crossing edges ending at points it made itself, or makes far more points
// than there were edges, is such a loop: the map gives up.
constexpr unsigned MaxRecrossings = 256;

// Splitting an edge inserts its pieces in order, each completely (with all
// the splitting it causes) before the next: a depth-first walk, run on a
// stack of pending pieces rather than by recursion, since one segment
// crossing thousands of edges would nest that deep.
void PlanarMap::add_edge(Point a, Point b, int count) {
  if (failed) return;
  insert_first_point = points.size();
  recrossings = 0;
  const size_t point_limit = points.size() + 2 * edges.size() + 16;
  std::vector<Piece> pending = {{a, b, count}};
  while (!pending.empty()) {
    if (points.size() > point_limit || recrossings > MaxRecrossings) {
      failed = true;
      log_error() << "Planar map crossings do not settle; the map is left empty." << std::endl;
      return;
    }
    if (work > work_limit) {
      failed = true;
      log_error() << "Planar map insertion exceeds its work limit; the map is left empty." << std::endl;
      return;
    }
    if (stop && work >= next_work_check) {
      next_work_check = work + StopCheckEvery;
      if (stop()) {
        failed = true;
        return;
      }
    }
    const Piece piece = pending.back();
    pending.pop_back();
    insert_piece(piece.a, piece.b, piece.count, pending);
  }
}

// Inserts a -> b, or pushes the pieces it splits into (the first to insert
// pushed last).
void PlanarMap::insert_piece(Point a, Point b, int count, std::vector<Piece>& pending) {
  // The first point (by index) inside a -> b splits it there.
  const unsigned none = ~0u;
  unsigned first = none;
  for_each_cell(a, b, [&](uint64_t key) {
    ++work;
    const auto cell = point_cells.find(key);
    if (cell == point_cells.end()) return;
    for (unsigned i : cell->second) {
      if (i >= first) break;  // each cell lists its points in index order
      ++work;
      const Point p = points[i];
      if (p == a || p == b) continue;
      if (on_segment(p, a, b)) first = i;
    }
  });
  if (first != none) {
    const Point p = points[first];
    pending.push_back({p, b, count});
    pending.push_back({a, p, count});
    return;
  }
  const unsigned ib = unsigned(add_point(b));
  const unsigned ia = unsigned(add_point(a));
  if (ia == ib) return;
  Point p0 = a, p1 = b;
  unsigned lo = ia, hi = ib;
  if (ib < ia) {
    std::swap(p0, p1);
    std::swap(lo, hi);
    count = -count;
  }

  // The first edge met on find_bin's walk that is this one or crosses it.
  std::vector<unsigned> to_check;
  find_bin(p0, p1, &to_check);
  for (size_t i = 0; i < to_check.size(); ++i) bin_rank[to_check[i]] = int(i);
  unsigned found = none;
  for_each_cell(p0, p1, [&](uint64_t key) {
    ++work;
    const auto cell = edge_cells.find(key);
    if (cell == edge_cells.end()) return;
    work += cell->second.size();
    for (unsigned e : cell->second) {
      const int rank = bin_rank[edge_slots[e].bin];
      if (rank < 0) continue;
      if (found != none) {
        const int found_rank = bin_rank[edge_slots[found].bin];
        if (rank > found_rank || (rank == found_rank && edge_slots[e].stamp >= edge_slots[found].stamp))
          continue;
      }
      const PMEdge& edge = edges[e];
      if (edge.c[0] == lo && edge.c[1] == hi) {
        found = e;
        continue;
      }
      const bool share0 = edge.c[0] == lo || edge.c[0] == hi;
      const bool share1 = edge.c[1] == lo || edge.c[1] == hi;
      if (share0 || share1) continue;
      const Point ea = points[edge.c[0]], eb = points[edge.c[1]];
      const int s0 = line_side(p0, ea, eb), s1 = line_side(p1, ea, eb);
      const int t0 = line_side(ea, p0, p1), t1 = line_side(eb, p0, p1);
      if (s0 == 0 || s1 == 0 || t0 == 0 || t1 == 0 || s0 == s1 || t0 == t1) continue;
      found = e;
    }
  });
  for (unsigned bin : to_check) bin_rank[bin] = -1;

  if (found == none) {
    push_edge(PMEdge(lo, hi, count));
    return;
  }
  const unsigned e = found;
  const PMEdge edge = edges[e];
  if (edge.c[0] == lo && edge.c[1] == hi) {
    edges[e].count += count;
    return;
  }
  if (edge.c[1] >= insert_first_point) ++recrossings;  // c[1] is the greater index

  // Proper crossing. The terms up to det are exact in doubles; the order
  // of the rest fixes the rounded result bit for bit.
  const Point ea = points[edge.c[0]], eb = points[edge.c[1]];
  const double x0 = double(p0.x), y0 = double(p0.y), x1 = double(p1.x), y1 = double(p1.y);
  const double ax = double(ea.x), ay = double(ea.y), bx = double(eb.x), by = double(eb.y);
  const double a1 = y0 - y1, b1 = x1 - x0, c1 = a1 * x0 + b1 * y0;
  const double a2 = ay - by, b2 = bx - ax, c2 = a2 * ax + b2 * ay;
  const double det = a1 * b2 - b1 * a2;
  ASSERT(det != 0.0);
  const double r = 1.0 / det;
  const double qx = (b2 * c1 - b1 * c2) * r;
  const double qy = (a1 * c2 - a2 * c1) * r;
  const Point q = round_to_point(Vector2d(qx, qy));

  // Remove e in constant time: the last edge takes its index.
  const unsigned last = unsigned(edges.size() - 1);
  unindex_edge(e);
  if (e != last) {
    unindex_edge(last);
    edges[e] = edges[last];
    index_edge(e);
  }
  edges.pop_back();
  edge_slots.pop_back();

  pending.push_back({q, eb, edge.count});
  pending.push_back({ea, q, edge.count});
  pending.push_back({q, p1, count});
  pending.push_back({p0, q, count});
}

void PlanarMap::compact() {
  clear_index();
  edges.erase(
      std::remove_if(edges.begin(), edges.end(), [](const PMEdge& e) { return e.count == 0; }),
      edges.end());
}

void PlanarMap::compute_outs() {
  seed_order.clear();
  outs.assign(points.size(), {});
  for (const PMEdge& e : edges) {
    outs[e.c[0]].push_back(e.c[1]);
    outs[e.c[1]].push_back(e.c[0]);
  }
  for (unsigned i = 0; i < outs.size(); ++i)
    std::sort(outs[i].begin(), outs[i].end(), CClockwise(points, i));
}
