#pragma once
// The first time at which two shapes moving along their sweeps come within
// a target distance: conservative advancement with a bracketing root finder.
#include "Physics/Collision/phDistance.h"

struct phTOIInput {
  phDistanceProxy proxyA;
  phDistanceProxy proxyB;
  phSweep sweepA;
  phSweep sweepB;
  float32 tMax;  // fraction of the step
};

struct phTOIOutput {
  enum State { e_unknown, e_failed, e_overlapped, e_touching, e_separated };
  State state;
  float32 t;
};

void phTimeOfImpact(phTOIOutput* output, const phTOIInput* input);

// True when phTimeOfImpact could not answer e_touching for this input (the
// proxies stay apart over the whole sweeps), so the caller may take it as
// separated at tMax = 1 without calling it. Cheaper than the call.
// Invariant: never true where phTimeOfImpact would report a touch. Its
// margins follow the linear slop, the time of impact's target separation
// and the distance search: a change to any of them revisits the margins.
// PhysicsTimeOfImpact.CannotTouchOnlyWhereNoImpactIsFound breaks when it
// does (20,000 random sweeps, each checked against the full routine).
// Its distance search stops at maxDistanceIterations (the engine's limit;
// tests lower it): a search that reaches it proves nothing.
bool phTimeOfImpactCannotTouch(const phTOIInput& input, int32 maxDistanceIterations = ph_maxDistanceIterations);
