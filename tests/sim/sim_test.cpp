#include "sim/sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Physics/Collision/Shapes/phCircleShape.h"
#include "Physics/Dynamics/Joints/phDistanceJoint.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "core/stderr_capture.h"
#include "sim/sim_fixture.h"
#include "world/level_file.h"

namespace sim_sim_test {

using namespace sim_fixture;

namespace {

constexpr uint32_t NoPortal = 0xFFFFFFFF;

Control control(int up_down, int fore_aft) {
  Control c;
  c.set_up_down_thrust(int8_t(up_down));
  c.set_fore_aft_thrust(int8_t(fore_aft));
  return c;
}

// Bodies in creation order (the world lists them newest first).
std::vector<phBody*> bodies_in_order(phWorld* world) {
  std::vector<phBody*> out;
  for (phBody* b = world->GetBodyList(); b; b = b->GetNext()) out.insert(out.begin(), b);
  return out;
}

PortalSide portal(double x, double y, uint32_t up_dir) {
  PortalSide p;
  p.pos = Vector2d(x, y);
  p.up_dir = up_dir;
  p.name = "p";
  return p;
}

// A flat floor whose top is at y 0, the vehicle's start portal above it at
// (0, 1.5) facing up: the wheels start at (+-0.5, 1.5) rolling along +x.
Zone floor_zone(const std::string& name = "test") {
  Zone z;
  z.name = name;
  z.border = Box2d(Vector2d(-50.0, -20.0), Vector2d(50.0, 20.0));
  z.statics.push_back(box_part(40.0, 0.5, 0.0, -0.5));
  z.portals.push_back(portal(0.0, 1.5, 4));
  return z;
}

// No floor; world gravity along +x and the vehicle set off along +x, so
// both wheels run along y = 0 with the spring at its rest length.
Zone rail_zone(const std::string& name = "test") {
  Zone z;
  z.name = name;
  z.border = Box2d(Vector2d(-50.0, -20.0), Vector2d(1000.0, 20.0));
  z.portals.push_back(portal(0.0, 0.0, 4));
  return z;
}
const WorldState RailState(6, false);

// Runs `ticks` ticks of `control` (fewer if the run ends), calling `each`
// after every tick.
void run(Sim& sim, uint32_t ticks, Control c = Control(),
         const std::function<void(Sim&)>& each = nullptr) {
  for (uint32_t i = 0; i < ticks && sim.state.status == STATUS_PLAYING; ++i) {
    sim.tick(c);
    if (each) each(sim);
  }
}

}  // namespace

// [SECTION] Construction

TEST(SimBuild, BodiesComeInTheZonesOrderWithTheirMaterials) {
  const Zone zone = reference_zone();
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  const std::vector<phBody*> bodies = bodies_in_order(sim.world);
  const size_t n_static = zone.statics.size(), n_dyn = zone.dynamics.size();
  ASSERT_EQ(bodies.size(), n_static + n_dyn + 1 + 2 + zone.gems.size());

  for (size_t i = 0; i < n_static; ++i) EXPECT_EQ(bodies[i]->GetType(), ph_staticBody);
  // Pieces, fixed or moving, are of one material.
  for (size_t i = 0; i < n_static + n_dyn; ++i) {
    for (const phFixture* f = bodies[i]->GetFixtureList(); f; f = f->GetNext()) {
      EXPECT_EQ(f->GetFriction(), 0.2f) << i;
      EXPECT_EQ(f->GetRestitution(), 0.0f) << i;
    }
  }
  // The ledge's body sits at the mean of its corners.
  EXPECT_EQ(bodies[1]->GetPosition().x, 6.5f);
  EXPECT_EQ(bodies[1]->GetPosition().y, 0.9f);
  EXPECT_EQ(bodies[1]->GetFixtureList()->GetFilterData().maskBits, 0xFFFB);
  EXPECT_EQ(bodies[2]->GetFixtureList()->GetFilterData().maskBits, 0xFFFD);
  EXPECT_EQ(bodies[0]->GetFixtureList()->GetFilterData().maskBits, 0xFFFF);
  EXPECT_EQ(bodies[0]->GetFixtureList()->GetShape()->GetChildCount(), 303);

  ASSERT_EQ(sim.dynamics.size(), n_dyn);
  for (size_t i = 0; i < n_dyn; ++i) {
    phBody* b = bodies[n_static + i];
    EXPECT_EQ(b, sim.dynamics[i]);
    EXPECT_EQ(b->GetType(), ph_dynamicBody);
    EXPECT_EQ(b->GetPosition().x, float(zone.dynamics[i].pos.x));
    EXPECT_EQ(b->GetAngle(), float(zone.dynamics[i].pos.c[2]));
    EXPECT_EQ(b->GetMass(), float(zone.dynamics[i].mass));
    EXPECT_EQ(b->GetInertia(), float(zone.dynamics[i].moment));
    EXPECT_EQ(b->GetFixtureList()->GetDensity(), 0.0f);
  }
  // Item 8 falls towards +y by its own gravity, the rest with the world.
  EXPECT_EQ(sim.dynamics[8]->GetGravity().y, 5.0f);
  EXPECT_EQ(sim.dynamics[0]->GetGravity().y, -5.0f);

  phBody* ground = bodies[n_static + n_dyn];
  EXPECT_EQ(ground->GetType(), ph_staticBody);
  EXPECT_EQ(ground->GetFixtureList(), nullptr);

  phBody* front = bodies[n_static + n_dyn + 1];
  phBody* back = bodies[n_static + n_dyn + 2];
  EXPECT_EQ(front, sim.front_wheel);
  EXPECT_EQ(back, sim.back_wheel);
  EXPECT_EQ(front->GetPosition().x, 0.5f);
  EXPECT_EQ(back->GetPosition().x, -0.5f);
  EXPECT_EQ(front->GetLinearVelocity().x, 2.0f);
  EXPECT_EQ(front->GetFixtureList()->GetFilterData().categoryBits, 2);
  EXPECT_EQ(back->GetFixtureList()->GetFilterData().categoryBits, 4);
  EXPECT_EQ(front->GetMass(), 2.0f);
  EXPECT_EQ(front->GetInertia(), 0.1f);
  for (phBody* wheel : {front, back}) {
    const phFixture* f = wheel->GetFixtureList();
    ASSERT_EQ(f->GetType(), phShape::e_circle);
    EXPECT_EQ(f->GetShape()->m_radius, 0.25f);
    EXPECT_EQ(f->GetFriction(), 1.0f);
    EXPECT_EQ(f->GetRestitution(), 0.5f);
  }
  // The wheels' spring: a distance joint of 2 Hz, undamped.
  const phDistanceJoint* spring = nullptr;
  for (phJoint* j = sim.world->GetJointList(); j; j = j->GetNext())
    if (j->GetBodyA() == front && j->GetBodyB() == back) spring = static_cast<const phDistanceJoint*>(j);
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->GetType(), e_distanceJoint);
  EXPECT_EQ(spring->GetFrequency(), 2.0f);
  EXPECT_EQ(spring->GetDampingRatio(), 0.0f);
  EXPECT_EQ(spring->GetLength(), 1.0f);

