// Index of this file:
// [SECTION] Construction
// [SECTION] Velocity constraints (initialise, warm start, solve, store)
// [SECTION] Position constraints (step and time-of-impact)
//
// Every formula is evaluated in the order written: results must repeat bit
// for bit, and each rotation comes from the deterministic sine and cosine.
#include "Physics/Dynamics/Contacts/phContactSolver.h"

#include "Physics/Common/phStackAllocator.h"
#include "Physics/Dynamics/Contacts/phContact.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "core/assert.h"

// [SECTION] Construction

phContactSolver::phContactSolver(phContactSolverDef* def) {
  // Copies the step data and the shared arrays, then takes one constraint of each sort per contact
  // from the stack allocator.
  m_step = def->step;
  m_allocator = def->allocator;
  m_count = def->count;
  // Position constraints are allocated before velocity constraints, and the destructor frees them
  // in reverse, as the stack allocator requires.
  m_positionConstraints = (phContactPositionConstraint*)m_allocator->Allocate(
      m_count * (int32)sizeof(phContactPositionConstraint));
  m_velocityConstraints = (phContactVelocityConstraint*)m_allocator->Allocate(
      m_count * (int32)sizeof(phContactVelocityConstraint));
  m_positions = def->positions;
  m_velocities = def->velocities;
  m_contacts = def->contacts;

  for (int32 i = 0; i < m_count; ++i) {
    phContact* contact = m_contacts[i];

    phFixture* fixtureA = contact->m_fixtureA;
    phFixture* fixtureB = contact->m_fixtureB;
    phShape* shapeA = fixtureA->GetShape();
    phShape* shapeB = fixtureB->GetShape();
    float32 radiusA = shapeA->m_radius;
    float32 radiusB = shapeB->m_radius;
    phBody* bodyA = fixtureA->GetBody();
    phBody* bodyB = fixtureB->GetBody();
    phManifold* manifold = contact->GetManifold();

    int32 pointCount = manifold->pointCount;
    // Only contacts with at least one manifold point may be passed in.
    ASSERT(pointCount > 0);

    phContactVelocityConstraint* vc = m_velocityConstraints + i;
    vc->friction = contact->m_friction;
    vc->restitution = contact->m_restitution;
    vc->tangentSpeed = contact->m_tangentSpeed;
    // Island indexes select each body's slot in the shared position and velocity arrays, and both
    // constraints read and write bodies through them.
    vc->indexA = bodyA->m_islandIndex;
    vc->indexB = bodyB->m_islandIndex;
    vc->invMassA = bodyA->m_invMass;
    vc->invMassB = bodyB->m_invMass;
    vc->invIA = bodyA->m_invI;
    vc->invIB = bodyB->m_invI;
    vc->contactIndex = i;
    vc->pointCount = pointCount;
    vc->K.SetZero();
    vc->normalMass.SetZero();

    phContactPositionConstraint* pc = m_positionConstraints + i;
    pc->indexA = bodyA->m_islandIndex;
    pc->indexB = bodyB->m_islandIndex;
    pc->invMassA = bodyA->m_invMass;
    pc->invMassB = bodyB->m_invMass;
    pc->localCenterA = bodyA->m_sweep.localCenter;
    pc->localCenterB = bodyB->m_sweep.localCenter;
    pc->invIA = bodyA->m_invI;
    pc->invIB = bodyB->m_invI;
    pc->localNormal = manifold->localNormal;
    pc->localPoint = manifold->localPoint;
    pc->pointCount = pointCount;
    pc->radiusA = radiusA;
    pc->radiusB = radiusB;
    pc->type = manifold->type;

    for (int32 j = 0; j < pointCount; ++j) {
      phManifoldPoint* cp = manifold->points + j;
      phVelocityConstraintPoint* vcp = vc->points + j;

      // Warm starting scales last step's stored impulse by m_step.dtRatio. An impulse of 4 with a
      // ratio of 0.5 starts the solver at 2.
      if (m_step.warmStarting) {
        vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
        vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
      } else {
        vcp->normalImpulse = 0.0f;
        vcp->tangentImpulse = 0.0f;
      }

      vcp->rA.SetZero();
      vcp->rB.SetZero();
      vcp->normalMass = 0.0f;
      vcp->tangentMass = 0.0f;
      vcp->velocityBias = 0.0f;

      pc->localPoints[j] = cp->localPoint;
    }
  }
}

