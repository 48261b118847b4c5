/*
 * Builds and maintains a rigid body: its flags, transform, sweep, velocities and mass. It owns a
 * linked list of fixtures allocated from the world's block allocator. It keeps broad-phase proxies
 * and contacts in step when the type, the activity or the transform change. ResetMassData
 * recomputes mass and inertia from fixture densities after fixtures are added or removed, or after
 * the type or fixed-rotation flag changes, while SetMassData sets them directly. Forces and
 * impulses reach only dynamic bodies, and only while awake.
 */
#include "Physics/Dynamics/phBody.h"

#include <new>

#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/Joints/phJoint.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "core/assert.h"

// A dynamic body starts with mass 1 and others with 0; inertia stays 0 and the centre sits at the
// position until mass data is reset.
phBody::phBody(const phBodyDef* bd, phWorld* world) {
  ASSERT(bd->position.IsValid());
  ASSERT(bd->linearVelocity.IsValid());
  ASSERT(phIsValid(bd->angle));
  ASSERT(phIsValid(bd->angularVelocity));
  ASSERT(phIsValid(bd->angularDamping) && bd->angularDamping >= 0.0f);
  ASSERT(phIsValid(bd->linearDamping) && bd->linearDamping >= 0.0f);

  m_flags = 0;
  if (bd->bullet) m_flags |= e_bulletFlag;
  if (bd->fixedRotation) m_flags |= e_fixedRotationFlag;
  if (bd->allowSleep) m_flags |= e_autoSleepFlag;
  if (bd->awake) m_flags |= e_awakeFlag;
  if (bd->active) m_flags |= e_activeFlag;

  m_world = world;
  m_islandIndex = 0;

  m_xf.p = bd->position;
  m_xf.q.Set(bd->angle);

  m_sweep.localCenter.SetZero();
  m_sweep.c0 = m_xf.p;
  m_sweep.c = m_xf.p;
  m_sweep.a0 = bd->angle;
  m_sweep.a = bd->angle;
  m_sweep.alpha0 = 0.0f;

  m_jointList = nullptr;
  m_contactList = nullptr;
  m_prev = nullptr;
  m_next = nullptr;

  m_linearVelocity = bd->linearVelocity;
  m_angularVelocity = bd->angularVelocity;
  m_linearDamping = bd->linearDamping;
  m_angularDamping = bd->angularDamping;
  m_gravityScale = bd->gravityScale;

  m_force.SetZero();
  m_torque = 0.0f;
  m_sleepTime = 0.0f;

  m_type = bd->type;
  m_gravity = bd->gravity;
  if (m_type == ph_dynamicBody) {
    m_mass = 1.0f;
    m_invMass = 1.0f;
  } else {
    m_mass = 0.0f;
    m_invMass = 0.0f;
  }
  m_I = 0.0f;
  m_invI = 0.0f;

  m_userData = bd->userData;
  m_fixtureList = nullptr;
  m_fixtureCount = 0;
}

// Destroys every contact of this body through the contact manager.
static void DestroyContacts(phBody* body) {
  phContactEdge* ce = body->m_contactList;
  while (ce) {
    phContactEdge* ce0 = ce;
    // The next edge is read before Destroy, so the walk never touches the destroyed contact's
    // edge.
    ce = ce->next;
    body->m_world->m_contactManager.Destroy(ce0->contact);
  }
  body->m_contactList = nullptr;
}

void phBody::SetType(phBodyType type) {
  ASSERT(m_world->IsLocked() == false);
  if (m_type == type) return;
  m_type = type;
  ResetMassData();

  // The static body's sweep start is set to its current pose, so synchronising covers no motion.
  if (m_type == ph_staticBody) {
    m_linearVelocity.SetZero();
    m_angularVelocity = 0.0f;
    m_sweep.a0 = m_sweep.a;
    m_sweep.c0 = m_sweep.c;
    SynchronizeFixtures();
  }

  SetAwake(true);
  m_force.SetZero();
  m_torque = 0.0f;

  // Contacts from the old type are dropped; touching the proxies lets the broad phase pair the
  // fixtures again.
  DestroyContacts(this);

  // Touch the proxies so that the pairs are looked at again.
  phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
  for (phFixture* f = m_fixtureList; f; f = f->m_next) {
    for (int32 i = 0; i < f->m_proxyCount; ++i) broadPhase->TouchProxy(f->m_proxies[i].proxyId);
  }
}

