// Ticks per second of the zone simulation on the reference zone (the
// vehicle, ten dynamic bodies with joints, a cave of about 300 chain edges,
// ten gems) under a scripted run: the tick alone, with the draw state, and
// with the snapshot the simulation thread takes after every tick (full at
// multiples of ten, relative to that otherwise) plus the draw state.
// Counters give the snapshot sizes in bytes: what each snapshot adds (a
// full one shares the pages that did not change since the previous full).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/sim/sim_fixture.h"
#include "sim/sim.h"

namespace {

constexpr uint32_t RunTicks = 3000;

enum class Mode { TickOnly, WithDrawState, WithSnapshots };

void run(benchmark::State& state, Mode mode) {
  const Zone zone = sim_fixture::reference_zone();
  const std::vector<Control> script = sim_fixture::scripted_controls(RunTicks, 20261212);
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  SimMem start;
  sim.save(start, nullptr);
  DrawState ds;
  std::unique_ptr<SimMem> base, mem;
  double full_bytes = 0, rel_bytes = 0;
  uint64_t fulls = 0, rels = 0;
  uint32_t i = 0;
  for (auto _ : state) {
    if (i == RunTicks) {
      // Start the scripted run again (once per 3000 ticks).
      base.reset();
      mem.reset();
      sim.load(start);
      i = 0;
    }
    sim.tick(script[i]);
    ++i;
    if (mode == Mode::TickOnly) continue;
    sim.get_draw_state(ds);
    if (mode == Mode::WithDrawState) continue;
    auto snap = std::make_unique<SimMem>();
    if (sim.state.current_tick % 10 == 0) {
      sim.save(*snap, nullptr);
      full_bytes += double(snap->stored_bytes());
      ++fulls;
      mem.reset();
      base = std::move(snap);
    } else {
      sim.save(*snap, base.get());
      rel_bytes += double(snap->stored_bytes());
      ++rels;
      mem = std::move(snap);
    }
  }
  state.counters["ticks/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  if (fulls) state.counters["full_bytes"] = full_bytes / double(fulls);
  if (rels) state.counters["relative_bytes"] = rel_bytes / double(rels);
  if (fulls + rels) state.counters["bytes/tick"] = (full_bytes + rel_bytes) / double(fulls + rels);
}

void BM_SimTick(benchmark::State& state) { run(state, Mode::TickOnly); }
void BM_SimTickDrawState(benchmark::State& state) { run(state, Mode::WithDrawState); }
void BM_SimTickSnapshot(benchmark::State& state) { run(state, Mode::WithSnapshots); }

}  // namespace

BENCHMARK(BM_SimTick)->MinTime(2.0);
BENCHMARK(BM_SimTickDrawState)->MinTime(2.0);
BENCHMARK(BM_SimTickSnapshot)->MinTime(2.0);
// One whole scripted run each: fixed work, for instruction counts.
BENCHMARK(BM_SimTick)->Iterations(RunTicks);
BENCHMARK(BM_SimTickSnapshot)->Iterations(RunTicks);
