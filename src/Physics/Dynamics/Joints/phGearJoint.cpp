/*
 * Couples two revolute or prismatic joints so that coordinateA + ratio·coordinateB stays equal to
 * the value measured at construction. Joint1 supplies body C (its body A) and moving body A (its
 * body B); joint2 supplies D and B. One scalar row therefore acts on four bodies, pushing A and B
 * one way and C and D the other. The constructor reads anchors, reference angles and axes from the
 * two joints. InitVelocityConstraints builds the Jacobian and effective mass and warm starts.
 * SolveVelocityConstraints applies an unclamped impulse. SolvePositionConstraints recomputes both
 * coordinates from current positions and corrects the error.
 */
#include "Physics/Dynamics/Joints/phGearJoint.h"

#include "Physics/Dynamics/Joints/phPrismaticJoint.h"
#include "Physics/Dynamics/Joints/phRevoluteJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

// The asserts restrict both joints to revolute or prismatic; the casts below rely on this.
phGearJoint::phGearJoint(const phGearJointDef* def) : phJoint(def) {
  m_joint1 = def->joint1;
  m_joint2 = def->joint2;

  m_typeA = m_joint1->GetType();
  m_typeB = m_joint2->GetType();

  ASSERT(m_typeA == e_revoluteJoint || m_typeA == e_prismaticJoint);
  ASSERT(m_typeB == e_revoluteJoint || m_typeB == e_prismaticJoint);

  float32 coordinateA, coordinateB;

  m_bodyC = m_joint1->GetBodyA();
  m_bodyA = m_joint1->GetBodyB();

  // Geometry of joint 1.
  phTransform xfA = m_bodyA->m_xf;
  float32 aA = m_bodyA->m_sweep.a;
  phTransform xfC = m_bodyC->m_xf;
  float32 aC = m_bodyC->m_sweep.a;

  if (m_typeA == e_revoluteJoint) {
    phRevoluteJoint* revolute = (phRevoluteJoint*)def->joint1;
    m_localAnchorC = revolute->m_localAnchorA;
    m_localAnchorA = revolute->m_localAnchorB;
    m_referenceAngleA = revolute->m_referenceAngle;
    m_localAxisC.SetZero();
    // A revolute coordinate is the relative angle minus the reference angle, so it is zero at the
    // joint's reference pose.
    coordinateA = aA - aC - m_referenceAngleA;
  } else {
    phPrismaticJoint* prismatic = (phPrismaticJoint*)def->joint1;
    m_localAnchorC = prismatic->m_localAnchorA;
    m_localAnchorA = prismatic->m_localAnchorB;
    m_referenceAngleA = prismatic->m_referenceAngle;
    m_localAxisC = prismatic->m_localXAxisA;

    phVec2 pC = m_localAnchorC;
    // A's anchor is rotated into world space, offset from C's origin, and rotated back into C's
    // frame. The coordinate is its displacement from C's anchor along C's axis.
    phVec2 pA = phMulT(xfC.q, phMul(xfA.q, m_localAnchorA) + (xfA.p - xfC.p));
    coordinateA = phDot(pA - pC, m_localAxisC);
  }

  m_bodyD = m_joint2->GetBodyA();
  m_bodyB = m_joint2->GetBodyB();

  // Geometry of joint 2.
  phTransform xfB = m_bodyB->m_xf;
  float32 aB = m_bodyB->m_sweep.a;
  phTransform xfD = m_bodyD->m_xf;
  float32 aD = m_bodyD->m_sweep.a;

  if (m_typeB == e_revoluteJoint) {
    phRevoluteJoint* revolute = (phRevoluteJoint*)def->joint2;
    m_localAnchorD = revolute->m_localAnchorA;
    m_localAnchorB = revolute->m_localAnchorB;
    m_referenceAngleB = revolute->m_referenceAngle;
    m_localAxisD.SetZero();
    coordinateB = aB - aD - m_referenceAngleB;
  } else {
    phPrismaticJoint* prismatic = (phPrismaticJoint*)def->joint2;
    m_localAnchorD = prismatic->m_localAnchorA;
    m_localAnchorB = prismatic->m_localAnchorB;
    m_referenceAngleB = prismatic->m_referenceAngle;
    m_localAxisD = prismatic->m_localXAxisA;

    phVec2 pD = m_localAnchorD;
    phVec2 pB = phMulT(xfD.q, phMul(xfB.q, m_localAnchorB) + (xfB.p - xfD.p));
    coordinateB = phDot(pB - pD, m_localAxisD);
  }

  m_ratio = def->ratio;
  // Stores the weighted sum at creation as the target. Example: revolute coordinates 0.5 and 0.2
  // with ratio 2 give m_constant 0.9.
  m_constant = coordinateA + m_ratio * coordinateB;
  m_impulse = 0.0f;
}

