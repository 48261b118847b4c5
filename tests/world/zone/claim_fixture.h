#pragma once
// Claims written out field by field for the tests of best times and claims.
#include <cstdint>

#include "world/zone.h"

// A claim of a traversal in one world state, from one portal to another with
// the gems of a bit mask, in ticks.
inline Claim claim(uint16_t state, uint8_t from, uint8_t to, uint8_t gems, uint32_t ticks) {
  Claim c;
  c.state = WorldState::from_value(state);
  c.from = from;
  c.to = to;
  c.gems = gems;
  c.ticks = ticks;
  return c;
}
