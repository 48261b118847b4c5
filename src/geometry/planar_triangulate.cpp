// Planar map triangulation: holes bridged into one loop per filled face,
// random ear clipping, random flips toward shorter diagonals, and the two
// entry points that run the whole pipeline.
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/log.h"
#include "geometry/planar_map.h"

namespace {

// Half-edge of a triangle -> the triangle's third point. Iterates in an
// order fixed by the sequence of insertions and removals alone (removal
// moves the last entry into the gap), never by the library's hash layout,
// so that the same seed flips the same edges everywhere.
class EdgeToOpposite {
 public:
  // The 10 is only a starting bucket count; results never depend on it, because iteration goes
  // through entries_ and not through index_.
  EdgeToOpposite() : index_(10) {}
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  const std::pair<Vector2ui, unsigned>& at(size_t i) const { return entries_[i]; }

  // A key that is already present leaves both containers unchanged and returns false; a new key's
  // position is the old size of entries_.
  bool insert(Vector2ui key, unsigned value) {
    if (!index_.emplace(key, entries_.size()).second) return false;
    entries_.emplace_back(key, value);
    return true;
  }
  // The returned pointer points into entries_, so any later insert or erase can move or overwrite
  // what it points to; read it before changing the map.
  const unsigned* find(Vector2ui key) const {
    auto f = index_.find(key);
    return f == index_.end() ? nullptr : &entries_[f->second].second;
  }
  // Swap-with-last removal: erasing A from [A, B, C] gives [C, B], and C's index entry becomes 0.
  bool erase(Vector2ui key) {
    auto f = index_.find(key);
    if (f == index_.end()) return false;
    const size_t pos = f->second;
    index_.erase(f);
    // When the erased entry is the last one nothing moves, and the rewrite below must not run: it
    // would put the just-erased key back into index_.
    if (pos + 1 != entries_.size()) {
      entries_[pos] = entries_.back();
      index_[entries_[pos].first] = pos;
    }
    entries_.pop_back();
    return true;
  }

 private:
  // Dense and in insertion order, apart from the moves made by erase; at(i) and the drain in
  // retriangulate read this order.
  std::vector<std::pair<Vector2ui, unsigned>> entries_;
  std::unordered_map<Vector2ui, size_t, HashVector<unsigned, 2>> index_;
};

// Triangle (1, 2, 3) inserts (1,2)->3, (2,3)->1 and (3,1)->2, so two neighbouring triangles with
// the same orientation hold their shared edge once in each direction.
void add_tri(EdgeToOpposite& e2o, const Vector3ui& t) {
  for (int i = 0; i < 3; ++i) {
    const bool fresh = e2o.insert(Vector2ui(t.c[i], t.c[(i + 1) % 3]), t.c[(i + 2) % 3]);
    ASSERT(fresh);  // duplicate triangle edge
  }
}

// Any rotation of t produces the same three keys, so (2, 3, 1) removes what (1, 2, 3) added.
void remove_tri(EdgeToOpposite& e2o, const Vector3ui& t) {
  for (int i = 0; i < 3; ++i) {
    const Vector2ui key(t.c[i], t.c[(i + 1) % 3]);
    const unsigned* f = e2o.find(key);
    ASSERT(f != nullptr);
    ASSERT(*f == t.c[(i + 2) % 3]);
    e2o.erase(key);
  }
}

int64_t dist2(Point a, Point b) {
  // The coordinates are widened to 64 bits before subtracting, so the differences and their
  // squares cannot overflow.
  const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
  return dx * dx + dy * dy;
}

// A zero (collinear) result from either side test never counts as opposite.
bool opposite(int a, int b) { return (a == 1 && b == -1) || (a == -1 && b == 1); }

}  // namespace

