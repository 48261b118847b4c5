// Index of this file:
// [SECTION] Construction and destruction
// [SECTION] Bodies and joints
// [SECTION] Step
// [SECTION] Island building (Solve)
// [SECTION] Time of impact (SolveTOI)
// [SECTION] Queries
// [SECTION] Debug drawing
#include "Physics/Dynamics/phWorld.h"

#include <new>

#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Collision/phTimeOfImpact.h"
#include "Physics/Common/phDraw.h"
#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/Joints/phJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phIsland.h"
#include "core/assert.h"

// [SECTION] Construction and destruction

phWorld::phWorld(const phVec2& gravity) {
  // DestroyBody and DrawDebugData test these for null before use, so a world without listener or
  // debug draw still runs.
  m_destructionListener = nullptr;
  m_debugDraw = nullptr;

  m_bodyList = nullptr;
  m_jointList = nullptr;
  m_bodyCount = 0;
  m_jointCount = 0;

  // m_stepComplete starts true so the first SolveTOI resets every sweep fraction and cached time
  // of impact; with m_subStepping false each Step resolves all impacts it finds instead of one.
  m_warmStarting = true;
  m_continuousPhysics = true;
  m_subStepping = false;
  m_stepComplete = true;

  m_allowSleep = true;
  m_gravity = gravity;

  // Forces applied to bodies are zeroed at the end of each Step by default; without this flag they
  // stay set until ClearForces is called.
  m_flags = e_clearForces;
  // Zero gives the first step a dtRatio of 0, since there is no earlier step to scale warm starts
  // from.
  m_inv_dt0 = 0.0f;

  // Contacts are then allocated from the same block allocator as bodies, fixtures and joints.
  m_contactManager.m_allocator = &m_blockAllocator;
}

phWorld::~phWorld() {
  // The broad phase goes whole, so proxies are not destroyed one by one;
  // bodies, contacts and joints vanish with the block allocator's chunks
  // and no listener is told.
  phBody* b = m_bodyList;
  // Each next pointer is read before its fixture is destroyed, so the walk does not depend on a
  // fixture after Destroy; zeroing m_proxyCount first means Destroy sees no proxies to handle.
  while (b) {
    phBody* bNext = b->m_next;
    phFixture* f = b->m_fixtureList;
    while (f) {
      phFixture* fNext = f->m_next;
      f->m_proxyCount = 0;
      f->Destroy(&m_blockAllocator);
      f = fNext;
    }
    b = bNext;
  }
}

void phWorld::SetAllowSleeping(bool flag) {
  // Repeating the current setting is a no-op; turning sleep off wakes every body so none stays
  // frozen, while turning it on wakes nobody.
  if (flag == m_allowSleep) return;
  m_allowSleep = flag;
  if (m_allowSleep == false) {
    for (phBody* b = m_bodyList; b; b = b->m_next) b->SetAwake(true);
  }
}

// [SECTION] Bodies and joints

phBody* phWorld::CreateBody(const phBodyDef* def) {
  // The world is locked during Step, where adding a body would change the lists being walked.
  ASSERT(IsLocked() == false);
  void* mem = m_blockAllocator.Allocate(sizeof(phBody));
  phBody* b = new (mem) phBody(def, this);

  // Pushes the body on the front of the world's doubly linked list, so the newest body is listed
  // first.
  b->m_prev = nullptr;
  b->m_next = m_bodyList;
  if (m_bodyList) m_bodyList->m_prev = b;
  m_bodyList = b;
  ++m_bodyCount;
  return b;
}

