#pragma once
// A constraint between two bodies of one world. Every kind is one block of
// the world's block allocator holding plain data (numbers, flags, pointers
// to the world's own objects), so a byte copy of the simulation's memory
// restores it exactly. Kinds are built through the factory Create/Destroy.
#include "Physics/Dynamics/phTimeStep.h"

class phBlockAllocator;
class phBody;
class phJoint;

enum phJointType {
  e_unknownJoint,
  e_revoluteJoint,
  e_prismaticJoint,
  e_distanceJoint,
  e_pulleyJoint,
  e_mouseJoint,
  e_gearJoint,
  e_wheelJoint,
  e_weldJoint,
  e_frictionJoint,
  e_ropeJoint,
  e_motorJoint,
};

enum phLimitState { e_inactiveLimit, e_atLowerLimit, e_atUpperLimit, e_equalLimits };

// One end of a joint, threaded into that body's list of joint edges.
struct phJointEdge {
  phBody* other;
  phJoint* joint;
  phJointEdge* prev;
  phJointEdge* next;
};

// The head of every kind's definition record.
struct phJointDef {
  phJointType type = e_unknownJoint;
  void* userData = nullptr;
  phBody* bodyA = nullptr;
  phBody* bodyB = nullptr;
  // False: the two bodies never collide while the joint exists.
  bool collideConnected = false;
};

class phJoint {
 public:
  phJointType GetType() const { return m_type; }
  phBody* GetBodyA() { return m_bodyA; }
  phBody* GetBodyB() { return m_bodyB; }
  phJoint* GetNext() { return m_next; }
  const phJoint* GetNext() const { return m_next; }
  void* GetUserData() const { return m_userData; }
  void SetUserData(void* data) { m_userData = data; }
  bool GetCollideConnected() const { return m_collideConnected; }
  // Both bodies active.
  bool IsActive() const;

  virtual phVec2 GetAnchorA() const = 0;
  virtual phVec2 GetAnchorB() const = 0;
  // What the joint applied to body B over the last step, times inv_dt.
  virtual phVec2 GetReactionForce(float32 inv_dt) const = 0;
  virtual float32 GetReactionTorque(float32 inv_dt) const = 0;
  virtual void Dump() {}
  virtual void ShiftOrigin(const phVec2& newOrigin) { (void)newOrigin; }
  virtual ~phJoint() = default;

  // The kind named by def->type, in a block of the allocator; not linked.
  static phJoint* Create(const phJointDef* def, phBlockAllocator* allocator);
  static void Destroy(phJoint* joint, phBlockAllocator* allocator);

  // Solver operations, called by the island in the order of discovery.
  virtual void InitVelocityConstraints(const phSolverData& data) = 0;
  virtual void SolveVelocityConstraints(const phSolverData& data) = 0;
  // True when the remaining position error is within tolerance.
  virtual bool SolvePositionConstraints(const phSolverData& data) = 0;

 protected:
  explicit phJoint(const phJointDef* def);

 public:
  phJointType m_type;
  phJoint* m_prev;
  phJoint* m_next;
  phJointEdge m_edgeA;  // in body A's list, other = body B
  phJointEdge m_edgeB;  // in body B's list, other = body A
  phBody* m_bodyA;
  phBody* m_bodyB;
  int32 m_index;
  bool m_islandFlag;
  bool m_collideConnected;
  void* m_userData;
};
