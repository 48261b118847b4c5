/*
 * Holds an open chain or a closed loop of vertices in its own phAlloc buffer, where each
 * consecutive pair of vertices is one child edge. Create* or TryCreate* must be called once, on an
 * empty chain; the Try forms screen the data and then call the asserting forms. GetChildEdge turns
 * one child into a phEdgeShape whose ghost vertices come from neighbouring vertices or, at the
 * ends, from m_prevVertex and m_nextVertex. Ray casts and boxes are computed per child, and the
 * chain has no mass.
 */
#include "Physics/Collision/Shapes/phChainShape.h"

#include <cstring>
#include <new>

#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "core/assert.h"

phChainShape::~phChainShape() {
  if (m_vertices) phFree(m_vertices);
  m_vertices = nullptr;
  m_count = 0;
}

void phChainShape::CreateLoop(const phVec2* vertices, int32 count) {
  // A chain is filled only once; calling this on a filled chain trips the assert.
  phAssertAs(m_vertices == nullptr && m_count == 0, "m_vertices == __null && m_count == 0");
  ASSERT(count >= 3);
  for (int32 i = 1; i < count; ++i) {
    phVec2 v1 = vertices[i - 1];
    phVec2 v2 = vertices[i];
    // Only neighbouring points are tested here; the closing pair of a loop is not.
    ASSERT(phDistanceSquared(v1, v2) > 0.005f * 0.005f);
  }
  // One extra slot repeats the first point at the end: 4 square corners give m_count 5,
  // vertices[4] == vertices[0], and 4 child edges.
  m_count = count + 1;
  m_vertices = (phVec2*)phAlloc(m_count * (int32)sizeof(phVec2));
  std::memcpy(m_vertices, vertices, count * sizeof(phVec2));
  m_vertices[count] = m_vertices[0];
  // With count 4, the previous ghost is m_vertices[3] and the next is m_vertices[1], so the first
  // and last edges see their neighbours across the seam.
  m_prevVertex = m_vertices[m_count - 2];
  m_nextVertex = m_vertices[1];
  m_hasPrevVertex = true;
  m_hasNextVertex = true;
}

void phChainShape::CreateChain(const phVec2* vertices, int32 count) {
  phAssertAs(m_vertices == nullptr && m_count == 0, "m_vertices == __null && m_count == 0");
  ASSERT(count >= 2);
  for (int32 i = 1; i < count; ++i) {
    phVec2 v1 = vertices[i - 1];
    phVec2 v2 = vertices[i];
    ASSERT(phDistanceSquared(v1, v2) > 0.005f * 0.005f);
  }
  m_count = count;
  m_vertices = (phVec2*)phAlloc(count * (int32)sizeof(phVec2));
  std::memcpy(m_vertices, vertices, m_count * sizeof(phVec2));
  // An open chain has no ghosts until SetPrevVertex or SetNextVertex supplies them.
  m_hasPrevVertex = false;
  m_hasNextVertex = false;
}

namespace {

// Whether points read from data pass every check that CreateChain asserts.
bool chainPointsFit(const phVec2* vertices, int32 count) {
  for (int32 i = 0; i < count; ++i) {
    if (!vertices[i].IsValid()) return false;
  }
  for (int32 i = 1; i < count; ++i) {
    // The test is written as a negated > so that a NaN distance is also rejected.
    if (!(phDistanceSquared(vertices[i - 1], vertices[i]) > 0.005f * 0.005f)) return false;
  }
  return true;
}

}  // namespace

bool phChainShape::TryCreateLoop(const phVec2* vertices, int32 count) {
  phAssertAs(m_vertices == nullptr && m_count == 0, "m_vertices == __null && m_count == 0");
  if (count < 3 || !chainPointsFit(vertices, count)) return false;
  // Cloning the loop re-tests the closing pair, so it must pass here too.
  if (!(phDistanceSquared(vertices[count - 1], vertices[0]) > 0.005f * 0.005f)) return false;
  // Every assert in CreateLoop now holds.
  CreateLoop(vertices, count);
  return true;
}

