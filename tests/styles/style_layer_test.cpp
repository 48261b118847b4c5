// Style layers and the compute pool: the finished/computing states, when a
// layer relaunches, abandoning computations, and the progress record.
#include <gtest/gtest.h>
#include <SDL.h>

#include <atomic>

#include "style_fixtures.h"
#include "styles/style_compute.h"
#include "styles/style_layer.h"

namespace styles_style_layer_test {

namespace {

using namespace style_test;

// A computation that runs until released, or until abandoned.
struct Blocker : StyleGutsCompute {
  // Shared with every other blocker built on the same flag, so setting it once lets a whole
  // BusyPool finish at the same time.
  std::atomic<bool>& release;
  // Counts blockers currently inside compute(). Callers spin on it to know that workers are
  // occupied, or that every run has returned.
  std::atomic<int>& running;
  // Set on entry to compute(), so a test can tell a job that ran from one that was destroyed while
  // still queued.
  std::atomic<bool> ran{false};
  // When set, a released run returns nullptr instead of a layer.
  bool return_null = false;

  // Only references to the flag and the counter are kept, so both must outlive every run of
  // compute(). The tests declare them in an enclosing scope.
  Blocker(std::atomic<bool>& release, std::atomic<int>& running)
      : StyleGutsCompute('*'), release(release), running(running) {}
  // Loops once per millisecond until release is set, reporting "blocked" at 0.5 each time. A
  // cancelled run returns nullptr, and so does a run with return_null set; otherwise it returns a
  // one-vertex layer.
  std::unique_ptr<StyleLayer> compute() override {
    ran = true;
    ++running;
    bool cancel = false;
    while (!release) {
      // The report is the only point where abandonment reaches this loop: cancel comes back set
      // once the job has been dropped or the pool stops, and the loop then exits.
      set_progress("blocked", 0.5f, &cancel);
      if (cancel) break;
      SDL_Delay(1);
    }
    // Decremented on every exit path, cancelled ones included, so a running count of zero means no
    // blocker is left inside compute().
    --running;
    if (cancel || return_null) return nullptr;
    auto layer = std::make_unique<StyleLayer>();
    // A single vertex at (1, 2) marks a result as coming from a completed run.
    // CollectedComputationIsDead checks for exactly this one vertex.
    layer->verts.push_back(Vector2f(1.0f, 2.0f));
    return layer;
  }
};

// Holds all four workers busy until destroyed.
struct BusyPool {
  // One flag for all four blockers, so the destructor frees every worker with a single store.
  std::atomic<bool> release{false};
  std::atomic<int> running{0};
  std::vector<std::shared_ptr<Blocker>> blockers;