  for (size_t i = 0; i < zone.gems.size(); ++i) {
    phBody* g = bodies[n_static + n_dyn + 3 + i];
    EXPECT_EQ(g, sim.state.gems[i].body);
    EXPECT_EQ(g->GetUserData(), &sim.state.gems[i]);
    EXPECT_FALSE(g->IsAwake());
    EXPECT_EQ(g->GetMass(), 2.5f);
    const bool burst = zone.gems[i].front_type == Gem::BURST || zone.gems[i].back_type == Gem::BURST;
    EXPECT_EQ(g->GetFixtureList()->GetType(), burst ? phShape::e_circle : phShape::e_polygon) << i;
    EXPECT_EQ(g->GetFixtureList()->GetRestitution(), 0.9f);
  }
  EXPECT_EQ(sim.state.bursts.size(), zone.gems.size() + 2);
  // Every constraint and the wheels' spring.
  EXPECT_EQ(sim.world->GetJointCount(), int32(zone.constraints.size() + 1));
}

TEST(SimBuild, MirroringSwapsTheOneWheelMasks) {
  const Zone zone = reference_zone();
  Sim sim(Start{&zone, 0, WorldState(3, true)});
  const std::vector<phBody*> bodies = bodies_in_order(sim.world);
  EXPECT_EQ(bodies[1]->GetFixtureList()->GetFilterData().maskBits, 0xFFFD);
  EXPECT_EQ(bodies[2]->GetFixtureList()->GetFilterData().maskBits, 0xFFFB);
  const Vector2d g = DirectionVectors[3] * 5.0;
  EXPECT_EQ(sim.front_wheel->GetGravity().x, float(g.x));
  EXPECT_EQ(sim.front_wheel->GetGravity().y, float(g.y));
}

