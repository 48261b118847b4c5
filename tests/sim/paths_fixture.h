#pragma once
// Small zones for the path tests, published in Zone::all_zones for the
// fixture's lifetime.
#include <memory>
#include <string>
#include <vector>

#include "sim/path.h"
#include "world/zone.h"

inline PortalSide make_portal(const std::string& name, double x, double y, uint32_t up_dir = 0) {
  PortalSide p;
  p.name = name;
  p.pos = Vector2d(x, y);
  p.up_dir = up_dir;
  return p;
}

inline Gem make_gem(const std::string& name, uint8_t front, uint8_t back, double x = 0,
                    double y = 0) {
  Gem g;
  g.name = name;
  g.front_type = front;
  g.back_type = back;
  g.pos = Vector3d(x, y, 0.0);
  return g;
}

// "cave": portals left, right, up; gems a, b, c (collectable) and a burst.
inline std::unique_ptr<Zone> make_cave(const std::string& name = "cave") {
  auto z = std::make_unique<Zone>();
  z->name = name;
  z->portals = {make_portal("left", -5, 0), make_portal("right", 5, 0), make_portal("up", 0, 5)};
  z->gems = {make_gem("a", Gem::COLLECT, Gem::COLLECT), make_gem("b", Gem::COLLECT, Gem::COLLIDE),
             make_gem("burst", Gem::BURST, Gem::COLLIDE), make_gem("c", Gem::COLLECT, Gem::COLLECT)};
  return z;
}

class ZonesFixture {
 public:
  std::vector<std::unique_ptr<Zone>> zones;
  std::vector<Zone*> saved;

  ZonesFixture() { saved = Zone::all_zones; }
  ~ZonesFixture() { Zone::all_zones = saved; }
  Zone* add(std::unique_ptr<Zone> z) {
    zones.push_back(std::move(z));
    Zone::all_zones.push_back(zones.back().get());
    return zones.back().get();
  }
};

// A path through a zone by portal and gem names; to empty for no end.
inline std::shared_ptr<Path> make_path(const Zone* z, const std::string& from, uint16_t state,
                                       const std::vector<std::string>& gems,
                                       const std::string& to, uint32_t ticks) {
  auto p = std::make_shared<Path>();
  p->zone = z;
  for (const PortalSide& s : z->portals) {
    if (s.name == from) p->from_portal = &s;
    if (!to.empty() && s.name == to) p->to_portal = &s;
  }
  p->world_state = WorldState::from_value(state);
  p->ticks = to.empty() ? 0xFFFFFFFF : ticks;
  for (const std::string& n : gems)
    for (const Gem& g : z->gems)
      if (g.name == n) p->gems.push_back(&g);
  return p;
}