phFixture* phBody::CreateFixture(const phFixtureDef* def) {
  ASSERT(m_world->IsLocked() == false);

  phBlockAllocator* allocator = &m_world->m_blockAllocator;
  void* memory = allocator->Allocate(sizeof(phFixture));
  // Placement-new into block memory; DestroyFixture reverses this with an explicit destructor and
  // a Free of the same size.
  phFixture* fixture = new (memory) phFixture;
  fixture->Create(allocator, this, def);

  // An inactive body gets no proxies here; SetActive creates them later.
  if (m_flags & e_activeFlag) {
    phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    fixture->CreateProxies(broadPhase, m_xf);
  }

  // The fixture is prepended, so the list runs newest first.
  fixture->m_next = m_fixtureList;
  m_fixtureList = fixture;
  ++m_fixtureCount;
  fixture->m_body = this;

  // A zero-density fixture cannot change the mass, so the recompute is skipped.
  if (fixture->m_density > 0.0f) ResetMassData();

  // The next step looks for the new fixture's contacts before it solves.
  m_world->m_flags |= phWorld::e_newFixture;
  return fixture;
}

phFixture* phBody::CreateFixture(const phShape* shape, float32 density) {
  phFixtureDef def;
  def.shape = shape;
  def.density = density;
  return CreateFixture(&def);
}

void phBody::DestroyFixture(phFixture* fixture) {
  ASSERT(m_world->IsLocked() == false);
  ASSERT(fixture->m_body == this);
  ASSERT(m_fixtureCount > 0);

  // Unlinking through a pointer-to-pointer also covers removal of the head.
  phFixture** node = &m_fixtureList;
  bool found = false;
  while (*node != nullptr) {
    if (*node == fixture) {
      *node = fixture->m_next;
      found = true;
      break;
    }
    node = &(*node)->m_next;
  }
  ASSERT(found);

  // Destroy the contacts that use this fixture.
  phContactEdge* edge = m_contactList;
  // The next edge is read before any Destroy call.
  while (edge) {
    phContact* c = edge->contact;
    edge = edge->next;
    if (c->GetFixtureA() == fixture || c->GetFixtureB() == fixture) m_world->m_contactManager.Destroy(c);
  }

  phBlockAllocator* allocator = &m_world->m_blockAllocator;
  if (m_flags & e_activeFlag) fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
  fixture->Destroy(allocator);
  fixture->m_body = nullptr;
  fixture->m_next = nullptr;
  fixture->~phFixture();
  allocator->Free(fixture, sizeof(phFixture));

  --m_fixtureCount;
  // The mass is recomputed even for a zero-density fixture.
  ResetMassData();
}

