#pragma once
// A segment with optional ghost neighbours. The ghosts only matter to the
// edge/circle collider, where they stop a circle catching on the seam
// between consecutive edges.
#include "Physics/Collision/Shapes/phShape.h"

class phEdgeShape : public phShape {
 public:
  phEdgeShape() {
    m_type = e_edge;
    m_radius = ph_polygonRadius;
    m_vertex0.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
  }
  // Clears both ghost flags; the ghost vertices keep their values.
  void Set(const phVec2& v1, const phVec2& v2);

  phShape* Clone(phBlockAllocator* allocator) const override;
  int32 GetChildCount() const override { return 1; }
  bool TestPoint(const phTransform& xf, const phVec2& p) const override;
  bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& transform,
               int32 childIndex) const override;
  void ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const override;
  void ComputeMass(phMassData* massData, float32 density) const override;

  phVec2 m_vertex1, m_vertex2;
  phVec2 m_vertex0, m_vertex3;
  bool m_hasVertex0, m_hasVertex3;
};
