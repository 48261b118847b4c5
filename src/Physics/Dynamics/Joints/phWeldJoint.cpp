/*
 * Holds two bodies at a fixed relative anchor point and a fixed relative angle through three
 * constraint rows: two keep the anchors together and one keeps the angle difference at the
 * reference angle. InitVelocityConstraints caches body data, builds the 3x3 effective-mass matrix
 * with WeldMatrix and optionally warm-starts; it must run before the solve calls of a step,
 * because they read its cached indices, lever arms and inverted matrix. With a positive frequency
 * the angular row becomes a damped spring, while the point rows stay rigid. The position pass
 * rebuilds the matrix from current poses and reports whether the error is within slop.
 */
#include "Physics/Dynamics/Joints/phWeldJoint.h"

#include "Physics/Dynamics/phBody.h"

// The world anchor becomes a local point on each body, and the reference angle is their current
// angle difference, so the pair is welded in its present pose. Example: A at angle 0.2 and B at
// 0.5 give a reference angle of 0.3.
void phWeldJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor) {
  bodyA = bA;
  bodyB = bB;
  localAnchorA = bodyA->GetLocalPoint(anchor);
  localAnchorB = bodyB->GetLocalPoint(anchor);
  referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

phWeldJoint::phWeldJoint(const phWeldJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  m_referenceAngle = def->referenceAngle;
  m_frequencyHz = def->frequencyHz;
  m_dampingRatio = def->dampingRatio;
  m_bias = 0.0f;
  m_gamma = 0.0f;
  m_impulse.SetZero();
}

// The point and angle rows' matrix for lever arms rA, rB.
static phMat33 WeldMatrix(const phVec2& rA, const phVec2& rB, float32 mA, float32 mB, float32 iA, float32 iB) {
  // The matrix is symmetric, with the off-diagonal entries mirrored below. Example: zero lever
  // arms and mA = mB = iA = iB = 1 give diag(2, 2, 2) with zero off-diagonals.
  phMat33 K;
  K.ex.x = mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB;
  K.ey.x = -rA.y * rA.x * iA - rB.y * rB.x * iB;
  K.ez.x = -rA.y * iA - rB.y * iB;
  K.ex.y = K.ey.x;
  K.ey.y = mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB;
  K.ez.y = rA.x * iA + rB.x * iB;
  K.ex.z = K.ez.x;
  K.ey.z = K.ez.y;
  K.ez.z = iA + iB;
  return K;
}

void phWeldJoint::InitVelocityConstraints(const phSolverData& data) {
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

  phMat33 K = WeldMatrix(m_rA, m_rB, mA, mB, iA, iB);

  if (m_frequencyHz > 0.0f) {
    // Only the upper 2x2 block, the point rows, is inverted here; ez.z is overwritten below with
    // the soft angular mass.
    K.GetInverse22(&m_mass);

    float32 invM = iA + iB;
    // Angular effective mass; it is 0 when neither body can rotate, which makes k, d and the bias
    // 0.
    float32 m = invM > 0.0f ? 1.0f / invM : 0.0f;

    float32 C = aB - aA - m_referenceAngle;

    float32 omega = 2.0f * ph_pi * m_frequencyHz;
    float32 d = 2.0f * m * m_dampingRatio * omega;
    float32 k = m * omega * omega;

    float32 h = data.step.dt;
    // Turns stiffness and damping into a softness gamma and a bias. Example: h = 1/60, 1 Hz,
    // damping 0, m = 1 gives k ≈ 39.48, raw gamma = h*h*k ≈ 0.011, inverted ≈ 91.2, and the bias
    // reduces to C/h.
    m_gamma = h * (d + h * k);
    m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
    m_bias = C * h * k * m_gamma;

    invM += m_gamma;
    // The soft row's mass is 1/(iA + iB + gamma), so a larger gamma gives a weaker angular
    // correction.
    m_mass.ez.z = invM != 0.0f ? 1.0f / invM : 0.0f;
  } else {
    K.GetSymInverse33(&m_mass);
    m_gamma = 0.0f;
    m_bias = 0.0f;
  }

  if (data.step.warmStarting) {
    // x and y are the linear impulse and z is the angular impulse; each body's spin gets the
    // moment of P plus z.
    m_impulse *= data.step.dtRatio;

    phVec2 P(m_impulse.x, m_impulse.y);

    vA -= mA * P;
    wA -= iA * (phCross(m_rA, P) + m_impulse.z);

    vB += mB * P;
    wB += iB * (phCross(m_rB, P) + m_impulse.z);
  } else {
    m_impulse.SetZero();
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phWeldJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  if (m_frequencyHz > 0.0f) {
    // Soft angular row first, then the point rows.
    float32 Cdot2 = wB - wA;

    // The gamma * accumulated term makes the row behave like a spring; the impulse is not clamped.
    float32 impulse2 = -m_mass.ez.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
    m_impulse.z += impulse2;

    wA -= iA * impulse2;
    wB += iB * impulse2;

    // The point rows are computed after the angular update, so they see the new wA and wB.
    phVec2 Cdot1 = vB + phCross(wB, m_rB) - vA - phCross(wA, m_rA);

    phVec2 impulse1 = -phMul22(m_mass, Cdot1);
    m_impulse.x += impulse1.x;
    m_impulse.y += impulse1.y;

    phVec2 P = impulse1;

    vA -= mA * P;
    wA -= iA * phCross(m_rA, P);

    vB += mB * P;
    wB += iB * phCross(m_rB, P);
  } else {
    phVec2 Cdot1 = vB + phCross(wB, m_rB) - vA - phCross(wA, m_rA);
    float32 Cdot2 = wB - wA;
    phVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

    // Rigid case: all three rows are solved together through the full symmetric inverse.
    phVec3 impulse = -phMul(m_mass, Cdot);
    m_impulse += impulse;

    phVec2 P(impulse.x, impulse.y);

    vA -= mA * P;
    wA -= iA * (phCross(m_rA, P) + impulse.z);

    vB += mB * P;
    wB += iB * (phCross(m_rB, P) + impulse.z);
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

bool phWeldJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  phRot qA(aA), qB(aB);

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);

  float32 positionError, angularError;

  phMat33 K = WeldMatrix(rA, rB, mA, mB, iA, iB);

  if (m_frequencyHz > 0.0f) {
    // The soft angular row makes no position correction.
    phVec2 C1 = cB + rB - cA - rA;

    positionError = C1.Length();
    angularError = 0.0f;

    // Only the anchor gap is corrected; the soft angle is left to the spring.
    phVec2 P = -K.Solve22(C1);

    cA -= mA * P;
    aA -= iA * phCross(rA, P);

    cB += mB * P;
    aB += iB * phCross(rB, P);
  } else {
    phVec2 C1 = cB + rB - cA - rA;
    float32 C2 = aB - aA - m_referenceAngle;

    positionError = C1.Length();
    angularError = phAbs(C2);

    phVec3 C(C1.x, C1.y, C2);
    phVec3 impulse = -K.Solve33(C);
    phVec2 P(impulse.x, impulse.y);

    cA -= mA * P;
    aA -= iA * (phCross(rA, P) + impulse.z);

    cB += mB * P;
    aB += iB * (phCross(rB, P) + impulse.z);
  }

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;

  // Both errors are measured before this correction; in the soft case the angular error is always
  // 0.
  return positionError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phWeldJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phWeldJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

phVec2 phWeldJoint::GetReactionForce(float32 inv_dt) const {
  // The reaction force comes from the linear part of the accumulated impulse, and the torque from
  // z.
  phVec2 P(m_impulse.x, m_impulse.y);
  return inv_dt * P;
}

float32 phWeldJoint::GetReactionTorque(float32 inv_dt) const { return inv_dt * m_impulse.z; }
