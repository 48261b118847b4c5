// Output, arithmetic, mix and line nodes, computed directly.
#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sound/basic_nodes.h"
#include "Sound/engine.h"

namespace Sound_basic_nodes_test {

namespace {

using namespace Sound;

// A source whose block the test writes.
class FixedNode : public Node {
 public:
  explicit FixedNode(float v) {
    for (int i = 0; i < AudioBufferLength; ++i) out.value[i] = v;
  }
  ~FixedNode() override { disconnect_outputs(); }
  void compute() override {}
  BlockPort out{this, "out"};
};

TEST(OutputNode, ClampsScalesAndTruncates) {
  struct Case {
    float in;
    int16_t out;
  };
  const Case cases[] = {{1.5f, 32766}, {-2.0f, -32766}, {0.5f, 16383}, {-0.00003f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0}, {1.0f, 32766}};
  for (const Case& c : cases) {
    OutputNode o;
    FixedNode left(c.in);
    FixedNode right(-c.in);
    ASSERT_TRUE(o.l.connect(&left.out, false));
    ASSERT_TRUE(o.r.connect(&right.out, false));
    o.compute();
    EXPECT_EQ(o.pending, 2048u);
    EXPECT_EQ(o.buffer[0], c.out) << c.in;
    EXPECT_EQ(o.buffer[2047], std::isnan(c.in) ? 0 : -c.out) << c.in;
  }
  OutputNode empty;
  empty.compute();
  for (int16_t s : empty.buffer) EXPECT_EQ(s, 0);
}

TEST(ArithmeticNodes, ConstantsStandInForUnconnectedInputs) {
  FixedNode two(2), three(3);
  MulNode mul(0, 1);
  ASSERT_TRUE(mul.in_a.connect(&two.out, false));
  ASSERT_TRUE(mul.in_a.connect(&three.out, false));
  mul.compute();
  EXPECT_EQ(mul.out.value[0], 5.0f);
  EXPECT_EQ(mul.out.value[1023], 5.0f);

  MulNode none(0, 1);
  none.compute();
  EXPECT_EQ(none.out.value[7], 0.0f);

  SubNode sub(10, 0);
  ASSERT_TRUE(sub.in_b.connect(&three.out, false));
  sub.compute();
  EXPECT_EQ(sub.out.value[0], 7.0f);  // a - B

  DivNode div(0, 4);
  ASSERT_TRUE(div.in_a.connect(&two.out, false));
  div.compute();
  EXPECT_EQ(div.out.value[0], 0.5f);  // A / b

  AddNode add(0, 0);
  ASSERT_TRUE(add.in_a.connect(&two.out, false));
  ASSERT_TRUE(add.in_b.connect(&three.out, false));
  add.compute();
  EXPECT_EQ(add.out.value[3], 5.0f);
}

TEST(MixNode, PansLinearlyAndUsesTheFirstGainSource) {
  FixedNode in(0.8f);
  MixNode left(-1, 1);
  ASSERT_TRUE(left.in.connect(&in.out, false));
  left.compute();
  EXPECT_FLOAT_EQ(left.l.value[0], 0.8f);
  EXPECT_EQ(left.r.value[0], 0.0f);

  MixNode centre(0, 1);
  ASSERT_TRUE(centre.in.connect(&in.out, false));
  centre.compute();
  EXPECT_FLOAT_EQ(centre.l.value[5], 0.4f);
  EXPECT_FLOAT_EQ(centre.r.value[5], 0.4f);

  FixedNode g1(0.5f), g2(10);
  MixNode gained(0, 1);
  ASSERT_TRUE(gained.in.connect(&in.out, false));
  ASSERT_TRUE(gained.in_gain.connect(&g1.out, false));
  ASSERT_TRUE(gained.in_gain.connect(&g2.out, false));
  gained.compute();
  EXPECT_FLOAT_EQ(gained.l.value[0], 0.2f);
  EXPECT_FLOAT_EQ(gained.l.value[0] + gained.r.value[0], 0.4f);
}

TEST(LineNode, RampsForOneSecondAndHoldsTheTarget) {
  LineNode line(0);
  line.ramp(false, 1, 1.0f);
  EXPECT_FLOAT_EQ(line.slope, 1.0f / 48000);
  int frames = 0;
  int first_one = -1;
  while (frames < 48000 + 2048) {
    line.compute();
    for (int i = 0; i < AudioBufferLength; ++i, ++frames) {
      if (first_one < 0 && line.out.value[i] == 1.0f) first_one = frames;
      if (first_one >= 0) {
        ASSERT_EQ(line.out.value[i], 1.0f) << frames;
      }
      ASSERT_LE(line.out.value[i], 1.0f);
    }
  }
  EXPECT_EQ(line.value, 1.0f);
  // Accumulated float steps land near, not exactly on, frame 48000.
  EXPECT_NEAR(first_one, 48000, 64);
}

TEST(LineNode, JumpsAndTurnsAround) {
  LineNode line(0);
  line.ramp(false, 0.5f, 0);
  line.compute();
  EXPECT_EQ(line.out.value[0], 0.5f);
  EXPECT_EQ(line.out.value[1023], 0.5f);

  LineNode up(0);
  up.ramp(false, 1, 1.0f);
  float fast = up.slope;
  up.ramp(true, 1, 2.0f);
  EXPECT_EQ(up.slope, fast);  // same way, slower: keeps its pace
  up.ramp(false, 1, 2.0f);
  EXPECT_EQ(up.slope, fast / 2);
  up.compute();
  up.ramp(true, 0, 1.0f);
  EXPECT_LT(up.slope, 0);  // the other way: turns at once
}

TEST(LineNode, StopsOnTheTargetMidBlock) {
  LineNode line(0);
  line.ramp(false, 0.01f, 0.0001f);  // 4.8 frames
  line.compute();
  EXPECT_FLOAT_EQ(line.out.value[0], 0);
  EXPECT_LT(line.out.value[3], 0.01f);
  // The next step would pass the target, so frame 4 already shows it.
  for (int i = 4; i < AudioBufferLength; ++i) ASSERT_EQ(line.out.value[i], 0.01f);
  EXPECT_EQ(line.value, 0.01f);

  LineNode down(1);
  down.ramp(false, 0, 0.0001f);
  down.compute();
  EXPECT_EQ(down.out.value[1023], 0.0f);
  for (int i = 0; i < AudioBufferLength; ++i) ASSERT_GE(down.out.value[i], 0.0f);
}

// The device on SDL's dummy driver: the callback runs passes by itself.
TEST(SoundDevice, RunsTheGraphFromTheCallback) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_Init(0), 0);
  ASSERT_TRUE(Sound::init(true));
  EXPECT_TRUE(has_device());
  EXPECT_TRUE(Sound::init(true));  // already open: nothing reopened
  LineNode line(0);
  line.ramp(false, 1, 0.1f);
  lock_audio();
  lock_audio();
  EXPECT_TRUE(Sound::connect(&line, "out", output.get(), "l"));
  unlock_audio();
  unlock_audio();
  EXPECT_EQ(lock_depth(), 0);
  // The dummy driver calls back in real time: 0.1 s of ramp is ~5 passes.
  // The callback writes the value, so it is read under the lock.
  const auto ramping = [&line] {
    AudioLock lock;
    return line.value < 1;
  };
  for (int i = 0; i < 3000 && ramping(); ++i) SDL_Delay(10);
  {
    AudioLock lock;
    EXPECT_EQ(line.value, 1.0f);
  }
  // Switching to silent mode closes the device.
  EXPECT_TRUE(Sound::init(false));
  EXPECT_FALSE(has_device());
  Sound::deinit();
  EXPECT_FALSE(is_inited());
  Sound::deinit();
  SDL_Quit();
}

