#include "core/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "budget_clock.h"
#include "core/frame_budget.h"
#include "core/frame_hooks.h"

namespace core_loader_test {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// What the loader did, in order, from both threads: "setup A", "load A",
// "cleanup A", each with the frame it happened in.
struct Event {
  std::string what;
  int frame;
};

std::mutex events_mutex;
std::condition_variable events_cv;
std::vector<Event> events;
int frame = 0;

void record(const std::string& what) {
  std::lock_guard<std::mutex> lock(events_mutex);
  events.push_back({what, frame});
  events_cv.notify_all();
}

// Waits until what has been recorded; a failure when it never is.
void wait_recorded(const std::string& what) {
  std::unique_lock<std::mutex> lock(events_mutex);
  const bool seen = events_cv.wait_for(lock, std::chrono::seconds(60), [&] {
    return std::any_of(events.begin(), events.end(), [&](const Event& e) { return e.what == what; });
  });
  if (!seen) ADD_FAILURE() << "never recorded: " << what;
}

class TestLoadable : public Loadable {
 public:
  TestLoadable(const std::string& name, unsigned phase, bool deferred)
      : Loadable(phase, deferred), name(name) {}

  void do_mainthread_setup(bool& again) override {
    record("setup " + name);
    BudgetClock::pass(setup_ms);
    again = setup_again-- > 0;
  }
  void do_threaded_loading() override {
    if (!load_after.empty()) wait_recorded(load_after);
    record("load " + name);
  }
  void do_mainthread_cleanup(bool& again) override {
    record("cleanup " + name);
    if (!cleanup_after.empty()) wait_recorded(cleanup_after);
    BudgetClock::pass(cleanup_ms);
    again = cleanup_again-- > 0;
  }

  std::string name;
  int setup_again = 0;
  int cleanup_again = 0;
  // How long a step takes by the frame budget's clock.
  double setup_ms = 0;
  double cleanup_ms = 0;
  // What is recorded before the threaded step starts, and before the
  // clean-up ends.
  std::string load_after;
  std::string cleanup_after;
};

// The phase limit only grows within a process, so every test works in a band
// of phases above those of the tests that ran before it (in any order).
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static unsigned next_band = 0;
    band = next_band += 1000;
    {
      std::lock_guard<std::mutex> lock(events_mutex);
      events.clear();
      frame = 0;
    }
    Loadable::init();
  }
  void TearDown() override {
    EXPECT_FALSE(Loadable::quitting());
    Loadable::deinit();
    EXPECT_TRUE(Loadable::quitting());
  }

  TestLoadable* make(const std::string& name, unsigned phase, bool deferred = false) {
    objects.push_back(std::make_unique<TestLoadable>(name, phase, deferred));
    return objects.back().get();
  }

  // Runs frames until `done` holds, waiting for the loader thread between
  // frames; false after a generous time limit.
  template <typename Pred>
  bool frames_until(Pred done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      size_t seen;
      {
        std::lock_guard<std::mutex> lock(events_mutex);
        ++frame;
        seen = events.size();
      }
      run_frame_hooks();
      std::unique_lock<std::mutex> lock(events_mutex);
      // A frame that did nothing waits briefly for the loader thread.
      if (events.size() == seen) {
        events_cv.wait_for(lock, std::chrono::milliseconds(2));
      }
    }
    return true;
  }

  std::vector<std::string> names() {
    std::lock_guard<std::mutex> lock(events_mutex);
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.what);
    return out;
  }

  int frame_of(const std::string& what) {
    std::lock_guard<std::mutex> lock(events_mutex);
    for (const Event& e : events) {
      if (e.what == what) return e.frame;
    }
    return -1;
  }

  unsigned band = 0;
  // Destroyed after TearDown, once the loader thread has stopped.
  std::vector<std::unique_ptr<TestLoadable>> objects;
};

}  // namespace

TEST_F(LoaderTest, NothingTriggeredMeansEveryPhaseIsDone) {
  EXPECT_TRUE(Loadable::phase_done(band));
  make("a", band + 5, true);  // deferred: not waiting for anything
  EXPECT_TRUE(Loadable::phase_done(band + 5));
  EXPECT_TRUE(Loadable::phase_done(4294967294u));
}

