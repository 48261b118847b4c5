#pragma once
// A recorded run as clipboard text: for each run of equal controls a blank,
// "a" or "c" for up/down thrust -1 or +1, "b" or "f" for fore/aft thrust -1
// or +1, and the tick count in decimal (" af12 3"). The text says nothing
// of where the run starts. Reading is lenient: any blanks, letters in any
// order and repeated (the last of each axis wins), numbers alone (neutral).
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/path.h"

std::string controls_to_text(const std::vector<DeadPathSeg>& segs);

// The most controls a pasted text may expand to (about 46 hours of play);
// more counts as running out of memory.
constexpr uint64_t MaxPastedControls = uint64_t(1) << 24;

// Appends one control per tick to out. Unknown characters are skipped with
// a warning each. False, with out emptied and "Failed interpreting path"
// logged, when the text asks for more controls than can be held (or a
// count does not fit 32 bits).
bool text_to_controls(const std::string& text, std::deque<Control>& out);

// Wraps a player-given text holding a brace in the literal-text escape, so
// typesetting shows it as it is.
std::string escape_markup(const std::string& text);
