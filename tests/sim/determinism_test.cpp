// A scripted, seeded run over the reference zone gives one SHA-1 over its
// draw states: straight, twice, after restoring snapshots at several ticks
// (with a diverging stretch simulated in between), and with restores from
// relative as well as full snapshots taken the way the simulation thread
// takes them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/sim_fixture.h"
#include "sim/sim_run_digest.h"

namespace sim_determinism_test {

using namespace sim_fixture;

namespace {

constexpr uint32_t Ticks = 3000;
constexpr uint32_t Seed = 20261212;

struct RunResult {
  std::string digest;
  uint32_t gems_activated = 0;
  uint32_t bursts_started = 0;
  uint8_t status = STATUS_PLAYING;
};

RunResult summarise(Sim& sim, StateDigest& d) {
  RunResult r;
  r.digest = d.hex();
  for (const GemInfo& g : sim.state.gems) r.gems_activated += g.activated_tick != 0xFFFFFFFF;
  for (const BurstInfo& b : sim.state.bursts) r.bursts_started += b.activated_tick != 0xFFFFFFFF;
  r.status = sim.state.status;
  return r;
}

RunResult straight_run(const Zone& zone, WorldState ws) {
  const std::vector<Control> script = scripted_controls(Ticks, Seed);
  Sim sim(Start{&zone, 0, ws});
  StateDigest d;
  DrawState ds;
  for (const Control& c : script) {
    sim.tick(c);
    sim.get_draw_state(ds);
    d.add(ds);
  }
  return summarise(sim, d);
}

// At each tick of `restore_at`, saves, runs 37 ticks of other controls,
// restores and carries on with the script. `relative` keeps a snapshot per
// tick as the simulation thread does (full at multiples of ten, relative to
// that otherwise) and restores from the one of the restore tick.
RunResult restored_run(const Zone& zone, WorldState ws, const std::set<uint32_t>& restore_at, bool relative) {
  const std::vector<Control> script = scripted_controls(Ticks, Seed);
  const std::vector<Control> detour = scripted_controls(37, Seed + 1);
  Sim sim(Start{&zone, 0, ws});
  StateDigest d;
  DrawState ds;
  std::unique_ptr<SimMem> base, mem;
  for (uint32_t i = 0; i < script.size(); ++i) {
    if (relative) {
      if (i % 10 == 0) {
        base = std::make_unique<SimMem>();
        sim.save(*base, nullptr);
      }
      mem = std::make_unique<SimMem>();
      sim.save(*mem, i % 10 == 0 ? nullptr : base.get());
    }
    if (restore_at.count(i)) {
      if (!relative) {
        mem = std::make_unique<SimMem>();
        sim.save(*mem, nullptr);
      }
      DrawState before;
      sim.get_draw_state(before);
      for (const Control& c : detour) sim.tick(c);
      sim.load(*mem);
      DrawState after;
      sim.get_draw_state(after);
      EXPECT_EQ(draw_state_bytes(after), draw_state_bytes(before)) << "restored at " << i;
    }
    sim.tick(script[i]);
    sim.get_draw_state(ds);
    d.add(ds);
  }
  return summarise(sim, d);
}

// The "sim-run" digest must stay what every build computes: a change means
// stored paths no longer replay. Builds with other compilers, optimisation
// and processors are compared against the same value by the digest stage.
TEST(SimDeterminism, RunGoldenValue) {
  EXPECT_EQ(sim_run_digest(), "f49a790a7f6a9a3d0dc7-f3485a4ae0bd390e9781");
}

}  // namespace

TEST(SimDeterminism, ScriptedRunHasOneDigestStraightAndRestored) {
  const Zone zone = reference_zone();
  const WorldState ws(0, false);
  const RunResult straight = straight_run(zone, ws);
  // The script must exercise what it is meant to check.
  EXPECT_EQ(straight.status, STATUS_PLAYING);
  EXPECT_GE(straight.gems_activated, 4u);
  EXPECT_GE(straight.bursts_started, 1u);

  EXPECT_EQ(straight_run(zone, ws).digest, straight.digest);
  const std::set<uint32_t> ticks = {1, 250, 1234, 2047, 2999};
  EXPECT_EQ(restored_run(zone, ws, ticks, false).digest, straight.digest);
  EXPECT_EQ(restored_run(zone, ws, ticks, true).digest, straight.digest);
}

TEST(SimDeterminism, MirroredRunRestoresToo) {
  const Zone zone = reference_zone();
  const WorldState ws(0, true);
  const RunResult straight = straight_run(zone, ws);
  EXPECT_NE(straight.digest, straight_run(zone, WorldState(0, false)).digest);
  EXPECT_EQ(restored_run(zone, ws, {333, 1500}, true).digest, straight.digest);
}

}  // namespace sim_determinism_test