// Decides whether the segment from hole point p to outer[i] can serve as a bridge; every call
// scans all of half_edges, and the caller charges its work to match.
bool PlanarMap::is_visible(const std::vector<unsigned>& outer, size_t i, unsigned p,
                           unsigned p_prev, unsigned p_next,
                           const std::vector<Vector2ui>& half_edges) const {
  const size_t n = outer.size();
  const Point pp = points[p];
  const Point r = points[outer[i]];
  const Point v = points[outer[(i + n - 1) % n]];
  const Point w = points[outer[(i + 1) % n]];
  // Wedge test at p: r must be strictly on the negative side of at least one of the hole's two
  // edges that meet at p.
  if (!(line_side(r, points[p_prev], pp) < 0 || line_side(r, pp, points[p_next]) < 0)) return false;
  // The two branches are the wedge test at r for the two ways the corner v, r, w can turn: one
  // edge suffices in one case, both are needed in the other.
  if (line_side(w, v, r) == 1) {
    if (!(line_side(pp, v, r) < 0 || line_side(pp, r, w) < 0)) return false;
  } else {
    if (!(line_side(pp, v, r) < 0 && line_side(pp, r, w) < 0)) return false;
  }
  for (const Vector2ui& he : half_edges) {
    const Point a = points[he.x], b = points[he.y];
    // Edges that share an endpoint position with the bridge only touch it there and are not
    // tested.
    if (a == pp || b == pp || a == r || b == r) continue;
    if (on_segment(a, pp, r) || on_segment(b, pp, r)) return false;
    // A proper crossing needs strict opposite sides in both directions; overlaps and touching
    // points are caught by the on_segment test above.
    if (opposite(line_side(pp, a, b), line_side(r, a, b)) &&
        opposite(line_side(a, pp, r), line_side(b, pp, r)))
      return false;
  }
  return true;
}

bool PlanarMap::tri_step(uint64_t amount) {
  // Once stopped, each later call returns true at once without adding work, so the work-limit
  // error is logged only once.
  if (tri_stopped) return true;
  tri_work += amount;
  if (tri_work > tri_work_limit) {
    tri_stopped = true;
    log_error() << "Planar map triangulation exceeds its work limit; faces are left empty." << std::endl;
  } else if (stop && tri_work >= next_stop_check) {
    next_stop_check = tri_work + StopCheckEvery;
    tri_stopped = stop();
  }
  return tri_stopped;
}

bool PlanarMap::triangulate_face() {
  // Faces are handled in index order: the next face is always the one at face_tris.size().
  const size_t f = face_tris.size();
  if (f == face_loops.size() || tri_stopped) return false;
  ASSERT(f < face_counts.size());
  // An empty list is still pushed so that face_tris[f] keeps matching face f; face 0 never gets
  // triangles.
  if (f == 0 || face_counts[f] == 0 || face_loops[f].empty()) {
    face_tris.emplace_back();
    return true;
  }

  std::vector<Vector2ui> half_edges;
  for (unsigned li : face_loops[f]) {
    const std::vector<unsigned>& loop = loops[li];
    for (size_t k = 0; k < loop.size(); ++k)
      half_edges.push_back(Vector2ui(loop[k], loop[(k + 1) % loop.size()]));
  }

  // Holes come in decreasing order of their greatest points, so each one's
  // greatest point sees the outer loop as bridged so far.
  std::vector<unsigned> outer = loops[face_loops[f][0]];
  // Holes with fewer than three points are left out of the splicing.
  for (size_t h = 1; h < face_loops[f].size(); ++h) {
    const std::vector<unsigned>& hole_in = loops[face_loops[f][h]];
    if (hole_in.size() < 3) continue;
    size_t m = 0;
    for (size_t i = 1; i < hole_in.size(); ++i) {
      const Point a = points[hole_in[i]], best = points[hole_in[m]];
      if (a.x > best.x || (a.x == best.x && a.y > best.y)) m = i;
    }
    // Rotating the hole puts its greatest point first: [a, b, c, d] with m = 2 becomes [c, d, a,
    // b], so p = c, p_prev = b and p_next = d.
    std::vector<unsigned> hole(hole_in.begin() + long(m), hole_in.end());
    hole.insert(hole.end(), hole_in.begin(), hole_in.begin() + long(m));
    const unsigned p = hole[0], p_prev = hole.back(), p_next = hole[1];
    ASSERT(line_side(points[p_next], points[p_prev], points[p]) == 1);

    size_t i = 0;
    bool found = false;
    for (; i < outer.size(); ++i) {
      // On a stop this returns without pushing to face_tris, so face f never gets an entry.
      if (tri_step(half_edges.size() + 1)) return false;
      if (is_visible(outer, i, p, p_prev, p_next, half_edges)) {
        found = true;
        break;
      }
    }
    ASSERT(found);  // visible_inds not empty
    // Splice example: outer [o0, o1, o2] with i = 1 and hole [p, h1, h2] gives [o0, o1, p, h1, h2,
    // p, o1, o2]; the bridge is walked both ways.
    std::vector<unsigned> spliced(outer.begin(), outer.begin() + long(i) + 1);
    spliced.insert(spliced.end(), hole.begin(), hole.end());
    spliced.push_back(p);
    spliced.push_back(outer[i]);
    spliced.insert(spliced.end(), outer.begin() + long(i) + 1, outer.end());
    // The bridge becomes an obstacle for the visibility tests of the holes that come after it.
    half_edges.push_back(Vector2ui(outer[i], p));
    outer = std::move(spliced);
  }

  face_tris.emplace_back();
  // If work stops inside triangulate_loop, this face keeps whatever triangles it had reached.
  triangulate_loop(outer, face_tris.back());
  return true;
}

