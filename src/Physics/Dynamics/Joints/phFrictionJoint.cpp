/*
 * Resists the relative motion of two bodies at a shared anchor using a 2D point row and an angular
 * row, each capped per step by dt times the maximum force or torque. InitVelocityConstraints
 * caches body data, lever arms and the inverse mass terms, then warm starts.
 * SolveVelocityConstraints runs repeatedly and accumulates m_linearImpulse and m_angularImpulse,
 * which the reaction getters read. The position phase does nothing. phLinearMassMatrix builds the
 * symmetric 2x2 K used for the point row.
 */
#include "Physics/Dynamics/Joints/phFrictionJoint.h"

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

phMat22 phLinearMassMatrix(const phVec2& rA, const phVec2& rB, float32 mA, float32 mB, float32 iA, float32 iB) {
  phMat22 K;
  K.ex.x = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
  K.ex.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
  K.ey.x = K.ex.y;
  K.ey.y = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
  return K;
}

// Both local anchors come from the same world point, so the bodies start with no offset at the
// anchor.
void phFrictionJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor) {
  bodyA = bA;
  bodyB = bB;
  localAnchorA = bodyA->GetLocalPoint(anchor);
  localAnchorB = bodyB->GetLocalPoint(anchor);
}

phFrictionJoint::phFrictionJoint(const phFrictionJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  m_linearImpulse.SetZero();
  m_angularImpulse = 0.0f;
  m_maxForce = def->maxForce;
  m_maxTorque = def->maxTorque;
}

void phFrictionJoint::InitVelocityConstraints(const phSolverData& data) {
  m_indexA = m_bodyA->m_islandIndex;
  m_indexB = m_bodyB->m_islandIndex;
  m_localCenterA = m_bodyA->m_sweep.localCenter;
  m_localCenterB = m_bodyB->m_sweep.localCenter;
  m_invMassA = m_bodyA->m_invMass;
  m_invMassB = m_bodyB->m_invMass;
  m_invIA = m_bodyA->m_invI;
  m_invIB = m_bodyB->m_invI;

  float32 aA = data.positions[m_indexA].a;
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;

  float32 aB = data.positions[m_indexB].a;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phRot qA(aA), qB(aB);

  m_rA = phMul(qA, m_localAnchorA - m_localCenterA);
  m_rB = phMul(qB, m_localAnchorB - m_localCenterB);

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  m_linearMass = phLinearMassMatrix(m_rA, m_rB, mA, mB, iA, iB).GetInverse();

  m_angularMass = iA + iB;
  // If both inverse inertias are 0, m_angularMass stays 0 and the angular row applies nothing.
  if (m_angularMass > 0.0f) m_angularMass = 1.0f / m_angularMass;

  if (data.step.warmStarting) {
    m_linearImpulse *= data.step.dtRatio;
    m_angularImpulse *= data.step.dtRatio;

    phVec2 P(m_linearImpulse.x, m_linearImpulse.y);
    vA -= mA * P;
    // The angular impulse adds torque directly on top of the torque from the linear impulse's
    // lever arm.
    wA -= iA * (phCross(m_rA, P) + m_angularImpulse);
    vB += mB * P;
    wB += iB * (phCross(m_rB, P) + m_angularImpulse);
  } else {
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phFrictionJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  float32 h = data.step.dt;

  // Angular friction.
  {
    float32 Cdot = wB - wA;
    float32 impulse = -m_angularMass * Cdot;

    float32 oldImpulse = m_angularImpulse;
    // Converts the torque limit into an impulse limit for this step. Example: h = 1/60 and
    // maxTorque 60 allow an accumulated impulse of at most ±1. The clamp applies to the
    // accumulated total, and only the change is applied.
    float32 maxImpulse = h * m_maxTorque;
    m_angularImpulse = phClamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
    impulse = m_angularImpulse - oldImpulse;

    wA -= iA * impulse;
    wB += iB * impulse;
  }

  // Linear friction, scaled back to the largest force.
  {
    // The angular row runs first, so this velocity already includes its correction.
    phVec2 Cdot = vB + phCross(wB, m_rB) - vA - phCross(wA, m_rA);

    phVec2 impulse = -phMul(m_linearMass, Cdot);
    phVec2 oldImpulse = m_linearImpulse;
    m_linearImpulse += impulse;

    float32 maxImpulse = h * m_maxForce;
    // Scales the accumulated vector back to length maxImpulse while keeping its direction.
    // Example: (3,4) with maxImpulse 1 becomes (0.6,0.8).
    if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse) {
      m_linearImpulse.Normalize();
      m_linearImpulse *= maxImpulse;
    }

    impulse = m_linearImpulse - oldImpulse;

    vA -= mA * impulse;
    wA -= iA * phCross(m_rA, impulse);
    vB += mB * impulse;
    wB += iB * phCross(m_rB, impulse);
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

bool phFrictionJoint::SolvePositionConstraints(const phSolverData& data) {
  (void)data;
  return true;
}

phVec2 phFrictionJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phFrictionJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

// Asserts the value is finite and non-negative.
void phFrictionJoint::SetMaxForce(float32 force) {
  ASSERT(phIsValid(force) && force >= 0.0f);
  m_maxForce = force;
}

void phFrictionJoint::SetMaxTorque(float32 torque) {
  ASSERT(phIsValid(torque) && torque >= 0.0f);
  m_maxTorque = torque;
}
