// Calls per second of the deterministic sine, cosine and logarithm over
// arguments the game actually uses (angles within a few turns, uniform draws).

#include "core/det_math.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<float> arguments(float lo, float hi) {
  std::vector<float> out(4096);
  for (size_t i = 0; i < out.size(); ++i) out[i] = lo + (hi - lo) * (float(i) + 0.5f) / out.size();
  return out;
}

template <float (*Fn)(float)>
void run(benchmark::State& state, float lo, float hi) {
  const std::vector<float> args = arguments(lo, hi);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Fn(args[i]));
    i = (i + 1) & (args.size() - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_det_sinf(benchmark::State& state) { run<det_sinf>(state, -20.0f, 20.0f); }
void BM_det_cosf(benchmark::State& state) { run<det_cosf>(state, -20.0f, 20.0f); }
void BM_det_logf(benchmark::State& state) { run<det_logf>(state, 0.0f, 1.0f); }

}  // namespace

BENCHMARK(BM_det_sinf);
BENCHMARK(BM_det_cosf);
BENCHMARK(BM_det_logf);
