#pragma once
// Holds two anchor points at a rest length, rigidly or, with a frequency,
// as an undamped or damped spring (then without position correction).
#include "Physics/Dynamics/Joints/phJoint.h"

struct phDistanceJointDef : public phJointDef {
  phDistanceJointDef() { type = e_distanceJoint; }
  // Local anchors of the two world points; the length is their distance.
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchorA, const phVec2& anchorB);

  phVec2 localAnchorA = phVec2(0.0f, 0.0f);
  phVec2 localAnchorB = phVec2(0.0f, 0.0f);
  float32 length = 1.0f;
  float32 frequencyHz = 0.0f;  // 0 makes the joint rigid
  float32 dampingRatio = 0.0f;
};

class phDistanceJoint : public phJoint {
 public:
  explicit phDistanceJoint(const phDistanceJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  float32 GetLength() const { return m_length; }
  float32 GetFrequency() const { return m_frequencyHz; }
  float32 GetDampingRatio() const { return m_dampingRatio; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  float32 m_frequencyHz;
  float32 m_dampingRatio;
  float32 m_bias;
  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  float32 m_gamma;
  float32 m_impulse;
  float32 m_length;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  phVec2 m_u;
  phVec2 m_rA;
  phVec2 m_rB;
  phVec2 m_localCenterA;
  phVec2 m_localCenterB;
  float32 m_invMassA;
  float32 m_invMassB;
  float32 m_invIA;
  float32 m_invIB;
  float32 m_mass;
};
