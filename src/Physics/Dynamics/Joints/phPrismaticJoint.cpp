// Rows: perpendicular (x), angle (y) and, with an active limit, the axis
// (z). The motor acts along the axis before the block solve.
#include "Physics/Dynamics/Joints/phPrismaticJoint.h"

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

// The anchor and axis are given in world space and stored in each body's frame. The reference
// angle makes the current relative rotation count as zero.
void phPrismaticJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor, const phVec2& axis) {
  bodyA = bA;
  bodyB = bB;
  localAnchorA = bodyA->GetLocalPoint(anchor);
  localAnchorB = bodyB->GetLocalPoint(anchor);
  localAxisA = bodyA->GetLocalVector(axis);
  referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

phPrismaticJoint::phPrismaticJoint(const phPrismaticJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  // Normalised here, so the definition may give an axis of any non-zero length. The perpendicular
  // axis is derived from the normalised one.
  m_localXAxisA = def->localAxisA;
  m_localXAxisA.Normalize();
  m_localYAxisA = phCross(1.0f, m_localXAxisA);
  m_referenceAngle = def->referenceAngle;

  m_impulse.SetZero();
  m_motorMass = 0.0f;
  m_motorImpulse = 0.0f;

  m_lowerTranslation = def->lowerTranslation;
  m_upperTranslation = def->upperTranslation;
  m_maxMotorForce = def->maxMotorForce;
  m_motorSpeed = def->motorSpeed;
  m_enableLimit = def->enableLimit;
  m_enableMotor = def->enableMotor;
  // Starts inactive and is re-evaluated each step in InitVelocityConstraints.
  m_limitState = e_inactiveLimit;

  m_axis.SetZero();
  m_perp.SetZero();
}

void phPrismaticJoint::InitVelocityConstraints(const phSolverData& data) {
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

  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);
  // d is the world-space separation of the two anchors; its projection on the axis is the joint
  // translation.
  phVec2 d = ((cB + rB) - cA) - rA;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  // Motor row along the axis.
  m_axis = phMul(qA, m_localXAxisA);
  // a1 uses d + rA, the arm from A's centre to B's anchor, because the axis turns with A, so
  // motion along it also depends on A's spin.
  m_a1 = phCross(d + rA, m_axis);
  m_a2 = phCross(rB, m_axis);
  // Effective mass of the axis row alone, used by the motor. It stays 0 when no inverse mass or
  // inertia contributes.
  m_motorMass = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;
  if (m_motorMass > 0.0f) m_motorMass = 1.0f / m_motorMass;

  // Perpendicular and angle rows.
  m_perp = phMul(qA, m_localYAxisA);
  m_s1 = phCross(d + rA, m_perp);
  m_s2 = phCross(rB, m_perp);

  float32 k11 = mA + mB + iA * m_s1 * m_s1 + iB * m_s2 * m_s2;
  float32 k12 = iA * m_s1 + iB * m_s2;
  float32 k13 = iA * m_s1 * m_a1 + iB * m_s2 * m_a2;
  float32 k22 = iA + iB;
  // Setting k22 to 1 keeps K invertible. The angle row still moves nothing, because its impulse is
  // multiplied by zero inverse inertia.
  if (k22 == 0.0f) k22 = 1.0f;  // both bodies with fixed rotation
  float32 k23 = iA * m_a1 + iB * m_a2;
  float32 k33 = mA + mB + iA * m_a1 * m_a1 + iB * m_a2 * m_a2;

  m_K.ex.Set(k11, k12, k13);
  m_K.ey.Set(k12, k22, k23);
  m_K.ez.Set(k13, k23, k33);

  if (m_enableLimit) {
    float32 jointTranslation = phDot(m_axis, d);
    // Limits closer than twice the linear slop count as equal, which turns the axis row into a
    // two-sided lock.
    if (phAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * ph_linearSlop) {
      m_limitState = e_equalLimits;
    } else if (jointTranslation <= m_lowerTranslation) {
      // The axial impulse is reset only on entering a limit state, so a limit held over several
      // steps keeps warm-starting from its previous value.
      if (m_limitState != e_atLowerLimit) {
        m_limitState = e_atLowerLimit;
        m_impulse.z = 0.0f;
      }
    } else if (jointTranslation >= m_upperTranslation) {
      if (m_limitState != e_atUpperLimit) {
        m_limitState = e_atUpperLimit;
        m_impulse.z = 0.0f;
      }
    } else {
      m_limitState = e_inactiveLimit;
      m_impulse.z = 0.0f;
    }
  } else {
    m_limitState = e_inactiveLimit;
    m_impulse.z = 0.0f;
  }

  // A disabled motor drops its stored impulse, so warm starting does not apply it and a later
  // re-enable starts from zero.
  if (m_enableMotor == false) m_motorImpulse = 0.0f;

  if (data.step.warmStarting) {
    m_impulse *= data.step.dtRatio;
    m_motorImpulse *= data.step.dtRatio;

    // The limit impulse and the motor impulse act along the same axis, so they are summed before
    // being applied.
    phVec2 P = m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis;
    float32 LA = m_impulse.x * m_s1 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a1;
    float32 LB = m_impulse.x * m_s2 + m_impulse.y + (m_motorImpulse + m_impulse.z) * m_a2;

    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
  } else {
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phPrismaticJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  // The motor is solved first and skipped for equal limits, where the axis row already fixes the
  // translation.
  if (m_enableMotor && m_limitState != e_equalLimits) {
    float32 Cdot = phDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
    // Drives the axial speed towards m_motorSpeed. Clamping the accumulated impulse to
    // ±dt*maxMotorForce bounds the force over the step.
    float32 impulse = m_motorMass * (m_motorSpeed - Cdot);
    float32 oldImpulse = m_motorImpulse;
    float32 maxImpulse = data.step.dt * m_maxMotorForce;
    m_motorImpulse = phClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
    impulse = m_motorImpulse - oldImpulse;

    phVec2 P = impulse * m_axis;
    float32 LA = impulse * m_a1;
    float32 LB = impulse * m_a2;

    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
  }

  phVec2 Cdot1;
  Cdot1.x = phDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA;
  Cdot1.y = wB - wA;

  // With a limit active, the perpendicular, angle and axis rows are solved together through the
  // 3x3 K.
  if (m_enableLimit && m_limitState != e_inactiveLimit) {
    // All three rows at once, the axial impulse clamped to its side.
    float32 Cdot2 = phDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
    phVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

    phVec3 f1 = m_impulse;
    phVec3 df = m_K.Solve33(-Cdot);
    m_impulse += df;

    // At the lower limit, the accumulated axial impulse may only push B along +axis; at the upper
    // limit, only along -axis. Example: an accumulated -0.3 at the lower limit becomes 0.
    if (m_limitState == e_atLowerLimit) {
      m_impulse.z = phMax(m_impulse.z, 0.0f);
    } else if (m_limitState == e_atUpperLimit) {
      m_impulse.z = phMin(m_impulse.z, 0.0f);
    }

    // Re-solve the first two rows for the clamped axial change.
    phVec2 b = -Cdot1 - (m_impulse.z - f1.z) * phVec2(m_K.ez.x, m_K.ez.y);
    // b removes the clamped axial change's effect from the first two rows, so x and y are solved
    // as if z had been fixed at its clamped value. Adding f1 turns that increment into a new
    // accumulated total.
    phVec2 f2r = m_K.Solve22(b) + phVec2(f1.x, f1.y);
    m_impulse.x = f2r.x;
    m_impulse.y = f2r.y;

    // Only the change from the totals held at the start of this iteration is applied to the
    // bodies.
    df = m_impulse - f1;

    phVec2 P = df.x * m_perp + df.z * m_axis;
    float32 LA = df.x * m_s1 + df.y + df.z * m_a1;
    float32 LB = df.x * m_s2 + df.y + df.z * m_a2;

    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
  } else {
    // Without an active limit, only the perpendicular and angle rows are enforced, and the axial
    // impulse is left untouched.
    phVec2 df = m_K.Solve22(-Cdot1);
    m_impulse.x += df.x;
    m_impulse.y += df.y;

    phVec2 P = df.x * m_perp;
    float32 LA = df.x * m_s1 + df.y;
    float32 LB = df.x * m_s2 + df.y;

    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

// Recomputes the geometry from the current solver positions, solves once for a positional
// correction and applies it directly to the centres and angles.
bool phPrismaticJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  phRot qA(aA), qB(aB);

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);
  phVec2 d = ((cB + rB) - cA) - rA;

  phVec2 axis = phMul(qA, m_localXAxisA);
  float32 a1 = phCross(d + rA, axis);
  float32 a2 = phCross(rB, axis);
  phVec2 perp = phMul(qA, m_localYAxisA);

  float32 s1 = phCross(d + rA, perp);
  float32 s2 = phCross(rB, perp);

  phVec3 impulse;
  phVec2 C1;
  C1.x = phDot(perp, d);
  C1.y = aB - aA - m_referenceAngle;

  // Errors are measured before the correction, so the return value reflects the state at the start
  // of this pass.
  float32 linearError = phAbs(C1.x);
  float32 angularError = phAbs(C1.y);

  bool active = false;
  float32 C2 = 0.0f;
  if (m_enableLimit) {
    float32 translation = phDot(axis, d);
    if (phAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * ph_linearSlop) {
      // For equal limits the whole translation is corrected, capped at ph_maxLinearCorrection each
      // way per pass.
      C2 = phClamp(translation, -ph_maxLinearCorrection, ph_maxLinearCorrection);
      linearError = phMax(linearError, phAbs(translation));
      active = true;
    } else if (translation <= m_lowerTranslation) {
      // Adding the slop lets the joint sit up to one slop below the lower limit without a push.
      // The clamp range [-max, 0] only ever pushes B back up. Example: lower 0 and translation
      // -3*slop give C2 = -2*slop.
      C2 = phClamp(translation - m_lowerTranslation + ph_linearSlop, -ph_maxLinearCorrection, 0.0f);
      linearError = phMax(linearError, m_lowerTranslation - translation);
      active = true;
    } else if (translation >= m_upperTranslation) {
      // The mirror of the lower case: up to one slop past the upper limit is tolerated, and C2 is
      // kept within [0, max].
      C2 = phClamp(translation - m_upperTranslation - ph_linearSlop, 0.0f, ph_maxLinearCorrection);
      linearError = phMax(linearError, translation - m_upperTranslation);
      active = true;
    }
  }

  // K is rebuilt from the current positions instead of reusing m_K, because the bodies have moved
  // since InitVelocityConstraints.
  if (active) {
    float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    float32 k12 = iA * s1 + iB * s2;
    float32 k13 = iA * s1 * a1 + iB * s2 * a2;
    float32 k22 = iA + iB;
    if (k22 == 0.0f) k22 = 1.0f;
    float32 k23 = iA * a1 + iB * a2;
    float32 k33 = mA + mB + iA * a1 * a1 + iB * a2 * a2;

    phMat33 K;
    K.ex.Set(k11, k12, k13);
    K.ey.Set(k12, k22, k23);
    K.ez.Set(k13, k23, k33);

    phVec3 C(C1.x, C1.y, C2);
    impulse = K.Solve33(-C);
  } else {
    float32 k11 = mA + mB + iA * s1 * s1 + iB * s2 * s2;
    float32 k12 = iA * s1 + iB * s2;
    float32 k22 = iA + iB;
    if (k22 == 0.0f) k22 = 1.0f;

    phMat22 K;
    K.ex.Set(k11, k12);
    K.ey.Set(k12, k22);

    // Without a limit, only the perpendicular and angle errors are corrected, and z stays 0, so no
    // axial push is applied.
    phVec2 impulse1 = K.Solve(-C1);
    impulse.x = impulse1.x;
    impulse.y = impulse1.y;
    impulse.z = 0.0f;
  }

  phVec2 P = impulse.x * perp + impulse.z * axis;
  float32 LA = impulse.x * s1 + impulse.y + impulse.z * a1;
  float32 LB = impulse.x * s2 + impulse.y + impulse.z * a2;

  cA -= mA * P;
  aA -= iA * LA;
  cB += mB * P;
  aB += iB * LB;

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;

  // True when the perpendicular or limit error and the angle error were both within slop before
  // this pass.
  return linearError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phPrismaticJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phPrismaticJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

// The motor impulse counts towards the force along the axis; the angle row's impulse shows up only
// in the torque.
phVec2 phPrismaticJoint::GetReactionForce(float32 inv_dt) const {
  return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float32 phPrismaticJoint::GetReactionTorque(float32 inv_dt) const { return inv_dt * m_impulse.y; }

// Uses the bodies' current transforms, not solver positions, and measures along A's axis in world
// space.
float32 phPrismaticJoint::GetJointTranslation() const {
  phVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
  phVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
  phVec2 d = pB - pA;
  phVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
  return phDot(d, axis);
}

float32 phPrismaticJoint::GetJointSpeed() const {
  const phBody* bA = m_bodyA;
  const phBody* bB = m_bodyB;

  phVec2 rA = phMul(bA->m_xf.q, m_localAnchorA - bA->m_sweep.localCenter);
  phVec2 rB = phMul(bB->m_xf.q, m_localAnchorB - bB->m_sweep.localCenter);
  phVec2 p1 = bA->m_sweep.c + rA;
  phVec2 p2 = bB->m_sweep.c + rB;
  phVec2 d = p2 - p1;
  phVec2 axis = phMul(bA->m_xf.q, m_localXAxisA);

  phVec2 vA = bA->m_linearVelocity;
  phVec2 vB = bB->m_linearVelocity;
  float32 wA = bA->m_angularVelocity;
  float32 wB = bB->m_angularVelocity;

  // The first term is the axis turning with A, projected on the separation. The second is the
  // relative velocity of the anchors along the axis.
  return phDot(d, phCross(wA, axis)) + phDot(axis, vB + phCross(wB, rB) - vA - phCross(wA, rA));
}

// Toggling the limit clears the axial impulse, so the next step does not warm-start from a limit
// that no longer applies.
void phPrismaticJoint::EnableLimit(bool flag) {
  if (flag != m_enableLimit) {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_enableLimit = flag;
    m_impulse.z = 0.0f;
  }
}

// lower must not exceed upper. Values that differ by less than twice the linear slop lock
// translation along the axis.
void phPrismaticJoint::SetLimits(float32 lower, float32 upper) {
  ASSERT(lower <= upper);
  if (lower != m_lowerTranslation || upper != m_upperTranslation) {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_lowerTranslation = lower;
    m_upperTranslation = upper;
    m_impulse.z = 0.0f;
  }
}

// Unlike the limit setters, the motor setters wake both bodies even when the value is unchanged.
void phPrismaticJoint::EnableMotor(bool flag) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_enableMotor = flag;
}

void phPrismaticJoint::SetMotorSpeed(float32 speed) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_motorSpeed = speed;
}

void phPrismaticJoint::SetMaxMotorForce(float32 force) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_maxMotorForce = force;
}
