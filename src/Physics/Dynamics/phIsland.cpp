// Solves one island: integrate velocities, solve joints then contacts for
// velocities, integrate positions with the speed clamps, solve positions,
// write back, report impulses and decide sleep. The order of every step and
// the grouping of every sum are fixed: results must repeat bit for bit.
#include "Physics/Dynamics/phIsland.h"

#include "Physics/Common/phStackAllocator.h"
#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/Contacts/phContactSolver.h"
#include "Physics/Dynamics/Joints/phJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phWorldCallbacks.h"
#include "core/assert.h"

// The capacities are upper bounds that Add enforces with asserts. All five arrays come from the
// stack allocator, which is why the destructor frees them in reverse order.
phIsland::phIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, phStackAllocator* allocator,
                   phContactListener* listener) {
  m_bodyCapacity = bodyCapacity;
  m_contactCapacity = contactCapacity;
  m_jointCapacity = jointCapacity;
  m_bodyCount = 0;
  m_contactCount = 0;
  m_jointCount = 0;

  m_allocator = allocator;
  m_listener = listener;

  m_bodies = (phBody**)m_allocator->Allocate(bodyCapacity * (int32)sizeof(phBody*));
  m_contacts = (phContact**)m_allocator->Allocate(contactCapacity * (int32)sizeof(phContact*));
  m_joints = (phJoint**)m_allocator->Allocate(jointCapacity * (int32)sizeof(phJoint*));
  m_velocities = (phVelocity*)m_allocator->Allocate(m_bodyCapacity * (int32)sizeof(phVelocity));
  m_positions = (phPosition*)m_allocator->Allocate(m_bodyCapacity * (int32)sizeof(phPosition));
}

phIsland::~phIsland() {
  // Last in, first out.
  m_allocator->Free(m_positions);
  m_allocator->Free(m_velocities);
  m_allocator->Free(m_joints);
  m_allocator->Free(m_contacts);
  m_allocator->Free(m_bodies);
}

void phIsland::Add(phBody* body) {
  ASSERT(m_bodyCount < m_bodyCapacity);
  // The body's slot indexes m_positions and m_velocities, which the solvers read by this index.
  body->m_islandIndex = m_bodyCount;
  m_bodies[m_bodyCount] = body;
  ++m_bodyCount;
}

void phIsland::Add(phContact* contact) {
  ASSERT(m_contactCount < m_contactCapacity);
  m_contacts[m_contactCount++] = contact;
}

void phIsland::Add(phJoint* joint) {
  ASSERT(m_jointCount < m_jointCapacity);
  m_joints[m_jointCount++] = joint;
}

// Moves positions by the solved velocities over h, cutting a velocity so
// that the body moves at most ph_maxTranslation and turns at most
// ph_maxRotation; the cut velocity is what the body keeps.
static void IntegratePosition(float32 h, phVec2& c, float32& a, phVec2& v, float32& w) {
  // When the step would move too far, v is scaled by ph_maxTranslation / length, so the move
  // equals the limit exactly. For example, a move of length 10 scales v by ph_maxTranslation / 10.
  phVec2 translation = h * v;
  if (phDot(translation, translation) > ph_maxTranslationSquared) {
    float32 ratio = ph_maxTranslation / translation.Length();
    v *= ratio;
  }
  float32 rotation = h * w;
  if (rotation * rotation > ph_maxRotationSquared) {
    // The absolute value keeps the sign of w while cutting its size.
    float32 ratio = ph_maxRotation / phAbs(rotation);
    w *= ratio;
  }
  // The cut velocities are used, so the position change matches what the body keeps.
  c += h * v;
  a += h * w;
}

