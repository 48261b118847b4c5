#pragma once
// The phased loader. Every resource loaded at start-up is a Loadable: a
// process-wide object of a numbered phase, loaded in three steps: a set-up on
// the main thread, the main work on the loader thread "load", and a clean-up
// on the main thread (uploads, registration). Phases run one at a time in
// ascending order, each only once it has been allowed. The main-thread steps
// run from the loader's frame hook: a clean-up and a set-up, and further
// pairs while they finish within the frame budget (core/frame_budget.h).
#include <string>

class Loadable {
 public:
  // Triggers at once unless deferred.
  explicit Loadable(unsigned phase, bool deferred = false);
  // Must not run while the loader thread runs.
  virtual ~Loadable();
  Loadable(const Loadable&) = delete;
  Loadable& operator=(const Loadable&) = delete;

  // Each step may set again to be called again in a later frame.
  virtual void do_mainthread_setup(bool& again);
  virtual void do_threaded_loading() = 0;
  virtual void do_mainthread_cleanup(bool& again);

  // What the object loads, for the start-up trace (core/trace.h).
  virtual std::string trace_name() const;

  // Queues the object for loading; a second trigger is reported and ignored.
  void trigger();

  // Lets every phase up to n start (a lower n changes nothing).
  static void allow_phase(unsigned n);
  // True when nothing of phase n or below is waiting or in flight.
  static bool phase_done(unsigned n);
  // Set at shutdown; long threaded steps poll it to stop early.
  static bool quitting();

  // Start and stop the loader thread and its frame hook (main thread).
  static void init();
  static void deinit();
  // Sets the flag quitting() reads without waiting for the thread, so that
  // it starts nothing new while the other threads stop.
  static void request_quit();

  const unsigned phase;
  bool triggered = false;
};
