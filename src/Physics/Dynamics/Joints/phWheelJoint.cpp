// Velocity rows in this order: spring along the axis, motor, point to line.
#include "Physics/Dynamics/Joints/phWheelJoint.h"

#include "Physics/Dynamics/phBody.h"

// The anchor is stored per body in local coordinates and the axis in A's frame; the axis is not
// normalized here.
void phWheelJointDef::Initialize(phBody* bA, phBody* bB, const phVec2& anchor, const phVec2& axis) {
  bodyA = bA;
  bodyB = bB;
  localAnchorA = bodyA->GetLocalPoint(anchor);
  localAnchorB = bodyB->GetLocalPoint(anchor);
  localAxisA = bodyA->GetLocalVector(axis);
}

phWheelJoint::phWheelJoint(const phWheelJointDef* def) : phJoint(def) {
  m_localAnchorA = def->localAnchorA;
  m_localAnchorB = def->localAnchorB;
  m_localXAxisA = def->localAxisA;
  m_localYAxisA = phCross(1.0f, m_localXAxisA);

  m_mass = 0.0f;
  m_impulse = 0.0f;
  m_motorMass = 0.0f;
  m_motorImpulse = 0.0f;
  m_springMass = 0.0f;
  m_springImpulse = 0.0f;

  m_maxMotorTorque = def->maxMotorTorque;
  m_motorSpeed = def->motorSpeed;
  m_enableMotor = def->enableMotor;

  m_frequencyHz = def->frequencyHz;
  m_dampingRatio = def->dampingRatio;

  m_bias = 0.0f;
  m_gamma = 0.0f;

  m_ax.SetZero();
  m_ay.SetZero();
  m_sAx = 0.0f;
  m_sBx = 0.0f;
  m_sAy = 0.0f;
  m_sBy = 0.0f;
}

