// Point rows (x, y) and an angle row (z) for the limit; the motor acts on
// the relative angular speed. Sums are evaluated in the grouping written.
#include "Physics/Dynamics/Joints/phRevoluteJoint.h"

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

// Both local anchors come from the same world point, so the joint starts with zero point error.
void phRevoluteJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor) {
  bodyA = bA;
  bodyB = bB;
  localAnchorA = bodyA->GetLocalPoint(anchor);
  localAnchorB = bodyB->GetLocalPoint(anchor);
  referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

// The limit state starts inactive and the impulses start at zero, so the first warm start adds
// nothing.
phRevoluteJoint::phRevoluteJoint(const phRevoluteJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  m_referenceAngle = def->referenceAngle;

  m_impulse.SetZero();
  m_motorImpulse = 0.0f;

  m_lowerAngle = def->lowerAngle;
  m_upperAngle = def->upperAngle;
  m_maxMotorTorque = def->maxMotorTorque;
  m_motorSpeed = def->motorSpeed;
  m_enableLimit = def->enableLimit;
  m_enableMotor = def->enableMotor;
  m_limitState = e_inactiveLimit;
}

void phRevoluteJoint::InitVelocityConstraints(const phSolverData& data) {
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
  phVec2 rA = m_rA, rB = m_rB;

  // When both inverse inertias are zero, the angle row and the motor have no effective mass, so
  // both are skipped.
  bool fixedRotation = (iA + iB == 0.0f);

  // Builds the symmetric effective-mass matrix K for the point rows (x, y) and the angle row (z),
  // and mirrors the lower entries. Example: rA = rB = 0, unit inverse masses and unit inverse
  // inertias give diag(2, 2, 2).
  m_mass.ex.x = ((rA.y * rA.y * iA) + (mA + mB)) + rB.y * rB.y * iB;
  m_mass.ey.x = (-rA.y * rA.x * iA) - rB.y * rB.x * iB;
  m_mass.ez.x = (-rA.y * iA) - rB.y * iB;
  m_mass.ex.y = m_mass.ey.x;
  m_mass.ey.y = (((mA + mB) + rA.x * rA.x * iA) + rB.x * rB.x * iB);
  m_mass.ez.y = rA.x * iA + rB.x * iB;
  m_mass.ex.z = m_mass.ez.x;
  m_mass.ey.z = m_mass.ez.y;
  m_mass.ez.z = iA + iB;

  // The motor's effective mass is 1 / (iA + iB); it stays 0 when both are zero.
  m_motorMass = iA + iB;
  if (m_motorMass > 0.0f) m_motorMass = 1.0f / m_motorMass;

  // Drops a stale motor impulse so it is not warm started when the motor is off.
  if (m_enableMotor == false || fixedRotation) m_motorImpulse = 0.0f;

  if (m_enableLimit && fixedRotation == false) {
    float32 jointAngle = (aB - aA) - m_referenceAngle;
    // Limits closer than twice the angular slop are treated as one fixed angle, an equality with
    // an unbounded impulse.
    if (phAbs(m_upperAngle - m_lowerAngle) < 2.0f * ph_angularSlop) {
      m_limitState = e_equalLimits;
    } else if (jointAngle <= m_lowerAngle) {
      // The limit impulse is kept only while the joint stays at the same limit; entering a new
      // state restarts it from zero.
      if (m_limitState != e_atLowerLimit) m_impulse.z = 0.0f;
      m_limitState = e_atLowerLimit;
    } else if (jointAngle >= m_upperAngle) {
      if (m_limitState != e_atUpperLimit) m_impulse.z = 0.0f;
      m_limitState = e_atUpperLimit;
    } else {
      m_limitState = e_inactiveLimit;
      m_impulse.z = 0.0f;
    }
  } else {
    m_limitState = e_inactiveLimit;
  }

  if (data.step.warmStarting) {
    // Scales all carried impulses for a changed step length, then applies them equal and opposite
    // to the two bodies.
    m_impulse *= data.step.dtRatio;
    m_motorImpulse *= data.step.dtRatio;

    phVec2 P(m_impulse.x, m_impulse.y);

    vA -= mA * P;
    wA -= iA * ((phCross(rA, P) + m_motorImpulse) + m_impulse.z);

    vB += mB * P;
    wB += iB * ((phCross(rB, P) + m_motorImpulse) + m_impulse.z);
  } else {
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phRevoluteJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  bool fixedRotation = (iA + iB == 0.0f);

  // Motor: the accumulated impulse is clamped to ±dt * maxMotorTorque, and only the change is
  // applied. Example: torque 10 at dt 1/60 caps it near 0.167.
  if (m_enableMotor && m_limitState != e_equalLimits && fixedRotation == false) {
    float32 Cdot = (wB - wA) - m_motorSpeed;
    float32 oldImpulse = m_motorImpulse;
    float32 maxImpulse = data.step.dt * m_maxMotorTorque;
    m_motorImpulse = phClamp(oldImpulse - Cdot * m_motorMass, -maxImpulse, maxImpulse);
    float32 impulse = m_motorImpulse - oldImpulse;

    wA -= iA * impulse;
    wB += iB * impulse;
  }

  // Relative velocity of the two anchor points, which the point rows drive to zero.
  phVec2 Cdot1 = ((vB + phCross(wB, m_rB)) - vA) - phCross(wA, m_rA);

  if (m_enableLimit && m_limitState != e_inactiveLimit && fixedRotation == false) {
    float32 Cdot2 = wB - wA;
    phVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

    // Solves all three rows together while a limit is active.
    phVec3 impulse = -m_mass.Solve33(Cdot);

    if (m_limitState == e_equalLimits) {
      m_impulse += impulse;
    } else if (m_limitState == e_atLowerLimit) {
      float32 newImpulse = m_impulse.z + impulse.z;
      // At the lower limit the accumulated angle impulse may only push (≥ 0). If it would go
      // negative, it is released to zero, and the point rows are re-solved with its column of K
      // moved to the right-hand side.
      if (newImpulse < 0.0f) {
        // The limit would pull: solve the point rows without it.
        phVec2 rhs(m_impulse.z * m_mass.ez.x - Cdot1.x, m_impulse.z * m_mass.ez.y - Cdot1.y);
        phVec2 reduced = m_mass.Solve22(rhs);
        impulse.x = reduced.x;
        impulse.y = reduced.y;
        impulse.z = -m_impulse.z;
        m_impulse.x += reduced.x;
        m_impulse.y += reduced.y;
        m_impulse.z = 0.0f;
      } else {
        m_impulse += impulse;
      }
    } else if (m_limitState == e_atUpperLimit) {
      float32 newImpulse = m_impulse.z + impulse.z;
      // Mirror of the lower case: at the upper limit the accumulated angle impulse must stay ≤ 0.
      if (newImpulse > 0.0f) {
        phVec2 rhs(m_impulse.z * m_mass.ez.x - Cdot1.x, m_impulse.z * m_mass.ez.y - Cdot1.y);
        phVec2 reduced = m_mass.Solve22(rhs);
        impulse.x = reduced.x;
        impulse.y = reduced.y;
        impulse.z = -m_impulse.z;
        m_impulse.x += reduced.x;
        m_impulse.y += reduced.y;
        m_impulse.z = 0.0f;
      } else {
        m_impulse += impulse;
      }
    }

    phVec2 P(impulse.x, impulse.y);

    vA -= mA * P;
    wA -= iA * (phCross(m_rA, P) + impulse.z);

    vB += mB * P;
    wB += iB * (phCross(m_rB, P) + impulse.z);
  } else {
    // Point constraint only.
    phVec2 impulse = m_mass.Solve22(-Cdot1);

    m_impulse.x += impulse.x;
    m_impulse.y += impulse.y;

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

bool phRevoluteJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  float32 angularError = 0.0f;
  float32 positionError = 0.0f;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  bool fixedRotation = (iA + iB == 0.0f);

  // Angular limit.
  if (m_enableLimit && m_limitState != e_inactiveLimit && fixedRotation == false) {
    float32 angle = (aB - aA) - m_referenceAngle;
    float32 limitImpulse = 0.0f;

    if (m_limitState == e_equalLimits) {
      // For equal limits the correction is clamped to the maximum step, and m_motorMass serves as
      // the angular effective mass.
      float32 C = phClamp(angle - m_lowerAngle, -ph_maxAngularCorrection, ph_maxAngularCorrection);
      limitImpulse = -m_motorMass * C;
      angularError = phAbs(C);
    } else if (m_limitState == e_atLowerLimit) {
      float32 C = angle - m_lowerAngle;
      // Positive when the angle is past the lower limit, so the error reports penetration only.
      angularError = -C;
      // Allow some slop and keep the correction small.
      C = phClamp(C + ph_angularSlop, -ph_maxAngularCorrection, 0.0f);
      limitImpulse = -m_motorMass * C;
    } else if (m_limitState == e_atUpperLimit) {
      float32 C = angle - m_upperAngle;
      angularError = C;
      // Subtracting the slop leaves a small overshoot uncorrected; clamping keeps each step within
      // the maximum correction.
      C = phClamp(C - ph_angularSlop, 0.0f, ph_maxAngularCorrection);
      limitImpulse = -m_motorMass * C;
    }

    aA -= iA * limitImpulse;
    aB += iB * limitImpulse;
  }

  // Point constraint, with the rotations of the corrected angles.
  {
    phRot qA(aA), qB(aB);
    phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
    phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);

    phVec2 C = ((cB + rB) - cA) - rA;
    positionError = C.Length();

    // K is rebuilt from the corrected lever arms and inverted via its 2x2 determinant. A zero
    // determinant leaves det at 0, so the impulse is zero.
    float32 K11 = ((rA.y * iA * rA.y) + (mA + mB)) + rB.y * iB * rB.y;
    float32 K12 = (-iA * rA.x) * rA.y - (iB * rB.x) * rB.y;
    float32 K21 = K12;
    float32 K22 = ((mA + mB) + rA.x * iA * rA.x) + rB.x * iB * rB.x;

    float32 det = K11 * K22 - K12 * K21;
    if (det != 0.0f) det = 1.0f / det;
    // The impulse is -K⁻¹ C, written out component by component.
    phVec2 impulse(-(det * (K22 * C.x - K12 * C.y)), -(det * (K11 * C.y - K21 * C.x)));

    cA -= mA * impulse;
    aA -= iA * phCross(rA, impulse);

    cB += mB * impulse;
    aB += iB * phCross(rB, impulse);
  }

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;

  // Converged only when the point error and the limit error are both within their slops.
  return positionError <= ph_linearSlop && angularError <= ph_angularSlop;
}

phVec2 phRevoluteJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phRevoluteJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

phVec2 phRevoluteJoint::GetReactionForce(float32 inv_dt) const {
  phVec2 P(m_impulse.x, m_impulse.y);
  return inv_dt * P;
}

// Only the limit impulse counts here; the motor's share is reported by GetMotorTorque.
float32 phRevoluteJoint::GetReactionTorque(float32 inv_dt) const { return inv_dt * m_impulse.z; }

float32 phRevoluteJoint::GetJointAngle() const {
  // Uses the sweep angles, and the reference angle is subtracted, so the pose from Initialize
  // reads as zero.
  return m_bodyB->m_sweep.a - m_bodyA->m_sweep.a - m_referenceAngle;
}

float32 phRevoluteJoint::GetJointSpeed() const { return m_bodyB->m_angularVelocity - m_bodyA->m_angularVelocity; }

// Wakes both bodies so the change affects them at the next step.
void phRevoluteJoint::EnableMotor(bool flag) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_enableMotor = flag;
}

void phRevoluteJoint::SetMotorSpeed(float32 speed) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_motorSpeed = speed;
}

void phRevoluteJoint::SetMaxMotorTorque(float32 torque) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_maxMotorTorque = torque;
}

// Acts only on a real change, dropping the limit impulse so a stale value is not warm started.
void phRevoluteJoint::EnableLimit(bool flag) {
  if (flag != m_enableLimit) {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_enableLimit = flag;
    m_impulse.z = 0.0f;
  }
}

void phRevoluteJoint::SetLimits(float32 lower, float32 upper) {
  // Requires lower <= upper. Equal values give the equal-limits state in the solver.
  ASSERT(lower <= upper);
  if (lower != m_lowerAngle || upper != m_upperAngle) {
    m_bodyA->SetAwake(true);
    m_bodyB->SetAwake(true);
    m_impulse.z = 0.0f;
    m_lowerAngle = lower;
    m_upperAngle = upper;
  }
}
