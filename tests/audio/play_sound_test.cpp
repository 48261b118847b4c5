// The play sounds: events, gains, pans and clocks, with samples encoded by
// the test and loaded through their resources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Sound/engine.h"
#include "Sound/ogg_fixture.h"
#include "Sound/sound_dir_fixture.h"
#include "audio/game_sound.h"
#include "audio/play_sound.h"
#include "audio/sound_once.h"
#include "world/zone.h"

namespace audio_play_sound_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

using namespace Sound;

// Each name is written as a file and loaded as a sample once per process by the fixture below.
const char* const sample_names[] = {
    "omk-up", "omk-down", "omk-fore", "omk-aft", "omk-on-front", "omk-on-back",
    "wheel-hit-front", "wheel-hit-back", "gem-impact-1", "gem-impact-2", "gem-impact-3",
    "burst-impact", "burst", "platform-impact-1", "platform-impact-2", "platform-impact-3"};

// Runs before any sample resource exists in the process.
TEST(PlaySoundMissing, MissingSamplesPlaySilence) {
  // The engine starts before any sample resource is loaded, so every name here is missing.
  ASSERT_TRUE(start_sound_once());
  CaptureStderr();
  {
    PlaySound ps;
    ps.add_omk_on_front(1);
    ps.add_wheel_hit(1, true, 30);
    ps.update_in_view(1, 1, 0, 1, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f),
                      Vector2f(0.0f, 0.0f), 1, 1, {});
    std::vector<int16_t> s(2 * AudioBufferLength);
    fill_stream(reinterpret_cast<uint8_t*>(s.data()), int(s.size() * 2));
    // Missing samples give all-zero output on both channels.
    for (int16_t v : s) ASSERT_EQ(v, 0);
  }
  std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("Missing sample 'omk-up'\n"), std::string::npos);
  // Each missing sample is reported once.
  EXPECT_EQ(err.find("Missing sample 'omk-up'\n"), err.rfind("Missing sample 'omk-up'\n"));
}


// Samples of 4800 frames (0.1 s) loaded once per process, as the manifest
// would before play starts. They are written to the first test's own fresh
// folder, so processes running side by side never share files; a failure
// here fails the test rather than skipping it.
class PlaySoundTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    // If the base fixture failed, the working folder was not moved, so nothing is written.
    ASSERT_FALSE(HasFatalFailure());
    // The lambda runs once per process; later tests reuse the samples loaded in the first test's
    // folder.
    static const bool loaded = [] {
      std::filesystem::create_directories("samples");
      for (const char* name : sample_names) {
        ogg_fixture::write(std::string("samples/") + name + ".ogg",
                           ogg_fixture::encode(1, 48000, 4800, ogg_fixture::sine(0.01)));
        auto* res = new LoadableSample(900, name);  // lives for the process
        bool again;
        // Main-thread set-up comes before the threaded load, and the first sample that fails to
        // load makes every test fail at the assertion below.
        res->do_mainthread_setup(again);
        res->do_threaded_loading();
        if (!res->sample) return false;
      }
      return start_sound_once();
    }();
    ASSERT_TRUE(loaded) << "a sample did not load or the sound engine did not start";
  }

  static std::vector<Gem> zone_gems() {
    // Gem 0 collects at its front, gem 1 bursts at its front, and gem 2 collects at its back.
    std::vector<Gem> g(3);
    g[0].front_type = Gem::COLLECT;
    g[1].front_type = Gem::BURST;
    g[1].name = "burst";
    g[2].back_type = Gem::COLLECT;
    return g;
  }

  void update(PlaySound& ps, uint32_t tick, float speed, float up = 0, float fore = 0,
              Vector2f vehicle = Vector2f(0.0f, 0.0f), std::vector<GemSoundInfo> infos = {}) {
    // With no infos given, one default info per gem is supplied.
    if (infos.empty()) infos.resize(ps.gems.size());
    ps.update_in_view(16.0f / 9, tick, 0, speed, Vector2f(0.0f, 0.0f), Vector2f(8.0f, 0.0f),
                      vehicle, up, fore, infos);
  }

  // Sum of |sample| of one pass on each side.
  static std::pair<double, double> pass_energy() {
    std::vector<int16_t> s(2 * AudioBufferLength);
    // fill_stream takes a byte count: two bytes per int16.
    fill_stream(reinterpret_cast<uint8_t*>(s.data()), int(s.size() * 2));
    double l = 0, r = 0;
    for (int i = 0; i < AudioBufferLength; ++i) {
      l += std::abs(s[2 * i]);
      r += std::abs(s[2 * i + 1]);
    }
    return {l, r};
  }
};

