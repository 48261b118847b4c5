// Planar map faces: peeling boundary loops, filing holes under the faces
// that hold them, winding counts, fills, and fills written back to edges.
#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "core/log.h"
#include "geometry/planar_map.h"

namespace {

uint64_t half_edge_key(unsigned a, unsigned b) { return (uint64_t(a) << 32) | b; }

// Greatest x, then greatest y; the first such position.
size_t greatest_position(const std::vector<Point>& points, const std::vector<unsigned>& loop) {
  size_t m = 0;
  for (size_t i = 1; i < loop.size(); ++i) {
    const Point p = points[loop[i]], best = points[loop[m]];
    if (p.x > best.x || (p.x == best.x && p.y > best.y)) m = i;
  }
  return m;
}

}  // namespace

bool PlanarMap::peel_loop() {
  if (failed) outs.clear();
  if (outs.empty()) return false;
  // The seed is the greatest point that still has edges. Edges only go,
  // so the order is sorted once and walked.
  if (seed_order.size() != outs.size()) {
    seed_order.resize(outs.size());
    for (unsigned i = 0; i < seed_order.size(); ++i) seed_order[i] = i;
    std::stable_sort(seed_order.begin(), seed_order.end(), [&](unsigned a, unsigned b) {
      return points[a].x > points[b].x || (points[a].x == points[b].x && points[a].y > points[b].y);
    });
    seed_next = 0;
  }
  while (seed_next < seed_order.size() && outs[seed_order[seed_next]].empty()) ++seed_next;
  const bool found = seed_next < seed_order.size();
  const unsigned seed = found ? seed_order[seed_next] : 0;
  if (!found) {
    outs.clear();
    outs.shrink_to_fit();
    return false;
  }

  // Keep the face on the right: at each point leave by the first edge that
  // comes after the one we arrived by.
  std::vector<unsigned> loop = {seed, outs[seed][0]};
  while (true) {
    const unsigned at = loop.back(), prev = loop[loop.size() - 2];
    const std::vector<unsigned>& out = outs[at];
    ASSERT(!out.empty());
    CClockwise order(points, at);
    unsigned next = out[0];
    for (unsigned cand : out) {
      if (cand != prev && order(prev, cand)) {
        next = cand;
        break;
      }
    }
    if (at == loop[0] && next == loop[1]) {
      loop.pop_back();
      break;
    }
    loop.push_back(next);
    ASSERT(loop.size() <= 2 * edges.size() + 2);
  }

  for (size_t i = 0; i < loop.size(); ++i) {
    std::vector<unsigned>& out = outs[loop[i]];
    const unsigned to = loop[(i + 1) % loop.size()];
    auto f = std::find(out.begin(), out.end(), to);
    ASSERT(f != out.end());
    out.erase(f);
  }

  loops.push_back(std::move(loop));
  if (face_loops.empty()) face_loops.emplace_back();
  if (!classify_loop(unsigned(loops.size() - 1))) {
    // Out of work or stopped: no faces, as when insertion gives up.
    outs.clear();
    loops.clear();
    loop_faces.clear();
    face_loops.clear();
    face_counts.clear();
    return false;
  }
  return true;
}

bool PlanarMap::face_step(uint64_t amount) {
  work += amount;
  if (work > work_limit) {
    failed = true;
    log_error() << "Planar map faces exceed the work limit; the map is left empty." << std::endl;
  } else if (stop && work >= next_work_check) {
    next_work_check = work + StopCheckEvery;
    failed = stop();
  }
  return failed;
}

bool PlanarMap::classify_loop(unsigned loop_index) {
  const std::vector<unsigned>& loop = loops[loop_index];
  ASSERT(!loop.empty());

  // Trim spikes: runs out along a dangling edge and back.
  std::vector<unsigned> trimmed = loop;
  bool changed = true;
  while (changed && trimmed.size() >= 2) {
    changed = false;
    for (size_t i = 0; i < trimmed.size(); ++i) {
      if (trimmed[i] != trimmed[(i + 2) % trimmed.size()]) continue;
      trimmed.erase(trimmed.begin() + long(i));
      if (i < trimmed.size())
        trimmed.erase(trimmed.begin() + long(i));
      else
        trimmed.erase(trimmed.begin());
      changed = true;
      break;
    }
  }

  if (trimmed.size() >= 3) {
    const size_t m = greatest_position(points, trimmed);
    const unsigned next = trimmed[(m + 1) % trimmed.size()];
    const unsigned prev = trimmed[(m + trimmed.size() - 1) % trimmed.size()];
    if (!CClockwise(points, trimmed[m])(next, prev)) {
      loop_faces.push_back(unsigned(face_loops.size()));
      face_loops.push_back({loop_index});
      ASSERT(loop_faces.size() == loops.size());
      return true;
    }
  }

  // A hole: it belongs to the face of the nearest boundary crossed by the
  // ray from its seed toward increasing x (a boundary crossing the ray's
  // line downward counts at its upper end only).
  const Point s = points[loop[0]];
  const int64_t v = s.x, l = s.y;
  int64_t best_den = 0, best_num = 1;
  unsigned best_face = 0;
  unsigned best_from = 0, best_to = 0;
  bool have_best = false;
  // Every earlier half-edge is looked at: work that grows with the square
  // of the number of loops, counted with insertion's.
  for (unsigned li = 0; li < loop_index; ++li) {
    const std::vector<unsigned>& other = loops[li];
    if (face_step(other.size())) return false;
    for (size_t i = 0; i < other.size(); ++i) {
      const unsigned ip = other[i], iq = other[(i + 1) % other.size()];
      const Point p = points[ip], q = points[iq];
      if (!(int64_t(p.y) >= l && l > int64_t(q.y))) continue;
      const int64_t den = int64_t(p.y) - q.y;
      const int64_t num = den * (int64_t(q.x) - v) + (int64_t(p.x) - q.x) * (l - q.y);
      ASSERT(den > 0);
      if (num <= 0) continue;
      bool take = !have_best || den * best_num > best_den * num;
      // Equal distances meet only at a point shared by both boundaries,
      // both leaving it downward. The one that comes first around that
      // point bounds the wedge holding the ray's backward direction, so its
      // face is the one the hole lies in.
      if (have_best && !take && den * best_num == best_den * num && ip == best_from) {
        take = CClockwise(points, ip)(iq, best_to);
      }
      if (take) {
        best_den = den;
        best_num = num;
        best_face = loop_faces[li];
        best_from = ip;
        best_to = iq;
        have_best = true;
      }
    }
  }
  ASSERT(best_face < face_loops.size());
  loop_faces.push_back(best_face);
  face_loops[best_face].push_back(loop_index);
  ASSERT(loop_faces.size() == loops.size());
  return true;
}

