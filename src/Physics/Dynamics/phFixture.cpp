/*
 * Manages a fixture's lifetime in a fixed order: Create, CreateProxies, any number of Synchronize
 * calls, DestroyProxies, then Destroy. Create copies the definition, clones the shape into the
 * block allocator and reserves one proxy slot per shape child without entering the broad phase.
 * The proxy calls register, move and remove those slots, and each registered slot's address is the
 * user data that the contact manager reads back. Refilter ties the fixture to existing contacts by
 * flagging them and touching its proxies.
 */
#include "Physics/Dynamics/phFixture.h"

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phWorld.h"
#include "core/assert.h"

void phFixture::Create(phBlockAllocator* allocator, phBody* body, const phFixtureDef* def) {
  m_userData = def->userData;
  m_friction = def->friction;
  m_restitution = def->restitution;
  m_body = body;
  m_next = nullptr;
  m_filter = def->filter;
  m_isSensor = def->isSensor;

  // The fixture owns its own copy of the shape, so the shape in the definition is not referenced
  // afterwards.
  m_shape = def->shape->Clone(allocator);

  int32 childCount = m_shape->GetChildCount();
  // The slot count comes from the child count here, and Destroy frees the same size from the child
  // count again, so the shape's child count must not change in between.
  m_proxies = (phFixtureProxy*)allocator->Allocate(childCount * (int32)sizeof(phFixtureProxy));
  for (int32 i = 0; i < childCount; ++i) {
    m_proxies[i].fixture = nullptr;
    m_proxies[i].proxyId = phBroadPhase::e_nullProxy;
  }
  // No slot is registered yet; the proxy count stays 0 until CreateProxies.
  m_proxyCount = 0;
  m_density = def->density;
}

void phFixture::Destroy(phBlockAllocator* allocator) {
  // Proxies must already be removed from the broad phase.
  ASSERT(m_proxyCount == 0);

  int32 childCount = m_shape->GetChildCount();
  allocator->Free(m_proxies, childCount * (int32)sizeof(phFixtureProxy));
  m_proxies = nullptr;

  // The concrete type is chosen from m_type, so the matching destructor runs and the correct size
  // is returned to the allocator.
  switch (m_shape->m_type) {
    case phShape::e_circle: {
      phCircleShape* s = (phCircleShape*)m_shape;
      s->~phCircleShape();
      allocator->Free(s, sizeof(phCircleShape));
    } break;
    case phShape::e_edge: {
      phEdgeShape* s = (phEdgeShape*)m_shape;
      s->~phEdgeShape();
      allocator->Free(s, sizeof(phEdgeShape));
    } break;
    case phShape::e_polygon: {
      phPolygonShape* s = (phPolygonShape*)m_shape;
      s->~phPolygonShape();
      allocator->Free(s, sizeof(phPolygonShape));
    } break;
    case phShape::e_chain: {
      phChainShape* s = (phChainShape*)m_shape;
      s->~phChainShape();
      allocator->Free(s, sizeof(phChainShape));
    } break;
    default:
      ASSERT(false);
      break;
  }
  m_shape = nullptr;
}

void phFixture::CreateProxies(phBroadPhase* broadPhase, const phTransform& xf) {
  ASSERT(m_proxyCount == 0);
  // One proxy per shape child; a chain with 3 children gets 3 proxies.
  m_proxyCount = m_shape->GetChildCount();
  for (int32 i = 0; i < m_proxyCount; ++i) {
    phFixtureProxy* proxy = m_proxies + i;
    m_shape->ComputeAABB(&proxy->aabb, xf, i);
    // The slot's address is registered as user data; AddPair casts it back to phFixtureProxy.
    proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
    proxy->fixture = this;
    proxy->childIndex = i;
  }
}

void phFixture::DestroyProxies(phBroadPhase* broadPhase) {
  for (int32 i = 0; i < m_proxyCount; ++i) {
    phFixtureProxy* proxy = m_proxies + i;
    broadPhase->DestroyProxy(proxy->proxyId);
    // Reset so a stale id is not used after removal.
    proxy->proxyId = phBroadPhase::e_nullProxy;
  }
  m_proxyCount = 0;
}

void phFixture::Synchronize(phBroadPhase* broadPhase, const phTransform& xf1, const phTransform& xf2) {
  // A fixture without proxies has nothing to move.
  if (m_proxyCount == 0) return;
  for (int32 i = 0; i < m_proxyCount; ++i) {
    phFixtureProxy* proxy = m_proxies + i;
    // The box covers the child over the whole motion.
    phAABB aabb1, aabb2;
    m_shape->ComputeAABB(&aabb1, xf1, proxy->childIndex);
    m_shape->ComputeAABB(&aabb2, xf2, proxy->childIndex);
    proxy->aabb.Combine(aabb1, aabb2);
    // For example, xf1.p=(0,0) and xf2.p=(3,1) give a displacement of (3,1); the box spans both
    // poses.
    phVec2 displacement = xf2.p - xf1.p;
    broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
  }
}

void phFixture::SetFilterData(const phFilter& filter) {
  m_filter = filter;
  Refilter();
}

void phFixture::Refilter() {
  // A fixture without a body has no contacts or proxies to refilter.
  if (m_body == nullptr) return;

  for (phContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next) {
    phContact* contact = edge->contact;
    // Only contacts that use this fixture are flagged; the next Collide re-checks them and
    // destroys any that are now rejected.
    if (contact->GetFixtureA() == this || contact->GetFixtureB() == this) contact->FlagForFiltering();
  }

  phWorld* world = m_body->GetWorld();
  if (world == nullptr) return;
  phBroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
  // Touched proxies are reconsidered by the broad phase, so pairs that the new filter now allows
  // can reach AddPair.
  for (int32 i = 0; i < m_proxyCount; ++i) broadPhase->TouchProxy(m_proxies[i].proxyId);
}

void phFixture::SetSensor(bool sensor) {
  if (sensor != m_isSensor) {
    // The body is woken only when the value changes; setting the same value does nothing.
    m_body->SetAwake(true);
    m_isSensor = sensor;
  }
}

// Tests use the body's current transform, not the swept boxes.
bool phFixture::TestPoint(const phVec2& p) const { return m_shape->TestPoint(m_body->GetTransform(), p); }

bool phFixture::RayCast(phRayCastOutput* output, const phRayCastInput& input, int32 childIndex) const {
  return m_shape->RayCast(output, input, m_body->GetTransform(), childIndex);
}
