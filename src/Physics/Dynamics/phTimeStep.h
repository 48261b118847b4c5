#pragma once
// Per-step solver records shared by the island, the contact solver and the
// joints.
#include "Physics/Common/phMath.h"

struct phTimeStep {
  float32 dt;       // seconds
  float32 inv_dt;   // 1 / dt, 0 when dt is 0
  float32 dtRatio;  // dt times the previous step's inv_dt, scales warm starts
  int32 velocityIterations;
  int32 positionIterations;
  bool warmStarting;
};

struct phPosition {
  phVec2 c;
  float32 a;
};

struct phVelocity {
  phVec2 v;
  float32 w;
};

// Handed to the joints' solver operations; arrays indexed by island index.
struct phSolverData {
  phTimeStep step;
  phPosition* positions;
  phVelocity* velocities;
};
