#pragma once
// Couples two revolute or prismatic joints: coordinateA + ratio *
// coordinateB stays constant. Its own bodies A and B are the second bodies
// of the two joints; C and D are their first bodies.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phGearJointDef : public phJointDef {
  phGearJointDef() { type = e_gearJoint; }

  phJoint* joint1 = nullptr;
  phJoint* joint2 = nullptr;
  float32 ratio = 1.0f;
};

class phGearJoint : public phJoint {
 public:
  explicit phGearJoint(const phGearJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  phJoint* GetJoint1() { return m_joint1; }
  phJoint* GetJoint2() { return m_joint2; }
  void SetRatio(float32 ratio);
  float32 GetRatio() const { return m_ratio; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phJoint* m_joint1;
  phJoint* m_joint2;
  phJointType m_typeA;
  phJointType m_typeB;
  phBody* m_bodyC;
  phBody* m_bodyD;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  phVec2 m_localAnchorC;
  phVec2 m_localAnchorD;
  phVec2 m_localAxisC;
  phVec2 m_localAxisD;
  float32 m_referenceAngleA;
  float32 m_referenceAngleB;
  float32 m_constant;
  float32 m_ratio;
  float32 m_impulse;

  // Solver cache.
  int32 m_indexA, m_indexB, m_indexC, m_indexD;
  phVec2 m_lcA, m_lcB, m_lcC, m_lcD;
  float32 m_mA, m_mB, m_mC, m_mD;
  float32 m_iA, m_iB, m_iC, m_iD;
  phVec2 m_JvAC, m_JvBD;
  float32 m_JwA, m_JwB, m_JwC, m_JwD;
  float32 m_mass;
};
