#pragma once
// A convex polygon of 3 to 8 vertices, counter-clockwise, with a skin of
// ph_polygonRadius.
#include "Physics/Collision/Shapes/phShape.h"

class phPolygonShape : public phShape {
 public:
  phPolygonShape() {
    m_type = e_polygon;
    m_radius = ph_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
  }

  phShape* Clone(phBlockAllocator* allocator) const override;
  int32 GetChildCount() const override { return 1; }

  // The convex hull of the points; a degenerate set is a broken invariant.
  void Set(const phVec2* points, int32 count);
  // The same for points read from data: returns false, leaving the shape
  // unchanged, for fewer than 3 or more than 8 points, non-finite values, a
  // hull that does not close within 8 vertices, a zero-length hull edge or
  // a hull of zero or overflowing area, all of which Set or ComputeMass
  // would stop on. A polygon it accepts is the one Set gives.
  bool TrySet(const phVec2* points, int32 count);

  void SetAsBox(float32 hx, float32 hy);
  void SetAsBox(float32 hx, float32 hy, const phVec2& center, float32 angle);

  bool TestPoint(const phTransform& transform, const phVec2& p) const override;
  bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& transform,
               int32 childIndex) const override;
  void ComputeAABB(phAABB* aabb, const phTransform& transform, int32 childIndex) const override;
  void ComputeMass(phMassData* massData, float32 density) const override;

  // Convexity check of the stored vertices.
  bool Validate() const;

  phVec2 m_centroid;
  phVec2 m_vertices[ph_maxPolygonVertices];
  phVec2 m_normals[ph_maxPolygonVertices];
  int32 m_count;
};

// The area centroid of a polygon.
phVec2 ComputeCentroid(const phVec2* vs, int32 count);
