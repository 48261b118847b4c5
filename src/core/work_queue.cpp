#include "core/work_queue.h"

#include "core/assert.h"
#include "core/frame_hooks.h"

std::unique_ptr<MainThreadQueue> main_queue;
SDL_threadID main_thread_id = 0;

WorkQueue::WorkQueue() {
  pending_mutex = SDL_CreateMutex();
  ASSERT(pending_mutex);
  pending_cv = SDL_CreateCond();
  ASSERT(pending_cv);
}

WorkQueue::~WorkQueue() {
  pending.clear();
  SDL_DestroyCond(pending_cv);
  SDL_DestroyMutex(pending_mutex);
}

void WorkQueue::add(Job job) {
  SDL_LockMutex(pending_mutex);
  pending.push_back(std::move(job));
  // Signalled before unlocking: once the lock is free the job may run and
  // its queue may be gone.
  SDL_CondSignal(pending_cv);
  SDL_UnlockMutex(pending_mutex);
}

MainThreadQueue::MainThreadQueue() { add_frame_hook(queue_runproc, this); }

MainThreadQueue::~MainThreadQueue() { remove_frame_hook(queue_runproc, this); }

void MainThreadQueue::queue_runproc(void* arg) {
  MainThreadQueue* queue = static_cast<MainThreadQueue*>(arg);
  ASSERT(queue);
  std::list<Job> jobs;
  SDL_LockMutex(queue->pending_mutex);
  jobs.swap(queue->pending);
  SDL_UnlockMutex(queue->pending_mutex);
  // Jobs added from here on (also by these jobs) wait for the next frame.
  while (!jobs.empty()) {
    jobs.front()();
    jobs.pop_front();
  }
}

ThreadedQueue::ThreadedQueue() {
  thread = SDL_CreateThread(queue_thread, "queue", this);
  ASSERT(thread);
}

ThreadedQueue::~ThreadedQueue() {
  SDL_LockMutex(pending_mutex);
  quit = true;
  SDL_CondBroadcast(pending_cv);
  SDL_UnlockMutex(pending_mutex);
  SDL_WaitThread(thread, nullptr);
}

int ThreadedQueue::queue_thread(void* arg) {
  ThreadedQueue* queue = static_cast<ThreadedQueue*>(arg);
  ASSERT(queue);
  SDL_LockMutex(queue->pending_mutex);
  while (!queue->quit) {
    if (queue->pending.empty()) {
      SDL_CondWait(queue->pending_cv, queue->pending_mutex);
      continue;
    }
    Job job = std::move(queue->pending.front());
    queue->pending.pop_front();
    // Never hold the lock while a job runs: jobs may add to this queue.
    SDL_UnlockMutex(queue->pending_mutex);
    job();
    job = nullptr;
    SDL_LockMutex(queue->pending_mutex);
  }
  SDL_UnlockMutex(queue->pending_mutex);
  return 0;
}
