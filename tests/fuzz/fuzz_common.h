#pragma once
// What the fuzz targets share: a private home folder for readers that take a
// file name, the shipped level texts built into Zone::all_zones for readers
// that resolve zone names, and a short simulation of a zone.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/control.h"
#include "sim/sim.h"
#include "world/zone.h"

#ifndef ORMIK_FUZZ_DATA
#error "ORMIK_FUZZ_DATA names the game data folder"
#endif

namespace fuzz {

// A fresh folder of this process's own, made $HOME, so that "%USER%" lies
// inside it. Returns its path. Call before anything asks for "%USER%".
inline const std::string& private_home() {
  static const std::string home = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ormik-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("HOME", pattern.c_str(), 1);
    return pattern;
  }();
  return home;
}

// Replaces the file at fs_path with the bytes.
inline void write_file(const std::string& fs_path, const uint8_t* data, size_t size) {
  std::ofstream out(fs_path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (!out) std::abort();
}

// Every shipped level text built (without art) into Zone::all_zones, once,
// with placeholder gem styles so that world records resolve their styles.
void publish_shipped_zones();


// Runs the zone from the start portal for `ticks` ticks under controls that
// change every few ticks, as a player's would; stops when the run ends.
inline void simulate(const Zone& zone, uint32_t portal, WorldState ws, uint32_t ticks,
                     uint32_t seed) {
  if (portal >= zone.portals.size()) return;
  Sim sim(Start{&zone, portal, ws});
  DrawState ds;
  uint32_t x = seed | 1;
  Control c;
  for (uint32_t i = 0; i < ticks; ++i) {
    if (i % 16 == 0) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = Control::from_packed(uint8_t(x % 9));
    }
    sim.tick(c);
    sim.get_draw_state(ds);
    if (ds.status != STATUS_PLAYING) break;
  }
}

}  // namespace fuzz