TEST(SimBuild, UnknownAndWorldOnlyConstraintsAreSkipped) {
  Zone zone = floor_zone();
  zone.dynamics.push_back(box_item(5.0, 0.3, 0.3, 0.3));
  zone.constraints.push_back(joint(0, World, Vector2d(5, 0.3), Vector2d(5, 1), 7));
  zone.constraints.push_back(joint(World, 9, Vector2d(5, 0.3), Vector2d(5, 1), 1));
  zone.constraints.push_back(joint(0, World, Vector2d(5, 0.3), Vector2d(5, 2), 2));
  StderrCapture capture;
  {
    Sim sim(Start{&zone, NoPortal, WorldState()});
    EXPECT_EQ(sim.world->GetJointCount(), 1);
    EXPECT_EQ(sim.front_wheel, nullptr);
  }
  EXPECT_EQ(capture.text(), "Ignoring unknown constraint.\n");
}

TEST(SimBuild, PiecesTheEngineCannotTakeAreSkippedWithAWarning) {
  // Level files are checked when read, but zones are also built in code:
  // a flat polygon and a loop with points closer than the engine welds
  // must not stop the program.
  Zone zone = floor_zone();
  StaticGeom sliver;
  sliver.type = StaticGeom::POLY_GEOM;
  sliver.corners = {Vector2d(0, 5), Vector2d(1, 5), Vector2d(2, 5)};
  zone.statics.push_back(sliver);
  StaticGeom loop;
  loop.type = StaticGeom::LOOP_GEOM;
  loop.corners = {Vector2d(0, 6), Vector2d(0.001, 6), Vector2d(1, 7)};
  zone.statics.push_back(loop);
  StderrCapture capture;
  {
    Sim sim(Start{&zone, 0, WorldState()});
    const std::vector<phBody*> bodies = bodies_in_order(sim.world);
    EXPECT_EQ(bodies[1]->GetFixtureList(), nullptr);
    EXPECT_EQ(bodies[2]->GetFixtureList(), nullptr);
    run(sim, 10);
  }
  EXPECT_EQ(capture.text(),
            "Skipping a polygon the physics engine cannot take.\n"
            "Skipping a loop the physics engine cannot take.\n");
}

TEST(SimBuild, LargestValuesALevelMayHoldBuildAndRun) {
  // Level files refuse positions beyond MaxCoordinate and masses beyond
  // MaxMass; what passes must build and run without stopping.
  constexpr double M = MaxCoordinate;
  Zone zone = floor_zone();
  StaticGeom everything = box_part(M, M);
  everything.type = StaticGeom::LOOP_GEOM;
  zone.statics.push_back(everything);
  zone.statics.push_back(box_part(1.0, 1.0, M - 1.0, -M + 1.0));
  DynamicItem heavy = box_item(M, M, 0.3, 0.3, -M);
  heavy.com = Vector2d(-M, 0.0);
  heavy.mass = MaxMass;
  heavy.moment = MaxMass;
  zone.dynamics.push_back(heavy);
  heavy.com = Vector2d(0.0, 0.0);
  for (double y : {-M + 2.5, -M + 3.2}) {  // one on the other, on a static box
    heavy.pos = Vector3d(M - 1.0, y, M);
    zone.dynamics.push_back(heavy);
  }
  zone.dynamics.push_back(box_item(-M, 0.0, 0.3, 0.3));
  for (int32_t type : {1, 2, 3}) zone.constraints.push_back(joint(0, 3, Vector2d(M, -M), Vector2d(-M, M), type));
  zone.portals.push_back(portal(M - 1.0, -M + 4.0, 4));
  zone.gems.push_back(gem("far", -M, M, Gem::COLLECT, Gem::COLLECT, M));
  zone.gems.push_back(gem("burst", M - 1.0, -M + 3.0, Gem::BURST, Gem::BURST, -M));
  ASSERT_EQ(check_zone_values(zone), "");
  for (uint32_t start : {0u, 1u}) {
    StderrCapture quiet;
    Sim sim(Start{&zone, start, WorldState()});
    run(sim, 300, control(1, 1));
  }
}

TEST(SimBuildDeathTest, SecondSimOnAThreadAndBadPortalStop) {
  const Zone zone = floor_zone();
  EXPECT_DEATH(
      {
        Sim a(Start{&zone, 0, WorldState()});
        Sim b(Start{&zone, 0, WorldState()});
      },
      "current_sim == nullptr");
  EXPECT_DEATH({ Sim a(Start{&zone, 1, WorldState()}); }, "start_portal < zone->portals.size()");
}

