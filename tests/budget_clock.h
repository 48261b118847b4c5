#pragma once
// A clock of the test's own for the frame budget (core/frame_budget.h),
// while this lives: it moves only by what the test adds, and by `tick` at
// every reading. A tick of more than the budget makes every piece of work
// over-run its frame; a clock that stands still makes every piece quick.
#include <chrono>

#include "core/frame_budget.h"

class BudgetClock {
 public:
  explicit BudgetClock(double tick_ms = 0) {
    tick = tick_ms;
    FrameBudget::now = read;
  }
  ~BudgetClock() { FrameBudget::now = FrameBudget::Clock::now; }
  BudgetClock(const BudgetClock&) = delete;
  BudgetClock& operator=(const BudgetClock&) = delete;

  // Time passes, as during a step that takes ms.
  static void pass(double ms) {
    at += std::chrono::duration_cast<FrameBudget::Clock::duration>(std::chrono::duration<double, std::milli>(ms));
  }

 private:
  static FrameBudget::Clock::time_point read() {
    pass(tick);
    return at;
  }
  static inline FrameBudget::Clock::time_point at{};
  static inline double tick = 0;
};
