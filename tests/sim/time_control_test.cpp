// Time keys to rate and direction, and the easing of the indicator.
#include <gtest/gtest.h>

#include <set>

#include "core/config.h"
#include "sim/time_control.h"

namespace sim_time_control_test {

TEST(TimeControl, KeysGiveRateAndDirection) {
  struct Case {
    std::set<SDL_Scancode> held;
    double multiplier;
    int direction;
  } cases[] = {
      {{}, 1.0, 0},
      {{key_future}, 1.0, 1},
      {{key_past}, 1.0, -1},
      {{key_past, key_future}, 1.0, -1},  // past wins
      {{key_future, key_time_turbo}, 2.0, 1},
      {{key_past, key_time_turbo}, 2.0, -1},
      {{key_future, key_time_slow}, 0.25, 1},
      {{key_past, key_time_slow}, 0.25, -1},
      {{key_future, key_time_turbo, key_time_slow}, 0.5, 1},
      {{key_past, key_time_turbo, key_time_slow}, 0.5, -1},
      {{key_time_turbo}, 2.0, 0},
  };
  for (const Case& c : cases) {
    double m = 0;
    int d = 7;
    TimeControl::time_control_from_keys([&](SDL_Scancode s) { return c.held.count(s) != 0; }, m, d);
    EXPECT_EQ(m, c.multiplier);
    EXPECT_EQ(d, c.direction);
  }
}

TEST(TimeControl, DefaultBindingsAndUnheldKeys) {
  EXPECT_EQ(int(key_future), 7);
  EXPECT_EQ(int(key_past), 4);
  EXPECT_EQ(int(key_time_turbo), 225);
  EXPECT_EQ(int(key_time_slow), 224);
  // A binding beyond SDL's keyboard array never counts as held.
  EXPECT_FALSE(is_key_down(SDL_Scancode(100000)));
  TimeControl tc;
  double m = 0;
  int d = 7;
  tc.get_time_control(m, d);
  EXPECT_EQ(m, 1.0);
  EXPECT_EQ(d, 0);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  EXPECT_FALSE(tc.time_control_handle_event(e));
}

TEST(TimeIndicator, EasesTowardTheTargetWithoutPassingIt) {
  TimeIndicator t;
  EXPECT_EQ(t.speed, 1.0);
  EXPECT_EQ(t.shown, 0.0);
  t.update(0.1, 1.0, 1.0);  // half the gap plus dt
  EXPECT_DOUBLE_EQ(t.shown, 0.6);
  t.update(0.1, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(t.shown, 0.9);
  t.update(0.1, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(t.shown, 1.0);
  // A target just above: reached at once and kept.
  t.shown = 0.95;
  t.update(0.1, 1.0, 1.0);
  EXPECT_EQ(t.shown, 1.0);
  // Backward, slowed: eases down toward -0.25.
  t.update(0.1, 0.25, -1.0);
  EXPECT_EQ(t.speed, 0.25);
  EXPECT_DOUBLE_EQ(t.shown, 0.275);
  for (int i = 0; i < 20; ++i) t.update(0.1, 0.25, -1.0);
  EXPECT_EQ(t.shown, -0.25);
  // Standing still: eases back to the pause glyph.
  for (int i = 0; i < 20; ++i) t.update(0.1, 2.0, 0.0);
  EXPECT_EQ(t.shown, 0.0);
  EXPECT_EQ(t.speed, 2.0);
}

}  // namespace sim_time_control_test