void phIsland::Solve(const phTimeStep& step, const phVec2& gravity, bool allowSleep) {
  float32 h = step.dt;

  // Integrate velocities; the step starts here.
  for (int32 i = 0; i < m_bodyCount; ++i) {
    phBody* b = m_bodies[i];

    phVec2 c = b->m_sweep.c;
    float32 a = b->m_sweep.a;
    phVec2 v = b->m_linearVelocity;
    float32 w = b->m_angularVelocity;

    // The pose before any change becomes the start of this step's sweep.
    b->m_sweep.c0 = b->m_sweep.c;
    b->m_sweep.a0 = b->m_sweep.a;

    // Kinematic and static bodies keep their velocity unchanged.
    if (b->m_type == ph_dynamicBody) {
      // World gravity (scaled) plus the body's own gravity, then the force.
      v.x = v.x + h * ((b->m_gravityScale * gravity.x + b->m_gravity.x) + b->m_invMass * b->m_force.x);
      v.y = v.y + h * ((b->m_gravityScale * gravity.y + b->m_gravity.y) + b->m_invMass * b->m_force.y);
      // Torque is applied through the inverse inertia; with m_invI at 0 the angular velocity gets
      // nothing from torque.
      w = w + (h * b->m_invI) * b->m_torque;

      // Example: h=1/60 and damping 6 give a factor of 1-0.1=0.9. The clamp turns h*damping>1 into
      // a factor of 0 instead of reversing the velocity.
      v *= phClamp(1.0f - h * b->m_linearDamping, 0.0f, 1.0f);
      w *= phClamp(1.0f - h * b->m_angularDamping, 0.0f, 1.0f);
    }

    m_positions[i].c = c;
    m_positions[i].a = a;
    m_velocities[i].v = v;
    m_velocities[i].w = w;
  }

  phSolverData solverData;
  solverData.step = step;
  solverData.positions = m_positions;
  solverData.velocities = m_velocities;

  phContactSolverDef contactSolverDef;
  contactSolverDef.step = step;
  contactSolverDef.contacts = m_contacts;
  contactSolverDef.count = m_contactCount;
  contactSolverDef.positions = m_positions;
  contactSolverDef.velocities = m_velocities;
  contactSolverDef.allocator = m_allocator;

  // The contact solver works on the same position and velocity arrays as the joints, so each sees
  // the other's changes.
  phContactSolver contactSolver(&contactSolverDef);
  contactSolver.InitializeVelocityConstraints();
  // Warm starting applies the impulses kept from the previous step before iterating.
  if (step.warmStarting) contactSolver.WarmStart();

  for (int32 i = 0; i < m_jointCount; ++i) m_joints[i]->InitVelocityConstraints(solverData);

  // Joints before contacts in every iteration.
  for (int32 i = 0; i < step.velocityIterations; ++i) {
    for (int32 j = 0; j < m_jointCount; ++j) m_joints[j]->SolveVelocityConstraints(solverData);
    contactSolver.SolveVelocityConstraints();
  }

  // Kept for the next step's warm start.
  contactSolver.StoreImpulses();

  // Positions move only after all velocity iterations have finished.
  for (int32 i = 0; i < m_bodyCount; ++i) {
    IntegratePosition(h, m_positions[i].c, m_positions[i].a, m_velocities[i].v, m_velocities[i].w);
  }

  bool positionSolved = false;
  // The loop stops at the first pass where contacts and all joints are within tolerance. If the
  // iterations run out, positionSolved stays false and the island cannot sleep this step.
  for (int32 i = 0; i < step.positionIterations; ++i) {
    bool contactsOkay = contactSolver.SolvePositionConstraints();

    // Every joint runs, even after one has failed.
    bool jointsOkay = true;
    for (int32 j = 0; j < m_jointCount; ++j) {
      // The call is made before the && so a failed joint does not short-circuit the later ones.
      bool jointOkay = m_joints[j]->SolvePositionConstraints(solverData);
      jointsOkay = jointsOkay && jointOkay;
    }

    if (contactsOkay && jointsOkay) {
      positionSolved = true;
      break;
    }
  }

  // Results go back to the bodies and each transform is rebuilt from the new sweep.
  for (int32 i = 0; i < m_bodyCount; ++i) {
    phBody* body = m_bodies[i];
    body->m_sweep.c = m_positions[i].c;
    body->m_sweep.a = m_positions[i].a;
    body->m_linearVelocity = m_velocities[i].v;
    body->m_angularVelocity = m_velocities[i].w;
    body->SynchronizeTransform();
  }

  // Impulses are reported after write-back, so listeners see the new body state.
  Report(contactSolver.m_velocityConstraints);

  if (allowSleep) {
    // Starting at the float maximum means an island of only static bodies keeps this value and
    // sleeps once positions are solved.
    float32 minSleepTime = ph_maxFloat;

    const float32 linTolSqr = ph_linearSleepTolerance * ph_linearSleepTolerance;
    const float32 angTolSqr = ph_angularSleepTolerance * ph_angularSleepTolerance;

    for (int32 i = 0; i < m_bodyCount; ++i) {
      phBody* b = m_bodies[i];
      if (b->GetType() == ph_staticBody) continue;

      // A body with auto-sleep off, or moving faster than either tolerance, restarts its timer and
      // holds the whole island awake this step.
      if ((b->m_flags & phBody::e_autoSleepFlag) == 0 || b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
          phDot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr) {
        b->m_sleepTime = 0.0f;
        minSleepTime = 0.0f;
      } else {
        // Each resting step adds h; at h=1/60, 60 resting steps add one second.
        b->m_sleepTime += h;
        minSleepTime = phMin(minSleepTime, b->m_sleepTime);
      }
    }

    // The whole island sleeps once every body has rested long enough and
    // the last position solve met its tolerance.
    if (minSleepTime >= ph_timeToSleep && positionSolved) {
      for (int32 i = 0; i < m_bodyCount; ++i) m_bodies[i]->SetAwake(false);
    }
  }
}

