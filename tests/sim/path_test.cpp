// Path keys, domination and the thinning of wheel trails.
#include <gtest/gtest.h>

#include "sim/path.h"
#include "sim/paths_fixture.h"

namespace sim_path_test {

// Each key joins zone, state code, start portal, gems, end portal and ticks. Without an end portal
// the last two parts are dropped: state 9 becomes "cave-41-left-a-b". The state-2 case keeps
// "left-0", so dropping depends on the portal, not on zero ticks.
TEST(PathKey, NamesZoneStatePortalsGemsAndTicks) {
  auto cave = make_cave();
  struct Case {
    uint16_t state;
    std::vector<std::string> gems;
    std::string to;
    uint32_t ticks;
    const char* key;
  } cases[] = {
      {9, {"a", "b"}, "right", 1234, "cave-41-left-a-b-right-1234"},
      {9, {"a", "b"}, "", 0, "cave-41-left-a-b"},
      {0, {}, "up", 7, "cave-00-left-up-7"},
      {15, {}, "", 0, "cave-71-left"},
      {2, {"c"}, "left", 0, "cave-10-left-c-left-0"},
  };
  for (const Case& c : cases) {
    auto p = make_path(cave.get(), "left", c.state, c.gems, c.to, c.ticks);
    EXPECT_EQ(p->key(), c.key);
  }
}

// A default Path holds the largest uint32 tick count, no tags, and a validation record already
// allocated in the PENDING state.
TEST(PathKey, EndIndexAndEmptyPath) {
  auto cave = make_cave();
  Path empty;
  EXPECT_EQ(empty.ticks, 0xFFFFFFFFu);
  EXPECT_EQ(empty.tags, 0u);
  ASSERT_TRUE(empty.validation_info);
  EXPECT_EQ(empty.validation_info->state, ValidationInfo::PENDING);
  // In cave, "up" is portal index 2; a path with no end reports 0xFFFFFFFF.
  EXPECT_EQ(make_path(cave.get(), "left", 0, {}, "up", 3)->to_portal_idx(), 2u);
  EXPECT_EQ(make_path(cave.get(), "left", 0, {}, "", 3)->to_portal_idx(), 0xFFFFFFFFu);
}

// With false, fewer ticks or more gems win, and a path dominates itself. With true, ticks are
// ignored, so slow and fast dominate each other. A different state or end portal is never
// dominated.
TEST(PathDominates, TicksGemsAndEndpoints) {
  auto cave = make_cave();
  auto fast = make_path(cave.get(), "left", 3, {"a"}, "right", 100);
  auto slow = make_path(cave.get(), "left", 3, {"a"}, "right", 200);
  auto ab = make_path(cave.get(), "left", 3, {"a", "b"}, "right", 100);
  auto other_state = make_path(cave.get(), "left", 2, {"a"}, "right", 100);
  auto other_end = make_path(cave.get(), "left", 3, {"a"}, "up", 100);
  auto open1 = make_path(cave.get(), "left", 3, {}, "", 0);
  auto open2 = make_path(cave.get(), "left", 3, {}, "", 0);

  EXPECT_TRUE(fast->dominates(*slow, false));
  EXPECT_FALSE(slow->dominates(*fast, false));
  EXPECT_TRUE(slow->dominates(*fast, true));
  EXPECT_TRUE(fast->dominates(*slow, true));
  EXPECT_TRUE(ab->dominates(*fast, false));
  EXPECT_FALSE(fast->dominates(*ab, false));
  EXPECT_FALSE(fast->dominates(*other_state, false));
  EXPECT_FALSE(fast->dominates(*other_end, true));
  // Two paths without an end compare equal in ticks.
  EXPECT_TRUE(open1->dominates(*open2, false));
  EXPECT_TRUE(fast->dominates(*fast, false));
}

namespace {
// Only the two wheel positions are set, all with z = 0, so the builder sees a flat 2D trail.
DrawState pose(float fx, float fy, float bx, float by) {
  DrawState s;
  s.front_wheel.body.pos = Vector3f(fx, fy, 0.0f);
  s.back_wheel.body.pos = Vector3f(bx, by, 0.0f);
  return s;
}
std::vector<uint32_t> kept_ticks(const std::vector<ApproxFrame>& frames) {
  std::vector<uint32_t> t;
  for (const ApproxFrame& f : frames) t.push_back(f.tick);
  return t;
}
}  // namespace

// For each speed, both wheels move at a constant rate, so every middle pose lies on the line and
// only ticks 0 and 50 stay. At speed 0 all poses are identical.
TEST(ApproxBuilder, StraightRunsKeepOnlyTheEnds) {
  for (float speed : {0.0f, 0.05f, 1.0f}) {
    std::vector<ApproxFrame> out;
    ApproxBuilder<ApproxFrame> b(out);
    for (uint32_t t = 0; t <= 50; ++t)
      b.add_pose(t, pose(speed * t, 1.0f, speed * t - 1.0f, 1.0f + 0.5f * speed * t));
    EXPECT_EQ(kept_ticks(out), (std::vector<uint32_t>{0, 50})) << speed;
    EXPECT_EQ(out.back().front_wheel, Vector2f(speed * 50, 1.0f));
  }
}

// The first two poses are both kept. The x-then-y turn at tick 10 is kept within one tick, and the
// last pose at tick 20 closes the trail.
TEST(ApproxBuilder, FirstPosesAndCorners) {
  std::vector<ApproxFrame> out;
  ApproxBuilder<ApproxFrame> b(out);
  b.add_pose(0, pose(0, 0, 0, 0));
  b.add_pose(1, pose(1, 0, 1, 0));
  EXPECT_EQ(kept_ticks(out), (std::vector<uint32_t>{0, 1}));
  // Along x to tick 10, then along y: the corner is kept.
  for (uint32_t t = 2; t <= 10; ++t) b.add_pose(t, pose(float(t), 0, float(t), 0));
  for (uint32_t t = 11; t <= 20; ++t) b.add_pose(t, pose(10, float(t - 10), 10, float(t - 10)));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].tick, 0u);
  EXPECT_NEAR(out[1].tick, 10, 1);
  EXPECT_EQ(out[2].tick, 20u);
}

// d = 0.02 gives d² = 0.0004, which is absorbed. d = 0.03 gives 0.0009, which keeps tick 3. So the
// squared tolerance lies between these two values.
TEST(ApproxBuilder, ToleranceBoundsTheSummedDeviation) {
  // One pose off the line by d in one coordinate: kept when d^2 exceeds
  // the squared tolerance, absorbed otherwise.
  for (double d : {0.02, 0.03}) {
    std::vector<ApproxFrame> out;
    ApproxBuilder<ApproxFrame> b(out);
    // Ticks 0 and 1 enter no sums: the bump is at tick 3.
    for (uint32_t t = 0; t <= 4; ++t) b.add_pose(t, pose(float(t), t == 3 ? float(d) : 0, float(t), 0));
    EXPECT_EQ(kept_ticks(out), d < 0.025 ? (std::vector<uint32_t>{0, 4}) : (std::vector<uint32_t>{0, 3, 4}))
        << d;
  }
}

}  // namespace sim_path_test
