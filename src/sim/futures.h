#pragma once
// Look-aheads of where the vehicle would go in the next second: one per
// control (nine), each asking the simulation thread for 100 ticks from the
// current point under that one control, so that when the player changes
// control its preview is usually computed already. The held control's
// look-ahead runs at priority 0, the others at 1. The owner restarts them
// whenever its current point moves and empties them before it releases its
// simulation thread. Main thread only; drawing lives with the renderer,
// which takes the trail from trail_history.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/control.h"
#include "sim/sim_thread.h"

class Futures {
 public:
  static constexpr uint32_t LookAhead = 100;  // ticks per control
  static constexpr unsigned int TintTexels = 256;

  Futures() = default;
  ~Futures() = default;
  Futures(const Futures&) = delete;
  Futures& operator=(const Futures&) = delete;

  // Restarts every look-ahead from `at`; with null, deletes all nine.
  void retarget(const TreePtRef* at);
  // Makes control's look-ahead the one at priority 0.
  void prioritize_control(Control control);

  // The trail to draw for `control`, oldest first: from tick - 1 (tick 0 at
  // the start) to what the look-ahead has reached, its first entry moved
  // toward the second by the blend of t (-0.01: tick - 1, 0: tick) when
  // there are more than two entries.
  void trail_history(uint32_t tick, float t, Control control, std::vector<WheelPair>& history) const;

  // The tint along the trail: texel i of 256 has colour (204, 204, 255) and
  // this alpha, rising from 8 to 54.
  static uint8_t tint_alpha(unsigned int i);
  // Entry k of the trail reads the tint at offset + k * step.
  static float tint_offset() { return float(0.5 / 256.0); }
  static float tint_step() { return float(((256.0 - 1.0) / 256.0) * (1.0 / 101.0)); }

  std::array<std::unique_ptr<TreePtRef>, ControlCount> futures;
  Control priority_control = Control::from_packed(4);
};
