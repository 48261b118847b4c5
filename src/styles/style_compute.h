#pragma once
// A style computation: the background job that turns a style's copies of a
// zone's geometry into a finished StyleLayer. Guts create one per launch and
// queue it on the compute pool, a process-wide pool of four "style" threads;
// the style layer polls it for the result and reads its progress.
//
// Nobody stops a computation directly: its owner lets go of the shared
// pointer. A worker drops a queued computation nobody else holds, and a
// running one learns at its next set_progress that it was abandoned (or
// that the pool is stopping) and returns null from compute().
//
// The progress (step, fraction, result, dead flag) is guarded by whichever
// mutex prog_lock names: the pool's queue lock while queued, the running
// worker's own mutex while running, none once finished.
#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

#include "world/zone.h"

class StyleGutsCompute {
 public:
  explicit StyleGutsCompute(char collide);
  virtual ~StyleGutsCompute();
  StyleGutsCompute(const StyleGutsCompute&) = delete;
  StyleGutsCompute& operator=(const StyleGutsCompute&) = delete;

  // Runs once on a pool thread; null only when abandoned.
  virtual std::unique_ptr<StyleLayer> compute() = 0;

  void get_progress(std::string& step, float& fraction);
  // Publishes the step; when cancel is given and the computation runs on the
  // pool, writes whether it has been abandoned.
  void set_progress(const std::string& step, float fraction, bool* cancel);
  // The finished record (the computation is then dead), or null.
  std::unique_ptr<StyleLayer> poll();

  // The record's disrupt value for the collide selection: 'f' 1, 'b' 2, else 0.
  uint8_t disrupt() const { return collide == 'f' ? 1 : collide == 'b' ? 2 : 0; }

  char collide;
  // Set by the computation before it delivers: its art would cost more than
  // allowed, so its record is empty.
  bool too_costly = false;
  // Set when the pool's stop cut the computation short or kept it from
  // running: its record is empty or incomplete.
  bool stopped = false;

 private:
  friend class ComputePool;
  friend class LockGuts;

  std::string prog_step = "waiting";
  float progress = 0.0f;
  std::unique_ptr<StyleLayer> result;
  bool is_dead = false;
  std::atomic<SDL_mutex*> prog_lock{nullptr};
  std::shared_ptr<StyleGutsCompute> self;
};

// Queues a computation on the pool, starting the pool on first use.
void enqueue_compute(const std::shared_ptr<StyleGutsCompute>& to_launch);

// Stops the pool (called by main's shutdown, and at exit when main did not):
// running computations see a cancel at their next progress report and are
// waited for, those waiting for the main thread are released, and queued or
// later ones never run. Whatever never runs or
// is released delivers an empty record, so nobody waits for it for ever.
void stop_style_threads();
