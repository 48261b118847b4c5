/*
 * Implements the pulley constraint, which keeps lengthA + ratio * lengthB fixed. Initialize
 * measures both rope lengths from world anchors, and the constructor folds them into m_constant.
 * Each step, InitVelocityConstraints caches the rope directions, lever arms and effective mass,
 * and applies the previous impulse when warm starting. SolveVelocityConstraints then cancels the
 * rate of change of the combined length with one scalar impulse. SolvePositionConstraints rebuilds
 * the geometry from current positions and pushes the bodies back toward m_constant. Side B always
 * receives the same impulse scaled by ratio.
 */
#include "Physics/Dynamics/Joints/phPulleyJoint.h"

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

// Rope directions shorter than this count as no direction.
static const float32 ph_minPulleyLength = 10.0f * ph_linearSlop;

void phPulleyJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& groundA, const phVec2& groundB,
                                  const phVec2& anchorA, const phVec2& anchorB, float32 r) {
  bodyA = bA;
  bodyB = bB;
  groundAnchorA = groundA;
  groundAnchorB = groundB;
  // Body anchors are stored in local frames so they move with the bodies; ground anchors stay in
  // world coordinates.
  localAnchorA = bodyA->GetLocalPoint(anchorA);
  localAnchorB = bodyB->GetLocalPoint(anchorB);
  phVec2 dA = anchorA - groundA;
  lengthA = dA.Length();
  phVec2 dB = anchorB - groundB;
  lengthB = dB.Length();
  ratio = r;
  // Ratio must be positive beyond a tiny threshold, because it weights rope B in both the constant
  // and the effective mass.
  ASSERT(ratio > 1.19209289550781250000e-7F);
}

phPulleyJoint::phPulleyJoint(const phPulleyJointDef* def) : phJoint(def) {
  m_groundAnchorA = def->groundAnchorA;
  m_groundAnchorB = def->groundAnchorB;
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;

  m_lengthA = def->lengthA;
  m_lengthB = def->lengthB;

  ASSERT(def->ratio != 0.0f);
  m_ratio = def->ratio;

  // Example: lengthA 3, lengthB 2 and ratio 2 give 7. Lengthening rope A by 2 then requires rope B
  // to shorten by 1.
  m_constant = def->lengthA + m_ratio * def->lengthB;

  m_impulse = 0.0f;
}

