/*
 * Answers the queries for a single segment: the ray cast works in the edge's frame, the box spans
 * the endpoints plus m_radius, the mass is zero, and TestPoint always reports false.
 */
#include "Physics/Collision/Shapes/phEdgeShape.h"

#include <new>

void phEdgeShape::Set(const phVec2& v1, const phVec2& v2) {
  m_vertex1 = v1;
  m_vertex2 = v2;
  m_hasVertex0 = false;
  m_hasVertex3 = false;
}

phShape* phEdgeShape::Clone(phBlockAllocator* allocator) const {
  void* mem = allocator->Allocate(sizeof(phEdgeShape));
  phEdgeShape* clone = new (mem) phEdgeShape;
  *clone = *this;
  return clone;
}

bool phEdgeShape::TestPoint(const phTransform& xf, const phVec2& p) const {
  (void)xf;
  (void)p;
  return false;
}

bool phEdgeShape::RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& xf,
                          int32 childIndex) const {
  (void)childIndex;
  // Into the edge frame.
  phVec2 p1 = phMulT(xf.q, input.p1 - xf.p);
  phVec2 p2 = phMulT(xf.q, input.p2 - xf.p);
  phVec2 d = p2 - p1;

  phVec2 v1 = m_vertex1;
  phVec2 v2 = m_vertex2;
  phVec2 e = v2 - v1;
  // The edge direction turned a quarter clockwise: e (1,0) gives the normal (0,-1).
  phVec2 normal(e.y, -e.x);
  normal.Normalize();

  float32 numerator = phDot(normal, v1 - p1);
  float32 denominator = phDot(normal, d);
  // A ray parallel to the edge's line never crosses it.
  if (denominator == 0.0f) return false;

  float32 t = numerator / denominator;
  if (t < 0.0f || input.maxFraction < t) return false;

  phVec2 q = p1 + t * d;
  float32 rr = phDot(e, e);
  if (rr == 0.0f) return false;
  // s is where the hit lies along the edge, from 0 at m_vertex1 to 1 at m_vertex2; any value
  // outside that range misses the segment.
  float32 s = phDot(q - v1, e) / rr;
  if (s < 0.0f || 1.0f < s) return false;

  output->fraction = t;
  // Against the ray, then into the world frame.
  if (numerator > 0.0f) normal = -normal;
  output->normal = phMul(xf.q, normal);
  return true;
}

void phEdgeShape::ComputeAABB(phAABB* aabb, const phTransform& xf, int32 childIndex) const {
  (void)childIndex;
  phVec2 v1 = phMul(xf, m_vertex1);
  phVec2 v2 = phMul(xf, m_vertex2);
  phVec2 lower = phMin(v1, v2);
  phVec2 upper = phMax(v1, v2);
  phVec2 r(m_radius, m_radius);
  aabb->lowerBound = lower - r;
  aabb->upperBound = upper + r;
}

void phEdgeShape::ComputeMass(phMassData* massData, float32 density) const {
  (void)density;
  massData->mass = 0.0f;
  // The mass is zero but the centre is the midpoint, so the data is still well defined.
  massData->center = 0.5f * (m_vertex1 + m_vertex2);
  massData->I = 0.0f;
}
