#pragma once
// Work queues carry jobs (function objects of no arguments) from any thread
// to the thread that serves the queue: a MainThreadQueue is drained once per
// frame on the main thread by a frame hook, a ThreadedQueue by a worker
// thread of its own. Jobs run one at a time, first in first out; jobs still
// pending when a queue is destroyed are dropped without running.
#include <SDL.h>

#include <functional>
#include <list>
#include <memory>

class WorkQueue {
 public:
  using Job = std::function<void()>;

  WorkQueue();
  virtual ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Appends a job and wakes the serving thread. Callable from any thread,
  // also from a job.
  void add(Job job);

 protected:
  SDL_mutex* pending_mutex = nullptr;
  SDL_cond* pending_cv = nullptr;
  std::list<Job> pending;  // guarded by pending_mutex
};

// Served on the main thread between frames, so its jobs may touch OpenGL and
// the screens. Each frame runs exactly the jobs pending when its drain began.
class MainThreadQueue : public WorkQueue {
 public:
  MainThreadQueue();  // registers the draining frame hook
  ~MainThreadQueue() override;

 private:
  static void queue_runproc(void* queue);
};

// Served by its own thread "queue". Destruction lets a running job finish,
// then stops the thread.
class ThreadedQueue : public WorkQueue {
 public:
  ThreadedQueue();
  ~ThreadedQueue() override;

 private:
  static int queue_thread(void* queue);

  bool quit = false;  // guarded by pending_mutex
  SDL_Thread* thread = nullptr;
};

// The main thread's queue: created by main right after SDL starts, deleted
// at shutdown. Worker threads hand OpenGL work and results back through it.
extern std::unique_ptr<MainThreadQueue> main_queue;

// The id of the thread that runs main, stored right after SDL starts. Code
// that must run on the main thread compares SDL_ThreadID() against it.
extern SDL_threadID main_thread_id;
