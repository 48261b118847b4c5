#pragma once
// The vehicle's input for one tick: up/down and fore/aft thrust, each -1, 0
// or 1, packed as two base-3 digits in one byte. 4 is no thrust.
#include <cstdint>

#include "core/assert.h"

constexpr unsigned int ControlCount = 9;

struct Control {
  uint8_t packed = 0;

  Control() {
    set_up_down_thrust(0);
    set_fore_aft_thrust(0);
  }
  static Control from_packed(uint8_t p) {
    Control c;
    c.packed = p;
    return c;
  }

  void set_up_down_thrust(int8_t val) {
    ASSERT(uint8_t(val + 1) <= 2 && "val >= -1 && val <= 1");
    packed = uint8_t(packed / 3 * 3 + (val + 1));
  }
  void set_fore_aft_thrust(int8_t val) {
    ASSERT(uint8_t(val + 1) <= 2 && "val >= -1 && val <= 1");
    packed = uint8_t(packed % 3 + packed / 9 * 9 + 3 * (val + 1));
  }
  int8_t get_up_down_thrust() const { return int8_t(packed % 3 - 1); }
  int8_t get_fore_aft_thrust() const { return int8_t(packed / 3 % 3 - 1); }
  // Both thrusts back to neutral.
  void clear_thrust() {
    set_up_down_thrust(0);
    set_fore_aft_thrust(0);
  }

  bool operator==(const Control& o) const { return packed == o.packed; }
  bool operator!=(const Control& o) const { return packed != o.packed; }
};

struct HashControl {
  size_t operator()(const Control& c) const { return c.packed; }
};
