// "physics-collide": every collider, the distance, the time of impact, ray
// casts and boxes over a seeded sweep of shape pairs and poses, and a random
// run of the broad phase.
#include "Physics/collide_sweep.h"
#include "digest/digest.h"
#include "sim/sim_memory.h"

namespace {

std::string physics_collide() {
  // Chain shapes take their vertices from the current simulation's memory.
  SimAllocator memory;
  return physics_sweep::collide_digest();
}

}  // namespace

ORMIK_DIGEST("physics-collide", physics_collide);