void phWorld::DestroyBody(phBody* b) {
  ASSERT(m_bodyCount > 0);
  ASSERT(IsLocked() == false);

  // Teardown runs joints, then contacts, then fixtures; the next edge is read before DestroyJoint
  // frees the joint that owns it, and the head is rewritten each pass so the body's list stays
  // valid while joints unlink themselves.
  phJointEdge* je = b->m_jointList;
  while (je) {
    phJointEdge* je0 = je;
    je = je->next;
    if (m_destructionListener) m_destructionListener->SayGoodbye(je0->joint);
    DestroyJoint(je0->joint);
    b->m_jointList = je;
  }
  b->m_jointList = nullptr;

  // The next edge is saved first because the contact manager destroys the contact holding the
  // current edge.
  phContactEdge* ce = b->m_contactList;
  while (ce) {
    phContactEdge* ce0 = ce;
    ce = ce->next;
    m_contactManager.Destroy(ce0->contact);
  }
  b->m_contactList = nullptr;

  // Each fixture is reported to the listener before its broad-phase proxies are removed and its
  // memory freed; list head and count are kept in step so the body reads consistently mid-loop.
  phFixture* f = b->m_fixtureList;
  while (f) {
    phFixture* f0 = f;
    f = f->m_next;
    if (m_destructionListener) m_destructionListener->SayGoodbye(f0);
    f0->DestroyProxies(&m_contactManager.m_broadPhase);
    f0->Destroy(&m_blockAllocator);
    f0->~phFixture();
    m_blockAllocator.Free(f0, sizeof(phFixture));
    b->m_fixtureList = f;
    b->m_fixtureCount -= 1;
  }
  b->m_fixtureList = nullptr;
  b->m_fixtureCount = 0;

  // Unlinks the body from the world list; when it was the head, the head moves to the next body.
  if (b->m_prev) b->m_prev->m_next = b->m_next;
  if (b->m_next) b->m_next->m_prev = b->m_prev;
  if (b == m_bodyList) m_bodyList = b->m_next;

  --m_bodyCount;
  b->~phBody();
  m_blockAllocator.Free(b, sizeof(phBody));
}

// The joint is pushed on the world list and each of its two edges on the front of its body's joint
// list; edgeA points at bodyB and edgeB at bodyA, so walking one body's edges reaches the other
// body.
phJoint* phWorld::CreateJoint(const phJointDef* def) {
  ASSERT(IsLocked() == false);

  phJoint* j = phJoint::Create(def, &m_blockAllocator);

  j->m_prev = nullptr;
  j->m_next = m_jointList;
  if (m_jointList) m_jointList->m_prev = j;
  m_jointList = j;
  ++m_jointCount;

  j->m_edgeA.joint = j;
  j->m_edgeA.other = j->m_bodyB;
  j->m_edgeA.prev = nullptr;
  j->m_edgeA.next = j->m_bodyA->m_jointList;
  if (j->m_bodyA->m_jointList) j->m_bodyA->m_jointList->prev = &j->m_edgeA;
  j->m_bodyA->m_jointList = &j->m_edgeA;

  j->m_edgeB.joint = j;
  j->m_edgeB.other = j->m_bodyA;
  j->m_edgeB.prev = nullptr;
  j->m_edgeB.next = j->m_bodyB->m_jointList;
  if (j->m_bodyB->m_jointList) j->m_bodyB->m_jointList->prev = &j->m_edgeB;
  j->m_bodyB->m_jointList = &j->m_edgeB;

  phBody* bodyA = def->bodyA;
  phBody* bodyB = def->bodyB;

  // Contacts between the two bodies go at the next collision pass.
  if (def->collideConnected == false) {
    for (phContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
      if (edge->other == bodyA) edge->contact->FlagForFiltering();
    }
  }

  // Creating a joint does not wake its bodies.
  return j;
}

void phWorld::DestroyJoint(phJoint* j) {
  ASSERT(IsLocked() == false);
  ASSERT(m_jointCount > 0);

  // Read before the joint is freed, since the re-filtering below needs it afterwards.
  bool collideConnected = j->m_collideConnected;

  if (j->m_prev) j->m_prev->m_next = j->m_next;
  if (j->m_next) j->m_next->m_prev = j->m_prev;
  if (j == m_jointList) m_jointList = j->m_next;

  phBody* bodyA = j->m_bodyA;
  phBody* bodyB = j->m_bodyB;

  // Both bodies are woken so a sleeping pair reacts to losing the constraint.
  bodyA->SetAwake(true);
  bodyB->SetAwake(true);

  // Each edge is unlinked from its body's list, moving the head when it was first, and its links
  // cleared before the joint's memory goes back to the allocator.
  if (j->m_edgeA.prev) j->m_edgeA.prev->next = j->m_edgeA.next;
  if (j->m_edgeA.next) j->m_edgeA.next->prev = j->m_edgeA.prev;
  if (&j->m_edgeA == bodyA->m_jointList) bodyA->m_jointList = j->m_edgeA.next;
  j->m_edgeA.prev = nullptr;
  j->m_edgeA.next = nullptr;

  if (j->m_edgeB.prev) j->m_edgeB.prev->next = j->m_edgeB.next;
  if (j->m_edgeB.next) j->m_edgeB.next->prev = j->m_edgeB.prev;
  if (&j->m_edgeB == bodyB->m_jointList) bodyB->m_jointList = j->m_edgeB.next;
  j->m_edgeB.prev = nullptr;
  j->m_edgeB.next = nullptr;

  phJoint::Destroy(j, &m_blockAllocator);

  --m_jointCount;

  // Contacts the joint had kept from colliding are sent to the filter again so they may now start
  // colliding.
  if (collideConnected == false) {
    for (phContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next) {
      if (edge->other == bodyA) edge->contact->FlagForFiltering();
    }
  }
}

