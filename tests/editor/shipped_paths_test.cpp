// The shipped game paths replay on the shipped levels, and every number the
// levels claim is the outcome of one of them: a claim's ticks and gems are
// those of a path with the same start, world state and exit, and every
// challenge level has a run from its start that takes every gem.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/shipped_data.h"

namespace editor_shipped_paths_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

uint8_t gem_bits(const Path& p) {
  uint8_t bits = 0, bit = 1;
  for (const Gem& g : p.zone->gems) {
    if (!g.collectable()) continue;
    for (const Gem* taken : p.gems)
      if (taken == &g) bits |= bit;
    bit = uint8_t(bit << 1);
  }
  return bits;
}

uint8_t every_gem(const Zone& z) {
  uint8_t bits = 0, bit = 1;
  for (const Gem& g : z.gems) {
    if (!g.collectable()) continue;
    bits |= bit;
    bit = uint8_t(bit << 1);
  }
  return bits;
}

class ShippedPaths : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    saved_zones = Zone::all_zones;
    Zone::all_zones.clear();
    load_shipped_zones(zones, problems);
    paths = load_shipped_paths(problems);
  }
  static void TearDownTestSuite() {
    paths.clear();
    Zone::all_zones = saved_zones;
    zones.clear();
  }
  void SetUp() override { ASSERT_EQ(problems, ""); }

  static inline std::vector<std::unique_ptr<Zone>> zones;
  static inline std::vector<Zone*> saved_zones;
  static inline std::map<std::string, std::shared_ptr<Path>> paths;
  static inline std::string problems;
};

TEST_F(ShippedPaths, EveryPathReplaysToItsRecordedEnd) {
  ASSERT_FALSE(paths.empty());
  for (const auto& [name, p] : paths) {
    SCOPED_TRACE(name);
    EXPECT_NE(p->to_portal, nullptr);
    std::string message;
    CaptureStderr();
    const bool valid = p->validate(&message, nullptr);
    GetCapturedStderr();
    EXPECT_TRUE(valid) << message;
  }
}

TEST_F(ShippedPaths, EveryClaimIsTheOutcomeOfAPath) {
  std::set<std::tuple<const Zone*, uint16_t, uint32_t, uint32_t, uint8_t, uint32_t>> runs;
  for (const auto& [name, p] : paths)
    runs.emplace(p->zone, p->world_state.value, p->from_portal_idx(), p->to_portal_idx(), gem_bits(*p), p->ticks);
  size_t claims = 0;
  for (const auto& z : zones) {
    for (const Claim& c : z->claims) {
      ++claims;
      EXPECT_TRUE(runs.count({z.get(), c.state.value, c.from, c.to, c.gems, c.ticks}))
          << z->name << ": state " << c.state.value << " " << z->portals[c.from].name << " -> "
          << z->portals[c.to].name << " gems " << int(c.gems) << " in " << c.ticks << " ticks";
    }
  }
  EXPECT_GT(claims, 0u);
}

TEST_F(ShippedPaths, EveryChallengeHasARunTakingEveryGem) {
  for (const auto& z : zones) {
    if (!z->is_challenge()) continue;
    bool found = false;
    for (const auto& [name, p] : paths)
      if (p->zone == z.get() && p->from_portal_idx() == 0 && p->world_state.value == 0 &&
          gem_bits(*p) == every_gem(*z))
        found = true;
    EXPECT_TRUE(found) << z->name;
  }
}

// A challenge that lays out bursts or charges is won by a run that sets them
// off, so the recorded par shows the mechanism the level is about.
TEST_F(ShippedPaths, ChallengeRunsUseTheirBurstsAndCharges) {
  size_t checked = 0;
  for (const auto& z : zones) {
    if (!z->is_challenge()) continue;
    bool bursts = false, charges = false;
    for (const Gem& g : z->gems) {
      bursts |= g.front_type == Gem::BURST || g.back_type == Gem::BURST;
      charges |= g.front_type == Gem::CHARGE || g.back_type == Gem::CHARGE;
    }
    if (!bursts && !charges) continue;
    for (const auto& [name, p] : paths) {
      if (p->zone != z.get() || p->world_state.value != 0 || gem_bits(*p) != every_gem(*z)) continue;
      SCOPED_TRACE(name);
      ++checked;
      bool burst = false, charge = false;
      for (const ApproxEvent& e : p->approx_events) {
        burst |= e.type == ApproxEvent::FIXED_BURST;
        charge |= e.type == ApproxEvent::FRONT_CHARGE || e.type == ApproxEvent::BACK_CHARGE;
      }
      EXPECT_EQ(burst, bursts);
      EXPECT_EQ(charge, charges);
    }
  }
  EXPECT_GT(checked, 0u);
}

// Every recorded run is one a person could drive: each control is held for
// at least a quarter of a second (25 ticks) before the next, except the last
// one, which the run's end cuts short. So every par can be beaten by hand.
TEST_F(ShippedPaths, EveryControlIsHeldAQuarterOfASecond) {
  constexpr uint32_t QuarterSecond = 25;
  ASSERT_FALSE(paths.empty());
  for (const auto& [name, p] : paths) {
    ASSERT_FALSE(p->segs.empty()) << name;
    for (size_t i = 0; i + 1 < p->segs.size(); ++i)
      EXPECT_GE(p->segs[i].ticks, QuarterSecond)
          << name << ": control " << int(p->segs[i].control.packed) << " at run " << i << " of " << p->segs.size();
  }
}

// Each challenge tier holds at least seven levels, and a tier's levels take
// longer on average than the tier before: the fastest recorded run taking
// every gem stands for a level's par.
TEST_F(ShippedPaths, ChallengeTiersHoldSevenLevelsAndRiseInLength) {
  std::map<char, std::vector<uint32_t>> pars;  // by tier letter
  for (const auto& z : zones) {
    if (z->name.rfind("x-", 0) != 0 || !z->is_challenge()) continue;
    uint32_t best = 0xFFFFFFFF;
    for (const auto& [name, p] : paths)
      if (p->zone == z.get() && p->world_state.value == 0 && gem_bits(*p) == every_gem(*z))
        best = std::min(best, p->ticks);
    ASSERT_NE(best, 0xFFFFFFFFu) << z->name;
    pars[z->name[2]].push_back(best);
  }
  double previous = 0;
  for (char tier : {'a', 'b', 'c'}) {
    const std::vector<uint32_t>& t = pars[tier];
    EXPECT_GE(t.size(), 7u) << "tier " << tier;
    double sum = 0;
    for (uint32_t ticks : t) sum += ticks;
    const double mean = t.empty() ? 0 : sum / double(t.size());
    EXPECT_GT(mean, previous) << "tier " << tier;
    previous = mean;
  }
}

}  // namespace

}  // namespace editor_shipped_paths_test
