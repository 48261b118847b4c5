// Sample players computed directly on samples made in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Sound/engine.h"
#include "Sound/sample_nodes.h"

namespace Sound_sample_nodes_test {

namespace {

using namespace Sound;

// Samples made here live to the end of the process, as loaded ones do.
const SampleData* keep(std::unique_ptr<SampleData> s) {
  // The static vector owns every sample until the process ends, so each returned pointer stays
  // valid after later pushes move the vector's unique_ptrs around.
  static std::vector<std::unique_ptr<SampleData>> kept;
  kept.push_back(std::move(s));
  return kept.back().get();
}

// A sample whose value at i is (i + 1) / 1000, so a read shows its position.
const SampleData* ramp_sample(size_t n, int rate = 48000) {
  std::vector<float> w(n);
  // Index i holds (i + 1) / 1000, so a read of 0.002 means index 1 and a read of 0.999 means index
  // 998.
  for (size_t i = 0; i < n; ++i) w[i] = float(i + 1) / 1000;
  return keep(SampleData::make("ramp", rate, std::move(w)));
}

// A constant sample of n samples.
const SampleData* flat_sample(size_t n, float v = 1) {
  return keep(SampleData::make("flat", 48000, std::vector<float>(n, v)));
}

TEST(SampleNode, VoiceReadsAheadAndEndsAtTheSampleEnd) {
  const SampleData* w = ramp_sample(1000);
  SampleNode node(w);
  // Rate 1 at gain 0.5; the voice steps before it reads, so frame j reads index j + 1.
  node.play(1, 0.5f);
  node.compute();
  // Frame 997 reads index 998, the last one played; by frame 998 the voice has ended and output is
  // zero.
  for (int j = 0; j < 998; ++j) ASSERT_FLOAT_EQ(node.out.value[j], 0.5f * float(j + 2) / 1000) << j;
  EXPECT_EQ(node.out.value[998], 0.0f);
  EXPECT_TRUE(node.voices.empty());

  // Rate 4 reads level 2 with step 1.
  SampleNode fast(w);
  fast.play(4, 1);
  fast.compute();
  // Here too the first frame reads index 1 of that level and frame 10 reads index 11.
  EXPECT_FLOAT_EQ(fast.out.value[0], w->levels[2][1]);
  EXPECT_FLOAT_EQ(fast.out.value[10], w->levels[2][11]);

  // Backward from the end.
  SampleNode back(w);
  back.play(-1, 1);
  back.compute();
  // 999/1000 is index 998: the voice starts past index 998 and steps back once before its first
  // read, and it ends within the block.
  EXPECT_FLOAT_EQ(back.out.value[0], 999.0f / 1000);
  EXPECT_TRUE(back.voices.empty());

  // Two voices sum; a voice longer than a block carries over.
  const SampleData* longer = flat_sample(5000, 0.25f);
  SampleNode two(longer);
  two.play(1, 1);
  two.play(1, 1);
  two.compute();
  // Two voices of 0.25 each sum to 0.5.
  EXPECT_FLOAT_EQ(two.out.value[100], 0.5f);
  EXPECT_EQ(two.voices.size(), 2u);
  // One block of 1024 frames at rate 1 moves each voice by 1024, well short of the 5000-sample
  // end.
  EXPECT_FLOAT_EQ(two.voices[0].pos, 1024);
  two.stop_all();
  two.compute();
  // stop_all drops both voices, so the next block is silent.
  EXPECT_EQ(two.out.value[0], 0.0f);
}

TEST(TimelineNode, EventsSpanTheSampleAtTheirPitch) {
  const SampleData* w = flat_sample(48000);
  TimelineNode t(w);
  // The arguments are start time, pitch and gain; at pitch 2 the 1 s sample lasts 0.5 s, so it
  // spans 1.0 to 1.5.
  t.add_event(1.0f, 2.0f, 1.0f);
  // A negative pitch plays backward, so the event ends at the given time and starts 0.5 s earlier.
  t.add_event(1.0f, -2.0f, 1.0f);
  ASSERT_EQ(t.events.size(), 2u);
  EXPECT_FLOAT_EQ(t.events[0].start, 1.0f);
  EXPECT_FLOAT_EQ(t.events[0].end, 1.5f);
  EXPECT_FLOAT_EQ(t.events[1].start, 0.5f);
  EXPECT_FLOAT_EQ(t.events[1].end, 1.0f);

  // Events starting at or after 1.0 go: the one starting at 1.0 is dropped and the one starting at
  // 0.5 stays.
  t.clear_from(1.0f);
  EXPECT_EQ(t.events.size(), 1u);
  t.add_event(0.99f, 1, 1);
  t.clear_from(1.0f);
  // The event starting at 0.99 lies before the cut and stays, which makes two.
  EXPECT_EQ(t.events.size(), 2u);
}

TEST(TimelineNode, ClockFollowsSpeedAndOverlappingEventsSum) {
  const SampleData* w = flat_sample(48000, 0.25f);
  TimelineNode t(w);
  t.add_event(0, 1, 1);
  t.add_event(0.01f, 1, 2);
  t.compute();
  // One block at speed 1 moves the clock by 1024/48000, about 0.0213 s.
  EXPECT_FLOAT_EQ(t.time, 1024.0f / 48000);
  EXPECT_FLOAT_EQ(t.out.value[0], 0.25f);
  // Frame 1000 is at about 0.0208 s, past the second event's start, so it reads 0.25 plus 0.25 at
  // gain 2.
  EXPECT_FLOAT_EQ(t.out.value[1000], 0.25f * 3);  // 1000 / 48000 s > 0.01 s

  // A running clock keeps its own time; a stopped one takes the new time.
  t.set_time(5.0f, 1);
  EXPECT_FLOAT_EQ(t.time, 1024.0f / 48000);
  t.set_time(5.0f, 0);
  EXPECT_FLOAT_EQ(t.time, 5.0f);
  t.compute();
  EXPECT_FLOAT_EQ(t.time, 5.0f);
  t.set_time(0.5f, -1);
  EXPECT_FLOAT_EQ(t.time, 0.5f);  // was stopped
  t.compute();
  // At speed -1 one block takes the clock back by 1024/48000.
  EXPECT_FLOAT_EQ(t.time, 0.5f - 1024.0f / 48000);
  // At 0.5 s both events, from 0 to 1 s and from 0.01 to 1.01 s, play at once.
  EXPECT_FLOAT_EQ(t.out.value[0], 0.75f);
}

TEST(TimelineNode, PlaysBackwardAndHoldsAtSpeedZero) {
  const SampleData* w = ramp_sample(48000);
  TimelineNode t(w);
  t.add_event(0, 1, 1);
  t.set_time(0.5f, 0);
  t.set_time(0.5f, -1);
  t.compute();
  // Position 24000 at 0.5 s, then one sample back per frame.
  EXPECT_NEAR(t.out.value[0], 24001.0f / 1000, 1e-3);
  EXPECT_NEAR(t.out.value[10], 23991.0f / 1000, 1e-3);

  TimelineNode still(w);
  still.add_event(0, 1, 1);
  still.set_time(0.25f, 0);
  still.compute();
  // 0.25 s is position 12000, which holds 12001/1000; at speed 0 every frame of the block repeats
  // it.
  EXPECT_NEAR(still.out.value[0], 12001.0f / 1000, 1e-3);
  EXPECT_EQ(still.out.value[0], still.out.value[1023]);
}

TEST(SpatialTimelineNode, PansAndAttenuatesAgainstTheListener) {
  const SampleData* w = flat_sample(48000);
  struct Case {
    float along;  // in extents from the centre
    float left, right;
  };
  const Case cases[] = {{0, 1, 1}, {0.5f, 0.5f, 1}, {1.2f, 0, 0.8f * 0.56f}, {1.5f, 0, 0},
                        {-0.5f, 1, 0.5f}, {-1.2f, 0.8f * 0.56f, 0}};
  for (const Case& c : cases) {
    SpatialTimelineNode s(w);
    Vector2f centre(3.0f, 1.0f), extent(0.0f, 2.0f);
    // The listener spans centre ± extent; each event sits at centre + extent × along at gain 0.5.
    s.set_time(0, 1, centre, extent);
    s.add_event(0, 1, centre + extent * c.along, 0.5f);
    s.compute();
    // Within one extent the far side falls linearly (0.5 out gives 0.5 on the left); beyond it the
    // far side is silent and the near side fades, to 0.448 at 1.2 and to nothing at 1.5.
    EXPECT_NEAR(s.l.value[100], 0.5f * c.left, 1e-5) << c.along;
    EXPECT_NEAR(s.r.value[100], 0.5f * c.right, 1e-5) << c.along;
  }
}

TEST(WaveTableNode, WrapsBackwardAndClampsForward) {
  const SampleData* w = ramp_sample(100);
  WaveTableNode loop(w, -1, false);
  loop.compute();
  // Advance, then read: -1, -2, ... wrap to the end.
  EXPECT_FLOAT_EQ(loop.out.value[0], 100.0f / 1000);
  EXPECT_FLOAT_EQ(loop.out.value[1], 99.0f / 1000);
  EXPECT_FLOAT_EQ(loop.out.value[100], 100.0f / 1000);
  EXPECT_GE(loop.pos, 0);
  EXPECT_LT(loop.pos, 100);

  WaveTableNode hold(w, 1, true);
  hold.compute();
  // Clamping from 0: the first step reads index 1; by frame 500 the position has stopped at the
  // end.
  EXPECT_FLOAT_EQ(hold.out.value[0], 2.0f / 1000);
  EXPECT_FLOAT_EQ(hold.out.value[500], 100.0f / 1000);
  hold.compute();
  // The position stays at 100, one past the last index, yet reads still give the last value.
  EXPECT_FLOAT_EQ(hold.pos, 100);
  EXPECT_FLOAT_EQ(hold.out.value[0], 100.0f / 1000);
  EXPECT_FLOAT_EQ(hold.out.value[1023], 100.0f / 1000);
}

TEST(SamplePlayers, MissingOrEmptySamplesAreSilent) {
  // A rate of -1 and no frames: an empty sample, tested beside a null one.
  const SampleData* empty = keep(SampleData::make("empty", -1, {}));
  for (const SampleData* w : {static_cast<const SampleData*>(nullptr), empty}) {
    SampleNode a(w);
    a.play(1, 1);
    a.compute();
    TimelineNode b(w);
    b.add_event(0, 1, 1);
    b.compute();
    SpatialTimelineNode c(w);
    c.add_event(0, 1, Vector2f(0.0f, 0.0f), 1);
    c.compute();
    WaveTableNode d(w, 1, false);
    d.compute();
    // With no sample, a voice is not kept and an event is not recorded.
    EXPECT_TRUE(a.voices.empty());
    EXPECT_TRUE(b.events.empty());
    for (int j = 0; j < AudioBufferLength; j += 100) {
      EXPECT_EQ(a.out.value[j] + b.out.value[j] + c.l.value[j] + c.r.value[j] + d.out.value[j], 0);
    }
  }
}

}  // namespace

}  // namespace Sound_sample_nodes_test
