/*
 * A circle of radius m_radius about m_p; GetChildCount is 1.
 */
#pragma once
// A solid circle; m_radius is its radius.
#include "Physics/Collision/Shapes/phShape.h"

class phCircleShape : public phShape {
 public:
  phCircleShape() {
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
  }
  phShape* Clone(phBlockAllocator* allocator) const override;
  int32 GetChildCount() const override { return 1; }
  bool TestPoint(const phTransform& xf, const phVec2& p) const override;
  bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& transform,
               int32 childIndex) const override;
  void ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const override;
  void ComputeMass(phMassData* massData, float32 density) const override;

  // Centre in the local frame; it is also the centre of mass.
  phVec2 m_p;
};