// [SECTION] Step

void phWorld::Step(float32 dt, int32 velocityIterations, int32 positionIterations) {
  // New fixtures get their contacts before anything is updated.
  if (m_flags & e_newFixture) {
    // Runs before locking and before Collide, so contacts for fixtures added since the last step
    // are updated in this same step.
    m_contactManager.FindNewContacts();
    m_flags &= ~e_newFixture;
  }

  m_flags |= e_locked;

  phTimeStep step;
  step.dt = dt;
  step.velocityIterations = velocityIterations;
  step.positionIterations = positionIterations;
  // A zero or negative dt gives inv_dt 0 rather than dividing by it.
  if (dt > 0.0f) {
    step.inv_dt = 1.0f / dt;
  } else {
    step.inv_dt = 0.0f;
  }
  // Example: previous dt 1/60 left m_inv_dt0 at 60; a step of 1/30 gives dtRatio 2, doubling the
  // carried impulses' scale.
  step.dtRatio = m_inv_dt0 * dt;
  step.warmStarting = m_warmStarting;

  // Contacts are updated before solving so islands see current touching state; this runs even when
  // dt is 0.
  m_contactManager.Collide();

  // Solve is skipped while a sub-stepped SolveTOI has left the step unfinished, so the next Step
  // resumes impacts instead of integrating again.
  if (m_stepComplete && step.dt > 0.0f) Solve(step);
  if (m_continuousPhysics && step.dt > 0.0f) SolveTOI(step);
  // Only positive steps update m_inv_dt0, so a paused step with dt 0 does not zero the next
  // dtRatio.
  if (step.dt > 0.0f) m_inv_dt0 = step.inv_dt;

  if (m_flags & e_clearForces) ClearForces();

  m_flags &= ~e_locked;
}

void phWorld::ClearForces() {
  for (phBody* body = m_bodyList; body; body = body->GetNext()) {
    body->m_force.SetZero();
    body->m_torque = 0.0f;
  }
}

// [SECTION] Island building (Solve)

