// The best-time computer over a small world: target portal, par and the
// rest of the journey, replaced claim lengths, paths as edges, refusal of
// a world too large for its table or without a way in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/best_times.h"
#include "sim/paths_fixture.h"
#include "world/world.h"
#include "world/zone/claim_fixture.h"

namespace sim_best_times_test {

namespace {

// start -> a.in; a.out <-> b.in. All up directions 0 and no flips, so
// crossing turns world state 0 into 1 and 1 into 0.
//   a: in -> out taking ga (300; a slower 400), out -> in (200)
//   b: in -> in taking gb (500)
// Journey: a (300) + b (500) + a back (200) = 1000.
struct TwoZones {
  ZonesFixture zones;
  Zone* a;
  Zone* b;
  World world;

  TwoZones() {
    auto za = std::make_unique<Zone>();
    za->name = "a";
    za->portals = {make_portal("in", 0, 0), make_portal("out", 10, 0)};
    za->gems = {make_gem("ga", Gem::COLLECT, Gem::COLLECT), make_gem("charge", Gem::CHARGE, Gem::COLLIDE)};
    za->claims = {claim(1, 0, 1, 1, 300), claim(1, 0, 1, 1, 400), claim(1, 1, 0, 0, 200)};
    auto zb = std::make_unique<Zone>();
    zb->name = "b";
    zb->portals = {make_portal("in", 0, 0)};
    zb->gems = {make_gem("gb", Gem::COLLECT, Gem::COLLECT)};
    zb->claims = {claim(0, 0, 0, 1, 500)};
    a = zones.add(std::move(za));
    b = zones.add(std::move(zb));
    world.name = "two";
    world.start_side = make_portal("start", 0, 0);
    world.zones = {a, b};
    connect(&world.start_side, nullptr, &a->portals[0], a);
    connect(&a->portals[1], a, &b->portals[0], b);
    world.init();
  }
  void connect(const PortalSide* x, const Zone* zx, const PortalSide* y, const Zone* zy) {
    world.connections[x] = PortalConnection{zy, y, false};
    world.connections[y] = PortalConnection{zx, x, false};
  }
};

void settle(PathsComputer& c) {
  for (int i = 0; i < 30000 && c.computing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(c.computing());
}

}  // namespace

TEST(BestTimes, TwoZoneWorldGivesTargetParAndRest) {
  TwoZones t;
  PathsComputer c(&t.world);
  settle(c);
  FutureInfo info;
  // Entering a from the start: head for a.out, taking ga.
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {}, info);
  EXPECT_TRUE(info.settled);
  EXPECT_EQ(info.target_portal, &t.a->portals[1]);
  EXPECT_EQ(info.par_ticks, 300u);
  EXPECT_EQ(info.rest_ticks, 700u);
  ASSERT_EQ(info.gems.size(), 1u);
  EXPECT_EQ(info.gems[0], &t.a->gems[0]);

  // In b with ga collected: b's loop, then home.
  c.best_from(&t.b->portals[0], WorldState::from_value(0), {&t.a->gems[0]}, info);
  EXPECT_TRUE(info.settled);
  EXPECT_EQ(info.target_portal, &t.b->portals[0]);
  EXPECT_EQ(info.par_ticks, 500u);
  EXPECT_EQ(info.rest_ticks, 200u);
  ASSERT_EQ(info.gems.size(), 1u);
  EXPECT_EQ(info.gems[0], &t.b->gems[0]);

  // Back in a with both: straight home; an unknown state: nothing.
  c.best_from(&t.a->portals[1], WorldState::from_value(1), {&t.a->gems[0], &t.b->gems[0]}, info);
  EXPECT_EQ(info.target_portal, &t.a->portals[0]);
  EXPECT_EQ(info.par_ticks, 200u);
  EXPECT_EQ(info.rest_ticks, 0u);
  EXPECT_TRUE(info.gems.empty());
  c.best_from(&t.a->portals[0], WorldState::from_value(6), {}, info);
  EXPECT_EQ(info.target_portal, nullptr);
  EXPECT_EQ(info.par_ticks, 0xFFFFFFFFu);
  EXPECT_EQ(info.rest_ticks, 0xFFFFFFFFu);
  EXPECT_TRUE(info.settled);
  // From a portal no connection reaches: nothing known either.
  PortalSide loose = make_portal("loose", 0, 0);
  c.best_from(&loose, WorldState::from_value(1), {}, info);
  EXPECT_EQ(info.target_portal, nullptr);
  EXPECT_EQ(info.par_ticks, 0xFFFFFFFFu);
}

TEST(BestTimes, RecollectingAGemDoesNotBlockTheAnswer) {
  TwoZones t;
  PathsComputer c(&t.world);
  settle(c);
  // ga was taken already, yet the only way through a takes it again.
  FutureInfo info;
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {&t.a->gems[0]}, info);
  EXPECT_EQ(info.target_portal, &t.a->portals[1]);
  EXPECT_EQ(info.par_ticks, 300u);
  EXPECT_TRUE(info.gems.empty());
}