  // Queues four blockers and spins until all four are inside compute(). Anything queued after this
  // stays waiting until the pool is destroyed.
  BusyPool() {
    for (int i = 0; i < 4; ++i) {
      blockers.push_back(std::make_shared<Blocker>(release, running));
      enqueue_compute(blockers.back());
    }
    while (running < 4) SDL_Delay(1);
  }
  // After release, each blocker's result is collected with poll(). The running check ends a wait
  // once no blocker is still computing, and the final loop waits for any run that is still
  // returning.
  ~BusyPool() {
    release = true;
    for (auto& b : blockers)
      while (b->poll() == nullptr && running > 0) SDL_Delay(1);
    while (running > 0) SDL_Delay(1);
  }
};

// One portal. A 'p' layer built from it has 6 vertices, and the tests below expect 6 per portal,
// so 11 portals give 66.
Zone portal_zone() {
  Zone zone;
  zone.portals = {{Vector2d(0.0, 0.0), 4, "a"}};
  return zone;
}

// A layer that was never updated already counts as finished: type 'b', no parameters, an empty
// record, and progress reported as "done" at 1.
TEST(StyleLayer, NewLayerIsFinishedAndEmpty) {
  E_StyleLayer layer;
  EXPECT_EQ(layer.type, 'b');
  EXPECT_TRUE(layer.params.empty());
  const StyleLayer* r = layer.computed();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->verts.empty());
  std::string step;
  float fraction = 0.0f;
  layer.get_progress(step, fraction);
  EXPECT_EQ(step, "done");
  EXPECT_EQ(fraction, 1.0f);
}

// The first run drops the unknown name and rewrites ColorIn in its saved form. A second update
// with the same zone and the corrected list launches nothing and leaves the list as it was.
TEST(StyleLayer, SameInputsKeepTheResultAndRewriteTheList) {
  Zone zone = portal_zone();
  E_StyleLayer layer;
  layer.params = {{"type", "p"}, {"ColorIn", "(0,0,0,1)"}, {"Unknown", "1"}};
  const StyleLayer* first = &run_layer(layer, zone);
  const ParamList corrected = layer.params;
  EXPECT_EQ(param(corrected, "Unknown"), "<missing>");
  EXPECT_EQ(param(corrected, "ColorIn"), "( 0, 0, 0, 1 )");
  layer.update(&zone);
  EXPECT_EQ(layer.computed(), first);  // nothing launched
  EXPECT_EQ(layer.params, corrected);
}

// Changing the letter to one no style knows finishes at once with an empty record, without a wait.
// The list keeps the 'p' entries that the earlier run had filled in.
TEST(StyleLayer, UnknownLetterGivesAnEmptyLayerAndKeepsTheList) {
  Zone zone = portal_zone();
  E_StyleLayer layer;
  layer.params = {{"type", "p"}};
  EXPECT_EQ(run_layer(layer, zone).verts.size(), 6u);
  layer.params[0].second = "x";
  layer.update(&zone);
  ASSERT_NE(layer.computed(), nullptr);
  EXPECT_TRUE(layer.computed()->verts.empty());
  EXPECT_EQ(layer.type, 'x');
  EXPECT_EQ(param(layer.params, "type"), "x");
  EXPECT_EQ(param(layer.params, "ColorIn"), "( 0.5, 0.5, 0.5, 1 )");
}

// Transforms are ready right after update(), before any wait, with one per dynamic body taken from
// its (x, y, angle) pose. For the body at a quarter turn, cos = 0 and sin = 1, so m[1][0] = 1 and
// m[0][1] = -1.
TEST(StyleLayer, PlacementsFollowTheBodiesStartPoses) {
  Zone zone = portal_zone();
  zone.dynamics.resize(3);
  zone.dynamics[1].pos = Vector3d(1.0, 2.0, 0.0);
  zone.dynamics[2].pos = Vector3d(0.0, 0.0, 1.5707963267948966);
  E_StyleLayer layer;
  layer.params = {{"type", "p"}};
  layer.update(&zone);
  ASSERT_EQ(layer.transforms.size(), 3u);
  Matrix<float, 2, 3> expect = Matrix<float, 2, 3>::identity();
  expect.m[0][2] = 1.0f;
  expect.m[1][2] = 2.0f;
  EXPECT_EQ(layer.transforms[1], expect);
  EXPECT_FLOAT_EQ(layer.transforms[2].m[1][0], 1.0f);
  EXPECT_FLOAT_EQ(layer.transforms[2].m[0][1], -1.0f);
  // Waits so the computation launched above ends before the layer goes out of scope.
  layer.wait();
}

// While every worker is busy, ten updates each relaunch the layer. Only the newest launch is
// collected: 11 portals times 6 gives 66 vertices.
TEST(StyleLayer, RelaunchWhileQueuedCollectsOnlyTheNewest) {
  Zone zone = portal_zone();
  E_StyleLayer layer;
  layer.params = {{"type", "p"}};
  const StyleLayer* old = &run_layer(layer, zone);
  EXPECT_EQ(old->verts.size(), 6u);
  {
    BusyPool busy;
    zone.portals.push_back({Vector2d(5.0, 0.0), 4, "b"});
    layer.update(&zone);
    EXPECT_EQ(layer.computed(), nullptr);  // queued behind the blockers
    std::string step;
    float fraction = 1.0f;
    layer.get_progress(step, fraction);
    EXPECT_EQ(step, "waiting");
    EXPECT_EQ(fraction, 0.0f);
    // Each added portal changes the inputs, so every call relaunches and the previously queued
    // launch is left behind.
    for (int i = 0; i < 9; ++i) {
      zone.portals.push_back({Vector2d(10.0 + i, 0.0), 4, "c"});
      layer.update(&zone);
    }
  }
  // Waits only after the BusyPool is gone, because until then no worker can take the layer's job.
  layer.wait();
  EXPECT_EQ(layer.computed()->verts.size(), 6u * 11);
}

// First part: a queued job that is still held runs once a worker frees up. Second part: a job let
// go of while queued is destroyed without running.
TEST(ComputePool, ReleasedBeforeStartNeverRuns) {
  std::atomic<bool> release{false};
  std::atomic<int> running{0};
  auto queued = std::make_shared<Blocker>(release, running);
  {
    BusyPool busy;
    // Queued behind the four blockers, so its progress stays "waiting" at 0.
    enqueue_compute(queued);
    std::string step;
    float fraction = 1.0f;
    queued->get_progress(step, fraction);
    EXPECT_EQ(step, "waiting");
    EXPECT_EQ(fraction, 0.0f);
  }
  // Still held: it runs once a worker is free.
  release = true;
  while (!queued->poll()) SDL_Delay(1);
  EXPECT_TRUE(queued->ran);

  // Watches the job's lifetime without keeping it alive.
  std::weak_ptr<Blocker> dropped;
  std::atomic<bool> never{false};
  {
    BusyPool busy;
    // Its flag is never set, so only abandonment can end this job.
    auto job = std::make_shared<Blocker>(never, running);
    dropped = job;
    enqueue_compute(job);
  }
  // Let go of while queued: destroyed by the worker without running.
  for (int i = 0; i < 30000 && !dropped.expired(); ++i) SDL_Delay(1);
  // The loop above allows about 30000 one-millisecond waits before this check fails.
  EXPECT_TRUE(dropped.expired());
}

// Once the job reports "blocked", the test drops its only reference. At the next report cancel is
// set, compute() returns, the count drops to 0 and the object expires.
TEST(ComputePool, AbandonedWhileRunningStopsAtItsNextReport) {
  std::atomic<bool> never{false};
  std::atomic<int> running{0};
  auto job = std::make_shared<Blocker>(never, running);
  std::weak_ptr<Blocker> watch = job;
  enqueue_compute(job);
  while (running == 0) SDL_Delay(1);
  std::string step;
  float fraction = 0.0f;
  // Polls until the running job's own report replaces the initial progress.
  for (int i = 0; i < 30000 && step != "blocked"; ++i) {
    job->get_progress(step, fraction);
    SDL_Delay(1);
  }
  EXPECT_EQ(step, "blocked");
  EXPECT_EQ(fraction, 0.5f);
  // Drops the test's only reference while the job is inside compute().
  job.reset();
  for (int i = 0; i < 30000 && !watch.expired(); ++i) SDL_Delay(1);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(running, 0);
}

// After poll() has handed over the result, the job counts as dead: both get_progress() and poll()
// abort with a message containing "is_dead". The "threadsafe" style re-runs the test binary for
// each death check, which matters while worker threads exist.
TEST(ComputePoolDeathTest, CollectedComputationIsDead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::atomic<bool> release{true};
  std::atomic<int> running{0};
  auto job = std::make_shared<Blocker>(release, running);
  enqueue_compute(job);
  std::unique_ptr<StyleLayer> r;
  while (!(r = job->poll())) SDL_Delay(1);
  EXPECT_EQ(r->verts.size(), 1u);
  std::string step;
  float fraction;
  EXPECT_DEATH(job->get_progress(step, fraction), "is_dead");
  EXPECT_DEATH(job->poll(), "is_dead");
}

// Stopping the pool cancels a running computation that someone still
// holds: the stop returns and the holder gets an empty record. In its own
// process, since the pool stops for good.
TEST(ComputePoolDeathTest, StopCancelsARunningComputation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in a child process because stop_style_threads() stops the pool for good. Exit code 0
  // requires a non-null but empty record and no blocker left inside compute().
  EXPECT_EXIT(
      {
        std::atomic<bool> release{false};
        std::atomic<int> running{0};
        auto job = std::make_shared<Blocker>(release, running);
        enqueue_compute(job);
        while (running == 0) SDL_Delay(1);
        stop_style_threads();
        std::unique_ptr<StyleLayer> out = job->poll();
        std::exit(out && out->verts.empty() && running == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A run that returns nullptr without being cancelled, while the test still holds the job, makes
// the process abort with a message containing "job.use_count". The endless loop keeps the holder
// alive until that abort.
TEST(ComputePoolDeathTest, NullResultWhileHeldStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::atomic<bool> release{true};
        std::atomic<int> running{0};
        auto job = std::make_shared<Blocker>(release, running);
        job->return_null = true;
        enqueue_compute(job);
        for (;;) SDL_Delay(10);
      },
      "job.use_count");
}

}  // namespace

}  // namespace styles_style_layer_test
