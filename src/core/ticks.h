#pragma once
// Tick counts (100 per second) as minutes:seconds.hundredths, optionally
// with the leading zeros greyed out by the typesetter's colour markup.
#include <cstdint>
#include <string>

enum DoColorEnum {
  DontColor = 0,
  DoColor = 1,
};

// At least two digits; while mode is DoColor the leading zeros are greyed,
// and mode drops to DontColor at the first non-zero digit.
std::string pad(uint32_t value, DoColorEnum& mode);

std::string ticks_to_string(uint32_t ticks, DoColorEnum mode);
