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

// Whether the zone shows a fault that is known and being mended in the
// readers, so that the simulation is not run on it until they refuse it:
// numbers far beyond float range (the physics works in floats) and a
// constraint joining a body to itself.
inline bool known_open_fault(const Zone& zone) {
  constexpr double Far = 1e18;
  bool far = false;
  const auto check = [&](double v) { far = far || !(std::fabs(v) <= Far); };
  const auto check_all = [&](const auto& v) {
    for (double c : v.c) check(c);
  };
  for (const StaticGeom& g : zone.statics)
    for (const auto& c : g.corners) check_all(c);
  for (const DynamicItem& d : zone.dynamics) {
    for (const StaticGeom& g : d.shape)
      for (const auto& c : g.corners) check_all(c);
    check_all(d.com);
    check_all(d.pos);
    check(d.mass);
    check(d.moment);
  }
  for (const Constraint& c : zone.constraints) {
    check_all(c.point_a);
    check_all(c.point_b);
    if (c.a == c.b) return true;
  }
  for (const PortalSide& p : zone.portals) check_all(p.pos);
  for (const Gem& g : zone.gems) check_all(g.pos);
  return far;
}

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
