/*
 * Solves a soft point constraint that acts on body B alone. InitVelocityConstraints turns
 * frequency and damping ratio into a softness gamma and a bias factor beta, from B's mass and the
 * step length. It then precomputes the 2x2 effective mass and the biased error, and warm-starts.
 * Each SolveVelocityConstraints iteration pushes the anchor's velocity towards the target, with
 * the total impulse capped at dt*maxForce. Body A's state is never read or written, and the
 * position pass does nothing.
 */
#include "Physics/Dynamics/Joints/phMouseJoint.h"

#include "Physics/Dynamics/phBody.h"
#include "core/assert.h"

phMouseJoint::phMouseJoint(const phMouseJointDef* def) : phJoint(def) {
  ASSERT(def->target.IsValid());
  ASSERT(phIsValid(def->maxForce) && def->maxForce >= 0.0f);
  ASSERT(phIsValid(def->frequencyHz) && def->frequencyHz >= 0.0f);
  ASSERT(phIsValid(def->dampingRatio) && def->dampingRatio >= 0.0f);

  m_targetA = def->target;
  // The anchor is B's body point lying under the target at creation, so the drag starts with zero
  // error.
  m_localAnchorB = phMulT(m_bodyB->GetTransform(), m_targetA);

  m_maxForce = def->maxForce;
  m_impulse.SetZero();

  m_frequencyHz = def->frequencyHz;
  m_dampingRatio = def->dampingRatio;

  m_beta = 0.0f;
  m_gamma = 0.0f;
}

void phMouseJoint::SetTarget(const phVec2& target) {
  m_bodyB->SetAwake(true);
  m_targetA = target;
}

void phMouseJoint::InitVelocityConstraints(const phSolverData& data) {
  m_indexB = m_bodyB->m_islandIndex;
  m_localCenterB = m_bodyB->m_sweep.localCenter;
  m_invMassB = m_bodyB->m_invMass;
  m_invIB = m_bodyB->m_invI;

  phVec2 cB = data.positions[m_indexB].c;
  float32 aB = data.positions[m_indexB].a;
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phRot qB(aB);

  float32 mass = m_bodyB->GetMass();

  float32 omega = 2.0f * ph_pi * m_frequencyHz;
  // Stiffness and damping follow a mass-spring model. Example: mass 1, 5 Hz and ratio 0.7 give
  // omega ≈ 31.4, k ≈ 987 and d ≈ 44.
  float32 d = 2.0f * mass * m_dampingRatio * omega;
  float32 k = mass * (omega * omega);

  // The soft constraint needs some damping or stiffness.
  float32 h = data.step.dt;
  // Requires the combined damping and stiffness to exceed a small positive threshold, which a body
  // with zero mass or a zero frequency fails.
  ASSERT(d + h * k > 1.19209289550781250000e-7F);
  m_gamma = h * (d + h * k);
  if (m_gamma != 0.0f) m_gamma = 1.0f / m_gamma;
  m_beta = h * k * m_gamma;

  m_rB = phMul(qB, m_localAnchorB - m_localCenterB);

  phMat22 K;
  // Adding gamma to the diagonal is what softens the constraint; with gamma 0 the matrix would be
  // the rigid point mass.
  K.ex.x = m_invMassB + m_invIB * m_rB.y * m_rB.y + m_gamma;
  K.ex.y = -m_invIB * m_rB.x * m_rB.y;
  K.ey.x = K.ex.y;
  K.ey.y = m_invMassB + m_invIB * m_rB.x * m_rB.x + m_gamma;

  m_mass = K.GetInverse();

  // The position error, scaled by beta, becomes a velocity bias that every iteration adds to the
  // point's velocity.
  m_C = (cB + m_rB) - m_targetA;
  m_C *= m_beta;

  // A little rotational damping.
  wB *= 0.98f;

  if (data.step.warmStarting) {
    m_impulse *= data.step.dtRatio;
    vB += m_invMassB * m_impulse;
    wB += m_invIB * phCross(m_rB, m_impulse);
  } else {
    m_impulse.SetZero();
  }

  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

void phMouseJoint::SolveVelocityConstraints(const phSolverData& data) {
  phVec2 vB = data.velocities[m_indexB].v;
  float32 wB = data.velocities[m_indexB].w;

  phVec2 Cdot = vB + phCross(wB, m_rB);
  phVec2 impulse = phMul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));

  phVec2 oldImpulse = m_impulse;
  m_impulse += impulse;
  float32 maxImpulse = data.step.dt * m_maxForce;
  // Caps the accumulated impulse length at dt*maxForce. With maxForce at its default of 0, the
  // joint applies no impulse at all.
  if (m_impulse.LengthSquared() > maxImpulse * maxImpulse) m_impulse *= maxImpulse / m_impulse.Length();
  impulse = m_impulse - oldImpulse;

  vB += m_invMassB * impulse;
  wB += m_invIB * phCross(m_rB, impulse);

  data.velocities[m_indexB].v = vB;
  data.velocities[m_indexB].w = wB;
}

bool phMouseJoint::SolvePositionConstraints(const phSolverData& data) {
  (void)data;
  return true;
}

phVec2 phMouseJoint::GetAnchorB() const { return m_bodyB->GetWorldPoint(m_localAnchorB); }
