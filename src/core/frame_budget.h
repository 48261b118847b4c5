#pragma once
// The time one frame gives work that is spread over frames: the loader's
// steps, the pieces of a bake, the first uses of the gem engines, and the
// warm-ups and labels made behind a loading screen. Each such loop starts
// another piece while it has spent less than the budget in the frame (a
// piece once started runs to its end), so that a screen keeps moving
// while the work goes on.
#include <chrono>

inline constexpr double kFrameBudgetMs = 15.0;

// Time spent since construction, against the budget.
class FrameBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // Where budgets read the time (main thread); tests put a clock of their own.
  static inline Clock::time_point (*now)() = Clock::now;

  FrameBudget() : start_(now()) {}
  double spent_ms() const { return std::chrono::duration<double, std::milli>(now() - start_).count(); }
  bool left() const { return spent_ms() < kFrameBudgetMs; }

 private:
  Clock::time_point start_;
};
