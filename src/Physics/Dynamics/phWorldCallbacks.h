#pragma once
// The interfaces through which the world reports to its user: destruction,
// contact filtering, contact events, queries and ray casts.
#include "Physics/Collision/phCollision.h"

class phFixture;
class phJoint;
class phContact;

class phDestructionListener {
 public:
  virtual ~phDestructionListener() = default;
  virtual void SayGoodbye(phJoint* joint) = 0;
  virtual void SayGoodbye(phFixture* fixture) = 0;
};

class phContactFilter {
 public:
  virtual ~phContactFilter() = default;
  // By default: a shared non-zero group decides (positive collides), else
  // each fixture's mask must take the other's category.
  virtual bool ShouldCollide(phFixture* fixtureA, phFixture* fixtureB);
};

// The impulses of one solved contact, for its points the solver kept.
struct phContactImpulse {
  float32 normalImpulses[ph_maxManifoldPoints];
  float32 tangentImpulses[ph_maxManifoldPoints];
  int32 count;
};

// Called with the world locked: callbacks may read contacts, enable or
// disable them and record data, never create or destroy anything.
class phContactListener {
 public:
  virtual ~phContactListener() = default;
  virtual void BeginContact(phContact* contact) { (void)contact; }
  virtual void EndContact(phContact* contact) { (void)contact; }
  // oldManifold is the manifold before this update.
  virtual void PreSolve(phContact* contact, const phManifold* oldManifold) {
    (void)contact;
    (void)oldManifold;
  }
  virtual void PostSolve(phContact* contact, const phContactImpulse* impulse) {
    (void)contact;
    (void)impulse;
  }
};

class phQueryCallback {
 public:
  virtual ~phQueryCallback() = default;
  // False ends the query.
  virtual bool ReportFixture(phFixture* fixture) = 0;
};

class phRayCastCallback {
 public:
  virtual ~phRayCastCallback() = default;
  // 0 ends the cast, a positive value clips it, a negative value ignores
  // this fixture. Fixtures come in tree order, not along the ray.
  virtual float32 ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal,
                                float32 fraction) = 0;
};

extern phContactFilter ph_defaultFilter;
extern phContactListener ph_defaultListener;
