// Fuzz target for world records ("Wrl2") against the shipped levels: a
// world that loads is solved and handed to the best-time computer, which
// is asked from the start and from each connected portal side.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_common.h"
#include "sim/best_times.h"
#include "world/world.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::publish_shipped_zones();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string error;
  std::unique_ptr<World> world = World::load(in, &error);
  if (!world) return 0;
  uint32_t gems = 0, ticks = 0;
  world->solve(&gems, &ticks);

  PathsComputer computer(world.get());
  if (computer.compute) computer.compute->stop_thread(true);
  FutureInfo info;
  computer.best_from(&world->start_side, WorldState(0, false), {}, info);
  int asked = 0;
  for (const auto& [side, con] : world->connections) {
    if (++asked > 8) break;
    computer.best_from(side, WorldState(1, true), {}, info);
  }

  // A loaded world saves as a record that loads to the same bytes.
  std::ostringstream once;
  world->save(once);
  std::istringstream again_in(once.str());
  std::unique_ptr<World> again = World::load(again_in, &error);
  if (!again) std::abort();
  std::ostringstream twice;
  again->save(twice);
  if (once.str() != twice.str()) std::abort();
  return 0;
}
