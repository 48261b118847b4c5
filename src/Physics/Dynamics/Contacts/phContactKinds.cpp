/*
 * Defines allocation, construction and collision for each contact kind. A macro gives every kind a
 * Create that placement-constructs it in a block from the given block allocator, and a Destroy
 * that runs its destructor and returns a block of the same size. Each constructor asserts that its
 * fixtures arrive with the shape types in the kind's order, which phContact::Create ensures by
 * swapping mirrored pairs. Each Evaluate casts the shapes to their concrete types and calls the
 * matching collider. The chain kinds first extract the edge of the chain named by child index A.
 */
#include "Physics/Dynamics/Contacts/phContactKinds.h"

#include <new>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Common/phBlockAllocator.h"
#include "core/assert.h"

// Each kind is one block of the world's block allocator. The kinds without
// chains always use child 0; the chain kinds keep the given edge index.
#define PH_CONTACT_KIND_ALLOC(Name)                                                                       \
  phContact* Name::Create(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB,           \
                          phBlockAllocator* allocator) {                                                  \
    void* mem = allocator->Allocate(sizeof(Name));                                                        \
    return new (mem) Name(fixtureA, indexA, fixtureB, indexB);                                            \
  }                                                                                                       \
  void Name::Destroy(phContact* contact, phBlockAllocator* allocator) {                                   \
    ((Name*)contact)->~Name();                                                                            \
    allocator->Free(contact, sizeof(Name));                                                               \
  }

// Destroy must free the same size its Create allocated, so both are expanded from one name.
// Calling one kind's Destroy on a contact of another kind would return the wrong size.
PH_CONTACT_KIND_ALLOC(phCircleContact)
PH_CONTACT_KIND_ALLOC(phPolygonAndCircleContact)
PH_CONTACT_KIND_ALLOC(phPolygonContact)
PH_CONTACT_KIND_ALLOC(phEdgeAndCircleContact)
PH_CONTACT_KIND_ALLOC(phEdgeAndPolygonContact)
PH_CONTACT_KIND_ALLOC(phChainAndCircleContact)
PH_CONTACT_KIND_ALLOC(phChainAndPolygonContact)

#undef PH_CONTACT_KIND_ALLOC

phCircleContact::phCircleContact(phFixture* fixtureA, int32, phFixture* fixtureB, int32)
    : phContact(fixtureA, 0, fixtureB, 0) {
  // The given child indices are ignored and both are stored as 0. The asserts hold for a contact
  // that came through phContact::Create.
  ASSERT(m_fixtureA->GetType() == phShape::e_circle);
  ASSERT(m_fixtureB->GetType() == phShape::e_circle);
}

// The casts rely on the types the constructor asserted. The collider writes the manifold in place.
void phCircleContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  phCollideCircles(manifold, (phCircleShape*)m_fixtureA->GetShape(), xfA, (phCircleShape*)m_fixtureB->GetShape(),
                   xfB);
}

phPolygonAndCircleContact::phPolygonAndCircleContact(phFixture* fixtureA, int32, phFixture* fixtureB, int32)
    : phContact(fixtureA, 0, fixtureB, 0) {
  ASSERT(m_fixtureA->GetType() == phShape::e_polygon);
  ASSERT(m_fixtureB->GetType() == phShape::e_circle);
}

// The polygon is always A and the circle B, matching the registration order.
void phPolygonAndCircleContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  phCollidePolygonAndCircle(manifold, (phPolygonShape*)m_fixtureA->GetShape(), xfA,
                            (phCircleShape*)m_fixtureB->GetShape(), xfB);
}

phPolygonContact::phPolygonContact(phFixture* fixtureA, int32, phFixture* fixtureB, int32)
    : phContact(fixtureA, 0, fixtureB, 0) {
  ASSERT(m_fixtureA->GetType() == phShape::e_polygon);
  ASSERT(m_fixtureB->GetType() == phShape::e_polygon);
}

void phPolygonContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  phCollidePolygons(manifold, (phPolygonShape*)m_fixtureA->GetShape(), xfA, (phPolygonShape*)m_fixtureB->GetShape(),
                    xfB);
}

phEdgeAndCircleContact::phEdgeAndCircleContact(phFixture* fixtureA, int32, phFixture* fixtureB, int32)
    : phContact(fixtureA, 0, fixtureB, 0) {
  ASSERT(m_fixtureA->GetType() == phShape::e_edge);
  ASSERT(m_fixtureB->GetType() == phShape::e_circle);
}

void phEdgeAndCircleContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  // The edge fixture is A and the circle B; no child index is read.
  phCollideEdgeAndCircle(manifold, (phEdgeShape*)m_fixtureA->GetShape(), xfA, (phCircleShape*)m_fixtureB->GetShape(),
                         xfB);
}

phEdgeAndPolygonContact::phEdgeAndPolygonContact(phFixture* fixtureA, int32, phFixture* fixtureB, int32)
    : phContact(fixtureA, 0, fixtureB, 0) {
  ASSERT(m_fixtureA->GetType() == phShape::e_edge);
  ASSERT(m_fixtureB->GetType() == phShape::e_polygon);
}

void phEdgeAndPolygonContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  phCollideEdgeAndPolygon(manifold, (phEdgeShape*)m_fixtureA->GetShape(), xfA,
                          (phPolygonShape*)m_fixtureB->GetShape(), xfB);
}

phChainAndCircleContact::phChainAndCircleContact(phFixture* fixtureA, int32 indexA, phFixture* fixtureB,
                                                 int32 indexB)
    : phContact(fixtureA, indexA, fixtureB, indexB) {
  // Chain kinds keep both indices. Index A names the chain edge this contact tests, so contacts
  // with different index A on one chain collide different edges.
  ASSERT(m_fixtureA->GetType() == phShape::e_chain);
  ASSERT(m_fixtureB->GetType() == phShape::e_circle);
}

void phChainAndCircleContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  phChainShape* chain = (phChainShape*)m_fixtureA->GetShape();
  // The edge is a temporary copy rebuilt from the chain on every evaluation. The collider treats
  // it like a standalone edge shape.
  phEdgeShape edge;
  chain->GetChildEdge(&edge, m_indexA);
  phCollideEdgeAndCircle(manifold, &edge, xfA, (phCircleShape*)m_fixtureB->GetShape(), xfB);
}

phChainAndPolygonContact::phChainAndPolygonContact(phFixture* fixtureA, int32 indexA, phFixture* fixtureB,
                                                   int32 indexB)
    : phContact(fixtureA, indexA, fixtureB, indexB) {
  ASSERT(m_fixtureA->GetType() == phShape::e_chain);
  ASSERT(m_fixtureB->GetType() == phShape::e_polygon);
}

void phChainAndPolygonContact::Evaluate(phManifold* manifold, const phTransform& xfA, const phTransform& xfB) {
  phChainShape* chain = (phChainShape*)m_fixtureA->GetShape();
  phEdgeShape edge;
  // Same edge extraction as the circle case, followed by the edge-polygon collider.
  chain->GetChildEdge(&edge, m_indexA);
  phCollideEdgeAndPolygon(manifold, &edge, xfA, (phPolygonShape*)m_fixtureB->GetShape(), xfB);
}
