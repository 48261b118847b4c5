#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/stderr_capture.h"
#include "world/world.h"

namespace world_zone_world_generate_test {

namespace {

char style_slots[14];
std::vector<const GemStyle*> fourteen_styles() {
  std::vector<const GemStyle*> list;
  for (char& c : style_slots) list.push_back(reinterpret_cast<const GemStyle*>(&c));
  return list;
}

// A zone of `portals` portals and `gems` collectable gems whose claims run
// between every two different portals in every world state, taking `mask`.
Zone zone(const std::string& name, uint8_t portals, uint32_t gems, uint8_t mask) {
  Zone z;
  z.name = name;
  for (uint8_t i = 0; i < portals; ++i) {
    PortalSide p;
    p.name = "p" + std::to_string(i);
    p.up_dir = (i * 3u) % 8;
    z.portals.push_back(p);
  }
  for (uint32_t i = 0; i < gems; ++i) {
    Gem g;
    g.name = "gem" + std::to_string(i);
    g.front_type = Gem::COLLECT;
    z.gems.push_back(g);
  }
  Gem burst;
  burst.name = "burst";
  burst.front_type = burst.back_type = Gem::BURST;
  z.gems.push_back(burst);
  for (uint8_t from = 0; from < portals; ++from)
    for (uint8_t to = 0; to < portals; ++to)
      for (uint16_t s = 0; s < WorldState::Values; ++s)
        if (from != to) z.claims.push_back(Claim{WorldState::from_value(s), from, to, mask, 100});
  return z;
}

// A gemless zone of three portals in a row along x, each coming out moving
// towards +x, the last 4 units short of the wall with the other two behind
// it; its claims enter by the portals of `entries` in every world state.
Zone row(const std::string& name, const std::vector<uint8_t>& entries) {
  Zone z;
  z.name = name;
  for (double x : {-6.0, 18.0, 38.0}) z.portals.push_back(PortalSide{Vector2d(x, 1.5), 4, "at" + std::to_string(int(x))});
  for (uint8_t from : entries)
    for (uint8_t to = 0; to < 3; ++to)
      for (uint16_t s = 0; s < WorldState::Values; ++s)
        if (from != to) z.claims.push_back(Claim{WorldState::from_value(s), from, to, 0, 100});
  return z;
}

std::vector<Zone> zone_set() {
  return {
      zone("clover", 3, 0, 0),   // never used by name
      zone("duo", 3, 2, 3),      // two gems: a warning, still used
      zone("g1", 2, 1, 1),
      zone("g2", 2, 1, 1),
      zone("g3", 3, 1, 1),
      zone("g4", 2, 1, 1),
      zone("g5", 2, 1, 1),
      zone("g6", 2, 1, 1),
      zone("hub", 3, 0, 0),
      zone("lazy", 2, 1, 0),     // its gem is in no claim: skipped
      zone("pass", 2, 0, 0),
      zone("x-lab", 3, 0, 0),    // special zones are never used
  };
}

std::string saved(const World& w) {
  std::ostringstream out(std::ios::binary);
  w.save(out);
  return out.str();
}

class WorldGenerate : public ::testing::Test {
 protected:
  void SetUp() override {
    World::style_list = fourteen_styles;
    use(zones);
  }
  void TearDown() override {
    Zone::all_zones.clear();
    World::style_list = nullptr;
  }
  static void use(std::vector<Zone>& set) {
    Zone::all_zones.clear();
    for (Zone& z : set) Zone::all_zones.push_back(&z);
  }
  static std::string generate(uint64_t seed, uint32_t wanted, World* out = nullptr) {
    StderrCapture quiet;
    World local;
    World& w = out ? *out : local;
    w.generate(seed, wanted);
    return saved(w);
  }

