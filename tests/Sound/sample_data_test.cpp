// Decoding samples into their pyramids, from Ogg files encoded by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Sound/ogg_fixture.h"
#include "Sound/sample_data.h"
#include "Sound/sound_dir_fixture.h"

namespace Sound_sample_data_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

using Sound::SampleData;

TEST(SampleData, TrimsTrailingZerosAndBuildsThePyramid) {
  CaptureStdout();
  std::unique_ptr<SampleData> s =
      SampleData::make("ten", 48000, {0.5f, -0.25f, 1, 0, 0.125f, 0.75f, -1, 0, 0, 0});
  EXPECT_EQ(GetCapturedStdout(), "Will trim 3 samples from 'ten'\n");
  ASSERT_EQ(s->levels.size(), 3u);
  EXPECT_EQ(s->levels[0].size(), 7u);
  EXPECT_EQ(s->levels[1].size(), 4u);
  EXPECT_EQ(s->levels[2].size(), 2u);
  // Level 1 weighs neighbours 1/4, 1/2, 1/4 around every other sample; at an end the missing
  // neighbour is dropped and the rest divided by 0.75.
  EXPECT_FLOAT_EQ(s->levels[1][0], (0.5f * 0.5f + 0.25f * -0.25f) / 0.75f);
  EXPECT_FLOAT_EQ(s->levels[1][1], 0.25f * -0.25f + 0.5f * 1 + 0.25f * 0);
  EXPECT_FLOAT_EQ(s->levels[1][3], (0.25f * 0.75f + 0.5f * -1) / 0.75f);
  EXPECT_EQ(s->rate, 48000);
}

TEST(SampleData, PyramidKeepsLevelAndStopsAtEightOrTwoSamples) {
  // Equal weights summing to 1 keep a constant level unchanged; an odd length rounds up (5 to 3, 3
  // to 2).
  EXPECT_EQ(Sound::halve({1, 1, 1, 1}), (std::vector<float>{1, 1}));
  EXPECT_EQ(Sound::halve({1, 2, 3, 4, 5}).size(), 3u);
  EXPECT_EQ(Sound::halve({1, 2, 3}).size(), 2u);
  EXPECT_EQ(SampleData::make("two", 48000, {0.5f, 0.25f})->levels.size(), 1u);
  // 10000 halves through 5000, 2500, 1250, 625, 313, 157 to 79 and stops there, at eight levels.
  std::unique_ptr<SampleData> long_one = SampleData::make("long", 48000, std::vector<float>(10000, 0.5f));
  ASSERT_EQ(long_one->levels.size(), 8u);
  EXPECT_EQ(long_one->levels[7].size(), 79u);
  EXPECT_FLOAT_EQ(long_one->levels[7][0], 0.5f);
}

// Each test writes its files under samples/ in a fresh folder that stands for the game data.
class SampleFileTest : public GameDirTest {};

TEST_F(SampleFileTest, DecodesTheFirstChannelAtItsOwnRate) {
  const long frames = 4000;
  ogg_fixture::write("samples/mono-a.ogg",
                     ogg_fixture::encode(1, 48000, frames, ogg_fixture::sine(0.01)));
  CaptureStdout();
  SampleData* s = SampleData::get("mono-a");
  EXPECT_EQ(GetCapturedStdout(), "");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rate, 48000);
  ASSERT_EQ(s->levels[0].size(), size_t(frames));
  // Vorbis is lossy, so every 97th frame is compared to the sine within 0.05.
  for (long i = 0; i < frames; i += 97)
    EXPECT_NEAR(s->levels[0][size_t(i)], ogg_fixture::sine(0.01)(0, i), 0.05) << i;
  EXPECT_EQ(SampleData::get("mono-a"), s);  // cached

  // Stereo: the left channel, the others skipped with a note per chunk.
  ogg_fixture::write("samples/stereo-a.ogg",
                     ogg_fixture::encode(2, 44100, frames, [](int c, long i) {
                       return c == 0 ? ogg_fixture::sine(0.02)(0, i) : 0.0f;
                     }));
  // The 44100 Hz rate is kept as it is, with a note that it differs from the ambient 48000.
  CaptureStdout();
  SampleData* st = SampleData::get("stereo-a");
  std::string out = GetCapturedStdout();
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->rate, 44100);
  EXPECT_EQ(out.find("Skipping non-first channels of 'stereo-a'.\n"), 0u);
  EXPECT_NE(out.find("Sample 'stereo-a' has sample rate 44100 != ambient rate 48000\n"),
            std::string::npos);
  ASSERT_EQ(st->levels[0].size(), size_t(frames));
  EXPECT_NEAR(st->levels[0][25], ogg_fixture::sine(0.02)(0, 25), 0.05);
}

