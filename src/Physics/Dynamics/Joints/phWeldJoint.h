/*
 * Declares the weld joint's definition and its joint class. The definition defaults to zero
 * anchors, a zero reference angle and a zero frequency, which gives a fully rigid weld. The solver
 * cache is filled by InitVelocityConstraints. Frequency and damping setters only store values.
 */
#pragma once
// Glues two bodies together; with a frequency the angular row is soft.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phWeldJointDef : public phJointDef {
  phWeldJointDef() { type = e_weldJoint; }
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& anchor);

  phVec2 localAnchorA = phVec2(0.0f, 0.0f);
  phVec2 localAnchorB = phVec2(0.0f, 0.0f);
  float32 referenceAngle = 0.0f;
  // 0 keeps the angle rigid; a positive value turns the angular row into a spring.
  float32 frequencyHz = 0.0f;
  float32 dampingRatio = 0.0f;
};

class phWeldJoint : public phJoint {
 public:
  explicit phWeldJoint(const phWeldJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;

  const phVec2& GetLocalAnchorA() const { return m_localAnchorA; }
  const phVec2& GetLocalAnchorB() const { return m_localAnchorB; }
  float32 GetReferenceAngle() const { return m_referenceAngle; }
  void SetFrequency(float32 hz) { m_frequencyHz = hz; }
  float32 GetFrequency() const { return m_frequencyHz; }
  void SetDampingRatio(float32 ratio) { m_dampingRatio = ratio; }
  float32 GetDampingRatio() const { return m_dampingRatio; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  float32 m_frequencyHz;
  float32 m_dampingRatio;
  float32 m_bias;

  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  float32 m_referenceAngle;
  float32 m_gamma;
  // x and y are the accumulated linear impulse, z the accumulated angular impulse.
  phVec3 m_impulse;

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
  // In the soft case it holds an inverted 2x2 block plus ez.z; otherwise it holds the full 3x3
  // inverse.
  phMat33 m_mass;
};
