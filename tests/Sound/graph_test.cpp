// The node graph and its scheduler, pulled pass by pass without a device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Sound/basic_nodes.h"
#include "Sound/engine.h"
#include "Sound/node.h"

namespace Sound_graph_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

using namespace Sound;

// Counts its computations and outputs a constant.
class CountNode : public Node {
 public:
  explicit CountNode(float v) : v(v) {}
  // Unlinks its output from every client before the members go, so inputs it fed lose this source,
  // as DestroyingANodeLeavesTheGraphConsistent checks.
  ~CountNode() override { disconnect_outputs(); }
  // Each pass that reaches this node bumps runs, and the output is its constant plus the sum of
  // the blocks linked to in; the tests count runs to see how often the scheduler computed it.
  void compute() override {
    ++runs;
    Block sum = sum_sources(in.values());
    for (int i = 0; i < AudioBufferLength; ++i) out.value[i] = v + sum[i];
  }
  float v;
  int runs = 0;
  BlockInput in{this, "in"};
  BlockPort out{this, "out"};
};

// A port of another value type.
class IntNode : public Node {
 public:
  ~IntNode() override { disconnect_outputs(); }
  void compute() override {}
  PortOf<int> out{this, "out"};
};

class GraphTest : public ::testing::Test {
 protected:
  // Silent mode opens no device, so the tests drive each pass themselves through fill_stream.
  void SetUp() override { ASSERT_TRUE(Sound::init(false)); }
  void TearDown() override { Sound::deinit(); }

  // The next pass's interleaved samples.
  std::vector<int16_t> pull() {
    // One pass of interleaved left and right samples; fill_stream takes the length in bytes, so
    // each int16_t counts twice.
    std::vector<int16_t> s(2 * AudioBufferLength);
    fill_stream(reinterpret_cast<uint8_t*>(s.data()), int(s.size() * 2));
    return s;
  }
};

TEST_F(GraphTest, SilentModeLocksAndConnectsWithoutADevice) {
  EXPECT_TRUE(is_inited());
  EXPECT_FALSE(has_device());
  // The lock nests: each lock_audio raises the depth and each unlock_audio lowers it, back to 0
  // here.
  lock_audio();
  lock_audio();
  EXPECT_EQ(lock_depth(), 2);
  unlock_audio();
  unlock_audio();
  EXPECT_EQ(lock_depth(), 0);
  EXPECT_TRUE(Sound::init(false));  // same flag: nothing changes
  for (int16_t s : pull()) EXPECT_EQ(s, 0);  // nothing connected: silence
}

TEST_F(GraphTest, ConnectRefusesUnknownNamesAndOtherTypesAndKeepsOneLink) {
  CountNode a(0.25f);
  MulNode m(0, 1);
  IntNode other;
  EXPECT_TRUE(Sound::connect(&a, "out", &m, "a"));
  // Repeating a link already made still succeeds, but neither side gains a second entry.
  EXPECT_TRUE(Sound::connect(&a, "out", &m, "a"));
  EXPECT_EQ(m.in_a.sources.size(), 1u);
  EXPECT_EQ(a.out.clients.size(), 1u);
  EXPECT_FALSE(Sound::connect(&a, "nope", &m, "a"));
  EXPECT_FALSE(Sound::connect(&a, "out", &m, "nope"));
  // IntNode's port carries int, not blocks, so the link to m's block input is refused and in_b
  // stays empty.
  EXPECT_FALSE(Sound::connect(&other, "out", &m, "b"));
  EXPECT_TRUE(m.in_b.sources.empty());
}

TEST_F(GraphTest, NodeFeedingTwoInputsIsComputedOnceAndSourcesRunFirst) {
  CountNode src(0.25f);
  AddNode add(0, 0);
  ASSERT_TRUE(Sound::connect(&src, "out", &add, "a"));
  ASSERT_TRUE(Sound::connect(&src, "out", &add, "b"));
  ASSERT_TRUE(Sound::connect(&add, "out", output.get(), "l"));
  // src feeds both inputs of add but is computed once in the pass; left is 0.25 + 0.25 = 0.5,
  // scaled by 32766 to 16383, and the unlinked right channel stays 0.
  std::vector<int16_t> s = pull();
  EXPECT_EQ(src.runs, 1);
  EXPECT_EQ(s[0], int16_t(0.5f * 32766));
  EXPECT_EQ(s[1], 0);
  pull();
  EXPECT_EQ(src.runs, 2);
}

TEST_F(GraphTest, DisconnectedSourcesStandStill) {
  CountNode src(0.1f);
  ASSERT_TRUE(Sound::connect(&src, "out", output.get(), "r"));
  pull();
  // Once unlinked, src is no longer reached from the output, so its runs stays 1 and the right
  // channel falls silent.
  src.out.disconnect_all();
  EXPECT_TRUE(output->r.sources.empty());
  std::vector<int16_t> s = pull();
  EXPECT_EQ(src.runs, 1);
  EXPECT_EQ(s[1], 0);
}