TEST_F(SampleFileTest, MissingAndBrokenFilesAreReportedOnce) {
  CaptureStderr();
  // The second call prints nothing, so a failed name is remembered and reported only on the first
  // call.
  EXPECT_EQ(SampleData::get("nowhere"), nullptr);
  EXPECT_EQ(SampleData::get("nowhere"), nullptr);
  EXPECT_EQ(GetCapturedStderr(),
            "Error opening sample file 'nowhere'.\nMissing sample 'nowhere'\n");

  ogg_fixture::write("samples/junk.ogg", std::string(5000, 'x'));
  CaptureStderr();
  EXPECT_EQ(SampleData::get("junk"), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "Error opening sample 'junk'.\nMissing sample 'junk'\n");

  // No frames at all: an empty sample, reported once, that plays as silence.
  ogg_fixture::write("samples/hollow.ogg", ogg_fixture::encode(1, 48000, 0, ogg_fixture::sine(0.01)));
  CaptureStderr();
  CaptureStdout();
  SampleData* hollow = SampleData::get("hollow");
  EXPECT_EQ(GetCapturedStdout(),
            "Sample 'hollow' has sample rate 4294967295 != ambient rate 48000\n");
  EXPECT_EQ(GetCapturedStderr(), "Sample 'hollow' holds no sound.\n");
  ASSERT_NE(hollow, nullptr);
  EXPECT_EQ(hollow->rate, -1);
  EXPECT_TRUE(hollow->empty());
  EXPECT_EQ(hollow->levels.size(), 1u);

  // Cut short in its audio: what decodes before the cut is kept or the read
  // fails; either way no crash.
  std::string whole = ogg_fixture::encode(1, 48000, 20000, ogg_fixture::sine(0.01));
  // Only half the encoded bytes are written, so decoding breaks partway through.
  ogg_fixture::write("samples/cut.ogg", whole.substr(0, whole.size() / 2));
  CaptureStderr();
  CaptureStdout();
  SampleData* cut = SampleData::get("cut");
  GetCapturedStdout();
  GetCapturedStderr();
  if (cut) {
    EXPECT_LT(cut->levels[0].size(), 20000u);
  }
}

TEST_F(SampleFileTest, LoadableSampleLoadsUnderTheLock) {
  ogg_fixture::write("samples/loadable-a.ogg",
                     ogg_fixture::encode(1, 48000, 3000, ogg_fixture::sine(0.01)));
  // A phase never allowed here: the steps are run by hand.
  LoadableSample a(900, "loadable-a");
  LoadableSample missing(900, "loadable-missing");
  bool again = true;
  // The main-thread step needs no further call (again turns false) and leaves sample_lock created
  // for the loading step.
  a.do_mainthread_setup(again);
  EXPECT_FALSE(again);
  ASSERT_NE(LoadableSample::sample_lock, nullptr);
  a.do_threaded_loading();
  ASSERT_NE(a.sample, nullptr);
  EXPECT_EQ(a.sample->levels[0].size(), 3000u);
  CaptureStderr();
  // A missing file leaves sample null and reports the same two messages get gives.
  missing.do_threaded_loading();
  EXPECT_EQ(GetCapturedStderr(),
            "Error opening sample file 'loadable-missing'.\nMissing sample 'loadable-missing'\n");
  EXPECT_EQ(missing.sample, nullptr);
}

}  // namespace

}  // namespace Sound_sample_data_test