TEST_F(LoaderTest, PhasesRunInOrderOnlyOnceAllowed) {
  make("c", band + 2);
  make("a", band);
  make("b1", band + 1);
  make("b2", band + 1);
  EXPECT_FALSE(Loadable::phase_done(band));
  EXPECT_TRUE(Loadable::phase_done(band - 1));

  for (int i = 0; i < 5; ++i) run_frame_hooks();
  EXPECT_TRUE(names().empty());  // not allowed yet

  Loadable::allow_phase(band + 1);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band + 1); }));
  EXPECT_FALSE(Loadable::phase_done(band + 2));
  for (int i = 0; i < 5; ++i) run_frame_hooks();
  EXPECT_EQ(frame_of("setup c"), -1);  // phase band + 2 still waits

  Loadable::allow_phase(band);  // lower: changes nothing
  Loadable::allow_phase(band + 2);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band + 2); }));

  // Each object's steps in order, and each phase wholly before the next.
  std::vector<std::string> got = names();
  auto at = [&](const std::string& what) {
    return std::find(got.begin(), got.end(), what) - got.begin();
  };
  ASSERT_EQ(got.size(), 12u);
  for (const char* n : {"a", "b1", "b2", "c"}) {
    EXPECT_LT(at(std::string("setup ") + n), at(std::string("load ") + n)) << n;
    EXPECT_LT(at(std::string("load ") + n), at(std::string("cleanup ") + n)) << n;
  }
  EXPECT_LT(at("cleanup a"), at("setup b1"));
  EXPECT_LT(at("setup b1"), at("setup b2"));  // trigger order within a phase
  EXPECT_LT(std::max(at("cleanup b1"), at("cleanup b2")), at("setup c"));
}

TEST_F(LoaderTest, DeferredObjectLoadsWhenTriggered) {
  Loadable::allow_phase(band);
  TestLoadable* late = make("late", band, true);
  for (int i = 0; i < 5; ++i) run_frame_hooks();
  EXPECT_TRUE(names().empty());
  EXPECT_FALSE(late->triggered);

  late->trigger();
  EXPECT_TRUE(late->triggered);
  EXPECT_FALSE(Loadable::phase_done(band));
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  EXPECT_EQ(names(), (std::vector<std::string>{"setup late", "load late", "cleanup late"}));
}

TEST_F(LoaderTest, DoubleTriggerIsReportedOnceAndLoadsOnce) {
  Loadable::allow_phase(band);
  TestLoadable* twice = make("twice", band, true);
  twice->trigger();
  CaptureStderr();
  twice->trigger();
  EXPECT_EQ(GetCapturedStderr(), "Loadable being double-triggered\n");
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  // Triggered at construction, then again: the same.
  TestLoadable* eager = make("eager", band);
  CaptureStderr();
  eager->trigger();
  EXPECT_EQ(GetCapturedStderr(), "Loadable being double-triggered\n");
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  EXPECT_EQ(names(), (std::vector<std::string>{"setup twice", "load twice", "cleanup twice",
                                               "setup eager", "load eager", "cleanup eager"}));
}

TEST_F(LoaderTest, LateLowerPhaseRunsAfterTheRunningPhaseBeforeHigherOnes) {
  TestLoadable* slow = make("slow", band + 1);
  slow->cleanup_again = 2;  // keeps phase band + 1 in flight for a while
  make("high", band + 2);
  Loadable::allow_phase(band + 2);
  ASSERT_TRUE(frames_until([&] { return frame_of("cleanup slow") >= 0; }));
  TestLoadable* low = make("low", band, true);
  low->trigger();
  EXPECT_FALSE(Loadable::phase_done(band));
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band + 2); }));
  std::vector<std::string> got = names();
  auto at = [&](const std::string& what) {
    return std::find(got.begin(), got.end(), what) - got.begin();
  };
  EXPECT_EQ(std::count(got.begin(), got.end(), "cleanup slow"), 3);
  EXPECT_LT(at("cleanup slow"), at("setup low"));
  EXPECT_LT(at("cleanup low"), at("setup high"));
}

TEST_F(LoaderTest, SameNumberTriggeredLateWaitsForTheNextRound) {
  TestLoadable* first = make("first", band);
  first->cleanup_again = 1;
  Loadable::allow_phase(band);
  ASSERT_TRUE(frames_until([&] { return frame_of("setup first") >= 0; }));
  make("second", band);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  std::vector<std::string> got = names();
  auto at = [&](const std::string& what) {
    return std::find(got.begin(), got.end(), what) - got.begin();
  };
  EXPECT_EQ(std::count(got.begin(), got.end(), "cleanup first"), 2);
  EXPECT_LT(at("cleanup first") + 1, at("setup second"));
}

