// The nine look-aheads: restart, priorities, the trail's blended start and
// the tint. Also run by hand under ThreadSanitizer (see the report).
#include <gtest/gtest.h>

#include "sim/futures.h"
#include "sim/paths_fixture.h"

namespace sim_futures_test {

namespace {

class FuturesTest : public ::testing::Test {
 protected:
  ZonesFixture zones;
  Zone* box = zones.add(make_box_zone());
};

// Answers 0 when the head lies in the owner's first work list, 1 for the other list and 99 when
// not queued; the mutex is recursive, so this runs while the test already holds it.
unsigned int list_of(const TreePtRef* r) {
  std::lock_guard<std::recursive_mutex> lock(r->owner->work_mutex);
  if (!r->head) return 99;
  return r->head == &r->owner->work_items[0] ? 0 : 1;
}

}  // namespace

TEST_F(FuturesTest, NineLookAheadsRunCleanAndFollowTheHeldControl) {
  SimThread thread(start_of(box));
  TreePtRef now(&thread);
  now.apply_control({{thrust(0, 1), 20}}, 0);
  now.wait();
  Futures f;
  for (const auto& slot : f.futures) EXPECT_FALSE(slot);
  {
    // list_of takes work_mutex too; holding it across retarget and the checks keeps the lists as
    // retarget and prioritize_control left them.
    std::lock_guard<std::recursive_mutex> hold(thread.work_mutex);
    f.retarget(&now);
    for (unsigned j = 0; j < ControlCount; ++j) {
      ASSERT_TRUE(f.futures[j]);
      // Right after retargeting only look-ahead 4, the one trail_history serves for the default
      // Control(), sits in the first list.
      EXPECT_EQ(list_of(f.futures[j].get()), j == 4 ? 0u : 1u) << j;
    }
    // Exactly two priorities change; the same control again changes none.
    f.prioritize_control(thrust(0, 1));
    // thrust(0, 1) packs to 7, which moves into the first list while the former first, 4, drops
    // back.
    EXPECT_EQ(list_of(f.futures[7].get()), 0u);
    EXPECT_EQ(list_of(f.futures[4].get()), 1u);
    EXPECT_EQ(list_of(f.futures[0].get()), 1u);
    f.prioritize_control(thrust(0, 1));
    EXPECT_EQ(f.priority_control.packed, 7);
  }
  // While the previews are computed the trail grows; read it meanwhile.
  std::vector<WheelPair> h;
  // Read while the sim thread may still be extending the look-ahead, so only a lower bound on its
  // size is checked.
  f.trail_history(20, 0.0f, thrust(0, 1), h);
  EXPECT_GE(h.size(), 2u);
  for (auto& r : f.futures) r->wait();
  for (unsigned j = 0; j < ControlCount; ++j) {
    const uint32_t tick = f.futures[j]->get_tick();
    // Each look-ahead runs to tick 120, 100 ticks past the point at tick 20, unless its run ended
    // first.
    EXPECT_TRUE(tick == 120 || f.futures[j]->get_status() != STATUS_PLAYING) << j;
  }
  f.trail_history(20, -0.01f, thrust(0, 1), h);
  EXPECT_EQ(h.size(), 102u);  // tick 19 to tick 120
  // Restarting on the same point finds everything computed.
  const uint64_t before = thread.ticks_simulated();
  f.retarget(&now);
  for (auto& r : f.futures) r->wait();
  EXPECT_EQ(thread.ticks_simulated(), before);
  f.retarget(nullptr);
  // Clearing twice is allowed and leaves every slot empty.
  f.retarget(nullptr);
  for (const auto& slot : f.futures) EXPECT_FALSE(slot);
}

TEST_F(FuturesTest, TrailStartsAtTheShownMoment) {
  SimThread thread(start_of(box));
  TreePtRef now(&thread);
  Futures f;
  f.retarget(&now);
  for (auto& r : f.futures) r->wait();
  std::vector<WheelPair> h;
  // At tick 0 the trail starts at the point itself.
  f.trail_history(0, -0.005f, Control(), h);
  ASSERT_EQ(h.size(), 101u);
  EXPECT_EQ(h[0].first.body.pos, now.pt->vehicle_state().front_wheel.body.pos);

  now.apply_control({{Control(), 10}}, 0);
  now.wait();
  f.retarget(&now);
  for (auto& r : f.futures) r->wait();
  std::vector<WheelPair> raw;
  f.futures[4]->extract_wheel_history(9, raw);
  ASSERT_GT(raw.size(), 2u);
  struct Case {
    float t;
    float blend;
  } cases[] = {{-0.01f, 0.0f}, {0.0f, 1.0f}, {-0.005f, float((-0.005f + 0.01) / 0.01)}, {0.5f, 1.0f}};
  for (const Case& c : cases) {
    f.trail_history(10, c.t, Control(), h);
    ASSERT_EQ(h.size(), raw.size());
    for (int i = 0; i < 3; ++i) {
      const float a = raw[0].first.body.pos[i], b = raw[1].first.body.pos[i];
      EXPECT_EQ(h[0].first.body.pos[i], a + c.blend * (b - a)) << c.t;
      const float ab = raw[0].second.body.pos[i], bb = raw[1].second.body.pos[i];
      EXPECT_EQ(h[0].second.body.pos[i], ab + c.blend * (bb - ab)) << c.t;
    }
    // Only the first entry is blended; the following entries are the raw history.
    EXPECT_EQ(h[1].first.body.pos, raw[1].first.body.pos);
  }
  f.retarget(nullptr);
}

TEST(FuturesTint, AlphaRisesAlongTheTrail) {
  EXPECT_EQ(Futures::tint_alpha(0), 8);
  EXPECT_EQ(Futures::tint_alpha(128), 19);
  EXPECT_EQ(Futures::tint_alpha(255), 54);
  for (unsigned i = 1; i < 256; ++i) EXPECT_GE(Futures::tint_alpha(i), Futures::tint_alpha(i - 1));
  // The offset is half of one of 256 texels; with step 255 / (256 * 101), entry 101 lands on 255.5
  // / 256.
  EXPECT_EQ(Futures::tint_offset(), 0.5f / 256.0f);
  // Entries 0 to 101 run from the first texel's centre to the last's.
  EXPECT_NEAR(Futures::tint_offset() + 101 * Futures::tint_step(), 255.5f / 256.0f, 1e-6);
}

TEST(FuturesDeath, ReadingBeforeAnyRestartStops) {
  // The threadsafe style re-runs the binary for each death check, which a process with running
  // threads needs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Futures f;
  std::vector<WheelPair> h;
  EXPECT_DEATH(f.trail_history(0, 0.0f, Control(), h), "Assertion failed: futures\\[control.packed\\]");
  // Packed 9 lies past the last control, so the bounds assertion fires before any slot is read.
  EXPECT_DEATH(f.prioritize_control(Control::from_packed(9)), "control.packed < ControlCount");
}

}  // namespace sim_futures_test
