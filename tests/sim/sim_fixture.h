#pragma once
// Zones built in code for the simulation's tests, digest and benchmark, and
// a scripted, seeded control sequence. The reference zone is a closed cave
// of a few hundred chain edges holding the vehicle, ten dynamic bodies with
// pins, a rope and a rod, and ten gems of every kind near the vehicle's
// way, so a scripted run collects, charges and bursts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/binary_data.h"
#include "core/det_math.h"
#include "core/random.h"
#include "core/sha1.h"
#include "sim/control.h"
#include "sim/draw_state.h"
#include "world/zone.h"

namespace sim_fixture {

inline StaticGeom box_part(double hx, double hy, double cx = 0.0, double cy = 0.0) {
  StaticGeom g;
  g.type = StaticGeom::POLY_GEOM;
  g.corners = {Vector2d(cx - hx, cy - hy), Vector2d(cx + hx, cy - hy), Vector2d(cx + hx, cy + hy),
               Vector2d(cx - hx, cy + hy)};
  return g;
}

inline DynamicItem box_item(double x, double y, double hx, double hy, double angle = 0.0,
                            uint32_t gravity = 8) {
  DynamicItem d;
  d.shape = {box_part(hx, hy)};
  d.gravity = gravity;
  d.com = Vector2d(0.0, 0.0);
  d.mass = 4.0 * hx * hy;
  d.moment = d.mass * (hx * hx + hy * hy) / 3.0;
  d.pos = Vector3d(x, y, angle);
  return d;
}

inline Gem gem(const char* name, double x, double y, uint8_t front, uint8_t back, double angle = 0.0) {
  Gem g;
  g.name = name;
  g.pos = Vector3d(x, y, angle);
  g.front_type = front;
  g.back_type = back;
  return g;
}

inline Constraint joint(uint32_t a, uint32_t b, Vector2d pa, Vector2d pb, int32_t type) {
  Constraint c;
  c.a = a;
  c.b = b;
  c.point_a = pa;
  c.point_b = pb;
  c.type = type;
  return c;
}

constexpr uint32_t World = 0xFFFFFFFF;

// A closed cave from x -14 to 26, floor near y 0 with gentle waves away
// from the start, ceiling at y 8: `floor_points` + 3 corners.
inline StaticGeom cave(int floor_points) {
  StaticGeom g;
  g.type = StaticGeom::LOOP_GEOM;
  for (int i = 0; i < floor_points; ++i) {
    const double x = -14.0 + 40.0 * i / (floor_points - 1);
    const double y = std::fabs(x) < 4.0 ? 0.0 : 0.25 * det_sin(x * 0.7) + 0.1 * det_sin(x * 2.3);
    g.corners.push_back(Vector2d(x, y));
  }
  g.corners.push_back(Vector2d(26.0, 8.0));
  g.corners.push_back(Vector2d(6.0, 8.5));
  g.corners.push_back(Vector2d(-14.0, 8.0));
  return g;
}

// The reference zone. Portal 0 is the start (up is +y, so the vehicle sets
// off along +x); portal 1 is far along the floor. Gems and bodies lie on
// both sides of the start, since a flipped vehicle drives the other way.
inline Zone reference_zone(const std::string& name = "x-t-sim-fixture") {
  Zone z;
  z.name = name;
  z.border = Box2d(Vector2d(-20.0, -5.0), Vector2d(30.0, 15.0));
  z.statics.push_back(cave(300));
  // A ledge that stops only the front wheel, and one only the back wheel.
  StaticGeom front_only = box_part(0.5, 0.1, 6.5, 0.9);
  front_only.collide = 1;
  z.statics.push_back(front_only);
  StaticGeom back_only = box_part(0.5, 0.1, -6.5, 0.9);
  back_only.collide = 2;
  z.statics.push_back(back_only);

  // 0-2: boxes on the floor, 0 and 1 joined by a rod, 2 roped to the ceiling.
  z.dynamics.push_back(box_item(9.0, 0.31, 0.3, 0.3));
  z.dynamics.push_back(box_item(10.2, 0.31, 0.3, 0.3));
  z.dynamics.push_back(box_item(-9.5, 0.51, 0.5, 0.5, 0.1));
  // 3: a see-saw pinned to the world at its middle.
  z.dynamics.push_back(box_item(13.0, 0.6, 2.0, 0.1));
  // 4-7: a chain of planks pinned end to end, the top to the world.
  for (int i = 0; i < 4; ++i) z.dynamics.push_back(box_item(-12.0, 4.5 - 1.0 * i, 0.08, 0.5));
  // 8: a box with its own gravity towards the ceiling; 9: an L of two parts.
  z.dynamics.push_back(box_item(3.0, 3.0, 0.25, 0.25, 0.3, 4));
  DynamicItem ell = box_item(17.0, 0.7, 0.5, 0.1, -0.2);
  ell.shape.push_back(box_part(0.1, 0.4, -0.4, 0.3));
  ell.com = Vector2d(-0.1, 0.05);
  z.dynamics.push_back(ell);

  z.constraints.push_back(joint(0, 1, Vector2d(9.0, 0.31), Vector2d(10.2, 0.31), 3));
  z.constraints.push_back(joint(2, World, Vector2d(-9.5, 1.0), Vector2d(-9.5, 6.0), 2));
  z.constraints.push_back(joint(3, World, Vector2d(13.0, 0.6), Vector2d(13.0, 0.6), 1));
  z.constraints.push_back(joint(4, World, Vector2d(-12.0, 5.0), Vector2d(-12.0, 5.0), 1));
  for (uint32_t i = 4; i < 7; ++i) {
    const double y = 4.5 - 1.0 * (i - 4) - 0.5;
    z.constraints.push_back(joint(i, i + 1, Vector2d(-12.0, y), Vector2d(-12.0, y), 1));
  }
  // A rope between the floating box and the L.
  z.constraints.push_back(joint(8, 9, Vector2d(3.0, 3.0), Vector2d(16.6, 1.0), 2));

  PortalSide start;
  start.pos = Vector2d(0.0, 1.5);
  start.up_dir = 4;
  start.name = "start";
  z.portals.push_back(start);
  PortalSide exit = start;
  exit.pos = Vector2d(22.0, 1.5);
  exit.name = "far";
  z.portals.push_back(exit);

  z.gems.push_back(gem("a", 2.5, 0.4, Gem::COLLECT, Gem::COLLECT));
  z.gems.push_back(gem("charge", -2.5, 0.4, Gem::CHARGE, Gem::CHARGE));
  z.gems.push_back(gem("burst", 4.5, 0.45, Gem::BURST, Gem::BURST));
  z.gems.push_back(gem("b", -4.0, 0.4, Gem::COLLECT, Gem::COLLIDE, 0.4));
  z.gems.push_back(gem("charge", 6.0, 0.4, Gem::COLLIDE, Gem::CHARGE));
  z.gems.push_back(gem("burst", -5.5, 0.45, Gem::BURST, Gem::COLLIDE));
  z.gems.push_back(gem("c", 8.0, 1.4, Gem::COLLECT, Gem::COLLECT));
  z.gems.push_back(gem("charge", -7.5, 0.4, Gem::CHARGE, Gem::COLLIDE));
  z.gems.push_back(gem("d", 11.5, 1.2, Gem::COLLECT, Gem::COLLECT));
  z.gems.push_back(gem("burst", -11.0, 0.45, Gem::BURST, Gem::BURST));
  return z;
}

// The reference zone under a name with the ordinary end rule (leave through
// a portal), for recorded runs that must win.
inline Zone reference_zone_to_win() { return reference_zone("x-sim-fixture-run"); }

// Controls held for seeded random stretches of 5 to 60 ticks, driving
// forward more often than not so the run meets the gems and bodies.
inline std::vector<Control> scripted_controls(uint32_t ticks, uint32_t seed) {
  MT19937 rng(seed);
  std::vector<Control> out;
  out.reserve(ticks);
  const int8_t fore[] = {1, 1, 1, 0, -1};
  while (out.size() < ticks) {
    Control c;
    c.set_up_down_thrust(fore[randInt<MT19937, uint8_t>(rng, 2, 4)]);
    c.set_fore_aft_thrust(fore[randInt<MT19937, uint8_t>(rng, 0, 4)]);
    const uint32_t hold = randInt<MT19937, uint32_t>(rng, 5, 60);
    for (uint32_t i = 0; i < hold && out.size() < ticks; ++i) out.push_back(c);
  }
  return out;
}

// The stored byte form of a draw state, and the impulses it carries in a
// canonical order (the map is keyed by contact address, which differs
// between processes; its values do not).
inline std::string draw_state_bytes(const DrawState& s) {
  std::ostringstream out;
  WriteData w(out);
  w("state", &s);
  std::vector<std::string> imps;
  for (const auto& [contact, i] : s.impulses) {
    std::ostringstream one;
    WriteData wi(one);
    wi("", &i.pos);
    wi("", &i.normal);
    wi("", &i.normal_impulse);
    wi("", &i.tangent_impulse);
    wi("", &i.a_index);
    wi("", &i.b_index);
    wi("", &i.a_kind);
    wi("", &i.b_kind);
    imps.push_back(one.str());
  }
  std::sort(imps.begin(), imps.end());
  std::string bytes = out.str();
  for (const std::string& i : imps) bytes += i;
  return bytes;
}

// Running SHA-1 over draw states.
struct StateDigest {
  Sha1 sha;
  StateDigest() { sha.init(); }
  void add(const DrawState& s) {
    const std::string b = draw_state_bytes(s);
    sha.update(b.data(), b.size());
  }
  std::string hex() {
    uint8_t d[20];
    sha.final(d);
    return sha1_hex(d);
  }
};

}  // namespace sim_fixture