// [SECTION] Thrust

TEST(SimThrust, RampsByATenthTowardsTheHeldDigit) {
  const Zone zone = floor_zone();
  Sim sim(Start{&zone, 0, WorldState()});
  std::vector<float> ups, fores;
  run(sim, 12, control(1, -1), [&](Sim& s) {
    ups.push_back(s.state.up_down_thrust);
    fores.push_back(s.state.fore_aft_thrust);
  });
  EXPECT_EQ(ups[0], 0.1f);
  EXPECT_EQ(ups[2], 0.300000011920928955078125f);
  EXPECT_EQ(ups[8], 0.900000095367431640625f);
  EXPECT_EQ(ups[9], 1.0f);
  EXPECT_EQ(ups[11], 1.0f);
  EXPECT_EQ(fores[0], -0.1f);
  EXPECT_EQ(fores[9], -1.0f);
  sim.tick(control(0, 0));
  EXPECT_EQ(sim.state.up_down_thrust, 0.9f);
  EXPECT_EQ(sim.state.fore_aft_thrust, -0.9f);
  DrawState ds;
  sim.get_draw_state(ds);
  EXPECT_EQ(ds.up_down_thrust, 0.9f);
  EXPECT_EQ(ds.fore_aft_thrust, -0.9f);
}

TEST(SimThrust, PushesFrontWheelAcrossAndBackWheelAlongTheAxle) {
  // In the rail zone the axle lies along +x: up/down thrust lifts the front
  // wheel (+y), fore/aft thrust speeds the back wheel along +x.
  const Zone zone = rail_zone();
  auto after = [&](Control c) {
    Sim sim(Start{&zone, 0, RailState});
    run(sim, 20, c);
    DrawState ds;
    sim.get_draw_state(ds);
    return ds;
  };
  const DrawState idle = after(control(0, 0));
  const DrawState up = after(control(1, 0));
  const DrawState fore = after(control(0, 1));
  EXPECT_EQ(idle.front_wheel.body.vel.y, 0.0f);
  EXPECT_GT(up.front_wheel.body.vel.y, 0.1f);
  EXPECT_GT(fore.back_wheel.body.vel.x, idle.back_wheel.body.vel.x + 0.1f);
  EXPECT_EQ(fore.front_wheel.body.vel.y, 0.0f);
}

TEST(SimThrust, WithoutVehicleNothingRamps) {
  const Zone zone = floor_zone();
  Sim sim(Start{&zone, NoPortal, WorldState()});
  run(sim, 5, control(1, 1));
  EXPECT_EQ(sim.state.up_down_thrust, 0.0f);
  EXPECT_FALSE(sim.state.front_out);
  DrawState ds;
  sim.get_draw_state(ds);
  EXPECT_TRUE(ds.front_wheel.out);  // a missing wheel leaves the entry alone
  EXPECT_EQ(ds.front_wheel.body.pos.x, 0.0f);
}

// [SECTION] Gems: activation, charge, sides and mirroring

namespace {

// On the rail only the leading wheel can reach what lies on the line: the
// front wheel with gravity along +x (direction 6), the back wheel with
// gravity along -x (direction 2, the vehicle comes back after 0.4 s).
Zone rail_gem_zone(uint8_t front, uint8_t back, bool ahead) {
  Zone z = rail_zone();
  z.gems.push_back(gem("g", ahead ? 3.0 : -2.5, 0.0, front, back));
  return z;
}

struct Touch {
  uint32_t front_charge, back_charge;
  bool activated;
};

Touch rail_touch(const Zone& zone, bool ahead, bool mirrored) {
  Sim sim(Start{&zone, 0, WorldState(ahead ? 6 : 2, mirrored)});
  run(sim, 150);
  return {sim.state.front_charge, sim.state.back_charge, sim.state.gems[0].activated_tick != 0xFFFFFFFF};
}

}  // namespace

