#pragma once
// Editor polygons: one closed outline of an editor level each. The plain
// polygon (E_Poly) holds the vertices the user edits; the other classes
// (smooth, arc, dynamic, paint) compute their outline from other data and
// are registered with it by type word in poly_types(). This is the headless
// model: data, parameter lists, sources and geometry; editing modes and
// drawing belong to the editor screen.
//
// Derived data follows a change counter: whatever changes a polygon's
// inputs increments `version`; a polygon computed from a source recomputes
// only when the version it copied differs from the source's. 4294967295
// marks a polygon not computed since its inputs were set.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/text_data.h"
#include "core/vector.h"

class Edit;
class E_Poly;

// The registry entry of one polygon class.
struct PolyType {
  std::string name;                    // the type word of the level text
  std::unique_ptr<E_Poly> (*create)();  // a new default polygon of the class
};

// "poly", "smooth", "arc", "dynamic", "paint", in that order.
const std::vector<const PolyType*>& poly_types();
// The entry of that word, or null.
const PolyType* find_poly_type(const std::string& word);

constexpr uint32_t NotComputed = 0xFFFFFFFF;

class E_Poly {
 public:
  uint32_t tag = 0;  // identity within a level; sources and joints name it
  std::vector<Vector2d> verts;  // the outline; the last vertex joins the first
  uint8_t collide = 0;          // 0 both layers, 1 front only, 2 back only
  uint32_t version = 0;         // change counter of the outline's inputs
  std::unordered_set<E_Poly*> users{10};  // polygons that take this one as source

  E_Poly() = default;
  E_Poly(const E_Poly&) = delete;
  E_Poly& operator=(const E_Poly&) = delete;
  // A source must not be destroyed while it has users.
  virtual ~E_Poly() = default;

  virtual const PolyType& type() const;
  virtual void compute(Edit* edit);
  virtual void compute();
  // Replaces `out` with the polygon's parameter list.
  virtual void save(ParamList& out);
  // Reads a parameter list; false on failure.
  virtual bool load(const ParamList& in);
  // Links the polygon to its source by tag; false when that fails.
  virtual bool connect_sources(const std::vector<E_Poly*>& all);
  // The polygon whose outline this one follows, if any.
  virtual E_Poly* source_poly() const { return nullptr; }
  // Lets go of the source (before the polygons of a level are freed).
  virtual void detach_source() {}

  // Removes every vertex closer than min_dist to the vertex kept before it,
  // once around the outline starting from the last vertex; never leaves a
  // non-empty outline empty.
  void drop_close_verts(double min_dist);

  static const PolyType& poly_type();
};

// Fields of the plain polygon's list ("collide", then "verts").
struct PlainPolyText {
  uint8_t collide = 0;
  std::vector<Vector2d> verts;
  template <typename OP>
  void distribute(OP& op) {
    op("collide", &collide);
    op("verts", &verts);
  }
};

// Puts ("collide", "0") in front of a list that does not start with
// "collide", so lists written before the field existed still load.
ParamList with_collide_first(const ParamList& in);
