// The samples and music shipped in data/, decoded the way the game decodes
// them: every sample the manifest declares loads at the engine's rate with
// sound in it, the rocket loops wrap without a click, and every music track
// the screens or levels name streams in stereo at 48000 Hz.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Sound/node.h"
#include "Sound/sample_data.h"
#include "Sound/vorbis_node.h"
#include "test_data.h"

namespace audio_shipped_sounds_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

namespace {

const std::filesystem::path Repo = std::filesystem::path(ORMIK_TEST_DATA).parent_path().parent_path();

// The samples the intros and the play sounds take from the manifest.
const char* const UsedSamples[] = {
    "intro-plenk-p", "intro-plenk-l", "intro-plenk-e", "intro-plenk-n", "intro-plenk-k",
    "intro-ormik-o", "intro-ormik-r", "intro-ormik-m", "intro-ormik-i", "intro-ormik-k",
    "omk-up", "omk-down", "omk-fore", "omk-aft", "omk-on-front", "omk-on-back",
    "wheel-hit-front", "wheel-hit-back", "gem-impact-1", "gem-impact-2", "gem-impact-3",
    "burst-impact", "burst", "platform-impact-1", "platform-impact-2", "platform-impact-3"};

// The tracks the menus ask for by name, and the zone music made for levels.
const char* const FixedTracks[] = {"beat", "possible", "glide"};

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every name the manifest declares a LoadableSample for, so a sample added
// there without its file fails here.
std::set<std::string> sample_names() {
  std::set<std::string> names(std::begin(UsedSamples), std::end(UsedSamples));
  std::string text = read_text(Repo / "src" / "resources" / "manifest.cpp");
  std::regex decl(R"(LoadableSample\(\s*\d+\s*,\s*"([^"]+)\"\s*\))");
  for (std::sregex_iterator m(text.begin(), text.end(), decl), end; m != end; ++m) names.insert((*m)[1]);
  return names;
}

// The fixed tracks and every music name of a shipped level text ("z NAME").
std::set<std::string> track_names() {
  std::set<std::string> names(std::begin(FixedTracks), std::end(FixedTracks));
  for (const auto& e : std::filesystem::directory_iterator(Repo / "data" / "e_levels")) {
    std::istringstream lines(read_text(e.path()));
    for (std::string line; std::getline(lines, line);)
      if (line.size() > 2 && line.compare(0, 2, "z ") == 0) names.insert(line.substr(2));
  }
  return names;
}

// A decoded file: its layout and its channels.
struct Decoded {
  bool ok = false;
  int channels = 0;
  long rate = 0;
  std::vector<std::vector<float>> data;
};

Decoded decode(const std::filesystem::path& p) {
  Decoded d;
  OggVorbis_File vf;
  if (ov_fopen(p.c_str(), &vf) != 0) return d;
  vorbis_info* info = ov_info(&vf, -1);
  d.channels = info->channels;
  d.rate = info->rate;
  d.data.resize(size_t(d.channels));
  d.ok = true;
  for (;;) {
    float** pcm = nullptr;
    int stream = 0;
    long n = ov_read_float(&vf, &pcm, 4096, &stream);
    if (n == 0) break;
    if (n < 0) {
      d.ok = false;
      break;
    }
    for (int c = 0; c < d.channels; ++c) d.data[size_t(c)].insert(d.data[size_t(c)].end(), pcm[c], pcm[c] + n);
  }
  ov_clear(&vf);
  return d;
}

float peak(const std::vector<float>& w) {
  float m = 0;
  for (float v : w) m = std::max(m, std::fabs(v));
  return m;
}

// Whether playing w round and round steps from its end to its start no more
// than it ever steps inside.
bool wraps_smoothly(const std::vector<float>& w) {
  float largest = 0;
  for (size_t i = 1; i < w.size(); ++i) largest = std::max(largest, std::fabs(w[i] - w[i - 1]));
  return std::fabs(w.front() - w.back()) <= largest;
}

// The game reads its data relative to the current directory.
class ShippedSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(Repo / "data");
  }
  void TearDown() override { std::filesystem::current_path(old_cwd); }
  std::filesystem::path old_cwd;
};

TEST_F(ShippedSoundTest, ManifestSamplesLoadMonoAtTheEngineRateWithSound) {
  std::set<std::string> names = sample_names();
  EXPECT_GE(names.size(), std::size(UsedSamples));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Decoded file = decode(std::filesystem::path("samples") / (name + ".ogg"));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.rate, Sound::AudioSampleRate);

    // Through the game's loader: no missing, empty or foreign-rate message.
    // The cache is per process, and ctest runs each test in a process of its
    // own, so these are the shipped files and not another test's fixtures.
    CaptureStdout();
    CaptureStderr();
    Sound::SampleData* s = Sound::SampleData::get(name);
    std::string out = GetCapturedStdout(), err = GetCapturedStderr();
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find("sample rate"), std::string::npos) << out;
    EXPECT_EQ(out.find("non-first channels"), std::string::npos) << out;
    ASSERT_NE(s, nullptr);
    ASSERT_FALSE(s->empty());
    EXPECT_EQ(s->rate, Sound::AudioSampleRate);
    // Loud enough to hear, not clipped, and short as an effect should be.
    float p = peak(s->levels[0]);
    EXPECT_GT(p, 0.3f);
    EXPECT_LT(p, 1.0f);
    EXPECT_GT(s->levels[0].size(), size_t(Sound::AudioSampleRate / 50));
    EXPECT_LT(s->levels[0].size(), size_t(Sound::AudioSampleRate * 2));
  }
}

TEST_F(ShippedSoundTest, RocketLoopsWrapWithoutAClick) {
  for (const char* name : {"omk-up", "omk-down", "omk-fore", "omk-aft"}) {
    Decoded file = decode(std::filesystem::path("samples") / (std::string(name) + ".ogg"));
    ASSERT_TRUE(file.ok) << name;
    ASSERT_FALSE(file.data[0].empty()) << name;
    EXPECT_TRUE(wraps_smoothly(file.data[0])) << name;
  }
}

TEST_F(ShippedSoundTest, MusicTracksStreamInStereoAt48000) {
  for (const std::string& name : track_names()) {
    SCOPED_TRACE(name);
    Decoded file = decode(std::filesystem::path("music") / (name + ".ogg"));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.channels, 2);
    // The player does not convert rates: anything else plays off pitch.
    EXPECT_EQ(file.rate, 48000);
    double seconds = double(file.data[0].size()) / 48000;
    EXPECT_GE(seconds, 20);
    EXPECT_LE(seconds, 40);
    EXPECT_LT(peak(file.data[0]), 1.0f);
    EXPECT_LT(peak(file.data[1]), 1.0f);
    // The player reopens the file at its end: the loop joins without a step.
    EXPECT_TRUE(wraps_smoothly(file.data[0]));
    EXPECT_TRUE(wraps_smoothly(file.data[1]));

    CaptureStderr();
    {
      Sound::VorbisNode node(name);
      EXPECT_TRUE(node.playing());
      double sum = 0;
      for (int pass = 0; pass < 200; ++pass) {  // a little over four seconds
        node.compute();
        for (int j = 0; j < Sound::AudioBufferLength; ++j)
          sum += double(node.l.value[j]) * node.l.value[j] + double(node.r.value[j]) * node.r.value[j];
      }
      EXPECT_GT(std::sqrt(sum / (2 * 200 * Sound::AudioBufferLength)), 0.02);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
  }
}

}  // namespace

}  // namespace audio_shipped_sounds_test
