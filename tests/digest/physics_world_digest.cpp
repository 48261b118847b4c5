// "physics-world": 1000 steps of a seeded world with every shape and joint
// kind, a wheel spring, thrust and fast bodies.
#include "Physics/dynamics_digest_scene.h"
#include "digest/digest.h"
#include "sim/sim_memory.h"

namespace {

std::string physics_world_suite() {
  // Every engine allocation lies in the current simulation's memory.
  SimAllocator memory;
  return physics_world::world_digest();
}

}  // namespace

ORMIK_DIGEST("physics-world", physics_world_suite);
