#pragma once
// Two polygons whose outline is computed: the smooth polygon follows a
// source polygon and cuts its corners until none sticks out by more than
// 0.025; the arc polygon rounds each corner point whose radius is at least
// 0.125 with a circular arc.
#include "editor/e_poly.h"

// Links `self` to the polygon of `all` whose tag equals `source_tag` (smooth
// and dynamic polygons alike); false on a tag of 0 or on two matches.
template <typename P>
bool connect_by_tag(P& self, const std::vector<E_Poly*>& all);

class E_SmoothPoly : public E_Poly {
 public:
  E_Poly* source = nullptr;
  uint32_t source_tag = 0;

  ~E_SmoothPoly() override;
  const PolyType& type() const override;
  void compute() override;
  void save(ParamList& out) override;
  bool load(const ParamList& in) override;
  bool connect_sources(const std::vector<E_Poly*>& all) override;
  E_Poly* source_poly() const override { return source; }
  void detach_source() override { set_source(nullptr); }

  // Follows `p` (null: none), keeping p's users in step; recomputes next.
  void set_source(E_Poly* p);

  static const PolyType& poly_type();
  // At most this many points; a source that would smooth into more (huge
  // or badly scaled coordinates) keeps the outline reached so far.
  static constexpr size_t MaxPoints = 1 << 20;
};

class E_ArcPoly : public E_Poly {
 public:
  uint32_t computed_version = NotComputed;
  std::vector<Vector3d> pts;  // corner x, y and rounding radius

  const PolyType& type() const override;
  void compute() override;
  void save(ParamList& out) override;
  bool load(const ParamList& in) override;

  static const PolyType& poly_type();
};

// Appends the inner points of the arc tangent to C-A at A and to C-B at B.
void subdivide_arc(const Vector2d& a, const Vector2d& c, const Vector2d& b, std::vector<Vector2d>& out,
                   int depth = 0);

// Shared by the smooth and dynamic polygons.
template <typename P>
void set_source_of(P& self, E_Poly* p);
