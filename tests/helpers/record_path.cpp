// record_path FILE: records a winning run through the simulation fixture's
// reference zone, with gold states every 10 ticks, and saves it as a path
// file. ormik_digest's "validate-path" checks it in other builds, on other
// compilers and processors.
#include <cstdio>
#include <fstream>

#include "core/config.h"
#include "sim/paths_fixture.h"
#include "sim/sim_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_path FILE\n");
    return 2;
  }
  debug_gold_states = true;
  const Zone zone = sim_fixture::reference_zone_to_win();
  auto path = record_run(start_of(&zone), {{thrust(0, 1), 2000}});
  if (!path->to_portal) {
    std::fprintf(stderr, "the recorded run did not reach the far portal\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  path->save(out);
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("recorded %s: %u ticks, %zu gold states\n", path->key().c_str(), path->ticks,
              path->gold_states.size());
  return 0;
}
