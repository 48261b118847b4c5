#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/stderr_capture.h"
#include "world/map_heap.h"
#include "world/zone/claim_fixture.h"

namespace world_zone_world_test {

namespace {

// A zone with the given portals (all up_dir 0) and gems; gem names starting
// "c" are collectable, the rest are bursts.
std::unique_ptr<Zone> make_zone(const std::string& name, std::vector<std::string> portals,
                                std::vector<std::string> gems = {}) {
  auto z = std::make_unique<Zone>();
  z->name = name;
  for (const std::string& p : portals) {
    PortalSide side;
    side.name = p;
    z->portals.push_back(side);
  }
  for (const std::string& g : gems) {
    Gem gem;
    gem.name = g;
    gem.front_type = g[0] == 'c' ? Gem::COLLECT : Gem::BURST;
    gem.back_type = Gem::COLLIDE;
    z->gems.push_back(gem);
  }
  return z;
}

void join(World& w, const Zone* za, const PortalSide* a, const Zone* zb, const PortalSide* b, bool flip) {
  w.connections[a] = PortalConnection{zb, b, flip};
  w.connections[b] = PortalConnection{za, a, flip};
}

// Runs init() and returns what it wrote on standard output and standard error.
struct Logs {
  std::string out, err;
};
Logs init_logged(World& w) {
  StderrCapture err;
  testing::internal::CaptureStdout();
  w.init();
  Logs logs;
  logs.out = testing::internal::GetCapturedStdout();
  logs.err = err.text();
  return logs;
}

}  // namespace

TEST(World, NumbersPortalsAndGemsInZoneOrder) {
  auto a = make_zone("a", {"a0", "a1"}, {"c1", "burst", "c2", "c3"});
  auto b = make_zone("b", {"b0"}, {"c4"});
  World w;
  w.zones = {a.get(), b.get()};
  join(w, nullptr, &w.start_side, a.get(), &a->portals[0], false);
  join(w, a.get(), &a->portals[1], b.get(), &b->portals[0], false);
  w.init();
  EXPECT_TRUE(w.paths.empty());
  EXPECT_EQ(w.portal_ids.at(&w.start_side), 0u);
  EXPECT_EQ(w.portal_ids.at(&a->portals[0]), 1u);
  EXPECT_EQ(w.portal_ids.at(&a->portals[1]), 2u);
  EXPECT_EQ(w.portal_ids.at(&b->portals[0]), 3u);
  EXPECT_EQ(w.gem_ids.size(), 4u);
  EXPECT_EQ(w.gem_ids.count(&a->gems[1]), 0u);  // a burst has no id
  EXPECT_EQ(w.gem_ids.at(&a->gems[0]), 0u);
  EXPECT_EQ(w.gem_ids.at(&a->gems[2]), 1u);
  EXPECT_EQ(w.gem_ids.at(&a->gems[3]), 2u);
  EXPECT_EQ(w.gem_ids.at(&b->gems[0]), 3u);
}

// Claims become edges between portal states; bad ones are skipped with the
// messages below, and odd tick counts are replaced.
TEST(World, ClaimsBecomeSortedPaths) {
  auto first = make_zone("first", {"in"}, {"c0"});
  auto z = make_zone("three", {"p0", "p1", "p2"}, {"ca", "cb", "burst", "cc"});
  auto plain = make_zone("plain", {"q0", "q1"});
  World w;
  w.zones = {first.get(), plain.get(), z.get()};
  join(w, nullptr, &w.start_side, first.get(), &first->portals[0], false);
  // Portal p0 of the three-gem zone faces q0 with flip set; p1 faces q1.
  z->portals[0].up_dir = 2;
  plain->portals[0].up_dir = 7;
  join(w, z.get(), &z->portals[0], plain.get(), &plain->portals[0], true);
  join(w, z.get(), &z->portals[1], plain.get(), &plain->portals[1], false);
  z->claims = {
      claim(3, 0, 1, 5, 300),          // gems ca and cc
      claim(3, 0, 1, 5, 200),          // the same, shorter: sorts first
      claim(2, 0, 3, 8, 100),          // bad portal and bad gems: the portal is reported
      claim(2, 0, 1, 8, 100),          // gem bit 3 of three gems
      claim(0, 1, 2, 0, 0),            // instant
      claim(0, 1, 1, 0, 0),            // instant
      claim(4, 1, 0, 1, 0xFFFFFFFF),   // far too long
      claim(4, 1, 0, 2, 0x80000000),   // kept as it is
      claim(0, 2, 0, 0, 50),           // enters through the unconnected p2
  };
  plain->claims = {claim(1, 0, 1, 0, 10), claim(1, 0, 1, 1, 10)};  // no gems: only mask 0
  const Logs logs = init_logged(w);
  EXPECT_EQ(logs.out,
            "Invalid gems in claim.\n"
            "Invalid from/to portal in claim.\n"
            "Invalid gems in claim.\n"
            "Claim through unconnected portal in three.\n"
            "NOTE: 2 instant claims extended.\n");
  EXPECT_EQ(logs.err, "Claim with too many ticks in three\n");

  // Ids: start 0, in 1, q0 2, q1 3, p0 4, p1 5, p2 6; gems c0 0, ca 1, cb 2, cc 3.
  const auto state_from = [&](const PortalSide& entry, uint16_t state, const PortalSide& other, bool flip) {
    return 16 * w.portal_ids.at(&other) + through_portal(entry, WorldState::from_value(state), other, flip).value;
  };
  std::vector<PortalPath> want = {
      {state_from(z->portals[0], 3, plain->portals[0], true), 16 * 5 + 3, 200, 0b1010},
      {state_from(z->portals[0], 3, plain->portals[0], true), 16 * 5 + 3, 300, 0b1010},
      {state_from(z->portals[1], 0, plain->portals[1], false), 16 * 6 + 0, 1000, 0},
      {state_from(z->portals[1], 0, plain->portals[1], false), 16 * 5 + 0, 1000, 0},
      {state_from(z->portals[1], 4, plain->portals[1], false), 16 * 4 + 4, 6000, 0b0010},
      {state_from(z->portals[1], 4, plain->portals[1], false), 16 * 4 + 4, 0x80000000, 0b0100},
      {state_from(plain->portals[0], 1, z->portals[0], true), 16 * 3 + 1, 10, 0},
  };
  std::sort(want.begin(), want.end());
  EXPECT_EQ(w.paths, want);
  // The flip and the portals' directions take part.
  EXPECT_EQ(w.paths.back().portal_state_from, 16u * 4 + WorldState(7, true).value);

  // Running it again gives the same result.
  const auto ids = w.portal_ids;
  const auto paths = w.paths;
  init_logged(w);
  EXPECT_EQ(w.portal_ids, ids);
  EXPECT_EQ(w.paths, paths);
}

namespace {

// A zone "solo" whose portal "door" is joined to the start side (the start
// enters it in world state 1: no flip turns the mirror on) and whose portal
// "back" leads to a gemless zone "far" (entered in world state 0).
struct Solo {
  std::unique_ptr<Zone> zone = make_zone("solo", {"door", "back"}, {"c1", "c2"});
  std::unique_ptr<Zone> far = make_zone("far", {"f0"});
  World world;
  Solo() {
    world.zones = {far.get(), zone.get()};
    join(world, nullptr, &world.start_side, zone.get(), &zone->portals[0], false);
    join(world, zone.get(), &zone->portals[1], far.get(), &far->portals[0], false);
    far->claims = {claim(0, 0, 0, 0, 100)};
  }
  std::pair<uint32_t, uint32_t> solve() {
    init_logged(world);
    uint32_t gems = 12345, ticks = 12345;
    world.solve(&gems, &ticks);
    return {gems, ticks};
  }
};

}  // namespace

TEST(World, SolveFindsTheBestJourneyHome) {
  {
    Solo s;
    EXPECT_EQ(s.solve(), std::make_pair(0u, 0xFFFFFFFFu));  // nothing leaves the start
  }
  {
    Solo s;
    s.zone->claims = {claim(1, 0, 0, 3, 500)};
    EXPECT_EQ(s.solve(), std::make_pair(2u, 500u));
  }
  {
    // One gem in 300 loses to two gems in 900: out through "back", a turn
    // in the far zone, and home again.
    Solo s;
    s.zone->claims = {claim(1, 0, 0, 1, 300), claim(1, 0, 1, 2, 400), claim(1, 1, 0, 1, 400)};
    EXPECT_EQ(s.solve(), std::make_pair(2u, 900u));
  }
  // Equal gem counts: the fewest ticks win, the cheaper set tried first
  // (c1 alone) or last (c2 alone).
  for (const auto& [c1_ticks, c2_ticks] : {std::pair{200u, 300u}, std::pair{300u, 200u}}) {
    Solo s;
    s.zone->claims = {claim(1, 0, 0, 1, c1_ticks), claim(1, 0, 0, 2, c2_ticks)};
    EXPECT_EQ(s.solve(), std::make_pair(1u, 200u)) << "c1 " << c1_ticks << ", c2 " << c2_ticks;
  }
  {
    // A route home in the wrong world state does not count.
    Solo s;
    s.zone->claims = {claim(0, 0, 0, 3, 500)};
    EXPECT_EQ(s.solve(), std::make_pair(0u, 0xFFFFFFFFu));
  }
  {
    // A start side without a connection: no journey, and no search.
    Solo s;
    s.zone->claims = {claim(1, 0, 0, 3, 500)};
    s.world.connections.erase(&s.zone->portals[0]);
    s.world.connections.erase(&s.world.start_side);
    init_logged(s.world);
    uint32_t gems = 12345, ticks = 12345;
    StderrCapture err;
    s.world.solve(&gems, &ticks);
    EXPECT_EQ(gems, 0u);
    EXPECT_EQ(ticks, 0xFFFFFFFFu);
    EXPECT_EQ(err.text(), "World '' has no connection at its start side.\n");
    EXPECT_TRUE(s.world.best_ticks_to.empty());
  }
  {
    Solo s;
    s.zone->claims = {claim(1, 0, 0, 3, 500)};
    init_logged(s.world);
    s.world.solve(nullptr, nullptr);  // searches, stores nothing
    EXPECT_EQ(s.world.best_ticks_to.size(), 4u * 16 * 4);
  }
}

// The ending follows the arrival's state first, then the gems taken.
TEST(World, JourneyEndTagByArrivalAndGems) {
  struct Case {
    WorldState arrival;
    size_t gems;
    const char* tag;
  };
  const Case cases[] = {
      {WorldState(0, true), 5, "end-badmirror"},  {WorldState(3, true), 5, "end-badmirror"},
      {WorldState(3, false), 5, "end-badgravity"}, {WorldState(0, false), 0, "end-none"},
      {WorldState(0, false), 2, "end-some"},       {WorldState(0, false), 5, "end-full"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(journey_end_tag(c.arrival, c.gems, 5), c.tag)
        << int(c.arrival.gravity_dir()) << (c.arrival.mirrored() ? " mirrored, " : ", ") << c.gems << " gems";
}

TEST(MapHeap, SmallestKeyFirstOldestAmongEquals) {
  MapHeap<uint32_t, uint32_t> heap;
  heap.insert(5, 1);
  heap.insert(3, 2);
  heap.insert(5, 3);
  heap.insert(3, 4);
  heap.insert(9, 5);
  heap.decrease_key(3, 5);  // goes after every entry already at 3
  heap.decrease_key(1, 3);
  std::vector<std::pair<uint32_t, uint32_t>> order;
  while (!heap.empty()) {
    uint32_t k = 0, v = 0;
    heap.extract_min(k, v);
    order.emplace_back(k, v);
  }
  EXPECT_EQ(order, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 3}, {3, 2}, {3, 4}, {3, 5}, {5, 1}}));
  // A value may come back once it has left.
  heap.insert(7, 1);
  EXPECT_FALSE(heap.empty());
}

TEST(World, SolveRefusesTablesTooLargeForMemory) {
  std::vector<std::string> gems;
  for (int i = 0; i < 24; ++i) gems.push_back("c" + std::to_string(i));
  auto z = make_zone("gemmy", {"door"}, gems);
  z->claims = {claim(1, 0, 0, 0, 500)};
  World w;
  w.name = "big";
  w.zones = {z.get()};
  join(w, nullptr, &w.start_side, z.get(), &z->portals[0], false);
  init_logged(w);
  StderrCapture capture;
  uint32_t got_gems = 1, ticks = 1;
  w.solve(&got_gems, &ticks);
  EXPECT_EQ(capture.text(), "World 'big' is too large to solve: 2 portal sides and 24 gems.\n");
  EXPECT_EQ(got_gems, 0u);
  EXPECT_EQ(ticks, 0xFFFFFFFFu);
  EXPECT_TRUE(w.best_ticks_to.empty());
}

}  // namespace world_zone_world_test
