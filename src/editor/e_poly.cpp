/*
 * Implements the plain polygon and the polygon type registry. find_poly_type matches a header word
 * against poly_types. The plain polygon computes nothing; it saves and loads only its collide
 * value and vertices, through PlainPolyText.
 */
#include "editor/e_poly.h"

#include "editor/dynamic_poly.h"
#include "editor/paint.h"
#include "editor/param_text.h"
#include "editor/smooth_arc_poly.h"

const std::vector<const PolyType*>& poly_types() {
  // Built on first use, so the order never depends on static initialisation.
  static const std::vector<const PolyType*> types = {
      &E_Poly::poly_type(), &E_SmoothPoly::poly_type(), &E_ArcPoly::poly_type(),
      &E_DynamicPoly::poly_type(), &E_PaintPoly::poly_type()};
  return types;
}

// A linear search in registry order: the first entry whose name equals the word is returned, and
// an unknown word gives null.
const PolyType* find_poly_type(const std::string& word) {
  for (const PolyType* t : poly_types())
    if (t->name == word) return t;
  return nullptr;
}

const PolyType& E_Poly::poly_type() {
  static const PolyType t{"poly", [] { return std::unique_ptr<E_Poly>(new E_Poly); }};
  return t;
}

const PolyType& E_Poly::type() const { return poly_type(); }

void E_Poly::compute(Edit*) { compute(); }
void E_Poly::compute() {}

void E_Poly::save(ParamList& out) { extract_exact(PlainPolyText{collide, verts}, out); }

ParamList with_collide_first(const ParamList& in) {
  ParamList list = in;
  if (list.empty() || list.front().first != "collide") list.insert(list.begin(), {"collide", "0"});
  return list;
}

// Clears verts and resets the counter before reading. The parsed fields are stored even when
// reading fails. The result is false when parsing fails or any vertex is out of range.
bool E_Poly::load(const ParamList& in) {
  verts.clear();
  version = 0;
  PlainPolyText text;
  const bool ok = read_params(with_collide_first(in), text);
  collide = text.collide;
  verts = std::move(text.verts);
  return ok && within_range("Polygon " + std::to_string(tag) + " vertex", verts);
}

bool E_Poly::connect_sources(const std::vector<E_Poly*>&) { return true; }

void E_Poly::drop_close_verts(double min_dist) {
  if (verts.empty()) return;
  const double limit = min_dist * min_dist;
  // Starting from the last vertex treats the outline as closed. Example, min_dist 0.1 and verts
  // (0,0), (0.05,0), (5,0): (0,0) is 5 from (5,0) and is kept; (0.05,0) is 0.05 from (0,0) and is
  // dropped; (5,0) is kept.
  Vector2d ref = verts.back();
  std::vector<Vector2d> kept;
  kept.reserve(verts.size());
  size_t left = verts.size();
  for (size_t i = 0; i < verts.size(); ++i) {
    const Vector2d d = verts[i] - ref;
    // `left` counts the vertices not yet dropped. Once only one remains, it is kept whatever its
    // distance. With min_dist 0 the limit is 0, so nothing is dropped.
    if (left > 1 && limit > d.x * d.x + d.y * d.y) {
      --left;
      continue;
    }
    kept.push_back(verts[i]);
    ref = verts[i];
  }
  verts = std::move(kept);
}