TEST(SimGems, EachWheelUsesItsSideAndMirroringSwapsThem) {
  struct Case {
    uint8_t front, back;
    bool ahead;  // true: the front wheel meets it, false: the back wheel
    bool mirrored;
    Touch want;
  };
  const Case cases[] = {
      {Gem::CHARGE, Gem::COLLIDE, true, false, {10, 0, true}},
      {Gem::CHARGE, Gem::COLLIDE, true, true, {0, 0, false}},
      {Gem::COLLIDE, Gem::CHARGE, true, false, {0, 0, false}},
      {Gem::COLLIDE, Gem::CHARGE, true, true, {10, 0, true}},
      {Gem::COLLIDE, Gem::CHARGE, false, false, {0, 10, true}},
      {Gem::COLLIDE, Gem::CHARGE, false, true, {0, 0, false}},
      {Gem::CHARGE, Gem::COLLIDE, false, true, {0, 10, true}},
      {Gem::COLLECT, Gem::COLLIDE, true, false, {0, 0, true}},
      {Gem::COLLIDE, Gem::COLLIDE, true, false, {0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.front) << "/" << int(c.back) << (c.ahead ? " ahead" : " behind")
                                    << (c.mirrored ? " mirrored" : ""));
    const Zone zone = rail_gem_zone(c.front, c.back, c.ahead);
    const Touch t = rail_touch(zone, c.ahead, c.mirrored);
    EXPECT_EQ(t.front_charge, c.want.front_charge);
    EXPECT_EQ(t.back_charge, c.want.back_charge);
    EXPECT_EQ(t.activated, c.want.activated);
  }
}

TEST(SimGems, OneWheelPiecesStopTheOtherWheelWhenMirrored) {
  // A wall across the rail that stops only the front wheel.
  Zone zone = rail_zone();
  StaticGeom wall = box_part(0.1, 1.0, 4.0, 0.0);
  wall.collide = 1;
  zone.statics.push_back(wall);
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    Sim sim(Start{&zone, 0, WorldState(6, mirrored)});
    run(sim, 150);
    const float front = sim.front_wheel->GetPosition().x, back = sim.back_wheel->GetPosition().x;
    // The held wheel rests against the wall's near face at 3.9.
    if (!mirrored) {
      EXPECT_LT(front, 3.7f);
    } else {
      EXPECT_GT(front, 4.0f);  // passed through
      EXPECT_LT(back, 3.7f);
    }
  }
}

TEST(SimGems, ActivationRecordsPoseDisablesTheContactAndDeactivates) {
  const Zone zone = rail_gem_zone(Gem::CHARGE, Gem::COLLIDE, true);
  Sim sim(Start{&zone, 0, RailState});
  const GemInfo& g = sim.state.gems[0];
  float front_vx = 0.0f;
  for (int i = 0; i < 150 && g.activated_tick == 0xFFFFFFFF; ++i) {
    front_vx = sim.front_wheel->GetLinearVelocity().x;
    sim.tick(Control());
  }
  ASSERT_NE(g.activated_tick, 0xFFFFFFFF);
  EXPECT_EQ(g.activated_tick, sim.state.current_tick - 1);
  // A sleeping gem has not moved before it is touched.
  EXPECT_EQ(g.activated_pos, Vector3f(3.0f, 0.0f, 0.0f));
  EXPECT_FALSE(g.body->IsActive());
  EXPECT_EQ(sim.state.front_charge, 10);
  // The contact was disabled, so the wheel was not pushed back.
  EXPECT_GT(sim.front_wheel->GetLinearVelocity().x, front_vx);
  bool found = false;
  for (const auto& [contact, imp] : sim.state.impulses) {
    if (imp.a_kind == 2 && imp.a_index == 0) {
      found = true;
      EXPECT_GE(imp.normal_impulse, 15.0f);
      EXPECT_EQ(imp.b_index, -1);
    }
  }
  EXPECT_TRUE(found);

  DrawState ds;
  sim.get_draw_state(ds);
  EXPECT_EQ(ds.gems[0].activated_tick, g.activated_tick);
  EXPECT_EQ(ds.gems[0].activated_pos, g.activated_pos);
  EXPECT_EQ(ds.front_wheel.charge, 10);
  // Deactivated, it stays where it is and touches nothing again.
  const phVec2 where = g.body->GetPosition();
  run(sim, 50);
  EXPECT_EQ(sim.state.front_charge, 10);
  EXPECT_EQ(sim.state.back_charge, 0);
  EXPECT_EQ(g.body->GetPosition().x, where.x);
}

TEST(SimGems, ContactImpulsesNameWheelsAndBodies) {
  const Zone zone = floor_zone();
  Sim sim(Start{&zone, 0, WorldState()});
  run(sim, 300);
  // Rolling on the floor: each wheel's contact with the ground body.
  int wheels = 0;
  for (const auto& [contact, imp] : sim.state.impulses) {
    EXPECT_EQ(imp.a_kind + imp.b_kind, 1);
    if (imp.b_kind == 1) {
      EXPECT_EQ(imp.a_index, -1);
      ++wheels;
      EXPECT_GT(imp.normal_impulse, 0.0f);
    }
  }
  EXPECT_EQ(wheels, 2);
}

