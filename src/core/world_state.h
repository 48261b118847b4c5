#pragma once
// How a zone is oriented for one run: a gravity direction (0-7, each step
// 45 degrees clockwise from straight down) and whether it is mirrored.
#include <cstdint>

#include "core/assert.h"
#include "core/vector.h"

constexpr unsigned int Directions = 8;
// Unit gravity vectors by direction; y points up, so direction 0 is (0, -1).
extern const Vector2d DirectionVectors[Directions];

struct WorldState {
  static constexpr unsigned int Values = 16;
  uint16_t value = 0;

  WorldState() = default;
  WorldState(unsigned int _gravity_dir, bool _mirrored)
      : value(static_cast<uint16_t>(_gravity_dir * 2 + (_mirrored ? 1 : 0))) {
    ASSERT(gravity_dir() == _gravity_dir);
    ASSERT(mirrored() == _mirrored);
    ASSERT(value < Values);
  }
  static WorldState from_value(uint16_t v) {
    WorldState s;
    s.value = v;
    return s;
  }

  unsigned int gravity_dir() const { return value >> 1; }
  bool mirrored() const { return (value & 1) != 0; }
  bool operator==(const WorldState& o) const { return value == o.value; }
  bool operator!=(const WorldState& o) const { return value != o.value; }

  template <typename OP>
  void distribute(OP& op) {
    op("value", &value);
  }
  template <typename OP>
  void distribute(OP& op) const {
    op("value", &value);
  }
};