phContactSolver::~phContactSolver() {
  // These are freed in reverse allocation order because the stack allocator asserts that each
  // freed pointer is its latest entry.
  m_allocator->Free(m_velocityConstraints);
  m_allocator->Free(m_positionConstraints);
}

// [SECTION] Velocity constraints

void phContactSolver::InitializeVelocityConstraints() {
  // Must run before WarmStart and SolveVelocityConstraints, which read the normal, lever arms and
  // masses computed here.
  for (int32 i = 0; i < m_count; ++i) {
    phContactVelocityConstraint* vc = m_velocityConstraints + i;
    phContactPositionConstraint* pc = m_positionConstraints + i;

    float32 radiusA = pc->radiusA;
    float32 radiusB = pc->radiusB;
    phManifold* manifold = m_contacts[vc->contactIndex]->GetManifold();

    int32 indexA = vc->indexA;
    int32 indexB = vc->indexB;

    float32 mA = vc->invMassA;
    float32 mB = vc->invMassB;
    float32 iA = vc->invIA;
    float32 iB = vc->invIB;
    phVec2 localCenterA = pc->localCenterA;
    phVec2 localCenterB = pc->localCenterB;

    phVec2 cA = m_positions[indexA].c;
    float32 aA = m_positions[indexA].a;
    phVec2 vA = m_velocities[indexA].v;
    float32 wA = m_velocities[indexA].w;

    phVec2 cB = m_positions[indexB].c;
    float32 aB = m_positions[indexB].a;
    phVec2 vB = m_velocities[indexB].v;
    float32 wB = m_velocities[indexB].w;

    ASSERT(manifold->pointCount > 0);

    phTransform xfA, xfB;
    xfA.q.Set(aA);
    xfB.q.Set(aB);
    // The body origin is recovered from its center of mass as p = c - R(a) * localCenter. The
    // manifold is therefore evaluated at the island's current positions.
    xfA.p = cA - phMul(xfA.q, localCenterA);
    xfB.p = cB - phMul(xfB.q, localCenterB);

    phWorldManifold worldManifold;
    worldManifold.Initialize(manifold, xfA, radiusA, xfB, radiusB);

    vc->normal = worldManifold.normal;

    int32 pointCount = vc->pointCount;
    for (int32 j = 0; j < pointCount; ++j) {
      phVelocityConstraintPoint* vcp = vc->points + j;

      vcp->rA = worldManifold.points[j] - cA;
      vcp->rB = worldManifold.points[j] - cB;

      float32 rnA = phCross(vcp->rA, vc->normal);
      float32 rnB = phCross(vcp->rB, vc->normal);
      // kNormal is the inverse effective mass along the normal: both inverse masses plus each
      // inverse inertia times its squared lever term. When all four terms are 0, the mass stays 0
      // and no impulse is applied.
      float32 kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
      vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

      phVec2 tangent = phCross(vc->normal, 1.0f);
      float32 rtA = phCross(vcp->rA, tangent);
      float32 rtB = phCross(vcp->rB, tangent);
      float32 kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
      vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

      // Restitution only above the velocity threshold.
      vcp->velocityBias = 0.0f;
      float32 vRel = phDot(vc->normal, vB + phCross(wB, vcp->rB) - vA - phCross(wA, vcp->rA));
      // Bias applies only to approach faster than ph_velocityThreshold, which is 1. With
      // restitution 0.5, vRel -3 gives a bias of 1.5 as the target separating speed, while vRel
      // -0.5 gives none.
      if (vRel < -ph_velocityThreshold) vcp->velocityBias = -vc->restitution * vRel;
    }

    // Two points are solved as a block when their matrix is well conditioned.
    if (vc->pointCount == 2) {
      phVelocityConstraintPoint* vcp1 = vc->points + 0;
      phVelocityConstraintPoint* vcp2 = vc->points + 1;

      float32 rn1A = phCross(vcp1->rA, vc->normal);
      float32 rn1B = phCross(vcp1->rB, vc->normal);
      float32 rn2A = phCross(vcp2->rA, vc->normal);
      float32 rn2B = phCross(vcp2->rB, vc->normal);

      float32 k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
      float32 k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
      float32 k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

      const float32 k_maxConditionNumber = 1000.0f;
      // The block is kept when k11^2 < 1000 * det(K). With k11 = k22 = 2 and k12 = 1.9, this reads
      // 4 < 390 and the block is used. With k12 = 1.999 it reads 4 < 3.999, which is false, so
      // only the first point is kept.
      if (k11 * k11 < k_maxConditionNumber * (k11 * k22 - k12 * k12)) {
        vc->K.ex.Set(k11, k12);
        vc->K.ey.Set(k12, k22);
        // vc->normalMass now holds K's inverse for the block solve. Each point's scalar normalMass
        // is still used by cases 2 and 3.
        vc->normalMass = vc->K.GetInverse();
      } else {
        // Redundant points: only the first is solved.
        vc->pointCount = 1;
      }
    }
  }
}