TEST(BestTimes, OfTwoRoutesAsFastTheOneCollectingFewerGemsAgainWins) {
  TwoZones t;
  // ga taken already; home from a.in in 300 ticks either straight back out
  // through "in", or taking ga again through b (100 + 100 + 100).
  t.a->claims = {claim(1, 0, 0, 0, 300), claim(1, 0, 1, 1, 100), claim(1, 1, 0, 0, 100)};
  t.b->gems.clear();
  t.b->claims = {claim(0, 0, 0, 0, 100)};
  t.world.init();
  PathsComputer c(&t.world);
  settle(c);
  FutureInfo info;
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {&t.a->gems[0]}, info);
  EXPECT_EQ(info.target_portal, &t.a->portals[0]);
  EXPECT_EQ(info.par_ticks, 300u);
  EXPECT_EQ(info.rest_ticks, 0u);
  // Without ga the route through b is the only one taking it.
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {}, info);
  EXPECT_EQ(info.target_portal, &t.a->portals[1]);
  EXPECT_EQ(info.par_ticks, 100u);
  EXPECT_EQ(info.rest_ticks, 200u);
}

TEST(BestTimes, PathsRestartTheSearchWithTheirEdges) {
  TwoZones t;
  PathsComputer c(&t.world);
  settle(c);
  auto quick = make_path(t.a, "in", 1, {"ga"}, "out", 250);
  auto open = make_path(t.a, "in", 1, {"ga"}, "", 0);
  auto huge = make_path(t.a, "in", 1, {"ga"}, "out", 0x40000000);
  testing::internal::CaptureStderr();
  c.add_paths({quick, open, huge});
  settle(c);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Skipping path owing to too many ticks.\n");
  FutureInfo info;
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {}, info);
  EXPECT_EQ(info.par_ticks, 250u);
  EXPECT_EQ(info.rest_ticks, 700u);
  EXPECT_TRUE(info.settled);
}

TEST(BestTimes, ZeroAndHugeClaimsAreReplaced) {
  TwoZones t;
  t.b->claims[0].ticks = 0;
  t.a->claims[2].ticks = 0x40000000;
  testing::internal::CaptureStderr();
  PathsComputer c(&t.world);
  settle(c);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Claim with too many ticks in a\nExtending zero-length claim in b\n");
  FutureInfo info;
  c.best_from(&t.b->portals[0], WorldState::from_value(0), {&t.a->gems[0]}, info);
  EXPECT_EQ(info.par_ticks, 1000u);
  EXPECT_EQ(info.rest_ticks, 6000u);
}

TEST(BestTimes, EmptyWorldIdlesAndBadClaimsAreSkipped) {
  TwoZones t;
  t.a->claims = {claim(1, 5, 0, 0, 10), claim(1, 0, 1, 2, 10)};
  t.b->claims.clear();
  testing::internal::CaptureStdout();
  PathsComputer c(&t.world);
  settle(c);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Invalid from/to portal in claim.\nInvalid gems in claim.\n");
  FutureInfo info;
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {}, info);
  EXPECT_TRUE(info.settled);
  EXPECT_EQ(info.target_portal, nullptr);
}

TEST(BestTimes, AWorldTooLargeForItsTableIsRefused) {
  TwoZones t;
  for (int i = 0; i < 30; ++i) t.b->gems.push_back(make_gem("g" + std::to_string(i), 3, 3));
  t.world.init();
  testing::internal::CaptureStderr();
  PathsComputer c(&t.world);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "World 'two' is too large for best times: 4 portal sides and 32 gems.\n");
  EXPECT_FALSE(c.computing());
  FutureInfo info;
  c.best_from(&t.a->portals[0], WorldState::from_value(1), {}, info);
  EXPECT_EQ(info.target_portal, nullptr);
  EXPECT_TRUE(info.settled);
  c.add_paths({make_path(t.a, "in", 1, {}, "out", 5)});
}

TEST(BestTimes, AWorldWhoseStartSideLeadsNowhereIsRefused) {
  TwoZones t;
  t.world.connections.erase(&t.a->portals[0]);
  t.world.connections.erase(&t.world.start_side);
  t.world.init();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  PathsComputer c(&t.world);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "World 'two' has no connection at its start side: no best times.\n");
  EXPECT_FALSE(c.computing());
  FutureInfo info;
  c.best_from(&t.a->portals[1], WorldState::from_value(1), {}, info);
  EXPECT_EQ(info.target_portal, nullptr);
  EXPECT_TRUE(info.settled);
  c.add_paths({make_path(t.a, "in", 1, {}, "out", 5)});
}

}  // namespace sim_best_times_test