// The disk driver writes what the callback produced to a file: the stream
// reaching the device is the interleaved mix.
TEST(SoundDevice, DiskDriverReceivesTheMix) {
  std::string file = ::testing::TempDir() + "ormik_disk_audio_" + std::to_string(getpid()) + ".raw";
  const char* was = getenv("SDL_AUDIODRIVER");
  std::string old_driver = was ? was : "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_EQ(SDL_Init(0), 0);
  bool opened = Sound::init(true);
  if (was) {
    setenv("SDL_AUDIODRIVER", old_driver.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  unsetenv("SDL_DISKAUDIOFILE");
  if (!opened) {
    SDL_Quit();
    GTEST_SKIP() << "no disk audio driver in this SDL";
  }
  AddNode left(0.5f, 0);
  AddNode right(-0.25f, 0);
  ASSERT_TRUE(Sound::connect(&left, "out", output.get(), "l"));
  ASSERT_TRUE(Sound::connect(&right, "out", output.get(), "r"));
  // The device thread runs when the machine lets it: wait until the mix has
  // reached the file (or a few seconds have passed).
  const auto last_frame_is_mix = [&file] {
    std::ifstream now(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = now.tellg();
    if (size < 4096 * 2) return false;
    int16_t frame[2];
    now.seekg((size / 4) * 4 - 4);
    return bool(now.read(reinterpret_cast<char*>(frame), 4)) && frame[0] == 16383;
  };
  for (int i = 0; i < 600 && !last_frame_is_mix(); ++i) SDL_Delay(50);
  Sound::deinit();
  SDL_Quit();
  std::ifstream in(file, std::ios::binary);
  std::vector<int16_t> got;
  int16_t v;
  while (in.read(reinterpret_cast<char*>(&v), 2)) got.push_back(v);
  std::remove(file.c_str());
  ASSERT_GE(got.size(), 4096u);
  // Links made while the device ran take effect at a pass boundary; the last
  // frames written are the mix.
  EXPECT_EQ(got[got.size() - 2], 16383);
  EXPECT_EQ(got[got.size() - 1], int16_t(-0.25f * 32766));
}

// Tells the test each time a pass reaches it.
class PassSignal : public Node {
 public:
  ~PassSignal() override { disconnect_outputs(); }
  void compute() override {
    std::lock_guard<std::mutex> hold(mutex);
    ++passes;
    cond.notify_all();
  }
  // The count of passes once it is above `seen`, or `seen` after a few
  // seconds without one.
  int wait_past(int seen) {
    std::unique_lock<std::mutex> hold(mutex);
    cond.wait_for(hold, std::chrono::seconds(5), [&] { return passes > seen; });
    return passes;
  }
  BlockPort out{this, "out"};

 private:
  std::mutex mutex;
  std::condition_variable cond;
  int passes = 0;
};

// A node destroyed on the main thread while a pass runs must stay whole
// until the pass is past it. Each round destroys a multiplier as soon as a
// pass has started at the head of a long chain that feeds it, so the pass
// reaches the multiplier while its destructor runs.
TEST(SoundDevice, ArithmeticNodeDestroyedDuringAPass) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_Init(0), 0);
  ASSERT_TRUE(Sound::init(true));
  PassSignal head;
  std::vector<std::unique_ptr<AddNode>> chain;
  for (int i = 0; i < 3000; ++i) {
    chain.push_back(std::make_unique<AddNode>(0, 0.5f / 3000));
    Node* from = i == 0 ? static_cast<Node*>(&head) : chain[size_t(i) - 1].get();
    ASSERT_TRUE(Sound::connect(from, "out", chain.back().get(), "a"));
  }
  int seen = 0;
  for (int round = 0; round < 20; ++round) {
    auto mul = std::make_unique<MulNode>(0, 1);
    {
      AudioLock lock;
      ASSERT_TRUE(Sound::connect(chain.back().get(), "out", mul.get(), "a"));
      ASSERT_TRUE(Sound::connect(mul.get(), "out", output.get(), "l"));
    }
    const int now = head.wait_past(seen);
    ASSERT_GT(now, seen) << "no pass ran in round " << round;
    seen = now;
    mul.reset();
  }
  Sound::deinit();
  SDL_Quit();
}

}  // namespace

}  // namespace Sound_basic_nodes_test
