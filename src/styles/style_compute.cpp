#include "styles/style_compute.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "core/assert.h"

// Set by the raster hand-off: releases style threads blocked waiting for
// the main thread, so stopping the pool cannot hang on them.
void (*style_pool_quit_hook)() = nullptr;

namespace {
// Set once the pool stops: every running computation then sees a cancel.
std::atomic<bool> pool_quitting{false};
}  // namespace

// Locks whichever mutex guards the computation's progress right now. The
// guard moves from lock to lock only while both are held, so a reader that
// locked the old one re-reads prog_lock and follows the change.
class LockGuts {
 public:
  explicit LockGuts(StyleGutsCompute* guts) : guts(guts) {
    SDL_mutex* m = guts->prog_lock.load();
    while (m) {
      SDL_LockMutex(m);
      SDL_mutex* again = guts->prog_lock.load();
      if (again == m) break;
      SDL_UnlockMutex(m);
      m = again;
    }
    held = m;
  }
  ~LockGuts() {
    if (held) {
      ASSERT(held == guts->prog_lock.load());
      SDL_UnlockMutex(held);
    }
  }
  LockGuts(const LockGuts&) = delete;
  LockGuts& operator=(const LockGuts&) = delete;

 private:
  StyleGutsCompute* guts;
  SDL_mutex* held = nullptr;
};

StyleGutsCompute::StyleGutsCompute(char collide) : collide(collide) {}

StyleGutsCompute::~StyleGutsCompute() = default;

void StyleGutsCompute::get_progress(std::string& step, float& fraction) {
  LockGuts lock(this);
  ASSERT(!is_dead);
  step = prog_step;
  fraction = progress;
}

void StyleGutsCompute::set_progress(const std::string& step, float fraction, bool* cancel) {
  LockGuts lock(this);
  ASSERT(!is_dead);
  prog_step = step;
  progress = fraction;
  // Only the worker's parked reference left: nobody wants the result. Or
  // the program is quitting: nobody will use it.
  if (cancel && self) *cancel = self.use_count() == 1 || pool_quitting.load();
}

std::unique_ptr<StyleLayer> StyleGutsCompute::poll() {
  LockGuts lock(this);
  ASSERT(!is_dead);
  std::unique_ptr<StyleLayer> ret = std::move(result);
  if (ret) is_dead = true;
  return ret;
}

// The four "style" threads, first in first out, no priorities.
class ComputePool {
 public:
  ComputePool();
  ~ComputePool() { stop(); }

  void enqueue(const std::shared_ptr<StyleGutsCompute>& to_launch);
  void stop();
  // Finishes a computation that will never run with an empty record; the
  // caller holds the lock its progress is under.
  static void deliver_empty(StyleGutsCompute& job);

 private:
  static int wrap_thread_main(void* pool);
  void thread_main();

  std::vector<SDL_Thread*> threads;
  SDL_mutex* queue_lock = nullptr;
  SDL_cond* queue_cond = nullptr;
  bool quit = false;
  bool stopped = false;
  std::deque<std::shared_ptr<StyleGutsCompute>> queue;
};

namespace {
bool only_one = true;
std::mutex pool_mutex;  // creation and stopping of the one pool
ComputePool* the_pool = nullptr;
}  // namespace

ComputePool::ComputePool() {
  ASSERT(only_one);
  only_one = false;
  queue_lock = SDL_CreateMutex();
  queue_cond = SDL_CreateCond();
  ASSERT(queue_lock);
  ASSERT(queue_cond);
  for (int i = 0; i < 4; ++i) {
    threads.push_back(SDL_CreateThread(wrap_thread_main, "style", this));
    ASSERT(threads.back());
  }
}

void ComputePool::enqueue(const std::shared_ptr<StyleGutsCompute>& to_launch) {
  ASSERT(to_launch);
  ASSERT(!to_launch->prog_lock.load());
  to_launch->prog_step = "waiting";
  to_launch->progress = 0.0f;
  to_launch->prog_lock.store(queue_lock);
  SDL_LockMutex(queue_lock);
  if (quit) {
    deliver_empty(*to_launch);  // launched during shutdown: nothing will run it
    SDL_UnlockMutex(queue_lock);
    return;
  }
  queue.push_back(to_launch);
  SDL_CondSignal(queue_cond);
  SDL_UnlockMutex(queue_lock);
}

