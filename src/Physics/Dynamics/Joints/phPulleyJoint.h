/*
 * Declares the pulley definition and the joint class. The definition's Initialize converts world
 * anchors into local anchors and rope lengths, and the constructor copies them and fixes the
 * length constant. The solver then calls InitVelocityConstraints before SolveVelocityConstraints
 * and SolvePositionConstraints. The fields after the solver cache comment are filled in that first
 * call and reused by the others and by GetReactionForce.
 */
#pragma once
// Two ropes over fixed ground points: lengthA + ratio * lengthB stays
// constant.
#include "Physics/Dynamics/Joints/phJoint.h"

struct phPulleyJointDef : public phJointDef {
  phPulleyJointDef() {
    type = e_pulleyJoint;
    // Of the definitions here, only this one sets collideConnected to true.
    collideConnected = true;
  }
  void Initialize(phBody* bodyA, phBody* bodyB, const phVec2& groundAnchorA, const phVec2& groundAnchorB,
                  const phVec2& anchorA, const phVec2& anchorB, float32 ratio);

  phVec2 groundAnchorA = phVec2(-1.0f, 1.0f);
  phVec2 groundAnchorB = phVec2(1.0f, 1.0f);
  phVec2 localAnchorA = phVec2(-1.0f, 0.0f);
  phVec2 localAnchorB = phVec2(1.0f, 0.0f);
  // Zero until Initialize measures the rope lengths from the anchors.
  float32 lengthA = 0.0f;
  float32 lengthB = 0.0f;
  float32 ratio = 1.0f;
};

class phPulleyJoint : public phJoint {
 public:
  explicit phPulleyJoint(const phPulleyJointDef* def);

  phVec2 GetAnchorA() const override;
  phVec2 GetAnchorB() const override;
  phVec2 GetReactionForce(float32 inv_dt) const override;
  float32 GetReactionTorque(float32 inv_dt) const override;
  void ShiftOrigin(const phVec2& newOrigin) override;

  phVec2 GetGroundAnchorA() const { return m_groundAnchorA; }
  phVec2 GetGroundAnchorB() const { return m_groundAnchorB; }
  float32 GetLengthA() const { return m_lengthA; }
  float32 GetLengthB() const { return m_lengthB; }
  float32 GetRatio() const { return m_ratio; }
  float32 GetCurrentLengthA() const;
  float32 GetCurrentLengthB() const;

  void InitVelocityConstraints(const phSolverData& data) override;
  void SolveVelocityConstraints(const phSolverData& data) override;
  bool SolvePositionConstraints(const phSolverData& data) override;

  phVec2 m_groundAnchorA;
  phVec2 m_groundAnchorB;
  float32 m_lengthA;
  float32 m_lengthB;
  phVec2 m_localAnchorA;
  phVec2 m_localAnchorB;
  // lengthA + ratio * lengthB, fixed at construction; the position solve drives the current sum
  // back to it.
  float32 m_constant;
  float32 m_ratio;
  // Accumulated scalar impulse, carried between steps for warm starting.
  float32 m_impulse;

  // Solver cache.
  int32 m_indexA;
  int32 m_indexB;
  // Unit rope directions from ground anchor to body anchor, or zero when a rope is below the
  // minimum length.
  phVec2 m_uA;
  phVec2 m_uB;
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
