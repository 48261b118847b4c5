/*
 * Splits a polygon into convex chunks, each a list of indices into poly. The constructor cleans
 * the input, turns it counter-clockwise and precomputes which vertex pairs can serve as diagonals.
 * It then runs split five times on one generator and keeps the attempt with the fewest chunks.
 * split cuts along diagonals from visible, and both it and compute_visibility judge turns with
 * area_sign.
 */
#include "geometry/convex_decomp.h"

#include <algorithm>
#include <atomic>

#include "core/assert.h"
#include "core/log.h"

namespace {
std::atomic<bool> warned_zero_area{false};
}

ConvexDecomp::ConvexDecomp(const std::vector<Vector2d>& input, unsigned limit, unsigned seed)
    : limit(limit) {
  // Drops each point equal to the one before, then trailing points equal to the first, so A,B,C,A
  // becomes A,B,C.
  for (const Vector2d& p : input)
    if (poly.empty() || p != poly.back()) poly.push_back(p);
  while (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
  if (poly.size() != input.size())
    log_info() << "Removed " << input.size() - poly.size() << " duplicate verts." << std::endl;
  ASSERT(poly.size() >= 3);
  ASSERT(limit >= 3);

  make_ccw();
  compute_visibility();

  MT19937 rng(seed);
  std::vector<std::vector<unsigned>> best;
  std::vector<unsigned> all(poly.size());
  for (unsigned i = 0; i < all.size(); ++i) all[i] = i;
  // The generator is not reseeded, so attempts draw different diagonals; only strictly fewer
  // chunks replace best, so ties keep the earlier attempt.
  for (int attempt = 0; attempt < 5; ++attempt) {
    chunks.clear();
    split(rng, all);
    if (best.empty() || best.size() > chunks.size()) best = chunks;
  }
  chunks = std::move(best);
}

int ConvexDecomp::area_sign(unsigned i, unsigned j, unsigned k) const {
  // Rotation keeps the sign, so rotating until i is smallest makes every rotation compute d from
  // the same operands in the same order.
  if (j < i) return area_sign(j, k, i);
  if (k < i) return area_sign(k, i, j);
  if (i == j || j == k || i == k) return 0;
  const Vector2d& pi = poly[i];
  const Vector2d& pj = poly[j];
  const Vector2d& pk = poly[k];
  const double d = (pj.x - pi.x) * (pk.y - pi.y) + (0.0 - (pj.y - pi.y) * (pk.x - pi.x));
  if (d < 0.0) return -1;
  if (d > 0.0) return 1;
  if (!warned_zero_area.exchange(true))
    log_warning() << "We should probably be using an exact area_sign predicate." << std::endl;
  return 0;
}

void ConvexDecomp::make_ccw() {
  const unsigned n = unsigned(poly.size());
  unsigned a = 0;
  for (unsigned i = 1; i < n; ++i) {
    // The greatest x, lowest y among ties, is a hull corner, so the turn there gives the whole
    // polygon's orientation.
    if (poly[i].x > poly[a].x || (poly[i].x == poly[a].x && poly[i].y < poly[a].y)) a = i;
  }
  if (area_sign((a + n - 1) % n, a, (a + 1) % n) == -1) {
    std::reverse(poly.begin(), poly.end());
    log_info() << "Reversed cw polygon to ccw." << std::endl;
  }
}

void ConvexDecomp::compute_visibility() {
  const unsigned n = unsigned(poly.size());
  auto prev = [n](unsigned i) { return (i + n - 1) % n; };
  auto next = [n](unsigned i) { return (i + 1) % n; };
  std::vector<bool> convex(n);
  for (unsigned i = 0; i < n; ++i) convex[i] = area_sign(prev(i), i, next(i)) != -1;

  // Whether the diagonal leaves vertex i into the polygon toward j.
  auto leaves_inward = [&](unsigned i, unsigned j) {
    const int a = area_sign(prev(i), i, j);
    const int b = area_sign(i, next(i), j);
    // A convex corner needs j on or left of both its edges; a reflex corner only needs j not right
    // of both.
    return convex[i] ? !(a < 0 || b < 0) : !(a < 0 && b < 0);
  };

  visible.assign(n, std::vector<bool>(n, false));
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = 0; j < n; ++j) {
      if (j == i || j == next(i) || i == next(j)) {
        visible[i][j] = true;
        continue;
      }
      if (!leaves_inward(i, j) || !leaves_inward(j, i)) continue;
      bool cut = false;
      for (unsigned k = 0; k < n && !cut; ++k) {
        const unsigned o = next(k);
        if (k == i || k == j || o == i || o == j) continue;
        // Swapping k and o flips a sign, so each equality means the two endpoints lie on opposite
        // sides of the other segment, or both on its line.
        if (area_sign(i, k, o) == area_sign(j, o, k) && area_sign(k, j, i) == area_sign(o, i, j))
          cut = true;
      }
      visible[i][j] = !cut;
    }
  }

  for (unsigned j = 0; j < n; ++j) {
    for (unsigned k = 0; k < n; ++k) {
      if (visible[j][k] != visible[k][j]) {
        log_error() << "Visibility is inconsistent! Oh my my my." << std::endl;
        return;
      }
    }
  }
}

void ConvexDecomp::split(MT19937& rng, const std::vector<unsigned>& verts) {
  const unsigned n = unsigned(verts.size());
  auto at = [&](unsigned p) { return verts[p % n]; };
  std::vector<unsigned> reflex;
  for (unsigned p = 0; p < n; ++p)
    if (area_sign(at(p + n - 1), at(p), at(p + 1)) == -1) reflex.push_back(p);
  if (reflex.empty()) {
    if (n <= limit) {
      chunks.push_back(verts);
      return;
    }
    // A convex piece over the limit has no reflex vertex, so a random vertex starts the cut.
    reflex.push_back(randInt(rng, 0u, n - 1));
  }
  const unsigned index = reflex[randInt(rng, 0u, unsigned(reflex.size() - 1))];

  std::vector<unsigned> candidates;
  // l is the first piece's vertex count, so l from 3 to n-1 keeps the diagonal off the piece's own
  // edges.
  for (unsigned l = 3; l < n; ++l)
    if (visible[at(index)][at(index + l - 1)]) candidates.push_back(l);
  if (candidates.empty()) {
    // This sub-polygon adds no chunk to the attempt.
    errors.push_back("Ran out of possible splits before we ran out of polygon.");
    return;
  }
  const unsigned m = candidates[randInt(rng, 0u, unsigned(candidates.size() - 1))];
  ASSERT(m >= 3 && m < verts.size());

  std::vector<unsigned> first, second;
  // With n = 6, m = 3: first takes positions 0..2 from index, second takes 0 then 2..5; both share
  // the diagonal's endpoints.
  for (unsigned p = 0; p < m; ++p) first.push_back(at(index + p));
  second.push_back(at(index));
  for (unsigned p = m - 1; p < n; ++p) second.push_back(at(index + p));
  split(rng, first);
  split(rng, second);
}
