/*
 * Formats a tick count as minutes:seconds.hundredths, with at least two digits a field. In colour
 * mode the leading zeros, and the separators between them, are wrapped in grey markup.
 */
#include "core/ticks.h"

#include "core/assert.h"

namespace {
const char* const GreyStart = "{col:888}";
const char* const GreyEnd = "{col}";
}  // namespace

std::string pad(uint32_t value, DoColorEnum& mode) {
  std::string ret = std::to_string(value);
  if (ret.size() < 2) ret = "0" + ret;
  ASSERT(ret.size() >= 2);
  if (mode == DontColor) return ret;
  if (ret[0] != '0') {
    mode = DontColor;
    return ret;
  }
  const size_t first = ret.find_first_not_of('0');
  // The field is all zeros, so it is greyed whole and mode stays DoColor; the next separator and
  // field are then greyed as well.
  if (first == std::string::npos) return GreyStart + ret + GreyEnd;
  mode = DontColor;
  return GreyStart + ret.substr(0, first) + GreyEnd + ret.substr(first);
}

std::string ticks_to_string(uint32_t ticks, DoColorEnum mode) {
  // Mode passes by reference through every field. For 12345 ticks, the minutes give a grey "0"
  // then "2", and the 2 turns colouring off, so the rest is "2:03.45" plain.
  std::string ret = pad(ticks / 6000, mode);
  ret += (mode == DontColor) ? ":" : "{col:888}:{col}";
  ret += pad(ticks / 100 % 60, mode);
  ret += (mode == DontColor) ? "." : "{col:888}.{col}";
  ret += pad(ticks % 100, mode);
  return ret;
}