TEST_F(PlaySoundTest, PitchTableRepeatsFromItsSeed) {
  const std::vector<float>& t = PlaySound::pitch_table();
  ASSERT_EQ(t.size(), 1021u);
  // Fixed values show the table is the same on every run.
  EXPECT_EQ(t[0], 0.98099846f);
  EXPECT_EQ(t[1], 0.93187600f);
  EXPECT_EQ(t[2], 1.01576078f);
  for (float p : t) {
    ASSERT_GE(p, 1 / 1.08f);
    ASSERT_LE(p, 1.08f);
  }
}

TEST_F(PlaySoundTest, GemHitsChooseVoicePitchAndGain) {
  PlaySound ps;
  ps.set_gems(zone_gems());
  ASSERT_EQ(ps.gems.size(), 3u);
  // The burst gem's voices all play the burst impact.
  EXPECT_EQ(ps.gems[1]->voices[0]->wave, LoadableSample::find("burst-impact")->sample);
  EXPECT_EQ(ps.gems[2]->voices[2]->wave, LoadableSample::find("gem-impact-3")->sample);

  // An impulse of 1.25 is below the threshold, so no voice gets an event.
  ps.add_gem_impulse(100, 2, 1.25f);  // too soft
  for (auto& v : ps.gems[2]->voices) EXPECT_TRUE(v->events.empty());
  ps.add_gem_impulse(100, 2, 5);
  ASSERT_EQ(ps.gems[2]->voices[0]->events.size(), 1u);  // (100 + 2) mod 3 = 0
  const auto& e = ps.gems[2]->voices[0]->events[0];
  // Impulse 5 gives gain 0.2 and impulse 50 gives 1.0; tick 100 starts at 1.0 s, so a tick is a
  // hundredth of a second.
  EXPECT_FLOAT_EQ(e.gain, 0.2f);
  EXPECT_EQ(e.start, 1.0f);
  const float n = float(ps.gems[2]->voices[0]->wave->levels[0].size());
  // The sample's length at 48000 Hz divided by the pitch at index tick + gem, 102.
  EXPECT_FLOAT_EQ(e.end - e.start, n / 48000 / PlaySound::pitch_table()[102]);
  ps.add_gem_impulse(101, 2, 50);
  ASSERT_EQ(ps.gems[2]->voices[1]->events.size(), 1u);
  EXPECT_EQ(ps.gems[2]->voices[1]->events[0].gain, 1.0f);
}