bool phChainShape::TryCreateChain(const phVec2* vertices, int32 count) {
  phAssertAs(m_vertices == nullptr && m_count == 0, "m_vertices == __null && m_count == 0");
  if (count < 2 || !chainPointsFit(vertices, count)) return false;
  CreateChain(vertices, count);
  return true;
}

void phChainShape::SetPrevVertex(const phVec2& prevVertex) {
  m_prevVertex = prevVertex;
  m_hasPrevVertex = true;
}

void phChainShape::SetNextVertex(const phVec2& nextVertex) {
  m_nextVertex = nextVertex;
  m_hasNextVertex = true;
}

phShape* phChainShape::Clone(phBlockAllocator* allocator) const {
  void* mem = allocator->Allocate(sizeof(phChainShape));
  phChainShape* clone = new (mem) phChainShape;
  // CreateChain copies all m_count stored points, including a loop's repeated first point, and
  // clears the ghost flags, so the ghosts are copied after it.
  clone->CreateChain(m_vertices, m_count);
  clone->m_radius = m_radius;
  clone->m_prevVertex = m_prevVertex;
  clone->m_nextVertex = m_nextVertex;
  clone->m_hasPrevVertex = m_hasPrevVertex;
  clone->m_hasNextVertex = m_hasNextVertex;
  return clone;
}

void phChainShape::GetChildEdge(phEdgeShape* edge, int32 index) const {
  ASSERT(0 <= index && index < m_count - 1);
  edge->m_type = phShape::e_edge;
  edge->m_radius = m_radius;
  edge->m_vertex1 = m_vertices[index + 0];
  edge->m_vertex2 = m_vertices[index + 1];
  // Inner edges take real neighbours; edge 0 and the last edge take the ghosts. With 3 open
  // vertices (children 0 and 1), child 0 gets m_prevVertex and m_vertices[2], and child 1 gets
  // m_vertices[0] and m_nextVertex.
  if (index > 0) {
    edge->m_vertex0 = m_vertices[index - 1];
    edge->m_hasVertex0 = true;
  } else {
    edge->m_vertex0 = m_prevVertex;
    edge->m_hasVertex0 = m_hasPrevVertex;
  }
  if (index < m_count - 2) {
    edge->m_vertex3 = m_vertices[index + 2];
    edge->m_hasVertex3 = true;
  } else {
    edge->m_vertex3 = m_nextVertex;
    edge->m_hasVertex3 = m_hasNextVertex;
  }
}

bool phChainShape::TestPoint(const phTransform& xf, const phVec2& p) const {
  (void)xf;
  (void)p;
  return false;
}

bool phChainShape::RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf,
                           int32 childIndex) const {
  ASSERT(childIndex < m_count);
  phEdgeShape edgeShape;
  int32 i1 = childIndex;
  int32 i2 = childIndex + 1;
  // i2 wraps to 0 when childIndex is m_count - 1.
  if (i2 == m_count) i2 = 0;
  edgeShape.m_vertex1 = m_vertices[i1];
  edgeShape.m_vertex2 = m_vertices[i2];
  return edgeShape.RayCast(output, input, xf, 0);
}

void phChainShape::ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const {
  ASSERT(childIndex < m_count);
  int32 i1 = childIndex;
  int32 i2 = childIndex + 1;
  if (i2 == m_count) i2 = 0;
  phVec2 v1 = phMul(xf, m_vertices[i1]);
  phVec2 v2 = phMul(xf, m_vertices[i2]);
  // The box spans only the two transformed endpoints, with no m_radius margin.
  aabb->lowerBound = phMin(v1, v2);
  aabb->upperBound = phMax(v1, v2);
}

void phChainShape::ComputeMass(phMassData* massData, float32 density) const {
  (void)density;
  massData->mass = 0.0f;
  massData->center.SetZero();
  massData->I = 0.0f;
}
