#pragma once
// The player's hold on time: four bound keys decide each frame how fast and
// which way the clock runs (forward, backward, or standing still), and a
// small indicator eases toward the chosen speed so its glyph can morph
// between pause, slow, play and fast forward.
#include <SDL.h>

#include <functional>

// Polls the time keys; it keeps no state of its own.
class TimeControl {
 public:
  // multiplier: 1, x2 with "key.time-turbo", x0.25 with "key.time-slow"
  // (both: 0.5). direction: -1 with "key.past" (which wins), +1 with
  // "key.future", else 0.
  void get_time_control(double& multiplier, int& direction) const;
  // The time keys are polled, never consumed: always false.
  bool time_control_handle_event(const SDL_Event& event);

  // The same rule over any key source, for callers that hold keys of their own.
  static void time_control_from_keys(const std::function<bool(SDL_Scancode)>& held,
                                     double& multiplier, int& direction);
};

// The signed speed shown by the time-flow glyph, eased toward the chosen one.
class TimeIndicator {
 public:
  double speed = 1.0;  // the latest multiplier
  double shown = 0.0;  // signed speed the glyph shows

  // The remaining distance halves every 0.1 s, plus a drift of 1 per second,
  // never passing the target multiplier x direction.
  void update(double dt, double multiplier, double direction);
};
