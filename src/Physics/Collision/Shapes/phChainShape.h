#pragma once
// An open or closed run of edges; one child per edge. Its vertex array is
// its own, from phAlloc. Ghost vertices close the seams at the ends.
#include "Physics/Collision/Shapes/phShape.h"

class phEdgeShape;

class phChainShape : public phShape {
 public:
  phChainShape() {
    m_type = e_chain;
    m_radius = ph_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
  }
  ~phChainShape() override;
  phChainShape(const phChainShape&) = delete;
  phChainShape& operator=(const phChainShape&) = delete;

  // A closed chain: the first vertex is stored again at the end.
  void CreateLoop(const phVec2* vertices, int32 count);
  void CreateChain(const phVec2* vertices, int32 count);
  // The same for points read from data: false, leaving the chain empty, for
  // too few points, non-finite values or neighbours 0.005 or closer (for a
  // loop also the last and the first, which a clone tests), all of which
  // the two above would stop on.
  bool TryCreateLoop(const phVec2* vertices, int32 count);
  bool TryCreateChain(const phVec2* vertices, int32 count);
  void SetPrevVertex(const phVec2& prevVertex);
  void SetNextVertex(const phVec2& nextVertex);

  phShape* Clone(phBlockAllocator* allocator) const override;
  int32 GetChildCount() const override { return m_count - 1; }
  void GetChildEdge(phEdgeShape* edge, int32 index) const;
  bool TestPoint(const phTransform& xf, const phVec2& p) const override;
  bool RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& transform,
               int32 childIndex) const override;
  void ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const override;
  void ComputeMass(phMassData* massData, float32 density) const override;

  phVec2* m_vertices;
  int32 m_count;
  phVec2 m_prevVertex, m_nextVertex;
  bool m_hasPrevVertex, m_hasNextVertex;
};
