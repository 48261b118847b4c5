#pragma once
// Unbiased integers in a closed range from a Mersenne twister, the same
// sequence on every machine and standard library (no library distribution).
#include <cstdint>
#include <random>

#include "core/assert.h"

using MT19937 = std::mt19937;

// Draws are split into equal buckets of `dup` raw values; draws above the
// last whole bucket are thrown away and drawn again, never folded back.
template <typename Rng, typename Int>
Int randInt(Rng& rng, Int min, Int max) {
  const uint64_t rng_range = uint64_t(Rng::max()) - uint64_t(Rng::min());
  const uint64_t out_range = uint64_t(Int(max - min));
  if (out_range == rng_range) return Int(min + Int(uint64_t(rng()) - uint64_t(Rng::min())));
  if (out_range == 0) {
    ASSERT(min == max);
    return min;
  }
  ASSERT(out_range < rng_range);
  const uint64_t dup = (rng_range - out_range) / (out_range + 1) + 1;
  ASSERT(dup > 0);
  const uint64_t last = (out_range + 1) * dup - 1;
  ASSERT(last <= rng_range);
  ASSERT(last > rng_range - out_range - 1);
  uint64_t val;
  do {
    val = uint64_t(rng()) - uint64_t(Rng::min());
  } while (val > last);
  const Int ret = Int(min + Int(val / dup));
  ASSERT(ret >= min && ret <= max);
  return ret;
}
