/*
 * Solves a motor joint as one angular and two linear velocity rows. Each row is fed the position
 * error measured at the start of the step, and the angular row is capped at maxTorque times the
 * step length while the linear rows are capped at maxForce times the step length.
 * InitVelocityConstraints caches island indices, mass data, lever arms and errors, then
 * warm-starts with the previous step's impulses scaled by the step ratio. SolveVelocityConstraints
 * depends on that cache and runs the angular row before the linear rows. There is no position
 * pass: SolvePositionConstraints reports success at once, so drift is corrected only through the
 * error feedback.
 */
#include "Physics/Dynamics/Joints/phMotorJoint.h"

#include "Physics/Dynamics/Joints/phFrictionJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

// Captures the current pose so the joint holds the bodies where they already are: B's origin
// expressed in A's frame, and the present angle difference.
void phMotorJointDef::Initialize(phBody* bA, phBody* bB) {
  bodyA = bA;
  bodyB = bB;
  phVec2 xB = bodyB->GetPosition();
  linearOffset = bodyA->GetLocalPoint(xB);
  angularOffset = bodyB->GetAngle() - bodyA->GetAngle();
}

phMotorJoint::phMotorJoint(const phMotorJointDef* def) : phJoint(def) {
  m_linearOffset = def->linearOffset;
  m_angularOffset = def->angularOffset;
  m_linearImpulse.SetZero();
  m_angularImpulse = 0.0f;
  m_maxForce = def->maxForce;
  m_maxTorque = def->maxTorque;
  m_correctionFactor = def->correctionFactor;
}

void phMotorJoint::InitVelocityConstraints(const phSolverData& data) {
  m_indexA = m_bodyA->m_islandIndex;
  m_indexB = m_bodyB->m_islandIndex;
  m_localCenterA = m_bodyA->m_sweep.localCenter;
  m_localCenterB = m_bodyB->m_sweep.localCenter;
  m_invMassA = m_bodyA->m_invMass;
  m_invMassB = m_bodyB->m_invMass;
  m_invIA = m_bodyA->m_invI;
  m_invIB = m_bodyB->m_invI;

  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;

  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phRot qA(aA), qB(aB);

  // Lever arms from the centres of mass to the body origins.
  m_rA = phMul(qA, -m_localCenterA);
  m_rB = phMul(qB, -m_localCenterB);

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  // The 2x2 effective mass of the point-to-point linear rows is inverted once per step and reused
  // by every velocity iteration.
  m_linearMass = phLinearMassMatrix(m_rA, m_rB, mA, mB, iA, iB).GetInverse();

  // If both inverse inertias are zero, the angular mass stays 0, so the angular row applies no
  // impulse.
  m_angularMass = iA + iB;
  if (m_angularMass > 0.0f) m_angularMass = 1.0f / m_angularMass;

  // The error is taken once, from positions at step start. Example: offset (1,0), A unrotated, B's
  // origin at A's origin plus (0.8,0); the error is (0.8,0) minus (1,0), which is (-0.2,0).
  m_linearError = cB + m_rB - cA - m_rA - phMul(qA, m_linearOffset);
  m_angularError = aB - aA - m_angularOffset;

  // Accumulated impulses are rescaled by dtRatio for a changed step length and applied at once, so
  // the iterations start near the previous step's solution.
  if (data.step.warmStarting) {
    m_linearImpulse *= data.step.dtRatio;
    m_angularImpulse *= data.step.dtRatio;

    phVec2 P(m_linearImpulse.x, m_linearImpulse.y);
    vA -= mA * P;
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

void phMotorJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  float32 h = data.step.dt;
  float32 inv_h = data.step.inv_dt;

  // Angular row, with the angular error fed back.
  {
    // The angular error enters as a velocity bias scaled by correctionFactor/dt. Example: an error
    // of 0.1 rad, factor 0.3 and dt 1/60 add 0.1*0.3*60 = 1.8 rad/s.
    float32 Cdot = wB - wA + inv_h * m_correctionFactor * m_angularError;
    float32 impulse = -m_angularMass * Cdot;

    float32 oldImpulse = m_angularImpulse;
    float32 maxImpulse = h * m_maxTorque;
    // Clamping the accumulated impulse rather than the increment keeps the step total within
    // ±dt*maxTorque. Only the change since the previous iteration is applied to the bodies.
    m_angularImpulse = phClamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
    impulse = m_angularImpulse - oldImpulse;

    wA -= iA * impulse;
    wB += iB * impulse;
  }

  // Linear rows, with the linear error fed back.
  {
    phVec2 Cdot = vB + phCross(wB, m_rB) - vA - phCross(wA, m_rA) + (inv_h * m_correctionFactor) * m_linearError;

    phVec2 impulse = -phMul(m_linearMass, Cdot);
    phVec2 oldImpulse = m_linearImpulse;
    m_linearImpulse += impulse;

    float32 maxImpulse = h * m_maxForce;
    // The linear cap limits the vector's length, and a total beyond dt*maxForce is scaled back
    // along its own direction. Example: dt 1/60 and maxForce 60 cap the length at 1.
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

bool phMotorJoint::SolvePositionConstraints(const phSolverData& data) {
  (void)data;
  return true;
}

phVec2 phMotorJoint::GetAnchorA() const { return m_bodyA->GetPosition(); }

phVec2 phMotorJoint::GetAnchorB() const { return m_bodyB->GetPosition(); }

// Wakes both bodies only when the offset actually changes, so a repeated call with the same value
// leaves a sleeping pair asleep.
void phMotorJoint::SetLinearOffset(const phVec2& linearOffset) {
  if (linearOffset.x != m_linearOffset.x || linearOffset.y != m_linearOffset.y) {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_linearOffset = linearOffset;
  }
}

void phMotorJoint::SetAngularOffset(float32 angularOffset) {
  if (angularOffset != m_angularOffset) {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_angularOffset = angularOffset;
  }
}

// Negative or invalid values fail the assertion. Unlike the offset setters, this does not wake the
// bodies.
void phMotorJoint::SetMaxForce(float32 force) {
  ASSERT(phIsValid(force) && force >= 0.0f);
  m_maxForce = force;
}

void phMotorJoint::SetMaxTorque(float32 torque) {
  ASSERT(phIsValid(torque) && torque >= 0.0f);
  m_maxTorque = torque;
}