// [SECTION] Bursts

TEST(SimBursts, ABurstGemPushesAlongItsRaysForTenTicks) {
  Zone zone = rail_gem_zone(Gem::BURST, Gem::COLLIDE, true);
  // A box below and ahead of the burst, on a shelf out of the wheels' way,
  // held down by its own gravity.
  zone.statics.push_back(box_part(5.0, 0.2, 3.0, -1.6));
  zone.dynamics.push_back(box_item(4.6, -1.1, 0.3, 0.3, 0.0, 0));
  Sim sim(Start{&zone, 0, RailState});
  const GemInfo& g = sim.state.gems[0];
  for (int i = 0; i < 150 && g.activated_tick == 0xFFFFFFFF; ++i) sim.tick(Control());
  ASSERT_NE(g.activated_tick, 0xFFFFFFFF);
  const uint32_t t0 = g.activated_tick;
  const BurstInfo& slot = sim.state.bursts[0];
  EXPECT_EQ(slot.activated_tick, t0);
  EXPECT_EQ(slot.at, Vector2f(g.activated_pos.x, g.activated_pos.y));
  EXPECT_EQ(slot.type, BurstInfo::FIXED_BURST);
  EXPECT_EQ(sim.state.bursts[1].activated_tick, 0xFFFFFFFF);
  const float box_vx_before = sim.dynamics[0]->GetLinearVelocity().x;

  for (uint32_t age = 1; age <= 10; ++age) {
    sim.tick(Control());
    ASSERT_EQ(slot.rays.size(), 60u) << age;
    const float l = 1.0f - float(age) / 10.0f;
    const float length = 2.5f * (1.0f - l * l);
    int hits = 0;
    for (const Vector2f& r : slot.rays) {
      if (r.y == 0.0f) {
        EXPECT_EQ(r.x, 0.0f);
        continue;
      }
      EXPECT_EQ(r.y, 1.0f);
      EXPECT_LE(r.x, length * 1.0001f);
      ++hits;
    }
    EXPECT_GT(hits, 0) << age;  // the wheel, at least
  }
  // Pushed away from the burst's centre.
  EXPECT_GT(sim.dynamics[0]->GetLinearVelocity().x, box_vx_before + 0.05f);
  sim.tick(Control());
  EXPECT_TRUE(slot.rays.empty());
  EXPECT_EQ(slot.activated_tick, t0);  // the slot stays taken

  DrawState ds;
  sim.get_draw_state(ds);
  ASSERT_EQ(ds.bursts.size(), 3u);
  EXPECT_EQ(ds.bursts[0].activated_tick, t0);
}

TEST(SimBursts, DirectionTableIsTheSixtiethsOfATurn) {
  const std::vector<phVec2>& d = burst_directions();
  ASSERT_EQ(d.size(), 60u);
  EXPECT_EQ(d[0].x, 1.0f);
  EXPECT_EQ(d[0].y, 0.0f);
  EXPECT_NEAR(d[15].x, 0.0f, 1e-6f);
  EXPECT_NEAR(d[15].y, 1.0f, 1e-6f);
  EXPECT_NEAR(d[10].x, 0.5f, 1e-6f);
}

// [SECTION] Winning and losing

TEST(SimEnd, LostWhenTheTickLimitIsReached) {
  const Zone zone = floor_zone();
  Sim sim(Start{&zone, NoPortal, WorldState()});
  run(sim, 29999);
  EXPECT_EQ(sim.state.status, STATUS_PLAYING);
  sim.tick(Control());
  EXPECT_EQ(sim.state.current_tick, 30000u);
  EXPECT_EQ(sim.state.status, STATUS_LOST);
  sim.tick(Control());
  EXPECT_EQ(sim.state.current_tick, 30000u);  // an ended run stays put
}

