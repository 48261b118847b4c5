/*
 * Keeps one look-ahead per control, each a copy of the given tree point driven under that single
 * control. retarget rebuilds all of them, and prioritize_control moves priority 0 to another
 * control. trail_history reads one look-ahead back as a wheel trail. tint_alpha supplies the alpha
 * ramp along that trail.
 */
#include "sim/futures.h"

#include <algorithm>
#include <cmath>

void Futures::retarget(const TreePtRef* at) {
  for (unsigned int j = 0; j < ControlCount; ++j) {
    std::unique_ptr<TreePtRef> fresh;
    if (at) {
      fresh = std::make_unique<TreePtRef>(*at);
      // Each copy holds its control for LookAhead ticks, and only the prioritized control's copy
      // gets priority 0.
      fresh->apply_control({{Control::from_packed(uint8_t(j)), LookAhead}},
                           j == priority_control.packed ? 0 : 1);
    }
    // Deleting the old one releases the points only it kept.
    futures[j] = std::move(fresh);
  }
}

void Futures::prioritize_control(Control control) {
  ASSERT(control.packed < ControlCount);
  ASSERT(priority_control.packed < ControlCount);
  if (control == priority_control) return;
  if (futures[control.packed]) futures[control.packed]->set_priority(0);
  if (futures[priority_control.packed]) futures[priority_control.packed]->set_priority(1);
  priority_control = control;
}

void Futures::trail_history(uint32_t tick, float t, Control control,
                            std::vector<WheelPair>& history) const {
  float blend = 0.0f;
  uint32_t first = tick;
  if (tick > 0) {
    // With t = -0.01 the blend is (-0.01 + 0.01) / 0.01 = 0, so the first pose stays at tick - 1;
    // with t = 0 it is 1, so the pose lands on tick; other values are clamped to that range.
    blend = std::clamp(float((double(t) + 0.01) / 0.01), 0.0f, 1.0f);
    first = tick - 1;
  }
  ASSERT(control.packed < ControlCount);
  ASSERT(futures[control.packed]);
  futures[control.packed]->extract_wheel_history(first, history);
  if (history.size() > 2) {
    auto move = [blend](WheelState& a, const WheelState& b) {
      for (int i = 0; i < 3; ++i) a.body.pos[i] = a.body.pos[i] + blend * (b.body.pos[i] - a.body.pos[i]);
    };
    move(history[0].first, history[1].first);
    move(history[0].second, history[1].second);
  }
}

uint8_t Futures::tint_alpha(unsigned int i) {
  const double f = double(i) / 255.0;
  const double a = (f * (f * 0.18) + 0.03) * 255.0 + 0.5;
  return uint8_t(std::clamp(int(a), 0, 255));
}
