#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/random.h"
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

// The first zone is entered by a random one of the sides its claims prove
// passable from the start, whichever way the vehicle then faces; a hub
// entered only where it faces its wall still makes a world.
TEST_F(WorldGenerate, TheFirstZoneIsEnteredAtAnyPassableSide) {
  struct Case {
    const char* what;
    std::vector<Zone> set;
    std::set<std::string> entered;
  };
  std::vector<Case> cases;
  cases.push_back({"every side enterable",
                   {row("hall", {0, 1, 2}), zone("g1", 2, 1, 1), zone("g2", 2, 1, 1)},
                   {"hall/at-6", "hall/at18", "hall/at38"}});
  cases.push_back({"a hub enterable only facing its wall",
                   {row("cave", {2}), zone("g1", 2, 1, 1), zone("g2", 2, 1, 1)},
                   {"cave/at38"}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    use(c.set);
    std::set<std::string> entered;
    for (uint64_t seed = 0; seed < 40; ++seed) {
      World w;
      generate(seed, 2, &w);
      ASSERT_EQ(w.connections.count(&w.start_side), 1u) << seed;
      const PortalConnection& first = w.connections.at(&w.start_side);
      entered.insert(first.zone->name + "/" + first.side->name);
      EXPECT_EQ(w.gem_ids.size(), 2u) << seed;
    }
    EXPECT_EQ(entered, c.entered);
  }
}

// The draws of a small world traced by hand: a hub and one gem zone, one
// gem wanted. Step one draws the candidate shuffle and the hub's entry;
// step two the place at the hub, the coin and the gem zone's entry; then
// the open sides' shuffle and the flip of their one pair. The gem's style
// shuffle has one gem and draws nothing.
TEST_F(WorldGenerate, TheDrawsComeInTheirOrder) {
  std::vector<Zone> set = {zone("g1", 2, 1, 1), zone("hub", 3, 0, 0)};
  use(set);
  const Zone& g1 = set[0];
  const Zone& hub = set[1];
  for (uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    MT19937 rng(static_cast<uint32_t>(seed));
    const auto random_upto = [&](uint32_t max) { return randInt<MT19937, uint32_t>(rng, 0, max); };
    random_upto(1);  // shuffle of the two candidates
    const uint32_t hub_entry = random_upto(5);  // (portal, flip) in order
    const uint32_t hub_exit = random_upto(1);  // the place: the hub's other sides in order
    random_upto(1);  // the coin: either order puts the gem zone first
    const uint32_t g1_entry = random_upto(3);
    random_upto(1);  // shuffle of the two open sides
    const bool last_flip = random_upto(1) == 1;

    World w;
    generate(seed, 1, &w);
    const PortalConnection& first = w.connections.at(&w.start_side);
    EXPECT_EQ(first.side, &hub.portals[hub_entry / 2]);
    EXPECT_EQ(first.flip, hub_entry % 2 == 1);
    std::vector<uint32_t> others;
    for (uint32_t i = 0; i < 3; ++i)
      if (i != hub_entry / 2) others.push_back(i);
    const PortalConnection& next = w.connections.at(&hub.portals[others[hub_exit]]);
    EXPECT_EQ(next.side, &g1.portals[g1_entry / 2]);
    EXPECT_EQ(next.flip, g1_entry % 2 == 1);
    const PortalConnection& rest = w.connections.at(&hub.portals[others[1 - hub_exit]]);
    EXPECT_EQ(rest.side, &g1.portals[1 - g1_entry / 2]);
    EXPECT_EQ(rest.flip, last_flip);
  }
}

// The gem style shuffle traced by hand: a hub of one gem entered first,
// then a zone of two, three gems wanted, so the draws before the shuffle
// are those of the test above. The gems are listed by zone name (duo's
// two, then the hub's), whatever order the zones were placed in; gem i
// swaps with gem i + random(0, 2 - i), and gem i takes style i.
TEST_F(WorldGenerate, TheGemStyleShuffleDrawsInItsOrder) {
  std::vector<Zone> set = {zone("duo", 2, 2, 3), zone("hub", 3, 1, 1)};
  use(set);
  const std::vector<const Gem*> listed = {&set[0].gems[0], &set[0].gems[1], &set[1].gems[0]};
  const auto list = fourteen_styles();
  std::set<std::vector<const Gem*>> seen;
  for (uint64_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    MT19937 rng(static_cast<uint32_t>(seed));
    const auto random_upto = [&](uint32_t max) { return randInt<MT19937, uint32_t>(rng, 0, max); };
    random_upto(1);  // shuffle of the two candidates
    random_upto(5);  // the hub's entry
    random_upto(1);  // the place at the hub
    random_upto(1);  // the coin
    random_upto(3);  // duo's entry
    random_upto(1);  // shuffle of the two open sides
    random_upto(1);  // their flip
    std::vector<const Gem*> gems = listed;
    const uint32_t g = uint32_t(gems.size());
    for (uint32_t i = 0; i < g; ++i) std::swap(gems[i], gems[i + random_upto(g - 1 - i)]);
    seen.insert(gems);

    World w;
    generate(seed, 3, &w);
    ASSERT_EQ(w.gem_styles.size(), 3u);
    for (size_t i = 0; i < gems.size(); ++i) EXPECT_EQ(w.gem_styles.at(gems[i]), list[i]) << i;
  }
  EXPECT_EQ(seen.size(), 6u);  // every order of the three gems is met
}

}  // namespace world_zone_world_generate_test