TEST(SimEnd, ChallengeZonesEndWhenEveryCollectableGemIsTaken) {
  struct Case {
    const char* name;
    bool collect_gem;
    uint8_t want;
  };
  const Case cases[] = {
      {"x-a-none", false, STATUS_WON}, {"u-mine", false, STATUS_WON},
      {"x-c-one", true, STATUS_PLAYING}, {"x-t-none", false, STATUS_PLAYING},
      {"plain", false, STATUS_PLAYING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zone zone = floor_zone(c.name);
    zone.gems.push_back(gem("burst", 30.0, 3.0, Gem::BURST, Gem::BURST));
    if (c.collect_gem) zone.gems.push_back(gem("g", 20.0, 3.0, Gem::COLLECT, Gem::COLLIDE));
    Sim sim(Start{&zone, NoPortal, WorldState()});
    sim.tick(Control());
    EXPECT_EQ(sim.state.status, c.want);
    DrawState ds;
    sim.get_draw_state(ds);
    EXPECT_EQ(ds.exit_portal, c.want == STATUS_WON ? 0 : 255);
  }
}

TEST(SimEnd, ChallengeWonInTheTickTheLastGemIsTaken) {
  Zone zone = rail_gem_zone(Gem::COLLECT, Gem::COLLIDE, true);
  zone.name = "x-b-one";
  // A gem without a collectable side does not count.
  zone.gems.push_back(gem("charge", 0.0, 5.0, Gem::CHARGE, Gem::CHARGE));
  Sim sim(Start{&zone, 0, RailState});
  run(sim, 150);
  ASSERT_EQ(sim.state.status, STATUS_WON);
  EXPECT_EQ(sim.state.current_tick, sim.state.gems[0].activated_tick + 1);
  EXPECT_EQ(sim.state.exit_portal, 0u);
}

namespace {

// Front and back wheel x positions on the rail after each tick.
std::vector<std::pair<float, float>> rail_track(uint32_t ticks) {
  const Zone zone = rail_zone();
  Sim sim(Start{&zone, 0, RailState});
  std::vector<std::pair<float, float>> out;
  run(sim, ticks, Control(), [&](Sim& s) {
    out.emplace_back(s.front_wheel->GetPosition().x, s.back_wheel->GetPosition().x);
  });
  return out;
}

}  // namespace

TEST(SimEnd, LostWhenBothWheelsLeaveTheBorder) {
  const auto track = rail_track(80);
  const uint32_t t = 60;  // 0-based: the state after tick t + 1
  Zone zone = rail_zone();
  zone.border.max.x = (double(track[t - 1].second) + double(track[t].second)) / 2.0;
  Sim sim(Start{&zone, 0, RailState});
  run(sim, t);
  EXPECT_EQ(sim.state.status, STATUS_PLAYING);  // the back wheel is inside
  sim.tick(Control());
  EXPECT_EQ(sim.state.status, STATUS_LOST);
  EXPECT_EQ(sim.state.current_tick, t + 1);
}

TEST(SimEnd, WonThroughAnExitAreaWhichClearsTheWheelsFlag) {
  const auto track = rail_track(80);
  const uint32_t t = 50;
  // The exit area of a portal at x spans (x - 1, x) along the rail.
  const double enter = (double(track[t - 1].first) + double(track[t].first)) / 2.0;
  for (bool border_too : {false, true}) {
    SCOPED_TRACE(border_too ? "leaving the border in the same tick" : "inside the border");
    Zone zone = rail_zone();
    zone.portals.push_back(portal(enter + 1.0, 0.0, 4));
    if (border_too) zone.border.max.x = (double(track[t - 1].second) + double(track[t].second)) / 2.0;
    Sim sim(Start{&zone, 0, RailState});
    run(sim, t);
    ASSERT_EQ(sim.state.status, STATUS_PLAYING);
    EXPECT_TRUE(sim.state.front_out);
    EXPECT_TRUE(sim.state.back_out);
    sim.tick(Control());
    EXPECT_EQ(sim.state.status, STATUS_WON);
    EXPECT_EQ(sim.state.exit_portal, 1u);
    EXPECT_FALSE(sim.state.front_out);
    EXPECT_TRUE(sim.state.back_out);
    DrawState ds;
    sim.get_draw_state(ds);
    EXPECT_EQ(ds.status, STATUS_WON);
    EXPECT_EQ(ds.exit_portal, 1);
    EXPECT_FALSE(ds.front_wheel.out);
  }
}

TEST(SimEnd, PortalFlagsSetOnLeavingTheStartArea) {
  const auto track = rail_track(40);
  const Zone zone = rail_zone();
  Sim sim(Start{&zone, 0, RailState});
  for (size_t i = 0; i < track.size(); ++i) {
    sim.tick(Control());
    // Out once more than 1 from the portal's centre across it.
    EXPECT_EQ(sim.state.front_out, std::fabs(double(track[i].first)) > 1.0) << i;
    EXPECT_EQ(sim.state.back_out, std::fabs(double(track[i].second)) > 1.0) << i;
  }
  // The start portal's own exit area lies behind the vehicle: no win.
  EXPECT_EQ(sim.state.status, STATUS_PLAYING);
}

// [SECTION] Snapshots

TEST(SimSnapshot, FullAndRelativeRestoreTheExactStateAndRun) {
  const Zone zone = reference_zone();
  const std::vector<Control> script = scripted_controls(120, 7);
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  std::vector<std::string> straight;
  SimMem full, rel, full_at_rel;
  for (uint32_t i = 0; i < script.size(); ++i) {
    if (i == 40) sim.save(full, nullptr);
    if (i == 47) {
      sim.save(rel, &full);
      sim.save(full_at_rel, nullptr);
    }
    sim.tick(script[i]);
    DrawState ds;
    sim.get_draw_state(ds);
    straight.push_back(draw_state_bytes(ds));
  }
  EXPECT_EQ(full.state.current_tick, 40u);
  EXPECT_EQ(rel.rel, &full);
  EXPECT_LT(rel.stored_bytes(), full.stored_bytes());

  for (const SimMem* mem : {&full, &rel}) {
    const uint32_t from = mem->state.current_tick;
    SCOPED_TRACE(from);
    sim.load(*mem);
    EXPECT_EQ(sim.state.current_tick, from);
    // Every live block is back at its address with its bytes.
    SimMem again;
    sim.save(again, nullptr);
    const StoredBlock* want = (mem == &full ? full : full_at_rel).first_block;
    for (const StoredBlock* b = again.first_block; b || want; b = b->next(), want = want->next()) {
      ASSERT_TRUE(b && want);
      ASSERT_EQ(b->from, want->from);
      ASSERT_EQ(b->size(), want->size());
      ASSERT_EQ(b->bytes(), want->bytes());
    }
    DrawState ds;
    sim.get_draw_state(ds);
    EXPECT_EQ(draw_state_bytes(ds), straight[from - 1]);
    for (uint32_t i = from; i < script.size(); ++i) {
      sim.tick(script[i]);
      sim.get_draw_state(ds);
      ASSERT_EQ(draw_state_bytes(ds), straight[i]) << "tick " << i;
    }
  }
}

// Snapshots keep a block only up to its mark: the engine must leave the
// rest zero, and a restore must bring back every byte of every live block,
// also when marks moved on after the save.
TEST(SimSnapshot, MarkedBlocksKeepZeroTailsAndRestoreEveryByte) {
  const Zone zone = reference_zone();
  const std::vector<Control> script = scripted_controls(1500, 11);
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  const auto raw = [&sim] {
    std::vector<std::vector<uint8_t>> out;
    for (const SimAllocator::LiveBlock& b : sim.live_blocks()) out.emplace_back(b.bytes, b.bytes + b.size);
    return out;
  };
  const auto marks = [&sim] {
    std::vector<size_t> out;
    for (const SimAllocator::LiveBlock& b : sim.live_blocks()) out.push_back(b.used);
    return out;
  };
  SimMem full, rel;
  std::vector<std::vector<uint8_t>> at_full, at_rel;
  std::vector<size_t> marks_at_full;
  for (uint32_t i = 0; i < script.size(); ++i) {
    if (i == 30) {
      sim.save(full, nullptr);
      at_full = raw();
      marks_at_full = marks();
    }
    if (i == 36) {
      sim.save(rel, &full);
      at_rel = raw();
    }
    sim.tick(script[i]);
    for (const SimAllocator::LiveBlock& b : sim.live_blocks()) {
      const uint8_t* end = b.bytes + b.size;
      ASSERT_EQ(std::find_if(b.bytes + b.used, end, [](uint8_t x) { return x != 0; }), end) << "tick " << i;
    }
  }
  // Blocks were carved further after the save, or the test shows nothing.
  const std::vector<size_t> marks_now = marks();
  ASSERT_EQ(marks_now.size(), marks_at_full.size());
  EXPECT_NE(marks_now, marks_at_full);

  sim.load(full);
  EXPECT_EQ(raw(), at_full);
  EXPECT_EQ(marks(), marks_at_full);
  for (uint32_t i = 30; i < 300; ++i) sim.tick(script[i]);
  sim.load(rel);
  EXPECT_EQ(raw(), at_rel);
}

}  // namespace sim_sim_test
