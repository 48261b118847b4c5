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
  FrameBudget() : start_(std::chrono::steady_clock::now()) {}
  double spent_ms() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  bool left() const { return spent_ms() < kFrameBudgetMs; }

 private:
  std::chrono::steady_clock::time_point start_;
};
