#pragma once
// Small zones for the path tests, published in Zone::all_zones for the
// fixture's lifetime.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/path.h"
#include "sim/sim_thread.h"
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

inline StaticGeom make_box(double x0, double y0, double x1, double y1) {
  StaticGeom g;
  g.type = StaticGeom::POLY_GEOM;
  g.corners = {Vector2d(x0, y0), Vector2d(x1, y0), Vector2d(x1, y1), Vector2d(x0, y1)};
  return g;
}

// "floor": a long floor with the start portal "in" at (0, 0) and the exit
// portal "out" at (4, 0), both facing up (up_dir 4), so the vehicle rolls
// right from "in" into "out"'s left half. Gem "g" lies on the way at x = 2,
// gem "h" out of reach above; "far" is a portal nobody reaches.
inline std::unique_ptr<Zone> make_floor_zone(const std::string& name = "floor") {
  auto z = std::make_unique<Zone>();
  z->name = name;
  z->portals = {make_portal("in", 0, 0, 4), make_portal("out", 4, 0, 4), make_portal("far", -8, 5, 4)};
  z->gems = {make_gem("g", Gem::COLLECT, Gem::COLLECT, 2, 0), make_gem("h", Gem::COLLECT, Gem::COLLECT, 0, 8)};
  z->statics = {make_box(-9, -1, 9, -0.3)};
  z->border = Box2d(Vector2d(-10, -10), Vector2d(10, 10));
  return z;
}

// "box": the start portal inside a closed box; the run never ends before
// the tick limit.
inline std::unique_ptr<Zone> make_box_zone(const std::string& name = "box") {
  auto z = std::make_unique<Zone>();
  z->name = name;
  z->portals = {make_portal("in", 0, 0, 4)};
  z->statics = {make_box(-6, -1, 6, -0.3), make_box(-7, -1, -6, 6), make_box(6, -1, 7, 6),
                make_box(-7, 6, 7, 7)};
  z->border = Box2d(Vector2d(-10, -10), Vector2d(10, 10));
  return z;
}

// "void": nothing to stand on; the vehicle falls out of the border.
inline std::unique_ptr<Zone> make_void_zone(const std::string& name = "void") {
  auto z = std::make_unique<Zone>();
  z->name = name;
  z->portals = {make_portal("in", 0, 0, 4), make_portal("out", 4, 0, 4)};
  z->border = Box2d(Vector2d(-10, -10), Vector2d(10, 10));
  return z;
}

// Runs the controls on a fresh simulation thread from the start, as play
// would, and builds the path of the run (to its end, or to where the
// controls ran out).
inline std::shared_ptr<Path> record_run(const Start& start, const std::vector<ControlRun>& controls) {
  SimThread thread(start);
  TreePtRef ref(&thread);
  ref.apply_control(controls, 0);
  ref.wait();
  std::lock_guard<std::recursive_mutex> lock(thread.tree_mutex);
  std::vector<StateTreePt*> pts;
  for (StateTreePt* p = ref.pt; p; p = p->prev) pts.push_back(p);
  std::reverse(pts.begin(), pts.end());
  return std::make_shared<Path>(start, pts);
}

inline Start start_of(const Zone* z, uint32_t portal = 0, uint16_t state = 0) {
  Start s;
  s.zone = z;
  s.portal = portal;
  s.world_state = WorldState::from_value(state);
  return s;
}

// Up/down and fore/aft thrust as a control.
inline Control thrust(int up_down, int fore_aft) {
  Control c;
  c.set_up_down_thrust(int8_t(up_down));
  c.set_fore_aft_thrust(int8_t(fore_aft));
  return c;
}