TEST_F(GraphTest, DanglingOutputIsReportedEveryPass) {
  CountNode src(0.1f);
  CountNode elsewhere(0);
  ASSERT_TRUE(Sound::connect(&src, "out", output.get(), "l"));
  // elsewhere leads nowhere near the output, so it is never computed, and its link from src is
  // reported once per pass.
  ASSERT_TRUE(Sound::connect(&src, "out", &elsewhere, "in"));
  CaptureStderr();
  pull();
  pull();
  EXPECT_EQ(GetCapturedStderr(),
            "Dangling output in audio processing.\nDangling output in audio processing.\n");
  EXPECT_EQ(elsewhere.runs, 0);
}

// x and y feed each other; each is still computed once per pass.
TEST_F(GraphTest, LoopIsReportedAndStillProducesOutput) {
  CountNode x(0.125f);
  CountNode y(0.125f);
  ASSERT_TRUE(Sound::connect(&x, "out", &y, "in"));
  ASSERT_TRUE(Sound::connect(&y, "out", &x, "in"));
  ASSERT_TRUE(Sound::connect(&y, "out", output.get(), "l"));
  CaptureStderr();
  pull();
  // The order inside a loop is arbitrary, so the output may see its source's
  // block of the previous pass.
  std::vector<int16_t> s = pull();
  std::string err = GetCapturedStderr();
  // The first report starts the captured text and another follows it, so the loop is reported on
  // both passes.
  EXPECT_EQ(err.find("Loop in audio processing.\n"), 0u);
  EXPECT_NE(err.rfind("Loop in audio processing.\n"), 0u);
  EXPECT_EQ(x.runs, 2);
  EXPECT_EQ(y.runs, 2);
  EXPECT_GT(s[0], 0);
}

TEST_F(GraphTest, OddDeviceRequestsAreServedAcrossCalls) {
  CountNode src(0.5f);
  ASSERT_TRUE(Sound::connect(&src, "out", output.get(), "l"));
  // 512 frames per call: one pass serves two calls.
  std::vector<int16_t> s(2 * 512);
  for (int call = 0; call < 4; ++call) {
    fill_stream(reinterpret_cast<uint8_t*>(s.data()), int(s.size() * 2));
    EXPECT_EQ(s[0], 16383);
  }
  EXPECT_EQ(src.runs, 2);
}

TEST_F(GraphTest, DestroyingANodeLeavesTheGraphConsistent) {
  auto src = std::make_unique<CountNode>(0.5f);
  MulNode bus(0, 1);
  ASSERT_TRUE(Sound::connect(src.get(), "out", &bus, "a"));
  ASSERT_TRUE(Sound::connect(&bus, "out", output.get(), "l"));
  {
    // Once consumer goes out of scope, src keeps only its link to bus.
    auto consumer = std::make_unique<CountNode>(0);
    ASSERT_TRUE(Sound::connect(src.get(), "out", consumer.get(), "in"));
  }
  EXPECT_EQ(src->out.clients.size(), 1u);
  // Destroying src empties bus's input, so the unlinked a falls back to its constant 0 and 0 * 1
  // gives a silent left sample.
  src.reset();
  EXPECT_TRUE(bus.in_a.sources.empty());
  EXPECT_EQ(pull()[0], 0);
}

TEST(SoundDevice, ChecksWhatTheDeviceGranted) {
  SDL_AudioSpec got{};
  got.freq = 48000;
  got.format = AUDIO_S16LSB;
  got.channels = 2;
  got.samples = 1024;
  struct Case {
    void (*change)(SDL_AudioSpec&);
    bool ok;
    std::string message;
  };
  // Wrong rate, format or channel count fail with a message; a smaller sample count prints a note
  // but is accepted.
  const Case cases[] = {
      {[](SDL_AudioSpec&) {}, true, ""},
      {[](SDL_AudioSpec& s) { s.freq = 44100; }, false, "Wanted 48000 Hz audio, got 44100 Hz.\n"},
      {[](SDL_AudioSpec& s) { s.format = AUDIO_F32LSB; }, false, "Wanted format 32784, got 33056.\n"},
      {[](SDL_AudioSpec& s) { s.channels = 1; }, false, "Wanted 2 channels, got 1 channels.\n"},
      {[](SDL_AudioSpec& s) { s.samples = 512; }, true,
       "Wanted 1024 samples, got 512 samples.\n  (this will actually be okay).\n"},
  };
  for (const Case& c : cases) {
    SDL_AudioSpec s = got;
    c.change(s);
    CaptureStderr();
    EXPECT_EQ(check_obtained(s), c.ok);
    EXPECT_EQ(GetCapturedStderr(), c.message);
  }
}

}  // namespace

}  // namespace Sound_graph_test
