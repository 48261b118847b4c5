#pragma once
// The "sim-run" digest: a scripted, seeded 3000-tick run of the reference
// zone in two world states (one mirrored), one SHA-1 over the draw states of
// each; the runs are restored from relative snapshots on the way (after a
// detour), so the digest also covers exact restores. Shared by the digest
// suite and its golden-value test.
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/sim_fixture.h"

namespace sim_fixture {

inline std::string sim_run_digest() {
  const Zone zone = reference_zone();
  const std::vector<Control> script = scripted_controls(3000, 20261212);
  const std::vector<Control> detour = scripted_controls(20, 7);
  std::string out;
  for (WorldState ws : {WorldState(0, false), WorldState(5, true)}) {
    Sim sim(Start{&zone, 0, ws});
    StateDigest d;
    DrawState ds;
    SimMem full, rel;
    for (uint32_t i = 0; i < script.size(); ++i) {
      if (i % 500 == 200) sim.save(full, nullptr);
      if (i % 500 == 205) {
        sim.save(rel, &full);
        for (const Control& c : detour) sim.tick(c);
        sim.load(rel);
      }
      sim.tick(script[i]);
      sim.get_draw_state(ds);
      d.add(ds);
    }
    if (!out.empty()) out += "-";
    out += d.hex().substr(0, 20);
  }
  return out;
}

}  // namespace sim_fixture