TEST_F(PlaySoundTest, WheelHitsAndPlatformImpactsHaveThresholds) {
  PlaySound ps;
  // A hit of 1.5 is too soft; 7.5 gives gain 0.5 and 60 gives 1.0, and tick 11 starts at 0.11 s.
  ps.add_wheel_hit(10, true, 1.5f);
  EXPECT_TRUE(ps.wheel_hit_front->events.empty());
  ps.add_wheel_hit(10, true, 7.5f);
  ps.add_wheel_hit(11, false, 60);
  ASSERT_EQ(ps.wheel_hit_front->events.size(), 1u);
  EXPECT_FLOAT_EQ(ps.wheel_hit_front->events[0].gain, 0.5f);
  ASSERT_EQ(ps.wheel_hit_back->events.size(), 1u);
  EXPECT_FLOAT_EQ(ps.wheel_hit_back->events[0].gain, 1.0f);
  EXPECT_FLOAT_EQ(ps.wheel_hit_back->events[0].start, 0.11f);

  // An impact of 0.5 is too soft and records nothing.
  ps.add_platform_impact(7, Vector2f(1.0f, 2.0f), 0.5f);
  ps.add_platform_impact(7, Vector2f(1.0f, 2.0f), 5);
  // 1.0f is 0x3f800000; (7 + 0x3f800000) mod 3 = 0, and 8 gives 1.
  ps.add_platform_impact(8, Vector2f(1.0f, 2.0f), 5);
  ASSERT_EQ(ps.spatial[0]->events.size(), 1u);
  EXPECT_EQ(ps.spatial[1]->events.size(), 1u);
  EXPECT_TRUE(ps.spatial[2]->events.empty());
  const auto& e = ps.spatial[0]->events[0];
  EXPECT_FLOAT_EQ(e.gain, 0.5f);
  // A 0.1 s sample at pitch 0.4 lasts 0.25 s.
  EXPECT_FLOAT_EQ(e.end - e.start, 0.1f / 0.4f);

  ps.add_burst(3, Vector2f(5.0f, 5.0f));
  // Bursts go to the fourth spatial player.
  ASSERT_EQ(ps.spatial[3]->events.size(), 1u);
  ps.add_omk_on_front(3);
  ps.add_omk_on_back(4);
  EXPECT_EQ(ps.omk_on_front->events.size(), 1u);
  EXPECT_EQ(ps.omk_on_back->events.size(), 1u);
}

TEST_F(PlaySoundTest, MovingBackDropsLaterEvents) {
  PlaySound ps;
  ps.set_gems(zone_gems());
  // Events at ticks 399, 400, 401 and 450 go into the wheel, spatial and gem players.
  for (uint32_t tick : {399u, 400u, 401u, 450u}) {
    ps.add_wheel_hit(tick, true, 30);
    ps.add_platform_impact(tick, Vector2f(0.0f, 0.0f), 5);
    ps.add_gem_impulse(tick, 0, 10);
  }
  update(ps, 500, 1);
  EXPECT_EQ(ps.wheel_hit_front->events.size(), 4u);
  // Moving back to tick 400 drops the events at 401 and 450 and keeps those at 399 and 400; the
  // last one kept starts at 4.0 s.
  update(ps, 400, -1);
  ASSERT_EQ(ps.wheel_hit_front->events.size(), 2u);
  EXPECT_FLOAT_EQ(ps.wheel_hit_front->events[1].start, 4.0f);
  size_t spatial = 0, gem = 0;
  for (auto& s : ps.spatial) spatial += s->events.size();
  for (auto& v : ps.gems[0]->voices) gem += v->events.size();
  EXPECT_EQ(spatial, 2u);
  EXPECT_EQ(gem, 2u);
  update(ps, 400, -1);  // same tick: nothing more
  EXPECT_EQ(ps.wheel_hit_front->events.size(), 2u);
}

