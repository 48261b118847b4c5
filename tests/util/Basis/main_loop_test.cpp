/*
 * Runs Basis's main loop under a real window with scripted screens that log each update, user
 * event and draw. This checks the order of the loop's work and how nested runs stack and unwind
 * Basis::layers. It also covers how quit, quit-all, Alt+Esc and request_end end runs, what elapsed
 * time and the compute mean record, and how frame and event hooks behave. Basis::layers,
 * min_frame_ms, frame_compute_ms and the hook lists are global state. Tests reset the frame limit
 * in SetUp and remove their hooks after each run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "own_process.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/window_fixture.h"

namespace util_Basis_main_loop_test {

// Every SDL_Delay of this program (the main loop's pacing included) comes
// here: it counts the sleeps and sleeps as SDL would.
std::atomic<int> sdl_delays{0};
extern "C" void SDL_Delay(Uint32 ms) {
  ++sdl_delays;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {

// A screen whose behaviour each test scripts; it logs what the loop did.
struct ScriptedScreen : Basis::Screen {
  // The log is borrowed, and the fixture's vector outlives each screen.
  explicit ScriptedScreen(std::string name, std::vector<std::string>* log)
      : name(std::move(name)), log(log) {}
  void update(float elapsed) override {
    ++updates;
    last_elapsed = elapsed;
    log->push_back(name + ":update");
    if (on_update) on_update(*this);
  }
  void handle_event(const SDL_Event& e) override {
    // Only user events are logged, so the window's own events never disturb the expected logs.
    if (e.type != SDL_USEREVENT) return;
    log->push_back(name + ":event" + std::to_string(e.user.code));
    if (on_event) on_event(*this, e);
  }
  void draw() override { log->push_back(name + ":draw"); }

  std::string name;
  std::vector<std::string>* log;
  std::function<void(ScriptedScreen&)> on_update;
  std::function<void(ScriptedScreen&, const SDL_Event&)> on_event;
  int updates = 0;
  // -1 marks a screen that has not been updated yet.
  float last_elapsed = -1.0f;
};

void push_user_event(int code) {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  e.user.code = code;
  SDL_PushEvent(&e);
}

class MainLoopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Flushing stops events left over from window creation or earlier tests from reaching a
    // screen. The 10 ms frame limit keeps the paced tests short.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Basis::min_frame_ms = 10;
  }
  std::vector<std::string> log;
};

// The second update quits, so that frame is never drawn. quit_all is cleared because the screen
// ended its own run, and the layer is popped.
TEST_F(MainLoopTest, ScreenQuittingFromUpdateIsNotDrawn) {
  ScriptedScreen s("a", &log);
  s.on_update = [](ScriptedScreen& me) {
    if (me.updates == 2) Basis::quit(&me);
  };
  bool quit_all = true;
  Basis::run(&s, &quit_all);
  EXPECT_FALSE(quit_all);
  EXPECT_EQ(log, (std::vector<std::string>{"a:update", "a:draw", "a:update"}));
  EXPECT_TRUE(Basis::layers.empty());
}

// The inner run, started from the outer screen's first update, draws its own frames. When it
// returns, the outer frame carries on to its draw.
TEST_F(MainLoopTest, NestedRunOwnsTheFramesUntilItQuits) {
  ScriptedScreen outer("outer", &log);
  ScriptedScreen inner("inner", &log);
  inner.on_update = [](ScriptedScreen& me) {
    EXPECT_EQ(Basis::layers.size(), 2u);
    if (me.updates == 2) Basis::quit(&me);
  };
  outer.on_update = [&](ScriptedScreen& me) {
    if (me.updates == 1) {
      Basis::run(&inner, nullptr);
      EXPECT_EQ(Basis::layers.size(), 1u);
    } else {
      Basis::quit(&me);
    }
  };
  Basis::run(&outer, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"outer:update", "inner:update", "inner:draw",
                                           "inner:update", "outer:draw", "outer:update"}));
}

// SDL_QUIT ends the inner run after one update and unwinds the outer run too, without a second
// outer update. The outer flag is cleared even though it started true.
TEST_F(MainLoopTest, QuitAllUnwindsEveryRunAndFlagsOnlyTheInnermost) {
  ScriptedScreen outer("outer", &log);
  ScriptedScreen inner("inner", &log);
  bool inner_quit = false;
  bool outer_quit = true;
  inner.on_update = [](ScriptedScreen& me) {
    if (me.updates == 1) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
  };
  outer.on_update = [&](ScriptedScreen&) { Basis::run(&inner, &inner_quit); };
  Basis::run(&outer, &outer_quit);
  EXPECT_TRUE(inner_quit);
  EXPECT_FALSE(outer_quit);
  EXPECT_EQ(inner.updates, 1);
  EXPECT_EQ(outer.updates, 1);
  EXPECT_TRUE(Basis::layers.empty());
}

// Alt+Esc ends the run before a second update and sets quit_all.
TEST_F(MainLoopTest, AltEscapeQuitsEverything) {
  ScriptedScreen s("a", &log);
  s.on_update = [](ScriptedScreen& me) {
    if (me.updates == 1) {
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_ESCAPE;
      e.key.keysym.mod = KMOD_LALT;
      SDL_PushEvent(&e);
    }
  };
  bool quit_all = false;
  Basis::run(&s, &quit_all);
  EXPECT_TRUE(quit_all);
  EXPECT_EQ(s.updates, 1);
}

// A frame handles queued events before its update. Once the inner screen quits on event 1, the
// inner run returns without drawing, and events 2 and 3 wait for the outer loop's next frame.
TEST_F(MainLoopTest, EventsAfterTheLayerHasGoneStayForTheRunBelow) {
  ScriptedScreen outer("outer", &log);
  ScriptedScreen inner("inner", &log);
  inner.on_event = [](ScriptedScreen& me, const SDL_Event&) { Basis::quit(&me); };
  outer.on_update = [&](ScriptedScreen& me) {
    if (me.updates == 1) {
      push_user_event(1);
      push_user_event(2);
      push_user_event(3);
      Basis::run(&inner, nullptr);
    } else {
      Basis::quit(&me);
    }
  };
  Basis::run(&outer, nullptr);
  // The inner run took event 1 and quit; 2 and 3 went to the outer screen.
  EXPECT_EQ(log, (std::vector<std::string>{"outer:update", "inner:event1", "outer:draw",
                                           "outer:event2", "outer:event3", "outer:update"}));
}

// Quitting a screen that is not the top layer only prints the message and leaves the outer layer
// unquitted. Quitting the same screen twice prints it again, so the outer screen still reaches a
// second update.
TEST_F(MainLoopTest, QuittingAnotherScreenIsRefused) {
  ScriptedScreen outer("outer", &log);
  ScriptedScreen inner("inner", &log);
  std::string messages;
  inner.on_update = [&](ScriptedScreen& me) {
    testing::internal::CaptureStderr();
    Basis::quit(&outer);
    messages = testing::internal::GetCapturedStderr();
    Basis::quit(&me);
    testing::internal::CaptureStderr();
    Basis::quit(&me);
    messages += testing::internal::GetCapturedStderr();
  };
  outer.on_update = [&](ScriptedScreen& me) {
    if (me.updates == 1) {
      Basis::run(&inner, nullptr);
      EXPECT_EQ(Basis::layers.size(), 1u);
      EXPECT_FALSE(Basis::layers[0].quit);
    } else {
      Basis::quit(&me);
    }
  };
  Basis::run(&outer, nullptr);
  EXPECT_EQ(messages,
            "trying to quit the wrong screen.\n"
            "trying to quit the wrong screen.\n");
  EXPECT_EQ(outer.updates, 2);
}

// After the only layer has quit, a second quit reports that all layers are gone.
TEST_F(MainLoopTest, QuitWithEveryLayerGoneIsReported) {
  ScriptedScreen s("a", &log);
  std::string messages;
  s.on_update = [&](ScriptedScreen& me) {
    Basis::quit(&me);
    testing::internal::CaptureStderr();
    Basis::quit(&me);
    messages = testing::internal::GetCapturedStderr();
  };
  Basis::run(&s, nullptr);
  EXPECT_EQ(messages, "trying to quit, and all layers already quit.\n");
}

// The 10 ms limit bounds the second outer frame from below. The 150 ms nested run reaches the
// outer screen's third update as the 0.066 s cap and enters the compute mean as at least 150/10 =
// 15 ms.
TEST_F(MainLoopTest, ElapsedTimeIsPacedAndCapped) {
  ScriptedScreen outer("outer", &log);
  ScriptedScreen inner("inner", &log);
  std::vector<float> outer_elapsed;
  inner.on_update = [](ScriptedScreen& me) {
    SDL_Delay(150);
    Basis::quit(&me);
  };
  outer.on_update = [&](ScriptedScreen& me) {
    outer_elapsed.push_back(me.last_elapsed);
    if (me.updates == 2) Basis::run(&inner, nullptr);
    if (me.updates == 3) Basis::quit(&me);
  };
  Basis::run(&outer, nullptr);
  ASSERT_EQ(outer_elapsed.size(), 3u);
  EXPECT_GE(outer_elapsed[1], 0.010f);
  // A long nested run reaches the outer screen as one capped frame.
  EXPECT_FLOAT_EQ(outer_elapsed[2], 0.066f);
  // The mean covers at most ten frames, and one of them (the outer frame
  // around the nested run) took at least 150 ms.
  EXPECT_GE(Basis::frame_compute_ms, 150.0 / 10);
}

// An idle screen's wait before its frame is time between frames: it reaches
// the next update as elapsed time, never the compute mean.
TEST_F(MainLoopTest, APacedScreensWaitIsNotCountedAsCompute) {
  // pace_frame is overridden to log and wait 100 ms. The log shows it runs before the first
  // frame's events.
  struct PacedScreen : ScriptedScreen {
    using ScriptedScreen::ScriptedScreen;
    void pace_frame() override {
      log->push_back(name + ":pace");
      SDL_Delay(100);
    }
  };
  PacedScreen s("a", &log);
  std::vector<float> elapsed;
  s.on_update = [&](ScriptedScreen& me) {
    elapsed.push_back(me.last_elapsed);
    if (me.updates == 12) Basis::quit(&me);
  };
  push_user_event(1);
  Basis::run(&s, nullptr);
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"a:pace", "a:event1", "a:update", "a:draw"}));
  // The first update is skipped. Each later one follows a 100 ms wait, which is above the 66 ms
  // cap.
  for (size_t i = 1; i < elapsed.size(); ++i) EXPECT_FLOAT_EQ(elapsed[i], 0.066f) << "frame " << i;
  // Twelve 100 ms waits would push the mean far past 50 ms if they were counted as compute.
  EXPECT_LT(Basis::frame_compute_ms, 50.0);
}

TEST_F(MainLoopTest, WithoutAFrameLimitFramesAreNotDelayed) {
  // With no limit, fifty frames pass without a single SDL_Delay.
  Basis::min_frame_ms = 0;
  ScriptedScreen s("a", &log);
  s.on_update = [](ScriptedScreen& me) {
    if (me.updates == 50) Basis::quit(&me);
  };
  sdl_delays = 0;
  Basis::run(&s, nullptr);
  EXPECT_EQ(s.updates, 50);
  EXPECT_EQ(sdl_delays, 0);

  // The count sees the loop's own pacing: a first frame due a second after
  // the run starts waits for it.
  Basis::min_frame_ms = 1000;
  ScriptedScreen paced("b", &log);
  paced.on_update = [](ScriptedScreen& me) { Basis::quit(&me); };
  Basis::run(&paced, nullptr);
  EXPECT_GE(sdl_delays, 1);
}

// Frame hooks: the walk sees hooks added during it and never calls removed ones.
std::vector<std::string>* hook_log = nullptr;
void late_hook(void*) { hook_log->push_back("late"); }
void victim_hook(void*) { hook_log->push_back("victim"); }
void adding_hook(void* arg) {
  hook_log->push_back("adder");
  bool* once = static_cast<bool*>(arg);
  if (!*once) {
    *once = true;
    Basis::add_frame_hook(late_hook, nullptr);
    Basis::remove_frame_hook(victim_hook, nullptr);
  }
}

// adding_hook runs first on the first walk. It removes victim_hook before the walk reaches it, so
// "victim" never appears, and it adds late_hook, which runs in the same walk. On the second frame
// the once flag stops it adding again.
TEST_F(MainLoopTest, FrameHooksAddedOrRemovedDuringTheWalk) {
  hook_log = &log;
  bool added = false;
  Basis::add_frame_hook(adding_hook, &added);
  Basis::add_frame_hook(victim_hook, nullptr);
  ScriptedScreen s("a", &log);
  s.on_update = [](ScriptedScreen& me) {
    if (me.updates == 2) Basis::quit(&me);
  };
  Basis::run(&s, nullptr);
  // Hooks are global, so they are removed after the run to keep them out of later tests.
  Basis::remove_frame_hook(adding_hook, &added);
  Basis::remove_frame_hook(late_hook, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "late", "a:update", "a:draw", "adder", "late",
                                           "a:update"}));
}

void logging_hook(void* log) { static_cast<std::vector<std::string>*>(log)->push_back("hook"); }

// An end asked for during a frame is taken at the next frame's start,
// before its hooks (the loader's steps among them) begin any work. The end
// lasts for the process, hence a process of its own.
TEST_F(MainLoopTest, TheFrameAnEndIsTakenInRunsNoHooks) {
  if (ran_in_own_process()) return;
  Basis::add_frame_hook(logging_hook, &log);
  ScriptedScreen s("a", &log);
  s.on_update = [](ScriptedScreen& me) {
    // The end asked for here lets the second frame draw. The third frame stops before its hook,
    // which is why the log ends at a:draw.
    if (me.updates == 2) Basis::request_end();
  };
  bool quit_all = false;
  Basis::run(&s, &quit_all);
  Basis::remove_frame_hook(logging_hook, &log);
  EXPECT_TRUE(quit_all);
  EXPECT_TRUE(Basis::layers.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"hook", "a:update", "a:draw", "hook", "a:update",
                                           "a:draw"}));
}

// Event hooks: the first that consumes an event hides it from the rest and
// from the screen.
bool eat_even(const SDL_Event& e, void* arg) {
  if (e.type != SDL_USEREVENT) return false;
  static_cast<std::vector<std::string>*>(arg)->push_back("hook" + std::to_string(e.user.code));
  // Only even codes are consumed.
  return e.user.code % 2 == 0;
}

// Event 1 reaches the hook and then the screen. Event 2 is consumed by the hook, so the screen
// never logs it before its update quits.
TEST_F(MainLoopTest, EventHooksSeeEventsFirstAndMayConsumeThem) {
  Basis::add_event_hook(eat_even, &log);
  ScriptedScreen s("a", &log);
  s.on_update = [](ScriptedScreen& me) { Basis::quit(&me); };
  push_user_event(1);
  push_user_event(2);
  Basis::run(&s, nullptr);
  Basis::remove_event_hook(eat_even, &log);
  EXPECT_EQ(log, (std::vector<std::string>{"hook1", "a:event1", "hook2", "a:update"}));
}

// The fixture's 64 × 48 window spans x from -aspect to aspect and y from 1 at the top to -1 at the
// bottom. A pixel is 2/48 view units, so a 32 × 24 motion moves by (64/48, -1).
TEST_F(MainLoopTest, ScreenCoversTheWindowInViewUnits) {
  Basis::Screen s;
  EXPECT_FLOAT_EQ(s.aspect(), 64.0f / 48.0f);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.x = 0;
  e.button.y = 0;
  Vector2f top_left;
  s.to_view(e, top_left);
  EXPECT_FLOAT_EQ(top_left.x, -64.0f / 48.0f);
  EXPECT_FLOAT_EQ(top_left.y, 1.0f);
  e.button.x = 64;
  e.button.y = 48;
  Vector2d bottom_right;
  s.to_view(e, bottom_right);
  EXPECT_NEAR(bottom_right.x, 64.0 / 48.0, 1e-6);
  EXPECT_NEAR(bottom_right.y, -1.0, 1e-6);

  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.xrel = 32;
  m.motion.yrel = 24;
  Vector2f p(0.0f, 0.0f);
  s.motion_to_view(m, p);
  EXPECT_FLOAT_EQ(p.x, 64.0f / 48.0f);
  EXPECT_FLOAT_EQ(p.y, -1.0f);
}

}  // namespace

}  // namespace util_Basis_main_loop_test