void phGearJoint::InitVelocityConstraints(const phSolverData& data) {
  m_indexA = m_bodyA->m_islandIndex;
  m_indexB = m_bodyB->m_islandIndex;
  m_indexC = m_bodyC->m_islandIndex;
  m_indexD = m_bodyD->m_islandIndex;
  m_lcA = m_bodyA->m_sweep.localCenter;
  m_lcB = m_bodyB->m_sweep.localCenter;
  m_lcC = m_bodyC->m_sweep.localCenter;
  m_lcD = m_bodyD->m_sweep.localCenter;
  m_mA = m_bodyA->m_invMass;
  m_mB = m_bodyB->m_invMass;
  m_mC = m_bodyC->m_invMass;
  m_mD = m_bodyD->m_invMass;
  m_iA = m_bodyA->m_invI;
  m_iB = m_bodyB->m_invI;
  m_iC = m_bodyC->m_invI;
  m_iD = m_bodyD->m_invI;

  float32 aA = data.positions[m_indexA].a;
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;

  float32 aB = data.positions[m_indexB].a;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  float32 aC = data.positions[m_indexC].a;
  phVec2 vC = data.velocities[m_indexC].v;
  float32 wC = data.velocities[m_indexC].w;

  float32 aD = data.positions[m_indexD].a;
  phVec2 vD = data.velocities[m_indexD].v;
  float32 wD = data.velocities[m_indexD].w;

  phRot qA(aA), qB(aB), qC(aC), qD(aD);

  m_mass = 0.0f;

  // A revolute side contributes angular Jacobian 1 on A and C and no linear part. A prismatic side
  // contributes the axis u plus lever-arm terms.
  if (m_typeA == e_revoluteJoint) {
    m_JvAC.SetZero();
    m_JwA = 1.0f;
    m_JwC = 1.0f;
    m_mass += m_iA + m_iC;
  } else {
    phVec2 u = phMul(qC, m_localAxisC);
    phVec2 rC = phMul(qC, m_localAnchorC - m_lcC);
    phVec2 rA = phMul(qA, m_localAnchorA - m_lcA);
    m_JvAC = u;
    m_JwC = phCross(rC, u);
    m_JwA = phCross(rA, u);
    m_mass += m_mC + m_mA + m_iC * m_JwC * m_JwC + m_iA * m_JwA * m_JwA;
  }

  if (m_typeB == e_revoluteJoint) {
    m_JvBD.SetZero();
    m_JwB = m_ratio;
    m_JwD = m_ratio;
    // Side B is scaled by the ratio. Example: both sides revolute, every inverse inertia 1, ratio
    // 2 gives 2 + 4·2 = 10, so m_mass is 0.1.
    m_mass += m_ratio * m_ratio * (m_iB + m_iD);
  } else {
    phVec2 u = phMul(qD, m_localAxisD);
    phVec2 rD = phMul(qD, m_localAnchorD - m_lcD);
    phVec2 rB = phMul(qB, m_localAnchorB - m_lcB);
    m_JvBD = m_ratio * u;
    m_JwD = m_ratio * phCross(rD, u);
    m_JwB = m_ratio * phCross(rB, u);
    m_mass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * m_JwD * m_JwD + m_iB * m_JwB * m_JwB;
  }

  // If no body contributes any inverse mass, m_mass is 0 and no impulse is applied.
  m_mass = m_mass > 0.0f ? 1.0f / m_mass : 0.0f;

  // Reapplies the accumulated impulse with the same signs as the solve: A and B move positively
  // along the Jacobian, C and D negatively.
  if (data.step.warmStarting) {
    vA += (m_mA * m_impulse) * m_JvAC;
    wA += m_iA * m_impulse * m_JwA;
    vB += (m_mB * m_impulse) * m_JvBD;
    wB += m_iB * m_impulse * m_JwB;
    vC -= (m_mC * m_impulse) * m_JvAC;
    wC -= m_iC * m_impulse * m_JwC;
    vD -= (m_mD * m_impulse) * m_JvBD;
    wD -= m_iD * m_impulse * m_JwD;
  } else {
    m_impulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
  data.velocities[m_indexC].v = vC;
  data.velocities[m_indexC].w = wC;
  data.velocities[m_indexD].v = vD;
  data.velocities[m_indexD].w = wD;
}

void phGearJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;
  phVec2 vC = data.velocities[m_indexC].v;
  float32 wC = data.velocities[m_indexC].w;
  phVec2 vD = data.velocities[m_indexD].v;
  float32 wD = data.velocities[m_indexD].w;

  // Cdot is the rate of change of coordinateA + ratio·coordinateB implied by the Jacobian cached
  // in InitVelocityConstraints.
  float32 Cdot = phDot(m_JvAC, vA - vC) + phDot(m_JvBD, vB - vD);
  Cdot += (m_JwA * wA - m_JwC * wC) + (m_JwB * wB - m_JwD * wD);

  float32 impulse = -m_mass * Cdot;
  // There is no clamp, so the accumulated impulse grows without bound in either direction.
  m_impulse += impulse;

  vA += (m_mA * impulse) * m_JvAC;
  wA += m_iA * impulse * m_JwA;
  vB += (m_mB * impulse) * m_JvBD;
  wB += m_iB * impulse * m_JwB;
  vC -= (m_mC * impulse) * m_JvAC;
  wC -= m_iC * impulse * m_JwC;
  vD -= (m_mD * impulse) * m_JvBD;
  wD -= m_iD * impulse * m_JwD;

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
  data.velocities[m_indexC].v = vC;
  data.velocities[m_indexC].w = wC;
  data.velocities[m_indexD].v = vD;
  data.velocities[m_indexD].w = wD;
}

