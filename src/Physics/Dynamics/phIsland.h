#pragma once
// A set of bodies joined by touching contacts and joints, solved together
// for one step (or one time-of-impact sub-step). Its arrays live in the
// world's stack allocator for the island's lifetime.
#include "Physics/Dynamics/phTimeStep.h"

class phBody;
class phContact;
class phJoint;
class phStackAllocator;
class phContactListener;
struct phContactVelocityConstraint;

class phIsland {
 public:
  phIsland(int32 bodyCapacity, int32 contactCapacity, int32 jointCapacity, phStackAllocator* allocator,
           phContactListener* listener);
  ~phIsland();
  phIsland(const phIsland&) = delete;
  phIsland& operator=(const phIsland&) = delete;

  void Clear() {
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
  }

  void Solve(const phTimeStep& step, const phVec2& gravity, bool allowSleep);
  void SolveTOI(const phTimeStep& subStep, int32 toiIndexA, int32 toiIndexB);

  void Add(phBody* body);
  void Add(phContact* contact);
  void Add(phJoint* joint);

  void Report(const phContactVelocityConstraint* constraints);

  phStackAllocator* m_allocator;
  phContactListener* m_listener;
  phBody** m_bodies;
  phContact** m_contacts;
  phJoint** m_joints;
  phPosition* m_positions;
  phVelocity* m_velocities;
  int32 m_bodyCount;
  int32 m_jointCount;
  int32 m_contactCount;
  int32 m_bodyCapacity;
  int32 m_contactCapacity;
  int32 m_jointCapacity;
};
