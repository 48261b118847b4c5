// The rope acts only when the anchors separate faster than the slack would
// close in one step; its impulse stays at or below 0.
#include "Physics/Dynamics/Joints/phRopeJoint.h"

#include "Physics/Dynamics/phBody.h"

// The impulse starts at zero, so a warm start in the first step applies nothing.
phRopeJoint::phRopeJoint(const phRopeJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  m_maxLength = def->maxLength;
  m_mass = 0.0f;
  m_impulse = 0.0f;
  m_state = e_inactiveLimit;
  m_length = 0.0f;
}

// Caches body data, finds the unit axis from anchor A to anchor B and its effective mass, and then
// warm-starts. Example: an anchor distance of 3 with maxLength 2 gives C = 1 and e_atUpperLimit.
void phRopeJoint::InitVelocityConstraints(const phSolverData& data) {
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

  m_rA = phMul(qA, m_localAnchorA - m_localCenterA);
  m_rB = phMul(qB, m_localAnchorB - m_localCenterB);
  m_u = ((cB + m_rB) - cA) - m_rA;

  m_length = m_u.Length();

  float32 C = m_length - m_maxLength;
  if (C > 0.0f) {
    m_state = e_atUpperLimit;
  } else {
    m_state = e_inactiveLimit;
  }

  if (m_length > ph_linearSlop) {
    m_u *= 1.0f / m_length;
  } else {
    // No axis: nothing to solve this step, velocities untouched.
    m_u.SetZero();
    m_mass = 0.0f;
    m_impulse = 0.0f;
    return;
  }

  float32 crA = phCross(m_rA, m_u);
  float32 crB = phCross(m_rB, m_u);
  // Example: two bodies of inverse mass 1 with no rotation give invMass 2, so m_mass is 0.5.
  float32 invMass = ((m_invMassA + m_invIA * crA * crA) + m_invMassB) + m_invIB * crB * crB;

  // The mass is 0 when neither body responds, and the solve then adds no impulse.
  m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

  if (data.step.warmStarting) {
    // The impulse is never positive, so P points from B toward A and pulls the anchors together.
    m_impulse *= data.step.dtRatio;

    phVec2 P = m_impulse * m_u;
    vA -= m_invMassA * P;
    wA -= m_invIA * phCross(m_rA, P);
    vB += m_invMassB * P;
    wB += m_invIB * phCross(m_rB, P);
  } else {
    m_impulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phRopeJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phVec2 vpA = vA + phCross(wA, m_rA);
  phVec2 vpB = vB + phCross(wB, m_rB);
  float32 C = m_length - m_maxLength;
  // Relative anchor speed along the axis; a positive value means the anchors are separating.
  float32 Cdot = phDot(m_u, vpB - vpA);

  // Predictive constraint: with slack, act only when it would close
  // within this step.
  if (C < 0.0f) Cdot += data.step.inv_dt * C;

  // The accumulated impulse is clamped to at most 0. Example: m_mass 0.5 and Cdot 4 give -2. Cdot
  // -4 would give +2, which is clamped to 0. With slack C = -0.5 and inv_dt 60, Cdot is reduced by
  // 30.
  float32 oldImpulse = m_impulse;
  m_impulse = phMin(0.0f, oldImpulse - m_mass * Cdot);
  float32 impulse = m_impulse - oldImpulse;

  phVec2 P = impulse * m_u;
  vA -= m_invMassA * P;
  wA -= m_invIA * phCross(m_rA, P);
  vB += m_invMassB * P;
  wB += m_invIB * phCross(m_rB, P);

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

// Uses m_mass from the velocity setup and does not recompute it.
bool phRopeJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  phRot qA(aA), qB(aB);

  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);
  phVec2 u = ((cB + rB) - cA) - rA;

  float32 length = u.Normalize();
  float32 C = length - m_maxLength;
  // Slack gives C = 0 and no push; a large overshoot is corrected in chunks of at most
  // ph_maxLinearCorrection.
  C = phClamp(C, 0.0f, ph_maxLinearCorrection);

  float32 impulse = -m_mass * C;
  phVec2 P = impulse * u;

  cA -= m_invMassA * P;
  aA -= m_invIA * phCross(rA, P);
  cB += m_invMassB * P;
  aB += m_invIB * phCross(rB, P);

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;

  // Judged on the overshoot before this correction.
  return length - m_maxLength < ph_linearSlop;
}

phVec2 phRopeJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phRopeJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

// The impulse is never positive, so the force points against the axis from A to B.
phVec2 phRopeJoint::GetReactionForce(float32 inv_dt) const { return (inv_dt * m_impulse) * m_u; }

float32 phRopeJoint::GetReactionTorque(float32 inv_dt) const {
  (void)inv_dt;
  // A rope acts only along its line, so it reports no torque.
  return 0.0f;
}
