/*
 * Maps the held time keys to a speed multiplier and direction each frame, and eases the
 * indicator's shown speed toward the chosen signed speed.
 */
#include "sim/time_control.h"

#include <algorithm>
#include <cmath>

#include "core/config.h"

void TimeControl::time_control_from_keys(const std::function<bool(SDL_Scancode)>& held,
                                         double& multiplier, int& direction) {
  multiplier = 1.0;
  if (held(key_time_turbo)) multiplier = multiplier * 2.0;
  if (held(key_time_slow)) multiplier = 0.25 * multiplier;
  if (held(key_past))
    direction = -1;
  else if (held(key_future))
    direction = 1;
  else
    direction = 0;
}

void TimeControl::get_time_control(double& multiplier, int& direction) const {
  time_control_from_keys(is_key_down, multiplier, direction);
}

bool TimeControl::time_control_handle_event(const SDL_Event&) { return false; }

void TimeIndicator::update(double dt, double multiplier, double direction) {
  speed = multiplier;
  const double target = multiplier * direction;
  // k is the share of the gap left after dt: at dt = 0.1 it is 0.5, so easing from 0 toward 1
  // gives r = 0.5, then the drift makes shown min(1, 0.6) = 0.6.
  const double k = std::pow(0.5, dt / 0.1);
  const double r = (1.0 - k) * (target - shown) + shown;
  if (r > target)
    shown = std::max(target, r - dt);
  else if (r < target)
    shown = std::min(target, r + dt);
  else
    shown = r;
}
