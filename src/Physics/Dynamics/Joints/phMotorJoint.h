/*
 * Declares the motor joint and its definition. The definition carries the target offsets, caps and
 * correction factor, which the joint copies. The joint keeps accumulated impulses between steps,
 * plus a per-step solver cache that InitVelocityConstraints fills and the velocity solve reads.
 */
#pragma once
// Drives body B towards a linear and angular offset relative to body A,
// with a capped force and torque.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phMotorJointDef : public phJointDef {
  phMotorJointDef() { type = e_motorJoint; }
  // The offsets are the bodies' current relative placement.
  void Initialize(phBody* bodyA, phBody* bodyB);

  phVec2 linearOffset = phVec2(0.0f, 0.0f);  // in body A's frame
  float32 angularOffset = 0.0f;
  float32 maxForce = 1.0f;
  float32 maxTorque = 1.0f;
  // The share of the measured error turned into corrective velocity in one step: the bias is
  // correctionFactor*error/dt, so 0.3 aims to remove 30% of the error per step.
  float32 correctionFactor = 0.3f;
};

class phMotorJoint : public phJoint {
 public:
  explicit phMotorJoint(const phMotorJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  // The accumulated linear impulse is applied to B and its negative to A; dividing by the step
  // length gives the average force.
  phVec2 GetReactionForce(float32 inv_dt) const override { return inv_dt * m_linearImpulse; }
  float32 GetReactionTorque(float32 inv_dt) const override { return inv_dt * m_angularImpulse; }

  void SetLinearOffset(const phVec2& linearOffset);
  const phVec2& GetLinearOffset() const { return m_linearOffset; }
  void SetAngularOffset(float32 angularOffset);
  float32 GetAngularOffset() const { return m_angularOffset; }
  void SetMaxForce(float32 force);
  float32 GetMaxForce() const { return m_maxForce; }
  void SetMaxTorque(float32 torque);
  float32 GetMaxTorque() const { return m_maxTorque; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_linearOffset;
  float32 m_angularOffset;
  // Kept across steps for warm starting, and scaled by dtRatio in InitVelocityConstraints.
  phVec2 m_linearImpulse;
  float32 m_angularImpulse;
  float32 m_maxForce;
  float32 m_maxTorque;
  float32 m_correctionFactor;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  phVec2 m_rA;
  phVec2 m_rB;
  phVec2 m_localCenterA;
  phVec2 m_localCenterB;
  phVec2 m_linearError;
  float32 m_angularError;
  float32 m_invMassA;
  float32 m_invMassB;
  float32 m_invIA;
  float32 m_invIB;
  // The inverse of the linear effective mass, valid only for the step whose positions produced it.
  phMat22 m_linearMass;
  float32 m_angularMass;
};