void PlanarMap::triangulate_loop(const std::vector<unsigned>& loop_in,
                                 std::vector<Vector3ui>& tris) {
  // The stack holds sub-loops still waiting; each pass either clips one ear or splits one loop in
  // two along a diagonal.
  std::vector<std::vector<unsigned>> stack = {loop_in};
  while (!stack.empty()) {
    std::vector<unsigned> loop = std::move(stack.back());
    stack.pop_back();
    const size_t n = loop.size();
    if (n < 3) continue;
    // Each pass is charged the loop's size, so a loop of n points costs on the order of n squared.
    if (tri_step(n)) return;
    auto pt = [&](size_t i) { return points[loop[i % n]]; };
    std::vector<size_t> convex, others;
    for (size_t i = 0; i < n; ++i) {
      // Only a result of exactly 1 marks an ear candidate; collinear corners go to others along
      // with the rest.
      if (line_side(pt(i), pt(i + n - 1), pt(i + 1)) == 1)
        convex.push_back(i);
      else
        others.push_back(i);
    }
    if (convex.empty()) {
      // This loop is dropped without triangles, so its area stays empty.
      log_warning() << "Non-clockwise loop of size " << n << "." << std::endl;
      continue;
    }
    // The ear is chosen at random from rng, so the seed fixes the triangles that come out.
    const size_t v = convex[randInt(rng, size_t(0), convex.size() - 1)];
    const Point a = pt(v + n - 1), vp = pt(v), b = pt(v + 1);

    // The point deepest inside the ear's angle, if any, would lie inside
    // the ear: cut toward it instead.
    bool have = false;
    size_t best = 0;
    int64_t best_o = 0;
    for (size_t u : others) {
      const Point c = pt(u);
      // Only points strictly inside the angle at vp are candidates.
      if (line_side(c, vp, a) != 1 || line_side(c, vp, b) != -1) continue;
      // o is the cross product (b - a) x (c - a), proportional to c's signed distance from the
      // chord a-b; the largest o is the deepest point.
      const int64_t o =
          (int64_t(c.y) - a.y) * (int64_t(b.x) - a.x) + (int64_t(c.x) - a.x) * (int64_t(a.y) - b.y);
      // Negative o is the side of the chord that is skipped; o of zero, a point on the chord, is
      // still taken.
      if (o < 0) continue;
      if (!have || o > best_o) {
        have = true;
        best = u;
        best_o = o;
      }
    }
    if (have) {
      // Split example: for loop [l0..l5], v = 1 and best = 4, loop_a is [l0, l1, l4, l5] and
      // loop_b is [l1, l2, l3, l4]; both hold the diagonal l1-l4, which is why the sizes sum to n
      // + 2.
      const size_t lo = std::min(v, best), hi = std::max(v, best);
      std::vector<unsigned> loop_a(loop.begin(), loop.begin() + long(lo) + 1);
      loop_a.insert(loop_a.end(), loop.begin() + long(hi), loop.end());
      std::vector<unsigned> loop_b(loop.begin() + long(lo), loop.begin() + long(hi) + 1);
      ASSERT(loop_a.size() + loop_b.size() == loop.size() + 2);
      stack.push_back(std::move(loop_a));
      stack.push_back(std::move(loop_b));
    } else {
      // The triangle is stored as (ear, previous, next).
      tris.push_back(Vector3ui(loop[v], loop[(v + n - 1) % n], loop[(v + 1) % n]));
      loop.erase(loop.begin() + long(v));
      stack.push_back(std::move(loop));
    }
  }
}

