#pragma once
// The settings menu's arithmetic: where the list scrolls to keep the
// selected row in view, how the scroll eases, and the choice lists of the
// resolution and sample-count rows.
#include <cstdint>
#include <utility>
#include <vector>

// The offset of row 0 for n rows with row c selected (rows 0.08 apart).
float config_target_scroll(unsigned n, unsigned c);
// One frame of easing: the remaining distance halves every 0.1 s.
float config_ease_scroll(float scroll, float target, float elapsed);

// Choices in ascending order without repeats, and the index of the one in
// force (the last index when it is not there).
template <typename T>
struct Choices {
  std::vector<T> values;
  unsigned selected = 0;
};
using Resolution = std::pair<uint32_t, uint32_t>;
Choices<Resolution> resolution_choices(const std::vector<Resolution>& display_modes,
                                       const Resolution& in_force);
Choices<uint32_t> sample_choices(uint32_t in_force);
