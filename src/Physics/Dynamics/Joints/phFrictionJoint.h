/*
 * Declares the friction joint's definition and class. Initialize fills the definition from one
 * world anchor and the constructor copies it. The solver-cache fields are rewritten by
 * InitVelocityConstraints every step before SolveVelocityConstraints reads them. m_linearImpulse
 * and m_angularImpulse persist between steps for warm starting.
 */
#pragma once
// Top-down friction: resists the relative motion of two bodies up to a
// maximum force and torque.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phFrictionJointDef : public phJointDef {
  phFrictionJointDef() { type = e_frictionJoint; }
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor);

  phVec2 localAnchorA = phVec2(0.0f, 0.0f);
  phVec2 localAnchorB = phVec2(0.0f, 0.0f);
  // With zero defaults the joint applies no friction until limits are set.
  float32 maxForce = 0.0f;
  float32 maxTorque = 0.0f;
};

class phFrictionJoint : public phJoint {
 public:
  explicit phFrictionJoint(const phFrictionJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  // The reactions are the accumulated impulses scaled by inv_dt.
  phVec2 GetReactionForce(float32 inv_dt) const override { return inv_dt * m_linearImpulse; }
  float32 GetReactionTorque(float32 inv_dt) const override { return inv_dt * m_angularImpulse; }

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  void SetMaxForce(float32 force);
  float32 GetMaxForce() const { return m_maxForce; }
  void SetMaxTorque(float32 torque);
  float32 GetMaxTorque() const { return m_maxTorque; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  phVec2 m_linearImpulse;
  float32 m_angularImpulse;
  float32 m_maxForce;
  float32 m_maxTorque;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  phVec2 m_rA;
  phVec2 m_rB;
  phVec2 m_localCenterA;
  phVec2 m_localCenterB;
  float32 m_invMassA;
  float32 m_invMassB;
  float32 m_invIA;
  float32 m_invIB;
  // Inverse of the point rows' K, rebuilt each step.
  phMat22 m_linearMass;
  // Reciprocal of iA + iB, or 0 when both are zero.
  float32 m_angularMass;
};

// The point rows' mass matrix for lever arms rA, rB (shared with the motor
// joint).
phMat22 phLinearMassMatrix(const phVec2& rA, const phVec2& rB, float32 mA, float32 mB, float32 iA, float32 iB);