void PlanarMap::retriangulate() {
  for (std::vector<Vector3ui>& tris : face_tris) {
    if (tri_stopped) return;
    EdgeToOpposite e2o;
    for (const Vector3ui& t : tris) add_tri(e2o, t);
    std::vector<Vector2ui> interior;
    // An edge is interior when both of its directions are present; testing key.x < key.y records
    // each interior edge only once.
    for (size_t i = 0; i < e2o.size(); ++i) {
      const Vector2ui key = e2o.at(i).first;
      if (key.x < key.y && e2o.find(Vector2ui(key.y, key.x))) interior.push_back(key);
    }
    // The triangles are rebuilt from e2o at the end, even when work stops during the flips.
    tris.clear();

    const size_t m = interior.size();
    if (m > 0) {
      // Every flip replaces an edge by a strictly shorter one, so this ends.
      while (!tri_step(m)) {
        unsigned flips = 0;
        // Shuffle as you go: slot k takes a random edge from the unvisited tail, so each round
        // visits every interior edge once in a new random order.
        for (size_t k = 0; k < m; ++k) {
          const size_t j = randInt(rng, size_t(0), m - 1 - k);
          std::swap(interior[k], interior[k + j]);
          const unsigned ea = interior[k].x, eb = interior[k].y;
          const unsigned* pfa = e2o.find(Vector2ui(ea, eb));
          const unsigned* pfb = e2o.find(Vector2ui(eb, ea));
          ASSERT(pfa && pfb);
          // The opposite points are copied here because remove_tri below erases the entries they
          // live in.
          const unsigned fa = *pfa, fb = *pfb;
          const Point a = points[ea], b = points[eb], pa = points[fa], pb = points[fb];
          // The new diagonal pa-pb must be strictly shorter than a-b.
          if (dist2(pa, pb) >= dist2(a, b)) continue;
          // Neither pair of points may lie strictly on one side of the other pair's line;
          // otherwise the quadrilateral a, pb, b, pa cannot take the new diagonal.
          const int sa = line_side(a, pa, pb), sb = line_side(b, pa, pb);
          if ((sa == 1 && sb == 1) || (sa == -1 && sb == -1)) continue;
          const int ta = line_side(pa, a, b), tb = line_side(pb, a, b);
          if ((ta == 1 && tb == 1) || (ta == -1 && tb == -1)) continue;
          remove_tri(e2o, Vector3ui(ea, eb, fa));
          remove_tri(e2o, Vector3ui(eb, ea, fb));
          // The new triangles hold pa-pb in both directions, so the edge set stays consistent for
          // the later lookups.
          add_tri(e2o, Vector3ui(fb, fa, ea));
          add_tri(e2o, Vector3ui(fa, fb, eb));
          // The flipped edge takes the old edge's slot, so interior always lists the current
          // diagonals.
          interior[k] = Vector2ui(fa, fb);
          ++flips;
        }
        if (flips == 0) break;
      }
    }

    while (!e2o.empty()) {
      // The entry at(0) gives triangle (x, y, opposite); removing its three edges leaves the rest,
      // so the output order follows EdgeToOpposite's own order.
      const auto entry = e2o.at(0);
      const Vector3ui t(entry.first.x, entry.first.y, entry.second);
      remove_tri(e2o, t);
      tris.push_back(t);
    }
  }
}