void phWorld::Solve(const phTimeStep& step) {
  // Capacities equal the world's totals, so even one island containing everything fits.
  phIsland island(m_bodyCount, m_contactManager.m_contactCount, m_jointCount, &m_stackAllocator,
                  m_contactManager.m_contactListener);

  // All island flags are cleared so every body, contact and joint can be claimed by exactly one
  // island this step.
  for (phBody* b = m_bodyList; b; b = b->m_next) b->m_flags &= ~phBody::e_islandFlag;
  for (phContact* c = m_contactManager.m_contactList; c; c = c->m_next) c->m_flags &= ~phContact::e_islandFlag;
  for (phJoint* j = m_jointList; j; j = j->m_next) j->m_islandFlag = false;

  // Depth-first search over touching contacts and joints.
  int32 stackSize = m_bodyCount;
  // Each body is flagged when pushed and pushed at most once, so m_bodyCount slots always suffice,
  // as the asserts check.
  phBody** stack = (phBody**)m_stackAllocator.Allocate(stackSize * (int32)sizeof(phBody*));
  for (phBody* seed = m_bodyList; seed; seed = seed->m_next) {
    // Seeds are awake, active, non-static bodies not yet claimed; sleeping islands are never
    // searched from.
    if (seed->m_flags & phBody::e_islandFlag) continue;
    if (seed->IsAwake() == false || seed->IsActive() == false) continue;
    if (seed->GetType() == ph_staticBody) continue;

    island.Clear();
    int32 stackCount = 0;
    stack[stackCount++] = seed;
    seed->m_flags |= phBody::e_islandFlag;

    while (stackCount > 0) {
      phBody* b = stack[--stackCount];
      ASSERT(b->IsActive() == true);
      island.Add(b);

      // Every body reached is woken, so one awake body keeps its whole island awake.
      b->SetAwake(true);

      // A static body joins the island but does not carry it further.
      if (b->GetType() == ph_staticBody) continue;

      // Only enabled, touching, non-sensor contacts link bodies; the contact is added even when
      // its other body is already claimed.
      for (phContactEdge* ce = b->m_contactList; ce; ce = ce->next) {
        phContact* contact = ce->contact;

        if (contact->m_flags & phContact::e_islandFlag) continue;
        if (contact->IsEnabled() == false || contact->IsTouching() == false) continue;
        bool sensorA = contact->m_fixtureA->m_isSensor;
        bool sensorB = contact->m_fixtureB->m_isSensor;
        if (sensorA || sensorB) continue;

        island.Add(contact);
        contact->m_flags |= phContact::e_islandFlag;

        phBody* other = ce->other;
        if (other->m_flags & phBody::e_islandFlag) continue;

        ASSERT(stackCount < stackSize);
        stack[stackCount++] = other;
        other->m_flags |= phBody::e_islandFlag;
      }

      // Joints are taken once via their flag; a joint whose other body is inactive is left out and
      // does not spread the island.
      for (phJointEdge* je = b->m_jointList; je; je = je->next) {
        if (je->joint->m_islandFlag == true) continue;

        phBody* other = je->other;
        if (other->IsActive() == false) continue;

        island.Add(je->joint);
        je->joint->m_islandFlag = true;

        if (other->m_flags & phBody::e_islandFlag) continue;

        ASSERT(stackCount < stackSize);
        stack[stackCount++] = other;
        other->m_flags |= phBody::e_islandFlag;
      }
    }

    island.Solve(step, m_gravity, m_allowSleep);

    // Static bodies may join other islands.
    for (int32 i = 0; i < island.m_bodyCount; ++i) {
      phBody* b = island.m_bodies[i];
      if (b->GetType() == ph_staticBody) b->m_flags &= ~phBody::e_islandFlag;
    }
  }

  // Freed before the island's arrays are released in its destructor, keeping stack-allocator frees
  // in reverse order of allocation.
  m_stackAllocator.Free(stack);

  // Move the proxies of every body that was solved.
  for (phBody* b = m_bodyList; b; b = b->GetNext()) {
    // Only bodies that were in some island moved this step, so only their proxies need updating.
    if ((b->m_flags & phBody::e_islandFlag) == 0) continue;
    if (b->GetType() == ph_staticBody) continue;
    b->SynchronizeFixtures();
  }

  // Moved proxies may now overlap new ones, so pairs are created before the time-of-impact pass.
  m_contactManager.FindNewContacts();
}

// [SECTION] Time of impact (SolveTOI)