// Static and kinematic bodies keep zero mass and have their sweep reset to the current pose. A
// dynamic body sums fixture masses, a mass-weighted centre and the inertia about its origin.
// Example: fixtures of mass 2 at (1,0) and at (-1,0) give mass 4 and centre (0,0).
void phBody::ResetMassData() {
  m_mass = 0.0f;
  m_invMass = 0.0f;
  m_I = 0.0f;
  m_invI = 0.0f;
  m_sweep.localCenter.SetZero();

  if (m_type == ph_staticBody || m_type == ph_kinematicBody) {
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = m_sweep.a;
    return;
  }

  ASSERT(m_type == ph_dynamicBody);

  phVec2 localCenter = phVec2_zero;
  for (phFixture* f = m_fixtureList; f; f = f->m_next) {
    if (f->m_density == 0.0f) continue;
    phMassData massData;
    f->GetMassData(&massData);
    m_mass += massData.mass;
    localCenter += massData.mass * massData.center;
    m_I += massData.I;
  }

  // No massive fixture falls back to mass 1 with the centre at the origin.
  if (m_mass > 0.0f) {
    m_invMass = 1.0f / m_mass;
    localCenter *= m_invMass;
  } else {
    m_mass = 1.0f;
    m_invMass = 1.0f;
  }

  // Parallel-axis shift. Example: an inertia of 10 about the origin, mass 2 and centre (1,0) leave
  // 10 - 2 = 8 about the centre.
  if (m_I > 0.0f && (m_flags & e_fixedRotationFlag) == 0) {
    // The inertia moves to the centre of mass.
    m_I -= m_mass * phDot(localCenter, localCenter);
    ASSERT(m_I > 0.0f);
    m_invI = 1.0f / m_I;
  } else {
    m_I = 0.0f;
    m_invI = 0.0f;
  }

  // The centre may move, so the sweep is reset to it and the velocity is adjusted for the shift.
  phVec2 oldCenter = m_sweep.c;
  m_sweep.localCenter = localCenter;
  m_sweep.c0 = m_sweep.c = phMul(m_xf, m_sweep.localCenter);
  // Keep the velocity of the body origin.
  m_linearVelocity += phCross(m_angularVelocity, m_sweep.c - oldCenter);
}

void phBody::SetMassData(const phMassData* massData) {
  ASSERT(m_world->IsLocked() == false);
  if (m_type != ph_dynamicBody) return;

  m_invMass = 0.0f;
  m_I = 0.0f;
  m_invI = 0.0f;

  m_mass = massData->mass;
  if (m_mass <= 0.0f) m_mass = 1.0f;
  m_invMass = 1.0f / m_mass;

  if (massData->I > 0.0f && (m_flags & e_fixedRotationFlag) == 0) {
    m_I = massData->I - m_mass * phDot(massData->center, massData->center);
    ASSERT(m_I > 0.0f);
    m_invI = 1.0f / m_I;
  }

  phVec2 oldCenter = m_sweep.c;
  m_sweep.localCenter = massData->center;
  m_sweep.c0 = m_sweep.c = phMul(m_xf, m_sweep.localCenter);
  m_linearVelocity += phCross(m_angularVelocity, m_sweep.c - oldCenter);
}

void phBody::GetMassData(phMassData* data) const {
  data->mass = m_mass;
  // Shifts the inertia back to the body origin, matching what SetMassData expects, so the values
  // round-trip.
  data->I = m_I + m_mass * phDot(m_sweep.localCenter, m_sweep.localCenter);
  data->center = m_sweep.localCenter;
}

bool phBody::ShouldCollide(const phBody* other) const {
  // Two non-dynamic bodies never collide; a joint between them with m_collideConnected false also
  // blocks collision.
  if (m_type != ph_dynamicBody && other->m_type != ph_dynamicBody) return false;
  for (phJointEdge* jn = m_jointList; jn; jn = jn->next) {
    if (jn->other == other && jn->joint->m_collideConnected == false) return false;
  }
  return true;
}

// Teleports the body: the sweep start equals the end, so there is no swept motion. The fixtures
// are synchronised with the same transform twice, and new contacts are searched at once.
void phBody::SetTransform(const phVec2& position, float32 angle) {
  ASSERT(m_world->IsLocked() == false);

  m_xf.q.Set(angle);
  m_xf.p = position;

  m_sweep.c = phMul(m_xf, m_sweep.localCenter);
  m_sweep.a = angle;
  m_sweep.c0 = m_sweep.c;
  m_sweep.a0 = angle;

  phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
  for (phFixture* f = m_fixtureList; f; f = f->m_next) f->Synchronize(broadPhase, m_xf, m_xf);

  m_world->m_contactManager.FindNewContacts();
}

