#pragma once
// Splits a simple polygon into convex pieces of at most `limit` vertices
// along random internal diagonals; of five attempts with one seeded
// generator the one with the fewest pieces wins, so a polygon and seed
// always give the same pieces.
#include <string>
#include <vector>

#include "core/random.h"
#include "core/vector.h"

class ConvexDecomp {
 public:
  std::vector<Vector2d> poly;  // cleaned and counter-clockwise; chunks index it
  unsigned limit;
  std::vector<std::vector<unsigned>> chunks;  // counter-clockwise pieces
  std::vector<std::vector<bool>> visible;     // visible[i][j]: i-j usable as a diagonal
  std::vector<std::string> errors;            // sub-polygons left unsplit, over all attempts

  ConvexDecomp(const std::vector<Vector2d>& poly, unsigned limit, unsigned seed);

  void split(MT19937& rng, const std::vector<unsigned>& verts);
  // +1 counter-clockwise, -1 clockwise, 0 collinear or repeated; the same for
  // every rotation of the three indices.
  int area_sign(unsigned i, unsigned j, unsigned k) const;
  void make_ccw();
  void compute_visibility();
};