void phWorld::SolveTOI(const phTimeStep& step) {
  // Each impact contact brings at most two bodies, so body capacity is twice the contact capacity;
  // joints are not solved here.
  phIsland island(2 * ph_maxTOIContacts, ph_maxTOIContacts, 0, &m_stackAllocator,
                  m_contactManager.m_contactListener);

  // Only a fresh step resets sweeps to fraction 0 and every contact's cached impact to 1; after an
  // unfinished sub-stepped step this progress is kept.
  if (m_stepComplete) {
    for (phBody* b = m_bodyList; b; b = b->m_next) {
      b->m_flags &= ~phBody::e_islandFlag;
      b->m_sweep.alpha0 = 0.0f;
    }
    for (phContact* c = m_contactManager.m_contactList; c; c = c->m_next) {
      c->m_flags &= ~(phContact::e_toiFlag | phContact::e_islandFlag);
      c->m_toiCount = 0;
      c->m_toi = 1.0f;
    }
  }

  // Take the events in order of time within the step.
  for (;;) {
    phContact* minContact = nullptr;
    float32 minAlpha = 1.0f;

    for (phContact* c = m_contactManager.m_contactList; c; c = c->m_next) {
      if (c->IsEnabled() == false) continue;
      // Contacts that already caused more than ph_maxSubSteps impacts this step are ignored to
      // bound the work.
      if (c->m_toiCount > ph_maxSubSteps) continue;

      float32 alpha = 1.0f;
      // A cached time of impact is reused until a sub-step clears the flag.
      if (c->m_flags & phContact::e_toiFlag) {
        alpha = c->m_toi;
      } else {
        phFixture* fA = c->GetFixtureA();
        phFixture* fB = c->GetFixtureB();
        if (fA->IsSensor() || fB->IsSensor()) continue;

        phBody* bA = fA->GetBody();
        phBody* bB = fB->GetBody();

        phBodyType typeA = bA->m_type;
        phBodyType typeB = bB->m_type;
        ASSERT(typeA == ph_dynamicBody || typeB == ph_dynamicBody);

        // Sleeping or static bodies do not move, so a pair with neither moving cannot hit.
        bool activeA = bA->IsAwake() && typeA != ph_staticBody;
        bool activeB = bB->IsAwake() && typeB != ph_staticBody;
        if (activeA == false && activeB == false) continue;

        // Two non-bullet dynamic bodies are left to the discrete solver.
        bool collideA = bA->IsBullet() || typeA != ph_dynamicBody;
        bool collideB = bB->IsBullet() || typeB != ph_dynamicBody;
        if (collideA == false && collideB == false) continue;

        // Bring both sweeps to the same start fraction.
        float32 alpha0 = bA->m_sweep.alpha0;
        // Example: A at fraction 0.2 and B at 0.5 advances A to 0.5 and starts the cast from 0.5.
        if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0) {
          alpha0 = bB->m_sweep.alpha0;
          bA->m_sweep.Advance(alpha0);
        } else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0) {
          alpha0 = bA->m_sweep.alpha0;
          bB->m_sweep.Advance(alpha0);
        }

        ASSERT(alpha0 < 1.0f);

        int32 indexA = c->GetChildIndexA();
        int32 indexB = c->GetChildIndexB();

        phTOIInput input;
        input.proxyA.Set(fA->GetShape(), indexA);
        input.proxyB.Set(fB->GetShape(), indexB);
        input.sweepA = bA->m_sweep;
        input.sweepB = bB->m_sweep;
        input.tMax = 1.0f;

        phTOIOutput output;
        // Same result as the full routine: the shortcut is never true where
        // it would touch (see phTimeOfImpactCannotTouch).
        if (phTimeOfImpactCannotTouch(input)) {
          output.state = phTOIOutput::e_separated;
          output.t = 1.0f;
        } else {
          phTimeOfImpact(&output, &input);
        }

        float32 beta = output.t;
        if (output.state == phTOIOutput::e_touching) {
          // beta is a fraction of the remaining interval; with alpha0 0.5 and beta 0.4, alpha is
          // 0.5 + 0.5 * 0.4 = 0.7. Non-touching results count as no impact.
          alpha = phMin(alpha0 + (1.0f - alpha0) * beta, 1.0f);
        } else {
          alpha = 1.0f;
        }

        c->m_toi = alpha;
        c->m_flags |= phContact::e_toiFlag;
      }

      // The first contact in list order wins ties.
      if (alpha < minAlpha) {
        minContact = c;
        minAlpha = alpha;
      }
    }

    // Impacts within 10 epsilon of the step's end are ignored, which keeps sub-steps from
    // shrinking toward zero length.
    if (minContact == nullptr || 1.0f - 10.0f * ph_epsilon < minAlpha) {
      m_stepComplete = true;
      break;
    }

    phFixture* fA = minContact->GetFixtureA();
    phFixture* fB = minContact->GetFixtureB();
    phBody* bA = fA->GetBody();
    phBody* bB = fB->GetBody();

    // Kept so both bodies can be returned to their sweeps when the contact turns out not to touch.
    phSweep backup1 = bA->m_sweep;
    phSweep backup2 = bB->m_sweep;

    bA->Advance(minAlpha);
    bB->Advance(minAlpha);

    // Update recomputes the manifold at the impact time and may call the listener; clearing the
    // flag forces a fresh cast next time, and the count advances toward the sub-step limit.
    minContact->Update(m_contactManager.m_contactListener);
    minContact->m_flags &= ~phContact::e_toiFlag;
    ++minContact->m_toiCount;

    // A contact that does not touch at the impact, or that the listener disabled, is disabled so
    // it cannot win again, and both bodies go back to their sweeps.
    if (minContact->IsEnabled() == false || minContact->IsTouching() == false) {
      // Restore the sweeps and look again.
      minContact->SetEnabled(false);
      bA->m_sweep = backup1;
      bB->m_sweep = backup2;
      bA->SynchronizeTransform();
      bB->SynchronizeTransform();
      continue;
    }

    bA->SetAwake(true);
    bB->SetAwake(true);

    // The island starts with the impact pair and contact; flags mark them so the gathering below
    // does not add them twice.
    island.Clear();
    island.Add(bA);
    island.Add(bB);
    island.Add(minContact);

    bA->m_flags |= phBody::e_islandFlag;
    bB->m_flags |= phBody::e_islandFlag;
    minContact->m_flags |= phContact::e_islandFlag;

    // Gather the contacts the two bodies make at the time of impact.
    phBody* bodies[2] = {bA, bB};
    for (int32 i = 0; i < 2; ++i) {
      phBody* body = bodies[i];
      // Only dynamic bodies gather neighbours, matching the rule that non-dynamic bodies are not
      // moved by the solver.
      if (body->m_type != ph_dynamicBody) continue;

      for (phContactEdge* ce = body->m_contactList; ce; ce = ce->next) {
        // Gathering stops once either array is full; remaining contacts are skipped for this
        // event.
        if (island.m_bodyCount == island.m_bodyCapacity) break;
        if (island.m_contactCount == island.m_contactCapacity) break;

        phContact* contact = ce->contact;
        if (contact->m_flags & phContact::e_islandFlag) continue;

        phBody* other = ce->other;
        // Same rule as the search above: two non-bullet dynamic bodies are left to the discrete
        // solver.
        if (other->m_type == ph_dynamicBody && body->IsBullet() == false && other->IsBullet() == false) continue;

        bool sensorA = contact->m_fixtureA->m_isSensor;
        bool sensorB = contact->m_fixtureB->m_isSensor;
        if (sensorA || sensorB) continue;

        // Tentatively advance the other body to the time of impact.
        phSweep backup = other->m_sweep;
        // Bodies already in the island sit at minAlpha; others are advanced only tentatively and
        // restored below if the contact does not touch.
        if ((other->m_flags & phBody::e_islandFlag) == 0) other->Advance(minAlpha);

        contact->Update(m_contactManager.m_contactListener);

        if (contact->IsEnabled() == false || contact->IsTouching() == false) {
          other->m_sweep = backup;
          other->SynchronizeTransform();
          continue;
        }

        contact->m_flags |= phContact::e_islandFlag;
        island.Add(contact);

        if (other->m_flags & phBody::e_islandFlag) continue;

        other->m_flags |= phBody::e_islandFlag;
        if (other->m_type != ph_staticBody) other->SetAwake(true);
        island.Add(other);
      }
    }

    phTimeStep subStep;
    // Example: dt 1/60 and minAlpha 0.75 give a sub-step of 1/240. minAlpha stays below 1 - 10
    // epsilon and dt is positive, so the division is finite; warm starting is off and dtRatio
    // fixed at 1.
    subStep.dt = (1.0f - minAlpha) * step.dt;
    subStep.inv_dt = 1.0f / subStep.dt;
    subStep.dtRatio = 1.0f;
    subStep.positionIterations = 20;
    subStep.velocityIterations = step.velocityIterations;
    subStep.warmStarting = false;
    // The island indices tell the solver which two bodies form the impact pair.
    island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

    // Their times of impact are computed again.
    for (int32 i = 0; i < island.m_bodyCount; ++i) {
      // Flags are cleared for the next event; moved dynamic bodies update their proxies and every
      // one of their contacts loses its cached impact.
      phBody* body = island.m_bodies[i];
      body->m_flags &= ~phBody::e_islandFlag;
      if (body->m_type != ph_dynamicBody) continue;
      body->SynchronizeFixtures();
      for (phContactEdge* ce = body->m_contactList; ce; ce = ce->next) {
        ce->contact->m_flags &= ~(phContact::e_toiFlag | phContact::e_islandFlag);
      }
    }

    // Bodies moved by the sub-step may overlap new proxies, so pairs are created before the next
    // search.
    m_contactManager.FindNewContacts();

    // With sub-stepping only one impact is handled per Step; the unfinished flag makes the next
    // Step skip Solve and resume here.
    if (m_subStepping) {
      m_stepComplete = false;
      break;
    }
  }
}

