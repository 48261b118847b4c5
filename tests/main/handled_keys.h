#pragma once
// Keys paced by the program's own trace: a key is pressed once the press
// and the release before it have been handled by a screen, which the
// program traces as "key <name> <screen>" (with " quits" when that screen
// quit on it) and "key up <name> <screen>". A press that comes before the
// release was taken would be taken for a repeat of the key.
#include "main/program_child.h"

namespace program_child {

// What the trace says of the presses (up false) or releases (up true) that
// screens handled, in order.
inline std::vector<std::string> handled_keys(const fs::path& trace, bool up) {
  const std::string mark = up ? " main key up " : " main key ";
  std::vector<std::string> keys;
  std::istringstream in(read_file(trace));
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(mark);
    if (at == std::string::npos || (!up && line.find(" main key up ") != std::string::npos)) continue;
    keys.push_back(line.substr(at + mark.size()));
  }
  return keys;
}

// Presses and releases sym and waits until screens have handled both: what
// the trace says of the press ("Return TeamMenu", "Escape Play quits"), or
// empty when either was not handled in time.
inline std::string press(XServer& x, const fs::path& trace, KeySym sym) {
  const size_t downs = handled_keys(trace, false).size();
  const size_t ups = handled_keys(trace, true).size();
  x.tap(sym);
  std::string got;
  wait_until(
      [&] {
        const std::vector<std::string> keys = handled_keys(trace, false);
        if (keys.size() > downs && handled_keys(trace, true).size() > ups) got = keys[downs];
        return !got.empty();
      },
      ShowLimit);
  return got;
}

}  // namespace program_child
