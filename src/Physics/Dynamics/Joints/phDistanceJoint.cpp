// One row along the axis between the anchors. With a frequency the row is
// soft (gamma, bias) and the joint makes no position correction.
#include "Physics/Dynamics/Joints/phDistanceJoint.h"

#include "Physics/Dynamics/phBody.h"

// Converts both world anchors into each body's local frame and takes the current distance between
// them as the rest length, so the joint starts with zero length error; coincident anchors give a
// length of 0.
void phDistanceJointDef::Initialize(phBody* b1, phBody* b2, const phVec2& anchor1, const phVec2& anchor2) {
  bodyA = b1;
  bodyB = b2;
  localAnchorA = bodyA->GetLocalPoint(anchor1);
  localAnchorB = bodyB->GetLocalPoint(anchor2);
  phVec2 d = anchor2 - anchor1;
  length = d.Length();
}

phDistanceJoint::phDistanceJoint(const phDistanceJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  m_length = def->length;
  m_frequencyHz = def->frequencyHz;
  m_dampingRatio = def->dampingRatio;
  m_impulse = 0.0f;
  m_gamma = 0.0f;
  m_bias = 0.0f;
}

// Refreshes the per-step cache (island indices, local centers, inverse masses) and rebuilds the
// lever arms and unit axis from current positions. SolveVelocityConstraints reads only these
// cached values, so this must run first in each step.
void phDistanceJoint::InitVelocityConstraints(const phSolverData& data) {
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

  // Handle singularity: anchors too close give no axis.
  float32 length = m_u.Length();
  // At or below ph_linearSlop the axis is zeroed. The cross terms below then vanish and every
  // impulse along the zero axis does nothing, instead of dividing by a tiny length.
  if (length > ph_linearSlop) {
    m_u *= 1.0f / length;
  } else {
    m_u.Set(0.0f, 0.0f);
  }

  float32 crAu = phCross(m_rA, m_u);
  float32 crBu = phCross(m_rB, m_u);
  // Effective inverse mass along the axis is mA + iA(rA×u)² + mB + iB(rB×u)². Example: inverse
  // masses 1 and 1 with arms parallel to u give invMass 2 and m_mass 0.5. With all inverse masses
  // zero the mass stays 0, so impulses vanish.
  float32 invMass = ((m_invMassA + m_invIA * crAu * crAu) + m_invMassB) + m_invIB * crBu * crBu;

  m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

  if (m_frequencyHz > 0.0f) {
    float32 C = length - m_length;

    float32 omega = 2.0f * ph_pi * m_frequencyHz;
    // Damping coefficient and spring stiffness.
    float32 d = 2.0f * m_mass * m_dampingRatio * omega;
    float32 k = m_mass * omega * omega;

    float32 h = data.step.dt;
    // Soft row: gamma = 1/(h(d + hk)) and bias = C·h·k·gamma. Example: m_mass 1, 1 Hz, damping 0,
    // h = 1/60 gives k ≈ 39.48 and gamma ≈ 91.2. The bias is then C/h = 60·C, and m_mass becomes
    // 1/(1 + 91.2) ≈ 0.011.
    m_gamma = h * (d + h * k);
    m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
    m_bias = C * h * k * m_gamma;

    invMass += m_gamma;
    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
  } else {
    m_gamma = 0.0f;
    m_bias = 0.0f;
  }

  if (data.step.warmStarting) {
    // The previous step's accumulated impulse is rescaled by dtRatio and applied immediately.
    // Without warm starting it is discarded.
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

void phDistanceJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phVec2 vpA = vA + phCross(wA, m_rA);
  phVec2 vpB = vB + phCross(wB, m_rB);
  float32 Cdot = phDot(m_u, vpB - vpA);

  // For a rigid joint gamma and bias are 0, so this drives the axial relative velocity to zero.
  // The gamma·m_impulse term makes the soft row yield. The impulse is unclamped, so the joint can
  // push as well as pull.
  float32 impulse = -m_mass * ((Cdot + m_bias) + m_gamma * m_impulse);
  m_impulse += impulse;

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

// Geometry is recomputed from current positions because earlier iterations move the bodies. m_mass
// is reused from the velocity phase.
bool phDistanceJoint::SolvePositionConstraints(const phSolverData& data) {
  // A soft joint makes no position correction.
  if (m_frequencyHz > 0.0f) return true;

  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  phRot qA(aA), qB(aB);

  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);
  phVec2 u = ((cB + rB) - cA) - rA;

  float32 length = u.Normalize();
  float32 C = length - m_length;
  // Limiting the error to ±ph_maxLinearCorrection caps the movement per iteration. The tolerance
  // test below uses this clamped value.
  C = phClamp(C, -ph_maxLinearCorrection, ph_maxLinearCorrection);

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

  return phAbs(C) < ph_linearSlop;
}

phVec2 phDistanceJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phDistanceJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

// The accumulated impulse scaled by inv_dt acts only along the cached axis, so the reported torque
// is always 0.
phVec2 phDistanceJoint::GetReactionForce(float32 inv_dt) const { return (inv_dt * m_impulse) * m_u; }

float32 phDistanceJoint::GetReactionTorque(float32 inv_dt) const {
  (void)inv_dt;
  return 0.0f;
}