// Applies each point's starting impulse with a minus sign to A and a plus sign to B. With warm
// starting off, the impulses are 0 and no velocity changes.
void phContactSolver::WarmStart() {
  for (int32 i = 0; i < m_count; ++i) {
    phContactVelocityConstraint* vc = m_velocityConstraints + i;

    int32 indexA = vc->indexA;
    int32 indexB = vc->indexB;
    float32 mA = vc->invMassA;
    float32 iA = vc->invIA;
    float32 mB = vc->invMassB;
    float32 iB = vc->invIB;
    int32 pointCount = vc->pointCount;

    phVec2 vA = m_velocities[indexA].v;
    float32 wA = m_velocities[indexA].w;
    phVec2 vB = m_velocities[indexB].v;
    float32 wB = m_velocities[indexB].w;

    phVec2 normal = vc->normal;
    phVec2 tangent = phCross(normal, 1.0f);

    for (int32 j = 0; j < pointCount; ++j) {
      phVelocityConstraintPoint* vcp = vc->points + j;
      phVec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
      wA -= iA * phCross(vcp->rA, P);
      vA -= mA * P;
      wB += iB * phCross(vcp->rB, P);
      vB += mB * P;
    }

    m_velocities[indexA].v = vA;
    m_velocities[indexA].w = wA;
    m_velocities[indexB].v = vB;
    m_velocities[indexB].w = wB;
  }
}

