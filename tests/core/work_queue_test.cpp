#include "core/work_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_hooks.h"

namespace core_work_queue_test {

namespace {

// Counts its live copies, so a test sees whether a dropped job was destroyed.
struct Tracked {
  std::shared_ptr<int> token = std::make_shared<int>(0);
};

// A one-shot signal between threads.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

}  // namespace

TEST(FrameHooks, RunInOrderAndSeeChangesMadeDuringTheWalk) {
  static std::vector<std::string> calls;
  calls.clear();
  struct Hooks {
    static void a(void*) {
      calls.push_back("a");
      add_frame_hook(late, nullptr);  // runs in this same walk
    }
    static void b(void*) {
      calls.push_back("b");
      remove_frame_hook(b, nullptr);  // removes itself
      remove_frame_hook(c, nullptr);  // and a later one, which must not run
    }
    static void c(void*) { calls.push_back("c"); }
    static void d(void* arg) { calls.push_back(static_cast<const char*>(arg)); }
    static void late(void*) {
      calls.push_back("late");
      remove_frame_hook(late, nullptr);
    }
  };
  char d1[] = "d1", d2[] = "d2";
  add_frame_hook(Hooks::a, nullptr);
  add_frame_hook(Hooks::b, nullptr);
  add_frame_hook(Hooks::c, nullptr);
  add_frame_hook(Hooks::d, d1);
  add_frame_hook(Hooks::d, d2);
  run_frame_hooks();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "d1", "d2", "late"}));

  calls.clear();
  remove_frame_hook(Hooks::a, nullptr);
  remove_frame_hook(Hooks::d, d1);       // only the entry with this argument
  remove_frame_hook(Hooks::c, nullptr);  // already gone: nothing happens
  run_frame_hooks();
  EXPECT_EQ(calls, (std::vector<std::string>{"d2"}));
  remove_frame_hook(Hooks::d, d2);
  calls.clear();
  run_frame_hooks();
  EXPECT_TRUE(calls.empty());
}

TEST(MainThreadQueue, JobsFromManyThreadsRunInTheNextFrameInAddOrder) {
  MainThreadQueue queue;
  std::mutex order_mutex;
  std::vector<std::pair<int, int>> added;  // (thread, index) in add order
  std::vector<std::pair<int, int>> ran;
  SDL_threadID runner = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Held across add, so `added` records the order in which add took
        // the queue's lock.
        std::lock_guard<std::mutex> lock(order_mutex);
        added.emplace_back(t, i);
        queue.add([&, t, i] {
          ran.emplace_back(t, i);
          runner = SDL_ThreadID();
        });
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(ran.empty());  // nothing runs before a frame
  run_frame_hooks();
  EXPECT_EQ(ran, added);
  EXPECT_EQ(runner, SDL_ThreadID());
}

TEST(MainThreadQueue, JobAddedByAJobWaitsForTheNextFrame) {
  MainThreadQueue queue;
  std::vector<int> ran;
  queue.add([&] {
    ran.push_back(1);
    queue.add([&] { ran.push_back(3); });
  });
  queue.add([&] { ran.push_back(2); });
  run_frame_hooks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  run_frame_hooks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadQueue, DeletingDropsPendingJobsAndItsHook) {
  Tracked tracked;
  bool ran = false;
  {
    auto queue = std::make_unique<MainThreadQueue>();
    queue->add([&ran, t = tracked] { ran = true; });
    EXPECT_EQ(tracked.token.use_count(), 2);
  }
  EXPECT_EQ(tracked.token.use_count(), 1);  // the job was destroyed
  run_frame_hooks();                        // and its hook is gone
  EXPECT_FALSE(ran);
}