PlanarMap::PlanarMap(const std::vector<std::vector<Point>>& paths, int fill_rule, unsigned seed)
    : PlanarMap(fill_rule, seed) {
  // A segment that repeats an earlier one (either way round) adds its count
  // to the first. Inserted again after crossings have bent the first copy,
  // it would cross the bent pieces near every rounded crossing point, and
  // those crossings can creep along the grid for thousands of points. A
  // repeat of a segment that nothing bent only adds its count, so merging
  // changes nothing there.
  struct Segment {
    Point a, b;
    int count;
  };
  std::vector<Segment> segments;
  std::map<std::array<int32_t, 4>, size_t> first;
  for (const std::vector<Point>& path : paths) {
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const Point a = path[i], b = path[i + 1];
      // The key puts the smaller endpoint first (x, then y), so a-b and b-a map to the same entry.
      const bool forward = a.x < b.x || (a.x == b.x && a.y <= b.y);
      const Point lo = forward ? a : b, hi = forward ? b : a;
      const std::array<int32_t, 4> key = {lo.x.value, lo.y.value, hi.x.value, hi.y.value};
      auto [at, fresh] = first.emplace(key, segments.size());
      if (fresh) {
        segments.push_back({a, b, 1});
      } else {
        Segment& earlier = segments[at->second];
        // A repeat in the first copy's direction adds 1 and a reversed one subtracts 1:
        // (0,0)->(5,0) followed by (5,0)->(0,0) leaves a count of 0.
        earlier.count += earlier.a == a ? 1 : -1;
      }
    }
  }
  for (const Segment& s : segments) add_edge(s.a, s.b, s.count);

  // First pass: build the map from the counted edges and turn face counts into fills, then into
  // edges.
  compact();
  compute_outs();
  while (peel_loop()) {
  }
  do_face_counts();
  counts_to_fills();
  face_counts_to_edges();

  // These derived tables are cleared so that the second pass rebuilds them from the edges the
  // first pass produced.
  outs.clear();
  loops.clear();
  loop_faces.clear();
  face_loops.clear();
  face_counts.clear();

  compact();
  compute_outs();
  while (peel_loop()) {
  }
  do_face_counts();
  // After the second pass each face count is 0 or 1.
  for (int c : face_counts) ASSERT(c == 0 || c == 1);

  // Each call triangulates one face, until every face has been done or work stops.
  while (triangulate_face()) {
  }
  retriangulate();
}

void triangulate_paths(int fill_rule, const std::vector<std::vector<Vector2d>>& paths,
                       const Box2d& box, std::vector<Vector2d>& vertices,
                       std::vector<Vector3ui>& triangles) {
  const double w = box.max.x - box.min.x, h = box.max.y - box.min.y;
  double s;
  // The longest side of the box is scaled to MaxDiam; an empty extent keeps a scale of 1.
  if (w > h)
    s = w > 0.0 ? MaxDiam / w : 1.0;
  else
    s = h > 0.0 ? MaxDiam / h : 1.0;
  // The box centre goes to the origin: a box 0..200 by 0..100 has c = (100, 50), and point (200,
  // 50) lands at (MaxDiam / 2, 0).
  const Vector2d c((box.min.x + box.max.x) * 0.5, (box.min.y + box.max.y) * 0.5);

  std::vector<std::vector<Point>> grid;
  grid.reserve(paths.size());
  for (const std::vector<Vector2d>& path : paths) {
    std::vector<Point> g;
    g.reserve(path.size() + 1);
    for (const Vector2d& p : path) {
      const Point q = PlanarMap::round_to_point(Vector2d((p.x - c.x) * s, (p.y - c.y) * s));
      // The point is logged but still kept.
      if (std::abs(int64_t(q.x)) > MaxDiam || std::abs(int64_t(q.y)) > MaxDiam)
        log_error() << "Point outside MaxDiam -- could be a numerical issue later." << std::endl;
      g.push_back(q);
    }
    // An open path is closed by repeating its first point.
    if (!g.empty() && g.front() != g.back()) g.push_back(g.front());
    grid.push_back(std::move(g));
  }

  // With a fixed seed, the same input always gives the same triangles.
  PlanarMap map(grid, fill_rule, 0x42424241u);
  // The new vertices are appended after any existing ones, and the triangle indices are shifted by
  // that offset.
  const size_t base = vertices.size();
  const double r = 1.0 / s;
  for (const Point& p : map.points)
    vertices.push_back(Vector2d(c.x + double(p.x) * r, c.y + double(p.y) * r));
  for (const std::vector<Vector3ui>& tris : map.face_tris)
    for (const Vector3ui& t : tris)
      triangles.push_back(
          Vector3ui(t.x + unsigned(base), t.y + unsigned(base), t.c[2] + unsigned(base)));
}
