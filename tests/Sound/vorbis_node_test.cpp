// Music tracks streamed from Ogg files encoded by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Sound/ogg_fixture.h"
#include "Sound/sound_dir_fixture.h"
#include "Sound/vorbis_node.h"

namespace Sound_vorbis_node_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// libvorbisenc keeps a block of its set-up for more than two channels after
// vorbis_info_clear; the leak is the encoder's, in the fixture only.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace {

using namespace Sound;

// The fixture's fresh working folder is where the node looks for music/NAME.ogg.
class VorbisNodeTest : public GameDirTest {};

// Left rises from -0.5 to 0.5 over the track; right falls.
float slope(int channel, long i, long frames) {
  float t = float(i) / float(frames) - 0.5f;
  return channel == 0 ? t : -t;
}

TEST_F(VorbisNodeTest, LoopsSeamlessly) {
  // 1536 frames: the first block plays 0..1023 and the second plays 1024..1535 and then wraps to
  // 0..511.
  const long frames = 1536;  // one and a half blocks
  ogg_fixture::write("music/short.ogg",
                     ogg_fixture::encode(2, 48000, frames, [](int c, long i) {
                       return slope(c, i, frames) * 0.5f + 0.3f * float(std::sin(0.05 * double(i)));
                     }));
  VorbisNode node("short");
  ASSERT_TRUE(node.playing());
  node.compute();
  Block first_l = node.l.value;
  node.compute();
  // The second pass: frames 1024..1535, then 0..511 of the next round.
  for (int j = 0; j < 512; ++j) {
    long i = 1024 + j;
    // The 0.06 tolerance covers the lossy encoding.
    ASSERT_NEAR(node.l.value[j], slope(0, i, frames) * 0.5f + 0.3f * float(std::sin(0.05 * double(i))), 0.06) << j;
  }
  // The wrapped half must equal the first pass's frames almost exactly, since both come from the
  // same decoded frames.
  for (int j = 512; j < 1024; ++j) ASSERT_NEAR(node.l.value[j], first_l[j - 512], 1e-6) << j;
  // Stereo keeps its sides apart.
  EXPECT_GT(std::fabs(node.l.value[100] - node.r.value[100]), 0.05f);
}

TEST_F(VorbisNodeTest, MonoPlaysOnBothSides) {
  ogg_fixture::write("music/mono.ogg", ogg_fixture::encode(1, 48000, 3000, ogg_fixture::sine(0.01)));
  VorbisNode node("mono");
  node.compute();
  // A single channel is copied to both sides, so they match exactly.
  for (int j = 0; j < 1024; j += 7) ASSERT_EQ(node.l.value[j], node.r.value[j]);
  EXPECT_NEAR(node.l.value[25], 0.5f, 0.06);
}

TEST_F(VorbisNodeTest, ManyChannelsTakeLeftAndFrontRight) {
  struct Case {
    int channels;
    int right;
  };
  // In Vorbis channel order front right is channel 2 of six (left, centre, right, ...) and channel
  // 1 of four.
  for (Case c : {Case{6, 2}, Case{4, 1}}) {
    std::string name = "multi" + std::to_string(c.channels);
    ogg_fixture::write("music/" + name + ".ogg",
                       ogg_fixture::encode(c.channels, 48000, 2048, [](int ch, long) {
                         // Channel ch holds 0.1 × ch − 0.2, so left is −0.2 and right is 0.0 for
                         // six channels and −0.1 for four.
                         return 0.1f * float(ch) - 0.2f;
                       }));
    VorbisNode node(name);
    CaptureStderr();
    node.compute();
    std::string err = GetCapturedStderr();
    // The warning must open the captured output.
    EXPECT_EQ(err.find("Vorbis has too darn many channels.\n"), 0u) << c.channels;
    EXPECT_NEAR(node.l.value[500], -0.2f, 0.03) << c.channels;
    EXPECT_NEAR(node.r.value[500], 0.1f * float(c.right) - 0.2f, 0.03) << c.channels;
  }
}

TEST_F(VorbisNodeTest, MissingBrokenAndEmptyTracksAreSilent) {
  struct Case {
    std::string name;
    std::string bytes;  // empty: no file
    std::string first;  // message at construction
    std::string later;  // messages of the first two passes
  };
  // A missing file and an unopenable one report at construction; a valid file with zero frames
  // reports only while computing, once over both passes.
  const Case cases[] = {
      {"absent", "", "Error getting music file 'absent'.\n", ""},
      {"junk", std::string(3000, 'j'), "Error opening file 'junk'.\n", ""},
      {"hollow", ogg_fixture::encode(2, 48000, 0, ogg_fixture::sine(0.01)), "",
       "Music file 'hollow' holds no sound.\n"},
  };
  for (const Case& c : cases) {
    if (!c.bytes.empty()) ogg_fixture::write("music/" + c.name + ".ogg", c.bytes);
    CaptureStderr();
    VorbisNode node(c.name);
    EXPECT_EQ(GetCapturedStderr(), c.first) << c.name;
    CaptureStderr();
    node.compute();
    node.compute();
    EXPECT_EQ(GetCapturedStderr(), c.later) << c.name;
    EXPECT_FALSE(node.playing());
    // Sums of zero at sampled frames; none of these tracks is playing.
    for (int j = 0; j < 1024; j += 50) ASSERT_EQ(node.l.value[j] + node.r.value[j], 0.0f);
  }
}

TEST_F(VorbisNodeTest, TruncatedOrCorruptedTrackKeepsPlayingWithoutHanging) {
  // Noisy, so the audio pages outweigh the headers.
  std::string whole = ogg_fixture::encode(2, 48000, 100000, [](int, long i) {
    // An integer hash of i adds noise of ±0.1 (24 bits scaled to [0, 1), less 0.5, times 0.2).
    uint32_t h = uint32_t(i) * 2654435761u;
    return 0.3f * float(std::sin(0.06 * double(i))) + 0.2f * (float(h >> 8) / 16777216.0f - 0.5f);
  });
  std::string corrupt = whole;
  // 200 bytes in the middle of the file are overwritten.
  for (size_t i = whole.size() / 2; i < whole.size() / 2 + 200; ++i) corrupt[i] = char(i * 7);
  const std::pair<std::string, std::string> cases[] = {
      {"cut", whole.substr(0, whole.size() * 2 / 3)}, {"corrupt", corrupt}};
  for (const auto& [name, bytes] : cases) {
    ogg_fixture::write("music/" + name + ".ogg", bytes);
    CaptureStderr();
    VorbisNode node(name);
    double energy = 0;
    // 150 blocks are 153600 frames, more than the 100000 encoded and more than the two thirds left
    // of the cut file.
    for (int pass = 0; pass < 150; ++pass) {  // past the end at least once
      node.compute();
      for (int j = 0; j < AudioBufferLength; ++j) {
        ASSERT_TRUE(std::isfinite(node.l.value[j])) << name;
        energy += std::fabs(node.l.value[j]);
      }
    }
    std::string err = GetCapturedStderr();
    // An energy above 1000 over 153600 frames shows sound kept coming after the damage.
    EXPECT_GT(energy, 1000) << name << err;
  }
}

}  // namespace

}  // namespace Sound_vorbis_node_test