  std::vector<Zone> zones = zone_set();
};

}  // namespace

TEST_F(WorldGenerate, ReportsLeftOutZones) {
  StderrCapture capture;
  World w;
  w.generate(1, 3);
  EXPECT_EQ(capture.text(),
            "Zone duo has more than one gem; this might break the trimming process.\n"
            "Zone lazy doesn't have claims for all gems; skipping.\n");
}

TEST_F(WorldGenerate, ZonesOfEightGemsOrMoreClaimTheLowEightBits) {
  // A claim holds eight gem bits: taking every gem of eight or more is 0xFF.
  for (uint32_t gems : {8u, 9u}) {
    std::vector<Zone> set = {zone("hub", 3, 0, 0), zone("many", 2, gems, 0xFF)};
    use(set);
    World w;
    generate(1, gems, &w);
    std::vector<std::string> names;
    for (const Zone* z : w.zones) names.push_back(z->name);
    EXPECT_EQ(names, (std::vector<std::string>{"hub", "many"})) << gems << " gems";
  }
}

TEST_F(WorldGenerate, WorldsKeepTheirInvariants) {
  for (uint64_t seed = 0; seed < 30; ++seed)
    for (uint32_t wanted : {1u, 3u, 6u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(wanted) + " gems");
      World w;
      generate(seed, wanted, &w);
      EXPECT_EQ(w.name, "world-" + std::to_string(seed));
      EXPECT_EQ(w.start_side.name, "start");
      ASSERT_FALSE(w.zones.empty());

      // The hub is the only gemless zone of three portals: it comes first.
      const PortalConnection& first = w.connections.at(&w.start_side);
      ASSERT_NE(first.zone, nullptr);
      EXPECT_EQ(first.zone->name, "hub");
      EXPECT_EQ(w.connections.at(first.side).zone, nullptr);

      size_t sides = 1, self_joined = 0;
      for (size_t i = 0; i < w.zones.size(); ++i) {
        const Zone* z = w.zones[i];
        if (i > 0) {
          EXPECT_LT(w.zones[i - 1]->name, z->name);
        }
        EXPECT_TRUE(z->name != "clover" && z->name != "lazy" && z->name != "x-lab") << z->name;
        if (wanted == 1) {
          EXPECT_NE(z->name, "duo");
        }
        for (const PortalSide& s : z->portals) {
          ++sides;
          auto c = w.connections.find(&s);
          ASSERT_NE(c, w.connections.end()) << z->name << "/" << s.name;
          const PortalConnection& back = w.connections.at(c->second.side);
          EXPECT_EQ(back.side, &s);
          EXPECT_EQ(back.zone, z);
          EXPECT_EQ(back.flip, c->second.flip);
          if (c->second.side == &s) ++self_joined;
        }
      }
      EXPECT_EQ(w.connections.size(), sides);
      EXPECT_EQ(self_joined, sides % 2);  // only an odd side out joins itself

      // Every collectable gem has its own style among the first `wanted`.
      EXPECT_LE(w.gem_ids.size(), wanted);
      EXPECT_EQ(w.gem_styles.size(), w.gem_ids.size());
      std::set<const GemStyle*> used;
      const auto list = fourteen_styles();
      for (const auto& [gem, style] : w.gem_styles) {
        used.insert(style);
        EXPECT_LT(std::find(list.begin(), list.end(), style) - list.begin(), ptrdiff_t(wanted));
      }
      EXPECT_EQ(used.size(), w.gem_styles.size());
      EXPECT_EQ(w.portal_ids.size(), sides);  // init() has run
    }
}

TEST_F(WorldGenerate, SameSeedSameWorldWhereverTheZonesLie) {
  const std::string once = generate(7, 6);
  EXPECT_EQ(generate(7, 6), once);
  // The same zones in the same order at other addresses, made last first.
  std::vector<std::unique_ptr<Zone>> elsewhere(zones.size());
  for (size_t i = zones.size(); i-- > 0;) elsewhere[i] = std::make_unique<Zone>(zones[i]);
  Zone::all_zones.clear();
  for (auto& z : elsewhere) Zone::all_zones.push_back(z.get());
  EXPECT_EQ(generate(7, 6), once);

  // Only the low 32 bits seed the generator; the name keeps all 64.
  World big;
  generate((uint64_t(1) << 32) + 7, 6, &big);
  EXPECT_EQ(big.name, "world-4294967303");
  big.name = "world-7";
  EXPECT_EQ(saved(big), once);

  // Seeds do make different worlds.
  std::set<std::string> worlds;
  for (uint64_t seed = 0; seed < 10; ++seed) worlds.insert(generate(seed, 6));
  EXPECT_GT(worlds.size(), 5u);
}

TEST_F(WorldGenerate, GeneratedWorldsSaveAndLoadBack) {
  World w;
  const std::string bytes = generate(3, 6, &w);
  std::istringstream in(bytes, std::ios::binary);
  std::string error;
  std::unique_ptr<World> back = World::load(in, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(saved(*back), bytes);
  EXPECT_EQ(back->zones, w.zones);
  EXPECT_EQ(back->paths, w.paths);
}

TEST_F(WorldGenerate, WithoutAHubNothingIsPlaced) {
  std::vector<Zone> small = {zone("g1", 2, 1, 1), zone("pass", 2, 0, 0)};
  use(small);
  StderrCapture err;
  testing::internal::CaptureStdout();
  World w;
  w.generate(5, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WTF we are trying to start on a 3-portal zone here.\n");
  EXPECT_EQ(err.text(), "World generation placed no zone.\n");
  EXPECT_TRUE(w.zones.empty());
  EXPECT_TRUE(w.connections.empty());
  EXPECT_EQ(w.portal_ids.size(), 1u);
}

TEST_F(WorldGenerate, AGemZoneMayBeTheHub) {
  // No gemless zone of three portals: the first zone of three portals that
  // can be entered from the start is used, and smaller ones are passed over.
  std::vector<Zone> set = {zone("g1", 2, 1, 1), zone("g3", 3, 1, 1), zone("pass", 2, 0, 0)};
  use(set);
  World w;
  generate(5, 2, &w);
  EXPECT_EQ(w.connections.at(&w.start_side).zone->name, "g3");
}

// The start never leads into the first zone where the vehicle would come
// out facing a wall with everything behind it: going back there ends the
// journey at once.
TEST_F(WorldGenerate, TheFirstZoneOpensAheadOfTheArrival) {
  struct Case {
    const char* what;
    std::vector<Zone> set;
  };
  std::vector<Case> cases;
  cases.push_back({"every side enterable", {row("hall", {0, 1, 2}), zone("g1", 2, 1, 1), zone("g2", 2, 1, 1)}});
  cases.push_back({"a hub enterable only facing its wall",
                   {row("cave", {2}), row("hall", {0, 1, 2}), zone("g1", 2, 1, 1), zone("g2", 2, 1, 1)}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.set);
    std::set<std::string> entered;
    for (uint64_t seed = 0; seed < 40; ++seed) {
      World w;
      generate(seed, 2, &w);
      const PortalConnection& first = w.connections.at(&w.start_side);
      ASSERT_NE(first.zone, nullptr) << seed;
      entered.insert(first.zone->name + "/" + first.side->name);
    }
    // Drawn at random among the sides that open ahead, and only those.
    EXPECT_EQ(entered, (std::set<std::string>{"hall/at-6", "hall/at18"}));
  }
}

}  // namespace world_zone_world_generate_test
