// Game buses and background music pulled through the graph without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Sound/engine.h"
#include "Sound/ogg_fixture.h"
#include "Sound/sound_dir_fixture.h"
#include "audio/background_music.h"
#include "audio/game_sound.h"
#include "audio/sound_once.h"
#include "core/config.h"
#include "core/frame_hooks.h"
#include "core/work_queue.h"

namespace audio_music_test {

namespace {

using namespace Sound;

// After the last test the loading thread stops before the queue it posts to
// goes, as at the program's shutdown.
class StopMusicAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    BackgroundMusic::stop();
    main_queue.reset();
  }
};
const auto* const stop_music_at_end = ::testing::AddGlobalTestEnvironment(new StopMusicAtEnd);

// The engine, buses and loaded tracks are process-wide: they are set up once
// per process, and each test names its tracks after itself.
class MusicTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    a = test + "-a";
    b = test + "-b";
    // A constant tone per track, so the mix shows which tracks play.
    for (auto [name, level] : {std::pair{a, 0.2f}, std::pair{b, 0.4f}}) {
      ogg_fixture::write("music/" + name + ".ogg",
                         ogg_fixture::encode(2, 48000, 48000 * 3, [level](int c, long i) {
                           return (c == 0 ? level : -level) +
                                  0.05f * float(std::sin(0.3 * double(i)));
                         }));
    }
    sound_music_volume = 1;
    sound_sound_volume = 1;
    static bool started = [] {
      main_thread_id = SDL_ThreadID();
      main_queue = std::make_unique<MainThreadQueue>();
      return start_sound_once();
    }();
    ASSERT_TRUE(started);
    if (!BackgroundMusic::current.empty()) {
      BackgroundMusic::fade_to("");
      play(1.1f);
    }
  }

  std::string a, b;

  // Frames until the track is loaded (the worker builds it; a frame hands
  // it over).
  void wait_loaded(const std::string& name) {
    for (int i = 0; i < 30000 && !BackgroundMusic::find_loaded(name); ++i) {
      run_frame_hooks();
      SDL_Delay(1);
    }
    ASSERT_NE(BackgroundMusic::find_loaded(name), nullptr) << name;
  }

  // Pulls seconds of audio with a frame every pass; the mean left sample of
  // the last pass.
  float play(float seconds) {
    std::vector<int16_t> s(2 * AudioBufferLength);
    double sum = 0;
    for (int pass = 0; pass < int(seconds * AudioSampleRate / AudioBufferLength + 0.5f); ++pass) {
      run_frame_hooks();
      fill_stream(reinterpret_cast<uint8_t*>(s.data()), int(s.size() * 2));
      sum = 0;
      for (int i = 0; i < AudioBufferLength; ++i) sum += s[2 * i];
    }
    return float(sum / AudioBufferLength / 32766);
  }
};

TEST_F(MusicTest, PlaysTheAskedTrackAndIgnoresRepeats) {
  BackgroundMusic::fade_to(a);
  EXPECT_TRUE(BackgroundMusic::is_pending(a));
  BackgroundMusic::fade_to(a);  // nothing more
  wait_loaded(a);
  EXPECT_FALSE(BackgroundMusic::is_pending(a));
  EXPECT_TRUE(BackgroundMusic::is_connected(a));
  EXPECT_NEAR(play(0.1f), 0.2f, 0.02);
}

TEST_F(MusicTest, ATrackReplacedBeforeItLoadsStaysSilent) {
  BackgroundMusic::fade_to(a);
  BackgroundMusic::fade_to(b);
  wait_loaded(a);
  wait_loaded(b);
  EXPECT_FALSE(BackgroundMusic::is_connected(a));
  EXPECT_TRUE(BackgroundMusic::is_connected(b));
  EXPECT_NEAR(play(0.1f), 0.4f, 0.02);
}