// One iteration over all contacts. Each contact writes its bodies' velocities back before the next
// contact reads them, so results depend on contact order.
void phContactSolver::SolveVelocityConstraints() {
  for (int32 i = 0; i < m_count; ++i) {
    phContactVelocityConstraint* vc = m_velocityConstraints + i;

    int32 indexA = vc->indexA;
    int32 indexB = vc->indexB;
    float32 mA = vc->invMassA;
    float32 iA = vc->invIA;
    float32 mB = vc->invMassB;
    float32 iB = vc->invIB;
    int32 pointCount = vc->pointCount;

    phVec2 vA = m_velocities[indexA].v;
    float32 wA = m_velocities[indexA].w;
    phVec2 vB = m_velocities[indexB].v;
    float32 wB = m_velocities[indexB].w;

    phVec2 normal = vc->normal;
    phVec2 tangent = phCross(normal, 1.0f);
    float32 friction = vc->friction;

    ASSERT(pointCount == 1 || pointCount == 2);

    // Friction first: it is bounded by the normal impulse.
    for (int32 j = 0; j < pointCount; ++j) {
      phVelocityConstraintPoint* vcp = vc->points + j;

      phVec2 dv = vB + phCross(wB, vcp->rB) - vA - phCross(wA, vcp->rA);
      // Sliding speed is measured against the contact's tangent speed, so a nonzero tangent speed
      // drives sliding toward that value instead of zero.
      float32 vt = phDot(dv, tangent) - vc->tangentSpeed;
      float32 lambda = vcp->tangentMass * (-vt);

      float32 maxFriction = friction * vcp->normalImpulse;
      // The accumulated friction stays within plus or minus friction times the current normal
      // impulse. With friction 0.5 and normal impulse 4 it is clamped to [-2, 2], and only the
      // change from the old total is applied.
      float32 newImpulse = phClamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
      lambda = newImpulse - vcp->tangentImpulse;
      vcp->tangentImpulse = newImpulse;

      phVec2 P = lambda * tangent;
      vA -= mA * P;
      wA -= iA * phCross(vcp->rA, P);
      vB += mB * P;
      wB += iB * phCross(vcp->rB, P);
    }

    if (pointCount == 1) {
      phVelocityConstraintPoint* vcp = vc->points + 0;

      phVec2 dv = vB + phCross(wB, vcp->rB) - vA - phCross(wA, vcp->rA);
      float32 vn = phDot(dv, normal);
      float32 lambda = -vcp->normalMass * (vn - vcp->velocityBias);

      // The accumulated normal impulse never goes below 0. For example, a total of 1 with lambda
      // -3 clamps to 0 and applies -1.
      float32 newImpulse = phMax(vcp->normalImpulse + lambda, 0.0f);
      lambda = newImpulse - vcp->normalImpulse;
      vcp->normalImpulse = newImpulse;

      phVec2 P = lambda * normal;
      vA -= mA * P;
      wA -= iA * phCross(vcp->rA, P);
      vB += mB * P;
      wB += iB * phCross(vcp->rB, P);
    } else {
      // Block solver: the first of the four complementarity cases that
      // holds is applied; if none holds nothing changes this iteration.
      phVelocityConstraintPoint* cp1 = vc->points + 0;
      phVelocityConstraintPoint* cp2 = vc->points + 1;

      phVec2 a(cp1->normalImpulse, cp2->normalImpulse);
      ASSERT(a.x >= 0.0f && a.y >= 0.0f);

      phVec2 dv1 = vB + phCross(wB, cp1->rB) - vA - phCross(wA, cp1->rA);
      phVec2 dv2 = vB + phCross(wB, cp2->rB) - vA - phCross(wA, cp2->rA);

      float32 vn1 = phDot(dv1, normal);
      float32 vn2 = phDot(dv2, normal);

      phVec2 b;
      b.x = vn1 - cp1->velocityBias;
      b.y = vn2 - cp2->velocityBias;
      // b is rewritten so that the new normal speeds minus bias equal K * x + b for total impulses
      // x. Each case then tests whether a point pushes (x >= 0) or separates (speed >= 0).
      b -= phMul(vc->K, a);

      // The loop body runs once; the loop exists only so each case can leave with break.
      for (;;) {
        // Case 1: both points active.
        phVec2 x = -phMul(vc->normalMass, b);
        if (x.x >= 0.0f && x.y >= 0.0f) {
          phVec2 d = x - a;
          phVec2 P1 = d.x * normal;
          phVec2 P2 = d.y * normal;
          vA -= mA * (P1 + P2);
          wA -= iA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));
          vB += mB * (P1 + P2);
          wB += iB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));
          cp1->normalImpulse = x.x;
          cp2->normalImpulse = x.y;
          break;
        }

        // Case 2: point 1 only.
        x.x = -cp1->normalMass * b.x;
        // Point 2's impulse is 0 and point 1's comes from its own scalar mass. The case holds only
        // if point 2 is then not approaching.
        x.y = 0.0f;
        vn1 = 0.0f;
        vn2 = vc->K.ex.y * x.x + b.y;
        if (x.x >= 0.0f && vn2 >= 0.0f) {
          phVec2 d = x - a;
          phVec2 P1 = d.x * normal;
          phVec2 P2 = d.y * normal;
          vA -= mA * (P1 + P2);
          wA -= iA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));
          vB += mB * (P1 + P2);
          wB += iB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));
          cp1->normalImpulse = x.x;
          cp2->normalImpulse = x.y;
          break;
        }

        // Case 3: point 2 only.
        x.x = 0.0f;
        x.y = -cp2->normalMass * b.y;
        vn1 = vc->K.ey.x * x.y + b.x;
        vn2 = 0.0f;
        if (x.y >= 0.0f && vn1 >= 0.0f) {
          phVec2 d = x - a;
          phVec2 P1 = d.x * normal;
          phVec2 P2 = d.y * normal;
          vA -= mA * (P1 + P2);
          wA -= iA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));
          vB += mB * (P1 + P2);
          wB += iB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));
          cp1->normalImpulse = x.x;
          cp2->normalImpulse = x.y;
          break;
        }

        // Case 4: neither.
        x.x = 0.0f;
        x.y = 0.0f;
        vn1 = b.x;
        vn2 = b.y;
        if (vn1 >= 0.0f && vn2 >= 0.0f) {
          phVec2 d = x - a;
          phVec2 P1 = d.x * normal;
          phVec2 P2 = d.y * normal;
          vA -= mA * (P1 + P2);
          wA -= iA * (phCross(cp1->rA, P1) + phCross(cp2->rA, P2));
          vB += mB * (P1 + P2);
          wB += iB * (phCross(cp1->rB, P1) + phCross(cp2->rB, P2));
          cp1->normalImpulse = x.x;
          cp2->normalImpulse = x.y;
          break;
        }
        // If no case held, impulses and velocities stay as they were for this iteration.
        break;
      }
    }

    m_velocities[indexA].v = vA;
    m_velocities[indexA].w = wA;
    m_velocities[indexB].v = vB;
    m_velocities[indexB].w = wB;
  }
}

