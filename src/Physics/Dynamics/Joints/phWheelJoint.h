/*
 * Declares the wheel joint's definition and joint. The definition defaults to an x axis of (1, 0),
 * a 2 Hz spring with damping 0.7 and the motor off. Spring setters only store values;
 * InitVelocityConstraints reads them. Motor setters are defined out of line and wake both bodies.
 * GetMotorTorque returns the same value as GetReactionTorque. The solver cache fields hold axes,
 * lever-arm terms and row masses filled each step by InitVelocityConstraints.
 */
#pragma once
// A point of body B on a line through body A's axis, with a soft spring
// along the axis and a motor on the rotation.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phWheelJointDef : public phJointDef {
  phWheelJointDef() { type = e_wheelJoint; }
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor, const phVec2& axis);

  phVec2 localAnchorA = phVec2(0.0f, 0.0f);
  phVec2 localAnchorB = phVec2(0.0f, 0.0f);
  phVec2 localAxisA = phVec2(1.0f, 0.0f);
  bool enableMotor = false;
  float32 maxMotorTorque = 0.0f;
  float32 motorSpeed = 0.0f;
  float32 frequencyHz = 2.0f;
  float32 dampingRatio = 0.7f;
};

class phWheelJoint : public phJoint {
 public:
  explicit phWheelJoint(const phWheelJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  const phVec2& GetLocalAxisA() const { return m_localXAxisA; }
  float32 GetJointTranslation() const;
  float32 GetJointSpeed() const;

  bool IsMotorEnabled() const { return m_enableMotor; }
  void EnableMotor(bool flag);
  void SetMotorSpeed(float32 speed);
  float32 GetMotorSpeed() const { return m_motorSpeed; }
  void SetMaxMotorTorque(float32 torque);
  float32 GetMaxMotorTorque() const { return m_maxMotorTorque; }
  float32 GetMotorTorque(float32 inv_dt) const { return inv_dt * m_motorImpulse; }

  void SetSpringFrequencyHz(float32 hz) { m_frequencyHz = hz; }
  float32 GetSpringFrequencyHz() const { return m_frequencyHz; }
  void SetSpringDampingRatio(float32 ratio) { m_dampingRatio = ratio; }
  float32 GetSpringDampingRatio() const { return m_dampingRatio; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  float32 m_frequencyHz;
  float32 m_dampingRatio;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  phVec2 m_localXAxisA;
  // Perpendicular to the x axis; the point-to-line row acts along it.
  phVec2 m_localYAxisA;

  // Accumulated impulse of the point-to-line row.
  float32 m_impulse;
  float32 m_motorImpulse;
  float32 m_springImpulse;

  float32 m_maxMotorTorque;
  float32 m_motorSpeed;
  bool m_enableMotor;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  phVec2 m_localCenterA;
  phVec2 m_localCenterB;
  float32 m_invMassA;
  float32 m_invMassB;
  float32 m_invIA;
  float32 m_invIB;

  // World axes from A's frame; m_ax is refreshed only while the spring is active.
  phVec2 m_ax, m_ay;
  // Angular Jacobian terms, the lever arms crossed with the axis, for A and B.
  float32 m_sAx, m_sBx;
  float32 m_sAy, m_sBy;

  float32 m_mass;
  float32 m_motorMass;
  // 0 while the spring is inactive, which makes the spring row apply nothing.
  float32 m_springMass;

  float32 m_bias;
  // Softness and bias of the spring row; both are 0 when the frequency is not positive.
  float32 m_gamma;
};
