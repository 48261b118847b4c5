// Recorded paths on the reference zone under the scripted run of 30000
// ticks: how fast validation re-simulates a path (ticks per second), and
// how much the state tree holds after play has walked the whole run one
// tick at a time (bytes of snapshots, draw states and points; and the
// process's resident growth).

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "../tests/sim/sim_fixture.h"
#include "sim/path.h"
#include "sim/sim.h"
#include "sim/sim_thread.h"

namespace {

constexpr uint32_t RunTicks = 30000;

std::vector<DeadPathSeg> scripted_segs() {
  std::vector<DeadPathSeg> segs;
  for (const Control& c : sim_fixture::scripted_controls(RunTicks, 20261212)) {
    if (!segs.empty() && segs.back().control == c)
      ++segs.back().ticks;
    else
      segs.push_back(DeadPathSeg{c, 1});
  }
  return segs;
}

// Ticks the scripted run lasts before it ends (or all of them).
uint32_t ticks_run(const Zone& zone, const std::vector<DeadPathSeg>& segs) {
  Sim sim(Start{&zone, 0, WorldState(0, false)});
  for (const DeadPathSeg& s : segs)
    for (uint32_t i = 0; i < s.ticks && sim.state.status == STATUS_PLAYING; ++i) sim.tick(s.control);
  return sim.state.current_tick;
}

void BM_validate_30000(benchmark::State& state) {
  const Zone zone = sim_fixture::reference_zone();
  Path path;
  path.zone = &zone;
  path.from_portal = &zone.portals[0];
  path.world_state = WorldState(0, false);
  path.segs = scripted_segs();
  const uint32_t ticks = ticks_run(zone, path.segs);
  path.to_portal = nullptr;
  path.ticks = 0xFFFFFFFF;
  for (auto _ : state) {
    std::string message;
    benchmark::DoNotOptimize(path.validate(&message, nullptr));
  }
  state.counters["ticks"] = double(ticks);
  state.counters["ticks/s"] =
      benchmark::Counter(double(ticks) * double(state.iterations()), benchmark::Counter::kIsRate);
}

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

// Play's way through the run: one tick at a time, waiting for each, so the
// tree holds the whole chain at the end.
void BM_tree_memory_30000(benchmark::State& state) {
  const Zone zone = sim_fixture::reference_zone();
  const std::vector<DeadPathSeg> segs = scripted_segs();
  double bytes = 0, points = 0, resident = 0, full = 0, rel = 0, runs = 0, data = 0, impulses = 0;
  for (auto _ : state) {
    const size_t before = resident_bytes();
    SimThread thread(Start{&zone, 0, WorldState(0, false)});
    {
      TreePtRef ref(&thread);
      std::vector<ControlRun> controls;
      for (const DeadPathSeg& s : segs) controls.emplace_back(s.control, s.ticks);
      ref.apply_control(controls, 0);
      ref.wait();
      bytes = double(thread.tree_bytes());
      points = double(thread.point_count());
      std::lock_guard<std::recursive_mutex> lock(thread.tree_mutex);
      full = rel = runs = data = impulses = 0;
      for (const StateTreePt* p = ref.pt; p; p = p->prev) {
        (p->mem.rel ? rel : full) += double(p->mem.stored_bytes());
        impulses += double(p->mem.impulses.heap_bytes());
        if (!p->mem.rel) continue;
        for (const StoredBlock* b = p->mem.first_block; b; b = b->next()) {
          runs += double(b->run_bytes());
          data += double(b->data_size());
        }
      }
      resident = double(resident_bytes()) - double(before);
    }
  }
  state.counters["tree_MiB"] = bytes / (1024.0 * 1024.0);
  state.counters["points"] = points;
  // Of which the snapshots' own bytes, full ones (each shared page counted
  // once, by the snapshot that made it) and relative ones.
  state.counters["full_MiB"] = full / (1024.0 * 1024.0);
  state.counters["relative_MiB"] = rel / (1024.0 * 1024.0);
  // Of the relative ones, their runs and their bytes; and the points'
  // stored impulses.
  state.counters["rel_runs_MiB"] = runs / (1024.0 * 1024.0);
  state.counters["rel_data_MiB"] = data / (1024.0 * 1024.0);
  state.counters["impulses_MiB"] = impulses / (1024.0 * 1024.0);
  state.counters["resident_MiB"] = resident / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_validate_30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tree_memory_30000)->Unit(benchmark::kMillisecond)->Iterations(1);