// Sets up three rows along A's axes: the spring along x, the motor on relative spin, and the
// point-to-line row along y. d runs from anchor A to anchor B.
void phWheelJoint::InitVelocityConstraints(const phSolverData& data) {
  m_indexA = m_bodyA->m_islandIndex;
  m_indexB = m_bodyB->m_islandIndex;
  m_localCenterA = m_bodyA->m_sweep.localCenter;
  m_localCenterB = m_bodyB->m_sweep.localCenter;
  m_invMassA = m_bodyA->m_invMass;
  m_invMassB = m_bodyB->m_invMass;
  m_invIA = m_bodyA->m_invI;
  m_invIB = m_bodyB->m_invI;

  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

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
  phVec2 d = ((cB + rB) - cA) - rA;

  // Point to line.
  m_ay = phMul(qA, m_localYAxisA);
  // The lever arm for A is d + rA, the arm to anchor B's point, so sliding along the line is
  // accounted for.
  m_sAy = phCross(d + rA, m_ay);
  m_sBy = phCross(rB, m_ay);
  m_mass = mA + mB + iA * m_sAy * m_sAy + iB * m_sBy * m_sBy;
  // The mass stays 0 when nothing can move, so the row then applies nothing.
  if (m_mass > 0.0f) m_mass = 1.0f / m_mass;

  // Spring.
  m_springMass = 0.0f;
  m_bias = 0.0f;
  m_gamma = 0.0f;
  // With no frequency, springMass, bias and gamma stay 0 and m_ax is not refreshed; the spring row
  // then yields zero impulse.
  if (m_frequencyHz > 0.0f) {
    m_ax = phMul(qA, m_localXAxisA);
    m_sAx = phCross(d + rA, m_ax);
    m_sBx = phCross(rB, m_ax);

    float32 invMass = mA + mB + iA * m_sAx * m_sAx + iB * m_sBx * m_sBx;
    if (invMass > 0.0f) {
      m_springMass = 1.0f / invMass;

      // C is anchor B's offset along the axis; the bias drives it toward 0. Example: 1 Hz, damping
      // 0 and h = 1/60 give a bias of C/h.
      float32 C = phDot(d, m_ax);
      float32 omega = 2.0f * ph_pi * m_frequencyHz;
      float32 damp = 2.0f * m_springMass * m_dampingRatio * omega;
      float32 k = m_springMass * omega * omega;

      float32 h = data.step.dt;
      m_gamma = h * (damp + h * k);
      if (m_gamma > 0.0f) m_gamma = 1.0f / m_gamma;
      m_bias = C * h * k * m_gamma;

      // The inverse mass is softened to 1/(invMass + gamma).
      m_springMass = invMass + m_gamma;
      if (m_springMass > 0.0f) m_springMass = 1.0f / m_springMass;
    }
  }
  // Clears a stale spring impulse so the warm start and the reaction force do not use it.
  if (m_springMass == 0.0f) m_springImpulse = 0.0f;

  // Rotational motor.
  if (m_enableMotor) {
    // The motor acts only on rotation, so only inverse inertias count.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f) m_motorMass = 1.0f / m_motorMass;
  } else {
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
  }

  // All three accumulated impulses are scaled by the step ratio and applied together.
  if (data.step.warmStarting) {
    m_impulse *= data.step.dtRatio;
    m_springImpulse *= data.step.dtRatio;
    m_motorImpulse *= data.step.dtRatio;

    phVec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
    float32 LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
    float32 LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;

    vA -= m_invMassA * P;
    wA -= m_invIA * LA;
    vB += m_invMassB * P;
    wB += m_invIB * LB;
  } else {
    m_impulse = 0.0f;
    m_springImpulse = 0.0f;
    m_motorImpulse = 0.0f;
  }

  data.velocities[m_indexA].v = vA;
  data.velocities[m_indexA].w = wA;
  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phWheelJoint::SolveVelocityConstraints(const phSolverData& data) {
  float32 mA = m_invMassA, mB = m_invMassB;
  float32 iA = m_invIA, iB = m_invIB;

  phVec2 vA = data.velocities[m_indexA].v;
  float32 wA = data.velocities[m_indexA].w;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  // Spring.
  {
    // Spring row, solved first each iteration.
    float32 Cdot = phDot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
    float32 impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
    m_springImpulse += impulse;

    phVec2 P = impulse * m_ax;
    float32 LA = impulse * m_sAx;
    float32 LB = impulse * m_sBx;

    vA -= mA * P;
    wA -= iA * LA;
    vB += mB * P;
    wB += iB * LB;
  }

  // Rotational motor.
  {
    float32 Cdot = wB - wA - m_motorSpeed;
    float32 impulse = -m_motorMass * Cdot;

    float32 oldImpulse = m_motorImpulse;
    // Example: dt 1/60 and a max torque of 60 cap the accumulated impulse at ±1. A disabled motor
    // has mass 0 and an impulse that stays 0.
    float32 maxImpulse = data.step.dt * m_maxMotorTorque;
    m_motorImpulse = phClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
    impulse = m_motorImpulse - oldImpulse;

    wA -= iA * impulse;
    wB += iB * impulse;
  }

  // Point to line.
  {
    // The point-to-line row is solved last and unclamped, so it has the final say on the
    // velocities.
    float32 Cdot = phDot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
    float32 impulse = -m_mass * Cdot;
    m_impulse += impulse;

    phVec2 P = impulse * m_ay;
    float32 LA = impulse * m_sAy;
    float32 LB = impulse * m_sBy;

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

// Corrects only the offset perpendicular to the axis; the spring and motor make no position
// correction. Example: k = 2 and C = 0.1 give an impulse of -0.05.
bool phWheelJoint::SolvePositionConstraints(const phSolverData& data) {
  phVec2 cA = data.positions[m_indexA].c;
  float32 aA = data.positions[m_indexA].a;
  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;

  phRot qA(aA), qB(aB);

  phVec2 rA = phMul(qA, m_localAnchorA - m_localCenterA);
  phVec2 rB = phMul(qB, m_localAnchorB - m_localCenterB);
  phVec2 d = ((cB - cA) + rB) - rA;

  phVec2 ay = phMul(qA, m_localYAxisA);

  float32 sAy = phCross(d + rA, ay);
  float32 sBy = phCross(rB, ay);

  float32 C = phDot(d, ay);

  float32 k = m_invMassA + m_invMassB + m_invIA * sAy * sAy + m_invIB * sBy * sBy;

  float32 impulse;
  if (k != 0.0f) {
    impulse = -C / k;
  } else {
    impulse = 0.0f;
  }

  phVec2 P = impulse * ay;
  float32 LA = impulse * sAy;
  float32 LB = impulse * sBy;

  cA -= m_invMassA * P;
  aA -= m_invIA * LA;
  cB += m_invMassB * P;
  aB += m_invIB * LB;

  data.positions[m_indexA].c = cA;
  data.positions[m_indexA].a = aA;
  data.positions[m_indexB].c = cB;
  data.positions[m_indexB].a = aB;

  // Judged on the offset before this correction.
  return phAbs(C) <= ph_linearSlop;
}

phVec2 phWheelJoint::GetAnchorA() const { return m_bodyA->GetWorldPoint(m_localAnchorA); }

phVec2 phWheelJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }

phVec2 phWheelJoint::GetReactionForce(float32 inv_dt) const {
  return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}

float32 phWheelJoint::GetReactionTorque(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

// The anchor separation is projected on the world axis; a non-unit axis scales the result.
float32 phWheelJoint::GetJointTranslation() const {
  phVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
  phVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
  phVec2 d = pB - pA;
  phVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
  return phDot(d, axis);
}

// This is the same relative spin that the motor row drives toward m_motorSpeed.
float32 phWheelJoint::GetJointSpeed() const { return m_bodyB->m_angularVelocity - m_bodyA->m_angularVelocity; }

// Each motor setter wakes both bodies before storing the value.
void phWheelJoint::EnableMotor(bool flag) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_enableMotor = flag;
}

void phWheelJoint::SetMotorSpeed(float32 speed) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_motorSpeed = speed;
}

void phWheelJoint::SetMaxMotorTorque(float32 torque) {
  m_bodyA->SetAwake(true);
  m_bodyB->SetAwake(true);
  m_maxMotorTorque = torque;
}
