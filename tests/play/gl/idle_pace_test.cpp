// Idle pacing: an idle top screen waits out the rest of its frame time for
// an event, leaving the event queued; anything else never waits.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "play/gl/play_fixture.h"
#include "play/idle_pace.h"

namespace play_gl_idle_pace_test {

namespace {

// The waits asked of SDL while recording; -1 for a wait that would take the
// event off the queue.
bool recording = false;
std::vector<int> waits;

}  // namespace

// Every SDL_WaitEventTimeout of this program comes here.
extern "C" int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  using Fn = int (*)(SDL_Event*, int);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_WaitEventTimeout"));
  if (!recording) return real(event, timeout);
  waits.push_back(event ? -1 : timeout);
  return 0;
}

namespace {

class IdlePaceTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    waits.clear();
    recording = true;
  }
  void TearDown() override {
    recording = false;
    Basis::layers.clear();
    PlayTest::TearDown();
  }
};

TEST_F(IdlePaceTest, OnlyAnIdleTopScreenWaitsAndOnlyForTheRestOfItsFrame) {
  Basis::Screen below, top;
  Basis::layers = {Basis::Layer{&below, false}, Basis::Layer{&top, false}};
  struct Case {
    const Basis::Screen* screen;
    bool idle;
    uint32_t ms_ago;  // the last frame
    bool waits;
  };
  const Case cases[] = {
      {&top, true, 10, true},
      {&top, true, 0, true},
      {&top, true, IdleFrameMs, false},
      {&top, true, 1000, false},
      {&top, false, 10, false},
      {&below, true, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "idle " << c.idle << ", " << c.ms_ago << " ms ago, "
                                      << (c.screen == &top ? "top" : "below"));
    waits.clear();
    const uint32_t now = SDL_GetTicks();
    uint32_t last = now - c.ms_ago;
    pace_idle_frame(last, c.screen, c.idle);
    EXPECT_GE(last, now);
    if (!c.waits) {
      EXPECT_TRUE(waits.empty());
      continue;
    }
    ASSERT_EQ(waits.size(), 1u);
    // The rest of the frame, a tick less when the clock moved on meanwhile;
    // never a wait that takes the event.
    EXPECT_LE(waits[0], int(IdleFrameMs - c.ms_ago));
    EXPECT_GE(waits[0], int(IdleFrameMs - c.ms_ago) - 5);
  }
  Basis::layers.clear();
  uint32_t last = SDL_GetTicks();
  pace_idle_frame(last, &top, true);
  EXPECT_TRUE(waits.empty()) << "no screen stack, no top";
}

TEST_F(IdlePaceTest, TheLabPacesOnlyWithNothingOpen) {
  Play play;
  play.launch(lab_zone(), 0);
  play.cutscene_queue.clear();
  Basis::layers = {Basis::Layer{&play, false}};
  const auto paced = [&] {
    waits.clear();
    play.idle_since_ms = SDL_GetTicks();
    play.pace_frame();
    return !waits.empty();
  };
  EXPECT_TRUE(paced());
  // An update never waits: the main loop paces before the frame.
  waits.clear();
  play.idle_since_ms = SDL_GetTicks();
  play.update(0.01f);
  EXPECT_TRUE(waits.empty());
  play.cutscene_queue.push_back("intro");
  EXPECT_FALSE(paced());
  play.cutscene_queue.clear();
  play.set_overlay(std::make_unique<PromptOverlay>("?", [](const SDL_Event&, bool&) {}), false);
  EXPECT_FALSE(paced());
  play.set_overlay(std::unique_ptr<Overlay>(), false);
  EXPECT_TRUE(paced());
  play.launch(floor, 0);
  EXPECT_FALSE(paced());
}

}  // namespace

}  // namespace play_gl_idle_pace_test
