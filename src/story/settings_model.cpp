/*
 * Arithmetic for the settings list: a scroll target that keeps the selected row on screen, an
 * exponential ease towards it, and sorted choice lists without repeats, each with the index of the
 * value in force.
 */
#include "story/settings_model.h"

#include <cmath>
#include <set>

float config_target_scroll(unsigned n, unsigned c) {
  const float pitch = 0.08f;
  const float bottom = -pitch * float(n - 1) - 0.01f;  // the list's lower edge below row 0
  float t = pitch * float(c) - 0.035f;                 // the selected row's middle at y = 0
  // For n = 3, c = 0: bottom is -0.17 and t goes -0.035, -0.73, 0.82, then 0.045, so the short
  // list is centred.
  if (t + bottom > -0.9f) t = -0.9f - bottom;          // no space under the last row
  if (t + pitch < 0.9f) t = 0.82f;                     // no space above row 0
  if (t + bottom > -0.9f) t = -(bottom + pitch) / 2;   // it all fits: centred
  return t;
}

float config_ease_scroll(float scroll, float target, float elapsed) {
  // An elapsed of 0.1 covers half the distance; an elapsed of 0 does not move at all.
  return scroll + (1.0f - std::pow(0.5f, 10.0f * elapsed)) * (target - scroll);
}

namespace {

template <typename T>
Choices<T> choose(const std::set<T>& set, const T& in_force) {
  Choices<T> c;
  c.values.assign(set.begin(), set.end());
  while (c.selected + 1 < c.values.size() && c.values[c.selected] != in_force) ++c.selected;
  return c;
}

}  // namespace

Choices<Resolution> resolution_choices(const std::vector<Resolution>& display_modes,
                                       const Resolution& in_force) {
  std::set<Resolution> set(display_modes.begin(), display_modes.end());
  // Because in_force is inserted, choose always finds it.
  set.insert(in_force);
  for (const Resolution& r : {Resolution(960, 540), Resolution(800, 600), Resolution(1066, 600),
                              Resolution(1280, 720), Resolution(1920, 1080)})
    set.insert(r);
  return choose(set, in_force);
}

Choices<uint32_t> sample_choices(uint32_t in_force) {
  std::set<uint32_t> set{in_force, 0, 2, 4, 8, 16, 32};
  return choose(set, in_force);
}