// Sub-step for a time-of-impact event. The two indices are island slots of the impacting bodies,
// not world indices.
void phIsland::SolveTOI(const phTimeStep& subStep, int32 toiIndexA, int32 toiIndexB) {
  ASSERT(toiIndexA < m_bodyCount);
  ASSERT(toiIndexB < m_bodyCount);

  for (int32 i = 0; i < m_bodyCount; ++i) {
    phBody* b = m_bodies[i];
    // Starts from the bodies' current sweep pose and velocities rather than from the island
    // arrays.
    m_positions[i].c = b->m_sweep.c;
    m_positions[i].a = b->m_sweep.a;
    m_velocities[i].v = b->m_linearVelocity;
    m_velocities[i].w = b->m_angularVelocity;
  }

  phContactSolverDef contactSolverDef;
  contactSolverDef.contacts = m_contacts;
  contactSolverDef.count = m_contactCount;
  contactSolverDef.allocator = m_allocator;
  contactSolverDef.step = subStep;
  contactSolverDef.positions = m_positions;
  contactSolverDef.velocities = m_velocities;
  phContactSolver contactSolver(&contactSolverDef);

  for (int32 i = 0; i < subStep.positionIterations; ++i) {
    // Iteration stops at the first pass within tolerance; otherwise every position iteration runs.
    bool contactsOkay = contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB);
    if (contactsOkay) break;
  }

  // The solved positions of the impact bodies become their new safe start.
  m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
  // The velocity pass below starts from these solved positions.
  m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
  m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
  m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

  // No warm start: the sub-step's impulses all start at 0 and are not
  // stored back into the manifolds.
  contactSolver.InitializeVelocityConstraints();
  // Velocity iterations run on constraints built from the solved positions.
  for (int32 i = 0; i < subStep.velocityIterations; ++i) contactSolver.SolveVelocityConstraints();

  // Integration uses the sub-step time with the same speed cuts as a full step, and the results
  // are written to both the island arrays and the bodies.
  float32 h = subStep.dt;
  for (int32 i = 0; i < m_bodyCount; ++i) {
    phVec2 c = m_positions[i].c;
    float32 a = m_positions[i].a;
    phVec2 v = m_velocities[i].v;
    float32 w = m_velocities[i].w;

    IntegratePosition(h, c, a, v, w);

    m_positions[i].c = c;
    m_positions[i].a = a;
    m_velocities[i].v = v;
    m_velocities[i].w = w;

    phBody* body = m_bodies[i];
    body->m_sweep.c = c;
    body->m_sweep.a = a;
    body->m_linearVelocity = v;
    body->m_angularVelocity = w;
    body->SynchronizeTransform();
  }

  // Listeners get the sub-step's impulses through PostSolve.
  Report(contactSolver.m_velocityConstraints);
}

void phIsland::Report(const phContactVelocityConstraint* constraints) {
  // Without a listener nothing is built or reported.
  if (m_listener == nullptr) return;

  for (int32 i = 0; i < m_contactCount; ++i) {
    phContact* c = m_contacts[i];
    // Constraint i is read for contact i, so both arrays must keep the island's contact order.
    const phContactVelocityConstraint* vc = constraints + i;

    phContactImpulse impulse;
    impulse.count = vc->pointCount;
    for (int32 j = 0; j < vc->pointCount; ++j) {
      impulse.normalImpulses[j] = vc->points[j].normalImpulse;
      impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
    }
    m_listener->PostSolve(c, &impulse);
  }
}
