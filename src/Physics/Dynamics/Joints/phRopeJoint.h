#pragma once
// Keeps the distance of two anchor points at or below a maximum length. It
// only pulls: its accumulated impulse never becomes positive.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phRopeJointDef : public phJointDef {
  phRopeJointDef() { type = e_ropeJoint; }

  phVec2 localAnchorA = phVec2(-1.0f, 0.0f);
  phVec2 localAnchorB = phVec2(1.0f, 0.0f);
  float32 maxLength = 0.0f;
};

class phRopeJoint : public phJoint {
 public:
  explicit phRopeJoint(const phRopeJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  float32 GetMaxLength() const { return m_maxLength; }
  phLimitState GetLimitState() const { return m_state; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  float32 m_maxLength;
  float32 m_length;  // anchor distance at the start of the step
  float32 m_impulse;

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
  phLimitState m_state;
};