// [SECTION] Queries

namespace {

struct phWorldQueryWrapper {
  bool QueryCallback(int32 proxyId) {
    // Broad-phase user data is the fixture proxy, which names the fixture and its child index.
    phFixtureProxy* proxy = (phFixtureProxy*)broadPhase->GetUserData(proxyId);
    // The user's answer passes straight back, so false ends the broad-phase query.
    return callback->ReportFixture(proxy->fixture);
  }
  const phBroadPhase* broadPhase;
  phQueryCallback* callback;
};

struct phWorldRayCastWrapper {
  float32 RayCastCallback(const phRayCastInput& input, int32 proxyId) {
    phFixtureProxy* proxy = (phFixtureProxy*)broadPhase->GetUserData(proxyId);
    phFixture* fixture = proxy->fixture;
    int32 index = proxy->childIndex;
    phRayCastOutput output;
    // Each proxy covers one child shape, so the exact cast tests just that child.
    bool hit = fixture->RayCast(&output, input, index);
    if (hit) {
      float32 fraction = output.fraction;
      // Example: fraction 0.25 gives 0.75 * p1 + 0.25 * p2, a quarter of the way along.
      phVec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
      return callback->ReportFixture(fixture, point, output.normal, fraction);
    }
    // A miss returns the current maxFraction, leaving the ray's clipping unchanged.
    return input.maxFraction;
  }
  const phBroadPhase* broadPhase;
  phRayCastCallback* callback;
};

}  // namespace

