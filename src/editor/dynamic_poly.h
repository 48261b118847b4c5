#pragma once
// A dynamic polygon makes its source polygon a movable body: mass data for
// its density, convex pieces for the physics engine, and the outline placed
// where the body starts (turned and moved by rel_pos about the centre of
// mass).
#include "editor/e_poly.h"

class E_DynamicPoly : public E_Poly {
 public:
  E_Poly* source = nullptr;
  uint32_t source_tag = 0;
  uint32_t seed = 0;       // of the convex decomposition
  uint32_t gravity = 8;    // 0-7 own direction; 8 and above the world's
  double density = 1.0;
  double moment_factor = 1.0;
  Vector3d rel_pos;        // displacement of the centre of mass, and rotation
  // Computed, in the source's coordinates (rel_pos not applied).
  std::vector<std::vector<Vector2d>> pieces;
  Vector2d centroid;
  double mass = 1.0;
  double moment = 1.0;

  ~E_DynamicPoly() override;
  const PolyType& type() const override;
  void compute() override;
  void save(ParamList& out) override;
  bool load(const ParamList& in) override;
  bool connect_sources(const std::vector<E_Poly*>& all) override;
  E_Poly* source_poly() const override { return source; }
  void detach_source() override { set_source(nullptr); }

  void set_source(E_Poly* p);
  // Mass, centre of mass and moment of `verts`; turns it counter-clockwise.
  // False when the outline has no area (the defaults then stay).
  bool compute_mass();

  static const PolyType& poly_type();
  // Splitting costs the cube of the outline's points; beyond this many the
  // body gets no pieces.
  static constexpr size_t MaxSplitPoints = 1024;
};
