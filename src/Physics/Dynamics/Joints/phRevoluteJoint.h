/*
 * Declares the hinge definition and the joint class. Initialize derives both local anchors from
 * one world point and records the current relative angle. The constructor copies the definition.
 * Each step the solver calls InitVelocityConstraints, which fills the cache fields and picks the
 * limit state, then SolveVelocityConstraints and SolvePositionConstraints. Setters that change the
 * motor or the limit wake both bodies.
 */
#pragma once
// Pins two bodies together at one shared anchor, leaving their relative
// rotation free, with an optional angle limit and an optional motor.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phRevoluteJointDef : public phJointDef {
  phRevoluteJointDef() { type = e_revoluteJoint; }
  // Both local anchors from one world point; the reference angle is the
  // bodies' current relative angle.
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor);

  phVec2 localAnchorA = phVec2(0.0f, 0.0f);
  phVec2 localAnchorB = phVec2(0.0f, 0.0f);
  float32 referenceAngle = 0.0f;
  bool enableLimit = false;
  // Compared against (angle B - angle A) - referenceAngle.
  float32 lowerAngle = 0.0f;
  float32 upperAngle = 0.0f;
  bool enableMotor = false;
  float32 motorSpeed = 0.0f;
  float32 maxMotorTorque = 0.0f;
};

class phRevoluteJoint : public phJoint {
 public:
  explicit phRevoluteJoint(const phRevoluteJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  float32 GetReferenceAngle() const { return m_referenceAngle; }
  float32 GetJointAngle() const;
  float32 GetJointSpeed() const;

  bool IsLimitEnabled() const { return m_enableLimit; }
  void EnableLimit(bool flag);
  float32 GetLowerLimit() const { return m_lowerAngle; }
  float32 GetUpperLimit() const { return m_upperAngle; }
  void SetLimits(float32 lower, float32 upper);
  phLimitState GetLimitState() const { return m_limitState; }

  bool IsMotorEnabled() const { return m_enableMotor; }
  void EnableMotor(bool flag);
  void SetMotorSpeed(float32 speed);
  float32 GetMotorSpeed() const { return m_motorSpeed; }
  void SetMaxMotorTorque(float32 torque);
  float32 GetMaxMotorTorque() const { return m_maxMotorTorque; }
  // Converts the accumulated motor impulse to torque by scaling with the inverse time step.
  float32 GetMotorTorque(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  // x and y are the point impulse; z is the limit impulse.
  phVec3 m_impulse;
  float32 m_motorImpulse;
  bool m_enableMotor;
  float32 m_maxMotorTorque;
  float32 m_motorSpeed;
  bool m_enableLimit;
  float32 m_referenceAngle;
  float32 m_lowerAngle;
  float32 m_upperAngle;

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
  // Holds K itself, not its inverse; the velocity solve calls Solve33 or Solve22 on it.
  phMat33 m_mass;
  // 1 / (iA + iB), or 0 when both bodies have fixed rotation.
  float32 m_motorMass;
  // Set in InitVelocityConstraints and read by both solve methods.
  phLimitState m_limitState;
};