TEST_F(PlaySoundTest, ThrustTimeSpeedAndPanning) {
  PlaySound ps;
  ps.set_gems(zone_gems());
  // Speed 2, up thrust −1 and fore thrust 0.5: negative up thrust feeds the down rocket (0.7), and
  // forward thrust 0.5 gives the fore rocket 0.45.
  update(ps, 1, 2, -1, 0.5f);
  EXPECT_EQ(ps.thrust_gains[PlaySound::UP].b, 0.0f);
  EXPECT_FLOAT_EQ(ps.thrust_gains[PlaySound::DOWN].b, 0.7f);
  EXPECT_FLOAT_EQ(ps.thrust_gains[PlaySound::FORE].b, 0.45f);
  EXPECT_EQ(ps.thrust_gains[PlaySound::AFT].b, 0.0f);
  // Each rocket loop's rate follows the speed.
  EXPECT_EQ(ps.tables[0]->rate, 2.0f);
  EXPECT_NEAR(ps.time_gain.target, 0.354f, 0.001);
  update(ps, 2, 0.25f);
  EXPECT_EQ(ps.time_gain.target, 1.0f);
  update(ps, 3, 0);
  // The time sound's target is about 0.354 at speed 2, 1 at 0.25 and 0 at 0.
  EXPECT_EQ(ps.time_gain.target, 0.0f);
  EXPECT_EQ(ps.omk_on_front->speed, 0.0f);

  // 16:9: a quarter of the width beyond the right edge plays right at half.
  std::vector<GemSoundInfo> infos(3);
  // The screen spans ±16/9 across, so 2.667 (1.5 × 16/9) is a quarter width beyond the right edge,
  // and −1.5 is as far outside vertically.
  infos[0].pos = Vector2f(2.667f, 0.0f);
  infos[1].pos = Vector2f(0.0f, 0.0f);
  infos[2].pos = Vector2f(0.0f, -1.5f);
  update(ps, 4, 1, 0, 0, Vector2f(-16.0f / 9 * 0.5f, 0.0f), infos);
  EXPECT_EQ(ps.gems[0]->mix.pan, 1.0f);
  EXPECT_NEAR(ps.gems[0]->mix.gain, 0.5f, 0.001);
  EXPECT_EQ(ps.gems[1]->mix.pan, 0.0f);
  EXPECT_EQ(ps.gems[1]->mix.gain, 1.0f);
  EXPECT_FLOAT_EQ(ps.gems[2]->mix.gain, 0.5f);
  // The vehicle at −8/9 is halfway to the left edge, so the rocket mix pans to −0.5.
  EXPECT_FLOAT_EQ(ps.up_down_mix.pan, -0.5f);
}

TEST_F(PlaySoundTest, RocketsAndEventsReachTheBusesAndLeaveWithTheScreen) {
  {
    PlaySound ps;
    ps.set_gems(zone_gems());
    // Zero thrust at the right edge: the rockets add nothing.
    update(ps, 0, 1, 0, 0, Vector2f(16.0f / 9, 0.0f));  // vehicle at the right edge
    auto quiet = pass_energy();
    EXPECT_EQ(quiet.first + quiet.second, 0);
    update(ps, 1, 1, 1, 0, Vector2f(16.0f / 9, 0.0f));
    pass_energy();
    auto loud = pass_energy();
    // The second pass after up thrust starts is measured: the right side only, at the right edge.
    EXPECT_EQ(loud.first, 0);  // panned hard right
    EXPECT_GT(loud.second, 1000 * 100);
    EXPECT_EQ(GameSound::left_bus.in_a.sources.size(), 1u);
  }
  // Destroying the player unlinks it from both buses, and output falls silent.
  EXPECT_TRUE(GameSound::left_bus.in_a.sources.empty());
  EXPECT_TRUE(GameSound::right_bus.in_a.sources.empty());
  auto after = pass_energy();
  EXPECT_EQ(after.first + after.second, 0);
}

TEST_F(PlaySoundTest, ATimelineReplaysItsEventsWhenTimeRunsBack) {
  PlaySound ps;
  ps.set_gems(zone_gems());
  ps.add_omk_on_front(0);
  // At speed 0 the clock takes tick 0's time; at speed 1 it runs from there.
  update(ps, 0, 0);  // stopped: the clock takes the time
  update(ps, 0, 1);
  auto first = pass_energy();
  EXPECT_GT(first.first, 0);
  pass_energy();
  pass_energy();
  pass_energy();
  // Five blocks of 1024 frames are about 0.107 s, past the end of the 0.1 s event.
  pass_energy();  // past the 0.1 s event
  auto after = pass_energy();
  EXPECT_EQ(after.first, 0);
  update(ps, 0, 0);
  update(ps, 0, -1);  // backward from 0 s: the event's first frames again
  update(ps, 5, 0);
  ps.omk_on_front->set_time(0.05f, 0);
  // Set stopped at 0.05 s, then running backward: the event's first 0.05 s play again in reverse.
  ps.omk_on_front->set_time(0.05f, -1);
  pass_energy();
  auto back = pass_energy();
  EXPECT_GT(back.first, 0);
}

}  // namespace

}  // namespace audio_play_sound_test