// Copies the accumulated impulses back into each manifold. Update carries them to matching points,
// and the next step's constructor reads them for warm starting.
void phContactSolver::StoreImpulses() {
  for (int32 i = 0; i < m_count; ++i) {
    phContactVelocityConstraint* vc = m_velocityConstraints + i;
    phManifold* manifold = m_contacts[vc->contactIndex]->GetManifold();
    for (int32 j = 0; j < vc->pointCount; ++j) {
      manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
      manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
    }
  }
}

// [SECTION] Position constraints

namespace {

// Recomputes normal, point and separation from the current corrected positions, so each pass
// measures overlap afresh.
struct phPositionSolverManifold {
  void Initialize(const phContactPositionConstraint* pc, const phTransform& xfA, const phTransform& xfB,
                  int32 index) {
    ASSERT(pc->pointCount > 0);
    switch (pc->type) {
      case phManifold::e_circles: {
        // For circles, the normal joins the centers and the point is their midpoint. The index is
        // ignored and only localPoints[0] is read.
        phVec2 pointA = phMul(xfA, pc->localPoint);
        phVec2 pointB = phMul(xfB, pc->localPoints[0]);
        normal = pointB - pointA;
        normal.Normalize();
        point = 0.5f * (pointA + pointB);
        separation = phDot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
      } break;
      case phManifold::e_faceA: {
        normal = phMul(xfA.q, pc->localNormal);
        phVec2 planePoint = phMul(xfA, pc->localPoint);
        phVec2 clipPoint = phMul(xfB, pc->localPoints[index]);
        separation = phDot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
      } break;
      case phManifold::e_faceB: {
        normal = phMul(xfB.q, pc->localNormal);
        phVec2 planePoint = phMul(xfB, pc->localPoint);
        phVec2 clipPoint = phMul(xfA, pc->localPoints[index]);
        separation = phDot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
        point = clipPoint;
        // The normal points from A to B.
        normal = -normal;
      } break;
      default:
        ASSERT(0 && "psm has constraint of known type");
        break;
    }
  }