void PlanarMap::do_face_counts() {
  if (face_loops.empty()) return;
  std::unordered_map<uint64_t, int> edge_counts(10);
  for (const PMEdge& e : edges) {
    ASSERT(edge_counts.emplace(half_edge_key(e.c[0], e.c[1]), e.count)
               .second);  // duplicate edge in map
    ASSERT(edge_counts.emplace(half_edge_key(e.c[1], e.c[0]), -e.count)
               .second);  // duplicate reverse edge
  }
  std::unordered_map<uint64_t, unsigned> edge_faces(10);
  for (size_t i = 0; i < loops.size(); ++i) {
    const std::vector<unsigned>& loop = loops[i];
    for (size_t k = 0; k < loop.size(); ++k) {
      const uint64_t key = half_edge_key(loop[k], loop[(k + 1) % loop.size()]);
      ASSERT(edge_faces.emplace(key, loop_faces[i]).second);  // duplicate edge in edge to face
    }
  }

  face_counts.assign(face_loops.size(), 0);
  std::vector<bool> visited(face_loops.size(), false);
  std::vector<unsigned> stack = {0};
  visited[0] = true;
  while (!stack.empty()) {
    const unsigned f = stack.back();
    stack.pop_back();
    for (unsigned li : face_loops[f]) {
      const std::vector<unsigned>& loop = loops[li];
      for (size_t k = 0; k < loop.size(); ++k) {
        const unsigned a = loop[k], b = loop[(k + 1) % loop.size()];
        auto gc = edge_counts.find(half_edge_key(a, b));
        auto nf = edge_faces.find(half_edge_key(b, a));
        ASSERT(gc != edge_counts.end() && nf != edge_faces.end());
        const unsigned n = nf->second;
        const int expected = face_counts[f] + gc->second;
        if (visited[n]) {
          if (face_counts[n] != expected) {
            log_info() << "Face count on " << n << " is " << face_counts[n] << ", but expected "
                       << expected << std::endl;
          }
        } else {
          face_counts[n] = expected;
          visited[n] = true;
          stack.push_back(n);
        }
      }
    }
  }

  bool all = true;
  for (bool v : visited) all = all && v;
  if (!all) {
    std::cout << "Missed visiting :";
    for (size_t f = 0; f < visited.size(); ++f)
      if (!visited[f]) std::cout << " " << f;
    std::cout << "\n";
    for (size_t f = 0; f < face_loops.size(); ++f) {
      std::cout << f << " has loops";
      for (unsigned li : face_loops[f]) std::cout << " " << li;
      std::cout << "\n";
    }
    std::cout.flush();
    ASSERT(all);
  }
}

void PlanarMap::counts_to_fills() {
  for (int& c : face_counts) {
    if (fill_rule == 0)
      c = c & 1;
    else if (fill_rule == 1)
      c = c != 0 ? 1 : 0;
    else
      ASSERT(fill_rule == 0 || fill_rule == 1);
  }
}

void PlanarMap::face_counts_to_edges() {
  ASSERT(face_counts.empty() || face_counts[0] == 0);
  std::unordered_map<uint64_t, int> side(10);
  for (size_t i = 0; i < loops.size(); ++i) {
    const std::vector<unsigned>& loop = loops[i];
    ASSERT(loop_faces[i] < face_counts.size());
    const int value = face_counts[loop_faces[i]];
    for (size_t k = 0; k < loop.size(); ++k)
      side[half_edge_key(loop[k], loop[(k + 1) % loop.size()])] = value;
  }
  auto get = [&](unsigned a, unsigned b) {
    auto f = side.find(half_edge_key(a, b));
    return f == side.end() ? 0 : f->second;
  };
  for (PMEdge& e : edges) e.count = get(e.c[1], e.c[0]) - get(e.c[0], e.c[1]);
}
