#pragma once
// One simulation's engine: the allocators, the contact manager with its
// broad phase, and the lists of bodies and joints. Step advances everything
// by one time step: contacts, islands, then time-of-impact sub-steps so that
// fast bodies do not tunnel through thin ones.
#include "Physics/Common/phBlockAllocator.h"
#include "Physics/Common/phStackAllocator.h"
#include "Physics/Dynamics/phContactManager.h"
#include "Physics/Dynamics/phTimeStep.h"
#include "Physics/Dynamics/phWorldCallbacks.h"

struct phAABB;
struct phBodyDef;
struct phJointDef;
class phBody;
class phDraw;
class phFixture;
struct phColor;
class phJoint;

class phWorld {
 public:
  enum { e_newFixture = 0x0001, e_locked = 0x0002, e_clearForces = 0x0004 };

  explicit phWorld(const phVec2& gravity);
  ~phWorld();
  phWorld(const phWorld&) = delete;
  phWorld& operator=(const phWorld&) = delete;

  void SetDestructionListener(phDestructionListener* listener) { m_destructionListener = listener; }
  void SetContactFilter(phContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
  void SetContactListener(phContactListener* listener) { m_contactManager.m_contactListener = listener; }
  void SetDebugDraw(phDraw* debugDraw) { m_debugDraw = debugDraw; }

  phBody* CreateBody(const phBodyDef* def);
  // Destroys the body's joints, contacts and fixtures with it.
  void DestroyBody(phBody* body);
  phJoint* CreateJoint(const phJointDef* def);
  void DestroyJoint(phJoint* joint);

  void Step(float32 timeStep, int32 velocityIterations, int32 positionIterations);
  void ClearForces();

  void QueryAABB(phQueryCallback* callback, const phAABB& aabb) const;
  void RayCast(phRayCastCallback* callback, const phVec2& point1, const phVec2& point2) const;

  phBody* GetBodyList() { return m_bodyList; }
  const phBody* GetBodyList() const { return m_bodyList; }
  phJoint* GetJointList() { return m_jointList; }
  const phJoint* GetJointList() const { return m_jointList; }
  phContact* GetContactList() { return m_contactManager.m_contactList; }
  const phContact* GetContactList() const { return m_contactManager.m_contactList; }
  int32 GetBodyCount() const { return m_bodyCount; }
  int32 GetJointCount() const { return m_jointCount; }
  int32 GetContactCount() const { return m_contactManager.m_contactCount; }
  int32 GetProxyCount() const { return m_contactManager.m_broadPhase.GetProxyCount(); }
  int32 GetTreeHeight() const { return m_contactManager.m_broadPhase.GetTreeHeight(); }
  int32 GetTreeBalance() const { return m_contactManager.m_broadPhase.GetTreeBalance(); }
  float32 GetTreeQuality() const { return m_contactManager.m_broadPhase.GetTreeQuality(); }

  void SetGravity(const phVec2& gravity) { m_gravity = gravity; }
  phVec2 GetGravity() const { return m_gravity; }
  void SetAllowSleeping(bool flag);
  bool GetAllowSleeping() const { return m_allowSleep; }
  bool IsLocked() const { return (m_flags & e_locked) == e_locked; }

  void ShiftOrigin(const phVec2& newOrigin);
  // Draws through the installed debug draw, by its flags; nothing without one.
  void DrawDebugData();
  const phContactManager& GetContactManager() const { return m_contactManager; }

  // Open to the simulation, which asserts the stack idle around each step.
  phBlockAllocator m_blockAllocator;
  phStackAllocator m_stackAllocator;

 private:
  friend class phBody;
  friend class phFixture;

  void Solve(const phTimeStep& step);
  void SolveTOI(const phTimeStep& step);
  void DrawShape(phFixture* fixture, const phTransform& xf, const phColor& color);
  void DrawJoint(phJoint* joint);

 public:
  int32 m_flags;
  phContactManager m_contactManager;
  phBody* m_bodyList;
  phJoint* m_jointList;
  int32 m_bodyCount;
  int32 m_jointCount;
  phVec2 m_gravity;
  bool m_allowSleep;
  phDestructionListener* m_destructionListener;
  phDraw* m_debugDraw;
  float32 m_inv_dt0;
  bool m_warmStarting;
  bool m_continuousPhysics;
  bool m_subStepping;
  bool m_stepComplete;
};
