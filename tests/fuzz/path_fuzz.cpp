// Fuzz target for recorded path files ("Pth1" and the older "Pth0"), read
// strictly and leniently against the shipped levels; a path that reads and
// is short is re-simulated to validate it, and what reads writes back as a
// record that reads again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_common.h"
#include "sim/path.h"

namespace {

// Re-simulating costs a tick of physics per control; longer paths are only read.
constexpr uint64_t ValidateTicks = 400;

void exercise(const Path& path) {
  uint64_t ticks = 0;
  for (const DeadPathSeg& s : path.segs) ticks += s.ticks;
  (void)path.key();
  if (ticks <= ValidateTicks) {
    std::string message;
    bool gold_failed = false;
    path.validate(&message, &gold_failed);
  }
  std::ostringstream out;
  path.save(out);
  std::istringstream in(out.str());
  std::string error;
  if (!Path::load(in, &error, nullptr)) std::abort();  // a written path must read strictly
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::publish_shipped_zones();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error, warnings;
  {
    std::istringstream in(bytes);
    if (auto path = Path::load(in, &error, nullptr)) exercise(*path);
  }
  {
    std::istringstream in(bytes);
    if (auto path = Path::load(in, &error, &warnings)) exercise(*path);
  }
  return 0;
}
