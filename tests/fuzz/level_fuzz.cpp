// Fuzz target for compiled level files ("Lvl1"): a level that reads must
// also check clean, build into a simulation and run a few hundred ticks
// from each of its first portals in two world states.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_common.h"
#include "world/level_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  Zone zone;
  if (!read_level(in, zone).empty()) return 0;
  if (!check_zone_values(zone).empty()) std::abort();  // read_level let a bad value through
  for (uint32_t p = 0; p < zone.portals.size() && p < 2; ++p) {
    fuzz::simulate(zone, p, WorldState(0, false), 300, uint32_t(size) + p);
    fuzz::simulate(zone, p, WorldState(3, true), 100, uint32_t(size) + 7 * p);
  }
  // What was read writes and reads back as the same bytes.
  std::ostringstream once;
  write_level(once, zone);
  std::istringstream again_in(once.str());
  Zone again;
  if (!read_level(again_in, again).empty()) std::abort();
  std::ostringstream twice;
  write_level(twice, again);
  if (once.str() != twice.str()) std::abort();
  return 0;
}
