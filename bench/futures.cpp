// What the player feels of the previews on the reference zone: the time
// from a control change to all nine look-aheads complete. Play stands at
// the tick before each control change of the scripted run with its nine
// previews complete (not timed); the timed part is the change itself: the
// new control becomes the priority, play steps one tick under it, the
// previews restart from there and the bench waits until all nine have
// their 100 ticks. Counters: ticks the simulation thread computed per
// change, and the CPU time both threads spent per change (the wait on an
// otherwise idle core; real time also counts other processes' turns).

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "../tests/sim/sim_fixture.h"
#include "sim/futures.h"
#include "sim/sim_thread.h"

namespace {

constexpr uint32_t RunTicks = 3000;

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void wait_all(Futures& f) {
  for (auto& ref : f.futures)
    if (ref) ref->wait();
}

void BM_futures_after_control_change(benchmark::State& state) {
  const Zone zone = sim_fixture::reference_zone();
  const std::vector<Control> script = sim_fixture::scripted_controls(RunTicks, 20261212);
  // Ticks at which the scripted control changes.
  std::vector<uint32_t> changes;
  for (uint32_t i = 1; i < script.size(); ++i)
    if (!(script[i] == script[i - 1])) changes.push_back(i);

  SimThread thread(Start{&zone, 0, WorldState(0, false)});
  double ticks = 0, cpu = 0;
  {
    TreePtRef at(&thread);
    Futures futures;
    size_t next = 0;
    uint32_t tick = 0;  // play's tick
    for (auto _ : state) {
      state.PauseTiming();
      if (next == changes.size() || at.get_status() != STATUS_PLAYING) {
        // Start the run again.
        futures.retarget(nullptr);
        at.set(thread.root);
        next = 0;
        tick = 0;
      }
      // Play up to the tick before the change, its previews complete.
      const uint32_t change = changes[next++];
      std::vector<ControlRun> run;
      for (uint32_t i = tick; i < change; ++i) {
        if (!run.empty() && run.back().first == script[i])
          ++run.back().second;
        else
          run.emplace_back(script[i], 1);
      }
      futures.prioritize_control(script[change - 1]);
      if (!run.empty()) at.apply_control(run, 0);
      at.wait();
      futures.retarget(&at);
      wait_all(futures);
      const uint64_t before = thread.ticks_simulated();
      const double cpu_before = process_cpu_seconds();
      state.ResumeTiming();

      futures.prioritize_control(script[change]);
      at.apply_control({{script[change], 1}}, 0);
      at.wait();
      futures.retarget(&at);
      wait_all(futures);

      state.PauseTiming();
      cpu += process_cpu_seconds() - cpu_before;
      ticks += double(thread.ticks_simulated() - before);
      tick = change + 1;
      state.ResumeTiming();
    }
    futures.retarget(nullptr);
  }
  state.counters["ticks"] = ticks / double(state.iterations());
  state.counters["cpu_ms"] = 1000.0 * cpu / double(state.iterations());
  state.counters["ticks/cpu_s"] = ticks / cpu;
}

}  // namespace

BENCHMARK(BM_futures_after_control_change)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
