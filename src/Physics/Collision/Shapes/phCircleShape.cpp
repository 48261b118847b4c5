/*
 * Answers the queries for a solid circle centred at m_p: point containment, a ray cast that solves
 * a quadratic for the entry point, a square box around the transformed centre, and the mass of a
 * disc.
 */
#include "Physics/Collision/Shapes/phCircleShape.h"

#include <new>

phShape* phCircleShape::Clone(phBlockAllocator* allocator) const {
  void* mem = allocator->Allocate(sizeof(phCircleShape));
  phCircleShape* clone = new (mem) phCircleShape;
  *clone = *this;
  return clone;
}

bool phCircleShape::TestPoint(const phTransform& transform, const phVec2& p) const {
  phVec2 center = transform.p + phMul(transform.q, m_p);
  phVec2 d = p - center;
  return phDot(d, d) <= m_radius * m_radius;
}

bool phCircleShape::RayCast(phRayCastOutput* output, const phRayCastInput& input, const phTransform& transform,
                            int32 childIndex) const {
  (void)childIndex;
  phVec2 position = phMul(transform, m_p);
  phVec2 s = input.p1 - position;
  float32 b = phDot(s, s) - m_radius * m_radius;

  phVec2 r = input.p2 - input.p1;
  float32 c = phDot(s, r);
  float32 rr = phDot(r, r);
  // A negative discriminant means the line misses; a near-zero rr means the ray has no length.
  float32 sigma = c * c - rr * b;
  if (sigma < 0.0f || rr < ph_epsilon) return false;

  // a is the entry fraction scaled by rr. With p1 (-2,0), p2 (2,0) and a unit circle at the
  // origin: b 3, c -8, rr 16, sigma 16, a 4, so the fraction is 0.25 and the normal is (-1,0).
  float32 a = -(c + phSqrt(sigma));
  if (0.0f <= a && a <= input.maxFraction * rr) {
    a /= rr;
    output->fraction = a;
    output->normal = s + a * r;
    output->normal.Normalize();
    return true;
  }
  return false;
}

void phCircleShape::ComputeAABB(phAABB* aabb, const phTransform& transform, int32 childIndex) const {
  (void)childIndex;
  phVec2 p = phMul(transform, m_p);
  aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
  aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void phCircleShape::ComputeMass(phMassData* massData, float32 density) const {
  massData->mass = density * ph_pi * m_radius * m_radius;
  massData->center = m_p;
  // Disc inertia about its centre plus the parallel-axis term, giving the inertia about the shape
  // origin.
  massData->I = massData->mass * (0.5f * m_radius * m_radius + phDot(m_p, m_p));
}