bool phGearJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;
  phVec2 cC = data.positions[m_indexC].c;
  float32 aC = data.positions[m_indexC].a;
  phVec2 cD = data.positions[m_indexD].c;
  float32 aD = data.positions[m_indexD].a;

  phRot qA(aA), qB(aB), qC(aC), qD(aD);

  float32 coordinateA, coordinateB;

  phVec2 JvAC, JvBD;
  float32 JwA, JwB, JwC, JwD;
  float32 mass = 0.0f;

  // The Jacobian and mass are rebuilt locally from current angles, since positions change between
  // iterations. The cached m_J values are left untouched.
  if (m_typeA == e_revoluteJoint) {
    JvAC.SetZero();
    JwA = 1.0f;
    JwC = 1.0f;
    mass += m_iA + m_iC;
    coordinateA = aA - aC - m_referenceAngleA;
  } else {
    phVec2 u = phMul(qC, m_localAxisC);
    phVec2 rC = phMul(qC, m_localAnchorC - m_lcC);
    phVec2 rA = phMul(qA, m_localAnchorA - m_lcA);
    JvAC = u;
    JwC = phCross(rC, u);
    JwA = phCross(rA, u);
    mass += m_mC + m_mA + m_iC * JwC * JwC + m_iA * JwA * JwA;

    // Both pC and pA are measured from C's center of mass, matching how pA is built from rA and
    // center positions.
    phVec2 pC = m_localAnchorC - m_lcC;
    phVec2 pA = phMulT(qC, rA + (cA - cC));
    coordinateA = phDot(pA - pC, m_localAxisC);
  }

  if (m_typeB == e_revoluteJoint) {
    JvBD.SetZero();
    JwB = m_ratio;
    JwD = m_ratio;
    mass += m_ratio * m_ratio * (m_iB + m_iD);
    coordinateB = aB - aD - m_referenceAngleB;
  } else {
    phVec2 u = phMul(qD, m_localAxisD);
    phVec2 rD = phMul(qD, m_localAnchorD - m_lcD);
    phVec2 rB = phMul(qB, m_localAnchorB - m_lcB);
    JvBD = m_ratio * u;
    JwD = m_ratio * phCross(rD, u);
    JwB = m_ratio * phCross(rB, u);
    mass += m_ratio * m_ratio * (m_mD + m_mB) + m_iD * JwD * JwD + m_iB * JwB * JwB;

    phVec2 pD = m_localAnchorD - m_lcD;
    phVec2 pB = phMulT(qD, rB + (cB - cD));
    coordinateB = phDot(pB - pD, m_localAxisD);
  }

  // Example: C = 0.1 and mass 10 give an impulse of −0.01. A revolute body A with inverse inertia
  // 1 then turns by −0.01.
  float32 C = (coordinateA + m_ratio * coordinateB) - m_constant;

  float32 impulse = 0.0f;
  if (mass > 0.0f) impulse = -C / mass;

  cA += (m_mA * impulse) * JvAC;
  aA += m_iA * impulse * JwA;
  cB += (m_mB * impulse) * JvBD;
  aB += m_iB * impulse * JwB;
  cC -= (m_mC * impulse) * JvAC;
  aC -= m_iC * impulse * JwC;
  cD -= (m_mD * impulse) * JvBD;
  aD -= m_iD * impulse * JwD;

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;
  data.positions[m_indexC].c = cC;
  data.positions[m_indexC].a = aC;
  data.positions[m_indexD].c = cD;
  data.positions[m_indexD].a = aD;

  // The gear does not track its own error.
  return true;
}

phVec2 phGearJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phGearJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

// The force comes only from joint1's linear Jacobian, which is zero when joint1 is revolute.
phVec2 phGearJoint::GetReactionForce(float32 inv_dt) const { return (inv_dt * m_impulse) * m_JvAC; }

float32 phGearJoint::GetReactionTorque(float32 inv_dt) const { return inv_dt * (m_impulse * m_JwA); }

// Only m_ratio changes; m_constant keeps the value computed in the constructor.
void phGearJoint::SetRatio(float32 ratio) {
  ASSERT(phIsValid(ratio));
  m_ratio = ratio;
}
