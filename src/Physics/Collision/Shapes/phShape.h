#pragma once
// The geometry of a fixture, in its own local frame: a circle, an edge, a
// chain of edges or a convex polygon. Shapes know nothing of bodies.
#include "Physics/Collision/phCollision.h"
#include "Physics/Common/phBlockAllocator.h"

// Mass properties; I is about the shape origin, not the centre.
struct phMassData {
  float32 mass;
  phVec2 center;
  float32 I;
};

class phShape {
 public:
  enum Type { e_circle = 0, e_edge = 1, e_polygon = 2, e_chain = 3, e_typeCount = 4 };

  virtual ~phShape() = default;
  // A copy in memory from the given allocator; the caller owns it.
  virtual phShape* Clone(phBlockAllocator* allocator) const = 0;
  virtual int32 GetChildCount() const = 0;
  virtual bool TestPoint(const phTransform& xf, const phVec2& p) const = 0;
  virtual bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& transform,
                       int32 childIndex) const = 0;
  virtual void ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const = 0;
  virtual void ComputeMass(phMassData* massData, float32 density) const = 0;

  Type GetType() const { return m_type; }

  Type m_type;
  float32 m_radius;
};
