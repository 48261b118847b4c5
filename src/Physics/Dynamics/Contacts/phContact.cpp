/*
 * Builds, updates and destroys contacts between pairs of fixture children. A table indexed by both
 * shape types maps each pair to a kind's create and destroy functions. Create swaps the fixtures
 * for a mirrored entry, so each kind receives its shapes in its own order. Update reruns the
 * kind's collider, carries impulses over to matching points, keeps the touching flag and reports
 * transitions to the listener.
 */
#include "Physics/Dynamics/Contacts/phContact.h"

#include "Physics/Dynamics/Contacts/phContactKinds.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phWorldCallbacks.h"
#include "core/assert.h"

namespace {
// Indexed by the two shape types; a non-primary entry serves the mirrored
// pair and is called with the fixtures swapped.
phContactRegister s_registers[phShape::e_typeCount][phShape::e_typeCount];
bool s_initialized = false;

// The registration order names each kind's fixture A first.
void InitializeRegisters() {
  // Each pair is registered once. AddType fills the mirrored cell as well, so a circle-polygon
  // pair finds this polygon-circle entry marked non-primary.
  phContact::AddType(phCircleContact::Create, phCircleContact::Destroy, phShape::e_circle, phShape::e_circle);
  phContact::AddType(phPolygonAndCircleContact::Create, phPolygonAndCircleContact::Destroy, phShape::e_polygon,
                     phShape::e_circle);
  phContact::AddType(phPolygonContact::Create, phPolygonContact::Destroy, phShape::e_polygon, phShape::e_polygon);
  phContact::AddType(phEdgeAndCircleContact::Create, phEdgeAndCircleContact::Destroy, phShape::e_edge,
                     phShape::e_circle);
  phContact::AddType(phEdgeAndPolygonContact::Create, phEdgeAndPolygonContact::Destroy, phShape::e_edge,
                     phShape::e_polygon);
  phContact::AddType(phChainAndCircleContact::Create, phChainAndCircleContact::Destroy, phShape::e_chain,
                     phShape::e_circle);
  phContact::AddType(phChainAndPolygonContact::Create, phChainAndPolygonContact::Destroy, phShape::e_chain,
                     phShape::e_polygon);
}
}  // namespace

// Filled before any engine thread runs, so the first use never races.
static const bool s_registersFilled = [] {
  if (!s_initialized) {
    InitializeRegisters();
    s_initialized = true;
  }
  return true;
}();

// Writes both functions into the [type1][type2] cell and marks it primary. For distinct types it
// also writes them into [type2][type1] and marks that cell non-primary. A same-type pair has a
// single cell, which stays primary, and registering a pair again overwrites its cells.
void phContact::AddType(phContactCreateFcn* createFcn, phContactDestroyFcn* destroyFcn, phShape::Type type1,
                        phShape::Type type2) {
  ASSERT(0 <= type1 && type1 < phShape::e_typeCount);
  ASSERT(0 <= type2 && type2 < phShape::e_typeCount);

  s_registers[type1][type2].createFcn = createFcn;
  s_registers[type1][type2].destroyFcn = destroyFcn;
  s_registers[type1][type2].primary = true;

  if (type1 != type2) {
    s_registers[type2][type1].createFcn = createFcn;
    s_registers[type2][type1].destroyFcn = destroyFcn;
    s_registers[type2][type1].primary = false;
  }
}

