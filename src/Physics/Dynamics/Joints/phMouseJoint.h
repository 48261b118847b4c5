/*
 * Declares the mouse joint and its definition. The target, force cap, frequency and damping ratio
 * are copied at construction and can be changed later through setters. The solver cache holds
 * per-step values that InitVelocityConstraints fills.
 */
#pragma once
// Drives a point of body B towards a world target with a soft spring whose
// force is capped; body A is only a reference.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phMouseJointDef : public phJointDef {
  phMouseJointDef() { type = e_mouseJoint; }

  phVec2 target = phVec2(0.0f, 0.0f);
  // Defaults to 0, which caps the impulse at zero, so a working joint needs a positive value.
  float32 maxForce = 0.0f;
  float32 frequencyHz = 5.0f;
  float32 dampingRatio = 0.7f;
};

class phMouseJoint : public phJoint {
 public:
  explicit phMouseJoint(const phMouseJointDef* def);

  // Anchor A is the world target itself, not a point on body A.
  phVec2 GetAnchorA() const override { return m_targetA; }
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override { return inv_dt * m_impulse; }
  float32 GetReactionTorque(float32 inv_dt) const override { return inv_dt * 0.0f; }
  // The target is stored in world coordinates, so it must move when the world origin shifts.
  void ShiftOrigin(const phVec2& newOrigin) override { m_targetA -= newOrigin; }

  void SetTarget(const phVec2& target);
  const phVec2& GetTarget() const { return m_targetA; }
  void SetMaxForce(float32 force) { m_maxForce = force; }
  float32 GetMaxForce() const { return m_maxForce; }
  void SetFrequency(float32 hz) { m_frequencyHz = hz; }
  float32 GetFrequency() const { return m_frequencyHz; }
  void SetDampingRatio(float32 ratio) { m_dampingRatio = ratio; }
  float32 GetDampingRatio() const { return m_dampingRatio; }

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_localAnchorB;
  phVec2 m_targetA;
  float32 m_frequencyHz;
  float32 m_dampingRatio;
  // Recomputed every step from frequency, damping ratio, B's mass and dt.
  float32 m_beta;
  phVec2 m_impulse;
  float32 m_maxForce;
  float32 m_gamma;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  phVec2 m_rB;
  phVec2 m_localCenterB;
  float32 m_invMassB;
  float32 m_invIB;
  phMat22 m_mass;
  phVec2 m_C;
};
