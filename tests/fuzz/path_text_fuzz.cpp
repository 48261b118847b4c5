// Fuzz target for pasted path text: the clipboard's text expanded to one
// control per tick; what expands writes back as text that expands to the
// same controls.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "play/path_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::deque<Control> controls;
  if (!text_to_controls(text, controls)) {
    if (!controls.empty()) std::abort();
    return 0;
  }
  if (controls.size() > MaxPastedControls) std::abort();
  // Up to 2^24 controls are allowed; the round trip below is for the
  // shorter ones, so that each input stays quick.
  if (controls.size() > (1u << 16)) return 0;
  // Runs of equal controls, as a recorded path holds them.
  std::vector<DeadPathSeg> segs;
  for (const Control& c : controls) {
    if (segs.empty() || segs.back().control.packed != c.packed) {
      segs.emplace_back();
      segs.back().control = c;
    }
    ++segs.back().ticks;
  }
  std::deque<Control> again;
  if (!text_to_controls(controls_to_text(segs), again)) std::abort();
  if (again.size() != controls.size()) std::abort();
  for (size_t i = 0; i < again.size(); ++i)
    if (again[i].packed != controls[i].packed) std::abort();
  return 0;
}