TEST_F(MusicTest, SilenceFadesOutThenDisconnectsAndTheTrackResumes) {
  BackgroundMusic::fade_to(a);
  wait_loaded(a);
  play(0.2f);
  BackgroundMusic::fade_to("");
  EXPECT_NEAR(play(0.5f), 0.1f, 0.03);  // halfway down
  play(0.6f);
  EXPECT_FALSE(BackgroundMusic::is_connected(a));
  EXPECT_NEAR(play(0.05f), 0, 0.001);
  BackgroundMusic::fade_to(a);
  EXPECT_TRUE(BackgroundMusic::is_connected(a));
  EXPECT_EQ(BackgroundMusic::find_loaded(a)->fade.value, 1.0f);
  EXPECT_NEAR(play(0.05f), 0.2f, 0.02);
}

TEST_F(MusicTest, CrossFadesAndFadesBackIn) {
  BackgroundMusic::fade_to(b);
  wait_loaded(b);
  play(0.1f);
  BackgroundMusic::fade_to(a);
  wait_loaded(a);
  play(0.5f);
  BackgroundMusic::LoadedMusic* track_b = BackgroundMusic::find_loaded(b);
  float half = track_b->fade.value;
  EXPECT_GT(half, 0.2f);
  EXPECT_LT(half, 0.8f);
  BackgroundMusic::fade_to(b);  // still fading out: comes back from there
  EXPECT_EQ(track_b->fade.target, 1.0f);
  EXPECT_GT(track_b->fade.slope, 0);
  EXPECT_EQ(BackgroundMusic::find_loaded(a)->fade.target, 0.0f);
  play(1.1f);
  EXPECT_EQ(track_b->fade.value, 1.0f);
  EXPECT_FALSE(BackgroundMusic::is_connected(a));
  EXPECT_NEAR(play(0.05f), 0.4f, 0.02);
}

TEST_F(MusicTest, VolumesFollowTheConfiguration) {
  BackgroundMusic::fade_to(a);
  wait_loaded(a);
  play(0.1f);
  // Each frame re-aims a 0.1 s ramp from where the level is, so it closes
  // most of the gap in a tenth of a second and all of it soon after.
  sound_music_volume = 0.25f;
  play(0.1f);
  EXPECT_LT(BackgroundMusic::volume.value, 0.5f);
  play(0.4f);
  EXPECT_NEAR(BackgroundMusic::volume.value, 0.25f, 0.01);
  EXPECT_NEAR(play(0.05f), 0.05f, 0.01);

  sound_sound_volume = 0.5f;
  sound_omk_volume = 0.0f;
  play(0.5f);
  EXPECT_NEAR(GameSound::sound_volume.value, 0.5f, 0.01);
  // The rocket volume moves only while a rocket gain reads it.
  EXPECT_EQ(GameSound::omk_volume.target, 0.0f);
}

TEST_F(MusicTest, MissingTrackIsCachedSilently) {
  BackgroundMusic::fade_to("nowhere");
  wait_loaded("nowhere");
  EXPECT_TRUE(BackgroundMusic::is_connected("nowhere"));
  EXPECT_FALSE(BackgroundMusic::find_loaded("nowhere")->vorbis.playing());
  EXPECT_NEAR(play(0.05f), 0, 0.001);
}

// Last in this file: stopping is for good within a process.
TEST_F(MusicTest, StopEndsTheWorkerAndLoadsNothingMore) {
  BackgroundMusic::fade_to(a);
  // A load in flight finishes first; one not yet started is dropped.
  BackgroundMusic::stop();
  BackgroundMusic::fade_to(b);
  EXPECT_FALSE(BackgroundMusic::is_pending(b));
  for (int i = 0; i < 20; ++i) run_frame_hooks();
  EXPECT_EQ(BackgroundMusic::find_loaded(b), nullptr);
  EXPECT_EQ(BackgroundMusic::current, b);
}

// A track that nothing links to is dropped on another thread without the
// audio lock, whose count belongs to the main thread (under the thread
// sanitizer, the two threads touching it is a reported race).
TEST_F(MusicTest, AnUnlinkedTrackIsDroppedOnAnotherThreadWithoutTheLock) {
  std::thread loader([this] {
    BackgroundMusic::LoadedMusic track(a);
    EXPECT_EQ(track.left_gain.in_a.sources.size(), 1u);
  });
  {
    AudioLock lock;
    EXPECT_EQ(lock_depth(), 1);
  }
  loader.join();
  EXPECT_EQ(lock_depth(), 0);
}

}  // namespace

}  // namespace audio_music_test