TEST_F(LoaderTest, SetupAskingAgainDelaysTheSetupQueue) {
  TestLoadable* a = make("a", band);
  a->setup_again = 3;
  make("b", band);
  Loadable::allow_phase(band);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  std::vector<std::string> got = names();
  EXPECT_EQ(std::count(got.begin(), got.end(), "setup a"), 4);
  EXPECT_EQ(std::count(got.begin(), got.end(), "setup b"), 1);
  // a's three calls again hold the queue for three frames; b follows a's
  // fourth call in the same frame.
  EXPECT_EQ(frame_of("setup b") - frame_of("setup a"), 3);
}

// Steps that finish within the frame budget leave room for more in the same
// frame; a step that takes longer ends the frame's steps, a set-up as well
// as a clean-up.
TEST_F(LoaderTest, TheFrameBudgetSetsHowManyStepsAFrameTakes) {
  const BudgetClock clock;  // quick steps take no time
  for (int i = 0; i < 20; ++i) make("s" + std::to_string(i), band);
  Loadable::allow_phase(band);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  EXPECT_EQ(frame_of("setup s19"), frame_of("setup s0"));

  make("slow setup", band + 1)->setup_ms = kFrameBudgetMs + 1;
  make("after slow setup", band + 1);
  Loadable::allow_phase(band + 1);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band + 1); }));
  EXPECT_EQ(frame_of("setup after slow setup"), frame_of("setup slow setup") + 1);

  // The quick one waits in the clean-up queue while the slow one is
  // cleaned up. The loader thread takes its steps in order and queues each
  // for clean-up before it starts the next, so once the marker's load has
  // run the quick one is queued.
  TestLoadable* slow = make("slow cleanup", band + 2);
  slow->cleanup_ms = kFrameBudgetMs + 1;
  slow->load_after = "setup marker";
  slow->cleanup_after = "load marker";
  make("after slow cleanup", band + 2);
  make("marker", band + 2);
  Loadable::allow_phase(band + 2);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band + 2); }));
  EXPECT_EQ(frame_of("setup after slow cleanup"), frame_of("setup slow cleanup"));
  EXPECT_GT(frame_of("cleanup after slow cleanup"), frame_of("cleanup slow cleanup"));
}

TEST_F(LoaderTest, ClaimedFramesTakeNoStep) {
  // A hook ahead of the loader's claims the next three frames.
  Loadable::deinit();
  static int claims_left = 0;
  const FrameHookFn claim = [](void*) {
    if (claims_left > 0) {
      --claims_left;
      claim_frame();
    }
  };
  add_frame_hook(claim, nullptr);
  Loadable::init();
  make("a", band);
  claims_left = 3;
  Loadable::allow_phase(band);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band); }));
  remove_frame_hook(claim, nullptr);
  EXPECT_EQ(frame_of("setup a"), 4);
}

TEST_F(LoaderTest, DestroyedObjectLeavesTheLoader) {
  make("kept", band + 1);
  {
    TestLoadable gone("gone", band + 1, false);
    EXPECT_FALSE(Loadable::phase_done(band + 1));
    Loadable::deinit();  // objects die only while the loader is stopped
  }
  Loadable::init();
  Loadable::allow_phase(band + 1);
  ASSERT_TRUE(frames_until([&] { return Loadable::phase_done(band + 1); }));
  EXPECT_EQ(names(), (std::vector<std::string>{"setup kept", "load kept", "cleanup kept"}));
}

// Allowing every phase cannot be undone, so this runs in a child process and
// leaves the phase limit of the tests around it alone.
TEST_F(LoaderTest, AllowingEverythingRunsEveryPhaseBackToBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::string> expected = {"setup x", "load x", "cleanup x",
                                             "setup y", "load y", "cleanup y",
                                             "setup z", "load z", "cleanup z"};
  EXPECT_EXIT(
      {
        make("z", 4000000000u);
        make("y", band + 7);
        make("x", band + 3);
        Loadable::allow_phase(4294967294u);
        bool done = frames_until([&] { return Loadable::phase_done(4294967294u); });
        std::vector<std::string> got = names();
        for (const std::string& n : got) fprintf(stderr, "%s\n", n.c_str());
        std::_Exit(done && got == expected ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace core_loader_test