phContact* phContact::Create(phFixture* fixtureA, int32 indexA, phFixture* fixtureB, int32 indexB,
                             phBlockAllocator* allocator) {
  if (s_initialized == false) {
    InitializeRegisters();
    s_initialized = true;
  }

  phShape::Type type1 = fixtureA->GetType();
  phShape::Type type2 = fixtureB->GetType();
  ASSERT(0 <= type1 && type1 < phShape::e_typeCount);
  ASSERT(0 <= type2 && type2 < phShape::e_typeCount);

  phContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
  // A pair that was never registered, such as two edges, still holds the null pointer of the
  // zero-initialized static table.
  ASSERT(createFcn);
  // For a mirrored cell, the fixtures and child indices are passed swapped. A circle fixture A
  // with an edge fixture B therefore creates an edge-and-circle contact whose fixture A is the
  // edge.
  if (s_registers[type1][type2].primary) return createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
  return createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

// The destroy function is read from the [A][B] cell with no swap. AddType puts the same destroy
// function in both mirrored cells, and the contact's own fixture order is already the kind's
// order.
void phContact::Destroy(phContact* contact, phBlockAllocator* allocator) {
  ASSERT(s_initialized == true);

  phFixture* fixtureA = contact->m_fixtureA;
  phFixture* fixtureB = contact->m_fixtureB;
  // Only a non-sensor contact that still has manifold points wakes its bodies.
  if (contact->m_manifold.pointCount > 0 && fixtureA->IsSensor() == false && fixtureB->IsSensor() == false) {
    fixtureA->GetBody()->SetAwake(true);
    fixtureB->GetBody()->SetAwake(true);
  }

  phShape::Type typeA = fixtureA->GetType();
  phShape::Type typeB = fixtureB->GetType();
  ASSERT(0 <= typeA && typeB < phShape::e_typeCount);

  phContactDestroyFcn* destroyFcn = s_registers[typeA][typeB].destroyFcn;
  destroyFcn(contact, allocator);
}

phContact::phContact(phFixture* fA, int32 indexA, phFixture* fB, int32 indexB) {
  m_flags = e_enabledFlag;

  m_fixtureA = fA;
  m_fixtureB = fB;
  m_indexA = indexA;
  m_indexB = indexB;

  m_manifold.pointCount = 0;

  m_prev = nullptr;
  m_next = nullptr;

  m_nodeA.contact = nullptr;
  m_nodeA.prev = nullptr;
  m_nodeA.next = nullptr;
  m_nodeA.other = nullptr;

  m_nodeB.contact = nullptr;
  m_nodeB.prev = nullptr;
  m_nodeB.next = nullptr;
  m_nodeB.other = nullptr;

  m_toiCount = 0;

  // Friction is the geometric mean and restitution the larger value. For example, frictions 0.4
  // and 0.9 give sqrt(0.36) = 0.6, and restitutions 0.2 and 0.5 give 0.5.
  m_friction = phMixFriction(m_fixtureA->m_friction, m_fixtureB->m_friction);
  m_restitution = phMixRestitution(m_fixtureA->m_restitution, m_fixtureB->m_restitution);

  m_tangentSpeed = 0.0f;
}

void phContact::GetWorldManifold(phWorldManifold* worldManifold) const {
  const phBody* bodyA = m_fixtureA->GetBody();
  const phBody* bodyB = m_fixtureB->GetBody();
  const phShape* shapeA = m_fixtureA->GetShape();
  const phShape* shapeB = m_fixtureB->GetShape();
  worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), shapeA->m_radius, bodyB->GetTransform(),
                            shapeB->m_radius);
}

void phContact::Update(phContactListener* listener) {
  // This copy holds last step's points and impulses. It feeds the impulse matching below and is
  // what PreSolve receives as the old manifold.
  phManifold oldManifold = m_manifold;

  // Re-enable: the listener's pre-solve may disable it again for this step.
  m_flags |= e_enabledFlag;

  bool touching = false;
  bool wasTouching = (m_flags & e_touchingFlag) == e_touchingFlag;

  bool sensorA = m_fixtureA->IsSensor();
  bool sensorB = m_fixtureB->IsSensor();
  bool sensor = sensorA || sensorB;

  phBody* bodyA = m_fixtureA->GetBody();
  phBody* bodyB = m_fixtureB->GetBody();
  const phTransform& xfA = bodyA->GetTransform();
  const phTransform& xfB = bodyB->GetTransform();

  if (sensor) {
    const phShape* shapeA = m_fixtureA->GetShape();
    const phShape* shapeB = m_fixtureB->GetShape();
    // Sensors only test the two children for overlap. No points are built, and their bodies are
    // not woken when the touching state changes.
    touching = phTestOverlap(shapeA, m_indexA, shapeB, m_indexB, xfA, xfB);
    // Sensors have no contact points.
    m_manifold.pointCount = 0;
  } else {
    Evaluate(&m_manifold, xfA, xfB);
    touching = m_manifold.pointCount > 0;

    // A point that persists keeps its accumulated impulses.
    for (int32 i = 0; i < m_manifold.pointCount; ++i) {
      phManifoldPoint* mp2 = m_manifold.points + i;
      mp2->normalImpulse = 0.0f;
      mp2->tangentImpulse = 0.0f;
      phContactID id2 = mp2->id;
      // Points are matched by contact id key, and the first old match wins. A new point with no
      // match starts at zero impulse.
      for (int32 j = 0; j < oldManifold.pointCount; ++j) {
        phManifoldPoint* mp1 = oldManifold.points + j;
        if (mp1->id.key == id2.key) {
          mp2->normalImpulse = mp1->normalImpulse;
          mp2->tangentImpulse = mp1->tangentImpulse;
          break;
        }
      }
    }

    // Bodies are woken only on a change of touching, not on every step the pair touches.
    if (touching != wasTouching) {
      bodyA->SetAwake(true);
      bodyB->SetAwake(true);
    }
  }

  if (touching) {
    m_flags |= e_touchingFlag;
  } else {
    m_flags &= ~e_touchingFlag;
  }

  // Begin and end fire only on transitions. PreSolve fires on every step a non-sensor contact
  // touches, after the flag is updated, so it may disable the contact for this step.
  if (listener) {
    if (wasTouching == false && touching == true) listener->BeginContact(this);
    if (wasTouching == true && touching == false) listener->EndContact(this);
    if (sensor == false && touching) listener->PreSolve(this, &oldManifold);
  }
}
