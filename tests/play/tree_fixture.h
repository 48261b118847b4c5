#pragma once
// Hand-made paths through one small zone for the control tree and the
// path selection: controls written as runs, an optional gem tick and exit.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/path.h"
#include "world/zone.h"

namespace tree_fixture {

inline Zone& zone() {
  static Zone z = [] {
    Zone r;
    r.name = "tree";
    for (int i = 0; i < 3; ++i) {
      PortalSide p;
      p.name = "p" + std::to_string(i);
      r.portals.push_back(p);
    }
    Gem g;
    g.name = "g";
    g.front_type = Gem::COLLECT;
    g.back_type = Gem::COLLECT;
    r.gems.push_back(g);
    return r;
  }();
  return z;
}

// runs: (packed control, ticks); gem_tick -1 for none; exit -1 for none.
inline PathPtr path(std::vector<std::pair<int, uint32_t>> runs, int gem_tick = -1, int exit = -1,
                    uint16_t state = 0, uint32_t from = 0) {
  auto p = std::make_shared<Path>();
  p->zone = &zone();
  p->from_portal = &zone().portals[from];
  p->world_state = WorldState::from_value(state);
  uint32_t total = 0;
  for (auto& r : runs) {
    DeadPathSeg s;
    s.control = Control::from_packed(uint8_t(r.first));
    s.ticks = r.second;
    p->segs.push_back(s);
    total += r.second;
  }
  if (exit >= 0) {
    p->to_portal = &zone().portals[size_t(exit)];
    p->ticks = total;
  }
  if (gem_tick >= 0) {
    ApproxEvent e;
    e.tick = uint32_t(gem_tick);
    e.type = ApproxEvent::GEM;
    p->approx_events.push_back(e);
    p->gems.push_back(&zone().gems[0]);
  }
  return p;
}

}  // namespace tree_fixture