TEST(MainQueue, WorkerHandsResultsBackToTheMainThread) {
  ASSERT_FALSE(main_queue);
  main_queue = std::make_unique<MainThreadQueue>();
  SDL_threadID worker_id = 0, result_id = 0;
  Gate posted;
  {
    ThreadedQueue worker;
    worker.add([&] {
      worker_id = SDL_ThreadID();
      main_queue->add([&] { result_id = SDL_ThreadID(); });
      posted.open();
    });
    ASSERT_TRUE(posted.wait());
  }
  EXPECT_NE(worker_id, SDL_ThreadID());
  EXPECT_EQ(result_id, 0u);
  run_frame_hooks();
  EXPECT_EQ(result_id, SDL_ThreadID());
  main_queue.reset();
}

TEST(ThreadedQueue, RunsJobsInOrderOnItsOwnThread) {
  std::vector<int> ran;
  std::vector<SDL_threadID> ids;
  Gate done;
  {
    ThreadedQueue queue;
    for (int i = 0; i < 100; ++i) {
      queue.add([&, i] {
        ran.push_back(i);
        ids.push_back(SDL_ThreadID());
        if (i == 99) done.open();
      });
    }
    ASSERT_TRUE(done.wait());
  }
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
  for (SDL_threadID id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_NE(ids[0], SDL_ThreadID());
}

TEST(ThreadedQueue, JobMayAddToItsOwnQueue) {
  std::vector<int> ran;
  Gate done;
  ThreadedQueue queue;
  queue.add([&] {
    ran.push_back(1);
    queue.add([&] {
      ran.push_back(2);
      done.open();
    });
  });
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

namespace {

// A threaded queue whose deletion a test can follow: the destructor raises
// quit and wakes the queue's condition under the queue's lock, and a thread
// waiting on that condition sees it. The test keeps the lock and condition
// themselves: once deletion has begun the object is no WatchedQueue any more.
class WatchedQueue : public ThreadedQueue {
 public:
  SDL_mutex* lock() { return pending_mutex; }
  SDL_cond* wake() { return pending_cv; }
};

}  // namespace

TEST(ThreadedQueue, DeletingWaitsForTheRunningJobAndDropsTheRest) {
  Gate started, release;
  bool first_done = false, second_ran = false;
  Tracked tracked;
  auto queue = std::make_unique<WatchedQueue>();
  SDL_mutex* lock = queue->lock();
  SDL_cond* wake = queue->wake();
  queue->add([&] {
    started.open();
    release.wait();
    first_done = true;
  });
  queue->add([&second_ran, t = tracked] { second_ran = true; });
  ASSERT_TRUE(started.wait());
  // The queue's thread is inside the first job, so the only wake of the
  // condition from here on is the destructor's, after it has raised quit.
  SDL_LockMutex(lock);
  std::thread deleter([&] { queue.reset(); });
  SDL_CondWait(wake, lock);  // lets the destructor take the lock
  SDL_UnlockMutex(lock);
  release.open();
  deleter.join();
  EXPECT_TRUE(first_done);
  EXPECT_FALSE(second_ran);
  EXPECT_EQ(tracked.token.use_count(), 1);
}

// A queue deleted while idle stops its thread, whether the thread had begun
// to wait for work or not; a lost wake-up would leave the deleter waiting.
TEST(ThreadedQueue, IdleQueueStopsWhenDeleted) {
  for (int i = 0; i < 40; ++i) {
    auto* queue = new ThreadedQueue;
    if (i % 2) {  // let the thread run a job and go back to waiting
      auto ran = std::make_shared<Gate>();
      queue->add([ran] { ran->open(); });
      ASSERT_TRUE(ran->wait());
    }
    auto deleted = std::make_shared<Gate>();
    std::thread deleter([queue, deleted] {
      delete queue;
      deleted->open();
    });
    if (!deleted->wait()) {
      ADD_FAILURE() << "deleting an idle queue did not return (round " << i << ")";
      deleter.detach();  // still blocked; the process ends with it
      return;
    }
    deleter.join();
  }
}

}  // namespace core_work_queue_test