void phBody::SynchronizeFixtures() {
  phTransform xf1;
  xf1.q.Set(m_sweep.a0);
  // The origin at the sweep start is recovered by taking the rotated local centre off c0; the
  // fixtures then span from xf1 to the current transform.
  xf1.p = m_sweep.c0 - phMul(xf1.q, m_sweep.localCenter);

  phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
  for (phFixture* f = m_fixtureList; f; f = f->m_next) f->Synchronize(broadPhase, xf1, m_xf);
}

void phBody::SetActive(bool flag) {
  ASSERT(m_world->IsLocked() == false);
  if (flag == IsActive()) return;

  phBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
  // Activation creates proxies; deactivation destroys both the proxies and the contacts.
  if (flag) {
    m_flags |= e_activeFlag;
    // Contacts are created at the next step.
    for (phFixture* f = m_fixtureList; f; f = f->m_next) f->CreateProxies(broadPhase, m_xf);
  } else {
    m_flags &= ~e_activeFlag;
    for (phFixture* f = m_fixtureList; f; f = f->m_next) f->DestroyProxies(broadPhase);
    DestroyContacts(this);
  }
}

// Angular velocity is cleared and the mass is reset, since fixed rotation forces the inertia to 0.
void phBody::SetFixedRotation(bool flag) {
  bool status = (m_flags & e_fixedRotationFlag) == e_fixedRotationFlag;
  if (status == flag) return;
  if (flag) {
    m_flags |= e_fixedRotationFlag;
  } else {
    m_flags &= ~e_fixedRotationFlag;
  }
  m_angularVelocity = 0.0f;
  ResetMassData();
}

void phBody::SetLinearVelocity(const phVec2& v) {
  if (m_type == ph_staticBody) return;
  // A zero velocity does not wake the body.
  if (phDot(v, v) > 0.0f) SetAwake(true);
  m_linearVelocity = v;
}

void phBody::SetAngularVelocity(float32 w) {
  if (m_type == ph_staticBody) return;
  if (w * w > 0.0f) SetAwake(true);
  m_angularVelocity = w;
}

// The point is in world space; the torque uses its lever arm from the centre of mass. If wake is
// false on a sleeping body, the force is dropped.
void phBody::ApplyForce(const phVec2& force, const phVec2& point, bool wake) {
  if (m_type != ph_dynamicBody) return;
  if (wake && (m_flags & e_awakeFlag) == 0) SetAwake(true);
  if (m_flags & e_awakeFlag) {
    m_force += force;
    m_torque += phCross(point - m_sweep.c, force);
  }
}

void phBody::ApplyForceToCenter(const phVec2& force, bool wake) {
  if (m_type != ph_dynamicBody) return;
  if (wake && (m_flags & e_awakeFlag) == 0) SetAwake(true);
  if (m_flags & e_awakeFlag) m_force += force;
}

void phBody::ApplyTorque(float32 torque, bool wake) {
  if (m_type != ph_dynamicBody) return;
  if (wake && (m_flags & e_awakeFlag) == 0) SetAwake(true);
  if (m_flags & e_awakeFlag) m_torque += torque;
}

// Changes the velocity at once, scaled by the inverse mass and inertia; with wake false a sleeping
// body ignores it.
void phBody::ApplyLinearImpulse(const phVec2& impulse, const phVec2& point, bool wake) {
  if (m_type != ph_dynamicBody) return;
  if (wake && (m_flags & e_awakeFlag) == 0) SetAwake(true);
  if (m_flags & e_awakeFlag) {
    m_linearVelocity += m_invMass * impulse;
    m_angularVelocity += m_invI * phCross(point - m_sweep.c, impulse);
  }
}

void phBody::ApplyAngularImpulse(float32 impulse, bool wake) {
  if (m_type != ph_dynamicBody) return;
  if (wake && (m_flags & e_awakeFlag) == 0) SetAwake(true);
  // A body with zero inverse inertia, such as one with fixed rotation, gains no spin.
  if (m_flags & e_awakeFlag) m_angularVelocity += m_invI * impulse;
}