  phVec2 normal;
  phVec2 point;
  float32 separation;
};

// One position pass. Bodies whose island index is neither toiA nor toiB
// keep their place when onlyToi is set.
bool SolvePositions(phContactPositionConstraint* constraints, int32 count, phPosition* positions, bool onlyToi,
                    int32 toiIndexA, int32 toiIndexB, float32 baumgarte, float32 tolerance) {
  // minSeparation starts at 0, so a pass with no overlap reports 0.
  float32 minSeparation = 0.0f;

  for (int32 i = 0; i < count; ++i) {
    phContactPositionConstraint* pc = constraints + i;

    int32 indexA = pc->indexA;
    int32 indexB = pc->indexB;
    phVec2 localCenterA = pc->localCenterA;
    phVec2 localCenterB = pc->localCenterB;
    int32 pointCount = pc->pointCount;

    float32 mA = 0.0f;
    float32 iA = 0.0f;
    // For a time-of-impact pass, every other body gets zero inverse mass and inertia. Its position
    // is still written back, unchanged.
    if (!onlyToi || indexA == toiIndexA || indexA == toiIndexB) {
      mA = pc->invMassA;
      iA = pc->invIA;
    }
    float32 mB = 0.0f;
    float32 iB = 0.0f;
    if (!onlyToi || indexB == toiIndexA || indexB == toiIndexB) {
      mB = pc->invMassB;
      iB = pc->invIB;
    }

    // Positions are read per constraint, so a body shared by two constraints carries the first
    // one's corrections into the second.
    phVec2 cA = positions[indexA].c;
    float32 aA = positions[indexA].a;
    phVec2 cB = positions[indexB].c;
    float32 aB = positions[indexB].a;

    for (int32 j = 0; j < pointCount; ++j) {
      // The rotations follow the corrections of the previous point.
      phTransform xfA, xfB;
      xfA.q.Set(aA);
      xfB.q.Set(aB);
      xfA.p = cA - phMul(xfA.q, localCenterA);
      xfB.p = cB - phMul(xfB.q, localCenterB);

      phPositionSolverManifold psm;
      psm.Initialize(pc, xfA, xfB, j);
      phVec2 normal = psm.normal;
      phVec2 point = psm.point;
      float32 separation = psm.separation;

      phVec2 rA = point - cA;
      phVec2 rB = point - cB;

      // The separation is recorded before this point's correction, so the result reflects the
      // overlap found, not the overlap left.
      minSeparation = phMin(minSeparation, separation);

      // Remove part of the overlap, never more than the largest correction.
      float32 C = phClamp(baumgarte * (separation + ph_linearSlop), -ph_maxLinearCorrection, 0.0f);

      float32 rnA = phCross(rA, normal);
      float32 rnB = phCross(rB, normal);
      float32 K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
      // The impulse is non-negative, moving A back and B forward along the normal. A zero K leaves
      // both bodies in place.
      float32 impulse = K > 0.0f ? -C / K : 0.0f;

      phVec2 P = impulse * normal;

      cA -= mA * P;
      aA -= iA * phCross(rA, P);
      cB += mB * P;
      aB += iB * phCross(rB, P);
    }

    positions[indexA].c = cA;
    positions[indexA].a = aA;
    positions[indexB].c = cB;
    positions[indexB].a = aB;
  }

  // Returns true when the deepest overlap found is no worse than the tolerance; both callers pass
  // a negative tolerance.
  return minSeparation >= tolerance;
}

}  // namespace

bool phContactSolver::SolvePositionConstraints() {
  // For a normal step, the tolerance is -3 * ph_linearSlop = -0.015 and baumgarte is 0.2.
  return SolvePositions(m_positionConstraints, m_count, m_positions, false, -1, -1, ph_baumgarte,
                        -3.0f * ph_linearSlop);
}

bool phContactSolver::SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB) {
  // For a time-of-impact step, only the two given island indexes move. Baumgarte is 0.75 and the
  // tolerance is -1.5 * ph_linearSlop = -0.0075.
  return SolvePositions(m_positionConstraints, m_count, m_positions, true, toiIndexA, toiIndexB, ph_toiBaumgarte,
                        -1.5f * ph_linearSlop);
}
