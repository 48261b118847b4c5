#pragma once
// Sequential-impulse solver for the touching contacts of one island: a
// velocity phase with friction, restitution and warm starting (two points
// of one contact solved together as a block), and a position phase that
// pushes overlapping shapes apart a limited amount per iteration.
#include "Physics/Collision/phCollision.h"
#include "Physics/Dynamics/phTimeStep.h"

class phContact;
class phStackAllocator;

struct phVelocityConstraintPoint {
  phVec2 rA;
  phVec2 rB;
  float32 normalImpulse;
  float32 tangentImpulse;
  float32 normalMass;
  float32 tangentMass;
  float32 velocityBias;
};

struct phContactVelocityConstraint {
  phVelocityConstraintPoint points[ph_maxManifoldPoints];
  phVec2 normal;
  phMat22 normalMass;
  phMat22 K;
  int32 indexA;
  int32 indexB;
  float32 invMassA, invMassB;
  float32 invIA, invIB;
  float32 friction;
  float32 restitution;
  float32 tangentSpeed;
  int32 pointCount;
  int32 contactIndex;
};

struct phContactPositionConstraint {
  phVec2 localPoints[ph_maxManifoldPoints];
  phVec2 localNormal;
  phVec2 localPoint;
  int32 indexA;
  int32 indexB;
  float32 invMassA, invMassB;
  phVec2 localCenterA, localCenterB;
  float32 invIA, invIB;
  phManifold::Type type;
  float32 radiusA, radiusB;
  int32 pointCount;
};

struct phContactSolverDef {
  phTimeStep step;
  phContact** contacts;
  int32 count;
  phPosition* positions;
  phVelocity* velocities;
  phStackAllocator* allocator;
};

class phContactSolver {
 public:
  explicit phContactSolver(phContactSolverDef* def);
  ~phContactSolver();
  phContactSolver(const phContactSolver&) = delete;
  phContactSolver& operator=(const phContactSolver&) = delete;

  void InitializeVelocityConstraints();
  void WarmStart();
  void SolveVelocityConstraints();
  void StoreImpulses();
  // True when every contact is within tolerance.
  bool SolvePositionConstraints();
  // Only the two impact bodies move.
  bool SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB);

  phTimeStep m_step;
  phPosition* m_positions;
  phVelocity* m_velocities;
  phStackAllocator* m_allocator;
  phContactPositionConstraint* m_positionConstraints;
  phContactVelocityConstraint* m_velocityConstraints;
  phContact** m_contacts;
  int m_count;
};
