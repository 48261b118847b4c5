#pragma once
// Paint: a triangular lattice of density samples painted by round splats,
// whose loops (the outlines of the region above 0.5) paint polygons take as
// their outline. Grids are stored as their splats; the samples are rebuilt
// by replaying them.
#include <cstdint>
#include <vector>

#include "editor/e_poly.h"

class E_PaintGrid {
 public:
  Vector2d grid_at;     // world position of node (0, 0)
  Vector2d grid_right;  // from node (x, y) to node (x + 1, y)
  float blank_value = 0.0f;
  Vector2ui grid_size;
  std::vector<float> grid_values;  // node (x, y) at x + y * grid_size.x
  std::vector<Vector<double, 5>> splats;  // centre x, y, inner radius, falloff, strength
  std::vector<std::vector<Vector2d>> loops;  // each repeats its first point last

  E_PaintGrid(const Vector2d& grid_at, const Vector2d& grid_right, float blank_value);

  void resize_grid(Vector2ui size, Vector2i offset);
  void clear();
  void add_splats(const std::vector<Vector<double, 5>>& list);
  void compute_loops();
  unsigned grid_idx(unsigned x, unsigned y) const;
  // World position of a node.
  Vector2d node_pos(unsigned x, unsigned y) const;

  template <typename OP>
  void distribute(OP& op) {
    op("grid_at", &grid_at);
    op("grid_right", &grid_right);
    op("blank_value", &blank_value);
    op("splats", &splats);
  }

  static constexpr double RowStep = 0.8660254037844386;  // sqrt(3) / 2
  static constexpr unsigned MaxSide = 1999;
};

class E_PaintPoly : public E_Poly {
 public:
  Vector2d source;  // the loop nearest this point is taken
  Vector2d offset;  // added to the loop

  explicit E_PaintPoly(const Vector2d& source = Vector2d(0.0, 0.0)) : source(source) {}

  const PolyType& type() const override;
  void compute(Edit* edit) override;
  void save(ParamList& out) override;
  bool load(const ParamList& in) override;

  static const PolyType& poly_type();
};