void phPulleyJoint::InitVelocityConstraints(const phSolverData& data) {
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

  // Each vector points from a ground anchor to its body anchor, so pulling along -u shortens that
  // rope.
  m_uA = (cA + m_rA) - m_groundAnchorA;
  m_uB = (cB + m_rB) - m_groundAnchorB;

  float32 lengthA = m_uA.Length();
  float32 lengthB = m_uB.Length();

  // A rope shorter than the minimum has no usable direction. Zeroing u removes that side from the
  // mass and from the impulses.
  if (lengthA > ph_minPulleyLength) {
    m_uA *= 1.0f / lengthA;
  } else {
    m_uA.SetZero();
  }
  if (lengthB > ph_minPulleyLength) {
    m_uB *= 1.0f / lengthB;
  } else {
    m_uB.SetZero();
  }

  float32 ruA = phCross(m_rA, m_uA);
  float32 ruB = phCross(m_rB, m_uB);

  // Effective mass of each side along its rope: inverse mass plus inverse inertia times the
  // squared lever (r × u).
  float32 mA = m_invMassA + m_invIA * ruA * ruA;
  float32 mB = m_invMassB + m_invIB * ruB * ruB;

  // B's side is weighted by ratio squared because its impulse is scaled by ratio. If both sides
  // are immovable, the sum is 0, m_mass stays 0 and every impulse is zero.
  m_mass = mA + m_ratio * m_ratio * mB;
  if (m_mass > 0.0f) m_mass = 1.0f / m_mass;

  if (data.step.warmStarting) {
    // Scaling by dtRatio keeps the carried impulse equal to the same force when the step length
    // changes.
    m_impulse *= data.step.dtRatio;

    // A positive impulse pulls each anchor toward its ground anchor; B is pulled ratio times as
    // hard.
    phVec2 PA = -(m_impulse)*m_uA;
    phVec2 PB = (-m_ratio * m_impulse) * m_uB;

    vA += m_invMassA * PA;
    wA += m_invIA * phCross(m_rA, PA);
    vB += m_invMassB * PB;
    wB += m_invIB * phCross(m_rB, PB);
  } else {
    m_impulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phPulleyJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phVec2 vpA = vA + phCross(wA, m_rA);
  phVec2 vpB = vB + phCross(wB, m_rB);

  // Cdot is the time derivative of C = constant - lengthA - ratio * lengthB, built from the
  // anchor-point velocities along each rope.
  float32 Cdot = -phDot(m_uA, vpA) - m_ratio * phDot(m_uB, vpB);
  // The impulse is not clamped, so m_impulse may end up with either sign.
  float32 impulse = -m_mass * Cdot;
  m_impulse += impulse;

  phVec2 PA = -impulse * m_uA;
  phVec2 PB = (-m_ratio * impulse) * m_uB;
  vA += m_invMassA * PA;
  wA += m_invIA * phCross(m_rA, PA);
  vB += m_invMassB * PB;
  wB += m_invIB * phCross(m_rB, PB);

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

bool phPulleyJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  phRot qA(aA), qB(aB);

  // Geometry is recomputed from the current positions instead of the cache, because earlier
  // position iterations have moved the bodies.
  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);

  phVec2 uA = (cA + rA) - m_groundAnchorA;
  phVec2 uB = (cB + rB) - m_groundAnchorB;

  float32 lengthA = uA.Length();
  float32 lengthB = uB.Length();

  if (lengthA > ph_minPulleyLength) {
    uA *= 1.0f / lengthA;
  } else {
    uA.SetZero();
  }
  if (lengthB > ph_minPulleyLength) {
    uB *= 1.0f / lengthB;
  } else {
    uB.SetZero();
  }

  float32 ruA = phCross(rA, uA);
  float32 ruB = phCross(rB, uB);

  float32 mA = m_invMassA + m_invIA * ruA * ruA;
  float32 mB = m_invMassB + m_invIB * ruB * ruB;

  float32 mass = mA + m_ratio * m_ratio * mB;
  if (mass > 0.0f) mass = 1.0f / mass;

  // Example: constant 7, lengthA 3.1, lengthB 2 and ratio 2 give C = -0.1. The resulting positive
  // impulse shortens rope A.
  float32 C = m_constant - lengthA - m_ratio * lengthB;
  float32 linearError = phAbs(C);

  float32 impulse = -mass * C;

  phVec2 PA = -impulse * uA;
  phVec2 PB = (-m_ratio * impulse) * uB;

  cA += m_invMassA * PA;
  aA += m_invIA * phCross(rA, PA);
  cB += m_invMassB * PB;
  aB += m_invIB * phCross(rB, PB);

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;

  // Reports convergence once the length error is inside the linear slop.
  return linearError < ph_linearSlop;
}

phVec2 phPulleyJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phPulleyJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

// Uses the cached direction of rope B from the last InitVelocityConstraints, so the result
// reflects the last solved step.
phVec2 phPulleyJoint::GetReactionForce(float32 inv_dt) const { return (inv_dt * m_impulse) * m_uB; }

float32 phPulleyJoint::GetReactionTorque(float32 inv_dt) const {
  (void)inv_dt;
  // The joint reports no reaction torque.
  return 0.0f;
}

// Measured from the body's stored transform, not from solver positions.
float32 phPulleyJoint::GetCurrentLengthA() const {
  phVec2 p = m_bodyA->GetWorldPoint(m_localAnchorA);
  return (p - m_groundAnchorA).Length();
}

float32 phPulleyJoint::GetCurrentLengthB() const {
  phVec2 p = m_bodyB->GetWorldPoint(m_localAnchorB);
  return (p - m_groundAnchorB).Length();
}

// Only the ground anchors are world points; the local anchors follow their bodies and need no
// shift.
void phPulleyJoint::ShiftOrigin(const phVec2& newOrigin) {
  m_groundAnchorA -= newOrigin;
  m_groundAnchorB -= newOrigin;
}
