/*
 * Declares the definition record and the joint class for the sliding joint. A phPrismaticJointDef
 * is filled directly or through Initialize, then passed to the phPrismaticJoint constructor. The
 * joint answers anchor, translation, speed and reaction queries, and it has setters for the limit
 * and the motor. The solver drives it through InitVelocityConstraints, SolveVelocityConstraints
 * and SolvePositionConstraints. The fields after the solver cache comment are working values that
 * these three methods share.
 */
#pragma once
// Lets body B slide along an axis fixed in body A with the relative
// rotation locked; optional translation limits and a linear motor.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phPrismaticJointDef : public phJointDef {
  phPrismaticJointDef() { type = e_prismaticJoint; }
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor, const phVec2& axis);

  phVec2 localAnchorA = phVec2(0.0f, 0.0f);
  phVec2 localAnchorB = phVec2(0.0f, 0.0f);
  // The default axis is body A's local x axis, given as the unit vector (1, 0).
  phVec2 localAxisA = phVec2(1.0f, 0.0f);
  // The relative angle at which the locked rotation counts as zero error.
  float32 referenceAngle = 0.0f;
  bool enableLimit = false;
  float32 lowerTranslation = 0.0f;
  float32 upperTranslation = 0.0f;
  bool enableMotor = false;
  float32 maxMotorForce = 0.0f;
  float32 motorSpeed = 0.0f;
};

class phPrismaticJoint : public phJoint {
 public:
  explicit phPrismaticJoint(const phPrismaticJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  const phVec2& GetLocalAxisA() const { return m_localXAxisA; }
  float32 GetReferenceAngle() const { return m_referenceAngle; }
  float32 GetJointTranslation() const;
  float32 GetJointSpeed() const;

  bool IsLimitEnabled() const { return m_enableLimit; }
  void EnableLimit(bool flag);
  float32 GetLowerLimit() const { return m_lowerTranslation; }
  float32 GetUpperLimit() const { return m_upperTranslation; }
  void SetLimits(float32 lower, float32 upper);
  phLimitState GetLimitState() const { return m_limitState; }

  bool IsMotorEnabled() const { return m_enableMotor; }
  void EnableMotor(bool flag);
  void SetMotorSpeed(float32 speed);
  float32 GetMotorSpeed() const { return m_motorSpeed; }
  void SetMaxMotorForce(float32 force);
  float32 GetMaxMotorForce() const { return m_maxMotorForce; }
  // Converts the stored impulse to a force by scaling with the inverse time step. For example, an
  // impulse of 0.5 at inv_dt 60 gives 30.
  float32 GetMotorForce(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  phVec2 m_localXAxisA;
  phVec2 m_localYAxisA;
  float32 m_referenceAngle;
  // Only x and y are named axes on A; everything else is expressed in body-local coordinates so it
  // follows the bodies.
  phVec3 m_impulse;  // perpendicular, angle, axial (limit)
  float32 m_motorImpulse;
  float32 m_lowerTranslation;
  float32 m_upperTranslation;
  float32 m_maxMotorForce;
  float32 m_motorSpeed;
  bool m_enableLimit;
  bool m_enableMotor;
  phLimitState m_limitState;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  phVec2 m_localCenterA;
  phVec2 m_localCenterB;
  float32 m_invMassA;
  float32 m_invMassB;
  float32 m_invIA;
  float32 m_invIB;
  phVec2 m_axis, m_perp;
  float32 m_s1, m_s2;
  float32 m_a1, m_a2;
  // The 3x3 matrix cached for the solve, one row per component of m_impulse.
  phMat33 m_K;
  float32 m_motorMass;
};
