#pragma once
// Where a zone run begins: the zone, the index of the portal the vehicle
// comes out of, and the world state of the run.
#include <cstdint>

#include "core/world_state.h"

struct Zone;

struct Start {
  const Zone* zone = nullptr;
  uint32_t portal = 0;  // index into zone->portals
  WorldState world_state;
};