void ComputePool::stop() {
  if (stopped) return;
  stopped = true;
  pool_quitting = true;
  SDL_LockMutex(queue_lock);
  quit = true;
  SDL_CondBroadcast(queue_cond);
  SDL_UnlockMutex(queue_lock);
  if (style_pool_quit_hook) style_pool_quit_hook();
  while (!threads.empty()) {
    SDL_WaitThread(threads.back(), nullptr);
    threads.pop_back();
  }
  // What is still queued never runs. Its owners may be waiting for it (a
  // level build on the loader thread), so each gets an empty record rather
  // than leaving them to wait for ever.
  SDL_LockMutex(queue_lock);
  std::deque<std::shared_ptr<StyleGutsCompute>> left;
  left.swap(queue);
  for (auto& job : left) deliver_empty(*job);
  SDL_UnlockMutex(queue_lock);
  left.clear();
}

void ComputePool::deliver_empty(StyleGutsCompute& job) {
  job.stopped = true;
  if (!job.result) job.result = std::make_unique<StyleLayer>();
  job.prog_lock.store(nullptr);
}

int ComputePool::wrap_thread_main(void* pool) {
  ASSERT(pool);
  static_cast<ComputePool*>(pool)->thread_main();
  return 0;
}

void ComputePool::thread_main() {
  SDL_mutex* own = SDL_CreateMutex();
  ASSERT(own);
  SDL_LockMutex(queue_lock);
  for (;;) {
    if (quit) {
      SDL_UnlockMutex(queue_lock);
      SDL_DestroyMutex(own);
      return;
    }
    if (queue.empty()) {
      SDL_CondWait(queue_cond, queue_lock);
      continue;
    }
    std::shared_ptr<StyleGutsCompute> job = std::move(queue.front());
    queue.pop_front();
    ASSERT(job);
    if (job.use_count() == 1) {
      job.reset();  // abandoned before it started
      continue;
    }
    ASSERT(job->prog_lock.load() == queue_lock);
    SDL_LockMutex(own);
    job->prog_lock.store(own);
    ASSERT(job->prog_step == "waiting");
    job->prog_step = "started";
    job->progress = 0.0f;
    ASSERT(!job->result);
    SDL_UnlockMutex(own);
    SDL_UnlockMutex(queue_lock);

    StyleGutsCompute* c = job.get();
    ASSERT(!c->self);
    c->self = std::move(job);
    std::unique_ptr<StyleLayer> out = c->compute();
    job = std::move(c->self);
    ASSERT(!c->self);

    SDL_LockMutex(own);
    ASSERT(!job->result);
    // Cancelled by the pool's stop while someone still holds it: they get
    // an empty record, as for work that never ran.
    if (pool_quitting.load()) {
      job->stopped = true;
      if (!out && job.use_count() > 1) out = std::make_unique<StyleLayer>();
    }
    job->result = std::move(out);
    ASSERT(job->result || job.use_count() == 1);
    job->prog_lock.store(nullptr);
    SDL_UnlockMutex(own);

    SDL_LockMutex(queue_lock);
    job.reset();
  }
}

void enqueue_compute(const std::shared_ptr<StyleGutsCompute>& to_launch) {
  std::lock_guard<std::mutex> lock(pool_mutex);
  if (!the_pool && pool_quitting.load()) {
    // Stopped before it ever started: nothing will run this either.
    ASSERT(to_launch);
    ComputePool::deliver_empty(*to_launch);
    return;
  }
  if (!the_pool) {
    the_pool = new ComputePool();
    std::atexit(stop_style_threads);
  }
  the_pool->enqueue(to_launch);
}

void stop_style_threads() {
  std::lock_guard<std::mutex> lock(pool_mutex);
  pool_quitting = true;
  if (the_pool) the_pool->stop();
}