void phWorld::QueryAABB(phQueryCallback* callback, const phAABB& aabb) const {
  phWorldQueryWrapper wrapper;
  wrapper.broadPhase = &m_contactManager.m_broadPhase;
  wrapper.callback = callback;
  m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void phWorld::RayCast(phRayCastCallback* callback, const phVec2& point1, const phVec2& point2) const {
  phWorldRayCastWrapper wrapper;
  wrapper.broadPhase = &m_contactManager.m_broadPhase;
  wrapper.callback = callback;
  phRayCastInput input;
  // A fraction of 1 covers the whole segment from point1 to point2 until callbacks clip it.
  input.maxFraction = 1.0f;
  input.p1 = point1;
  input.p2 = point2;
  m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}

void phWorld::ShiftOrigin(const phVec2& newOrigin) {
  // Shifting mid-step would move bodies the solver is using, so it is asserted unlocked.
  ASSERT((m_flags & e_locked) == 0);

  // Example: newOrigin (100, 0) moves a body at (100, 5) to (0, 5); both sweep centres shift so
  // the interpolated motion is unchanged.
  for (phBody* b = m_bodyList; b; b = b->m_next) {
    b->m_xf.p -= newOrigin;
    b->m_sweep.c0 -= newOrigin;
    b->m_sweep.c -= newOrigin;
  }
  for (phJoint* j = m_jointList; j; j = j->m_next) j->ShiftOrigin(newOrigin);
  m_contactManager.m_broadPhase.ShiftOrigin(newOrigin);
}

// [SECTION] Debug drawing

void phWorld::DrawShape(phFixture* fixture, const phTransform& xf, const phColor& color) {
  switch (fixture->GetType()) {
    case phShape::e_circle: {
      phCircleShape* circle = (phCircleShape*)fixture->GetShape();
      // Shape points are local to the body, so each is mapped through the body transform.
      phVec2 center = phMul(xf, circle->m_p);
      // The rotated x axis lets the drawer show the circle's orientation.
      phVec2 axis = phMul(xf.q, phVec2(1.0f, 0.0f));
      m_debugDraw->DrawSolidCircle(center, circle->m_radius, axis, color);
    } break;
    case phShape::e_edge: {
      phEdgeShape* edge = (phEdgeShape*)fixture->GetShape();
      m_debugDraw->DrawSegment(phMul(xf, edge->m_vertex1), phMul(xf, edge->m_vertex2), color);
    } break;
    case phShape::e_chain: {
      phChainShape* chain = (phChainShape*)fixture->GetShape();
      // A chain of count vertices draws count - 1 open segments.
      phVec2 v1 = phMul(xf, chain->m_vertices[0]);
      for (int32 i = 1; i < chain->m_count; ++i) {
        phVec2 v2 = phMul(xf, chain->m_vertices[i]);
        m_debugDraw->DrawSegment(v1, v2, color);
        v1 = v2;
      }
    } break;
    case phShape::e_polygon: {
      phPolygonShape* poly = (phPolygonShape*)fixture->GetShape();
      // A stack buffer of ph_maxPolygonVertices holds the world-space vertices.
      phVec2 vertices[ph_maxPolygonVertices];
      for (int32 i = 0; i < poly->m_count; ++i) vertices[i] = phMul(xf, poly->m_vertices[i]);
      m_debugDraw->DrawSolidPolygon(vertices, poly->m_count, color);
    } break;
    default:
      break;
  }
}

void phWorld::DrawJoint(phJoint* joint) {
  phBody* bodyA = joint->GetBodyA();
  phBody* bodyB = joint->GetBodyB();
  phVec2 x1 = bodyA->GetTransform().p;
  phVec2 x2 = bodyB->GetTransform().p;
  phVec2 p1 = joint->GetAnchorA();
  phVec2 p2 = joint->GetAnchorB();
  phColor color(0.5f, 0.8f, 0.8f);
  switch (joint->GetType()) {
    // These joint types draw only the anchor-to-anchor segment; the rest also link each body
    // origin to its anchor.
    case e_distanceJoint:
    case e_ropeJoint:
    case e_mouseJoint:
      m_debugDraw->DrawSegment(p1, p2, color);
      break;
    default:
      m_debugDraw->DrawSegment(x1, p1, color);
      m_debugDraw->DrawSegment(p1, p2, color);
      m_debugDraw->DrawSegment(x2, p2, color);
      break;
  }
}

void phWorld::DrawDebugData() {
  if (m_debugDraw == nullptr) return;
  uint32 flags = m_debugDraw->GetFlags();

  // Color precedence: inactive first, then static, kinematic, sleeping and awake dynamic, so an
  // inactive static body draws as inactive.
  if (flags & phDraw::e_shapeBit) {
    for (phBody* b = m_bodyList; b; b = b->GetNext()) {
      const phTransform& xf = b->GetTransform();
      for (phFixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (b->IsActive() == false) {
          DrawShape(f, xf, phColor(0.5f, 0.5f, 0.3f));
        } else if (b->GetType() == ph_staticBody) {
          DrawShape(f, xf, phColor(0.5f, 0.9f, 0.5f));
        } else if (b->GetType() == ph_kinematicBody) {
          DrawShape(f, xf, phColor(0.5f, 0.5f, 0.9f));
        } else if (b->IsAwake() == false) {
          DrawShape(f, xf, phColor(0.6f, 0.6f, 0.6f));
        } else {
          DrawShape(f, xf, phColor(0.9f, 0.7f, 0.7f));
        }
      }
    }
  }

  if (flags & phDraw::e_jointBit) {
    for (phJoint* j = m_jointList; j; j = j->GetNext()) DrawJoint(j);
  }

  if (flags & phDraw::e_pairBit) {
    phColor color(0.3f, 0.9f, 0.9f);
    for (phContact* c = m_contactManager.m_contactList; c; c = c->GetNext()) {
      // Each contact is drawn as a segment between the centres of its two children's bounds.
      phVec2 cA = c->GetFixtureA()->GetAABB(c->GetChildIndexA()).GetCenter();
      phVec2 cB = c->GetFixtureB()->GetAABB(c->GetChildIndexB()).GetCenter();
      m_debugDraw->DrawSegment(cA, cB, color);
    }
  }

  if (flags & phDraw::e_aabbBit) {
    phColor color(0.9f, 0.3f, 0.9f);
    const phBroadPhase* bp = &m_contactManager.m_broadPhase;
    for (phBody* b = m_bodyList; b; b = b->GetNext()) {
      if (b->IsActive() == false) continue;
      for (phFixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        for (int32 i = 0; i < f->m_proxyCount; ++i) {
          phAABB aabb = bp->GetFatAABB(f->m_proxies[i].proxyId);
          // The fat bounds are drawn as a rectangle with corners lower-left, lower-right,
          // upper-right, upper-left.
          phVec2 vs[4] = {aabb.lowerBound, phVec2(aabb.upperBound.x, aabb.lowerBound.y), aabb.upperBound,
                          phVec2(aabb.lowerBound.x, aabb.upperBound.y)};
          m_debugDraw->DrawPolygon(vs, 4, color);
        }
      }
    }
  }

  if (flags & phDraw::e_centerOfMassBit) {
    for (phBody* b = m_bodyList; b; b = b->GetNext()) {
      phTransform xf = b->GetTransform();
      // The body's rotation is kept but the origin moves to the centre of mass.
      xf.p = b->GetWorldCenter();
      m_debugDraw->DrawTransform(xf);
    }
  }
}
