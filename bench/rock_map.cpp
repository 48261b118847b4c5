// Cracked rock cut into cells on the exact planar map: a room outline with
// its splits inserted, trimmed, peeled into faces and triangulated. The
// argument is the split grid step in hundredths of a unit.
#include <benchmark/benchmark.h>

#include "styles/rock_style.h"

namespace {

void BM_RockCells(benchmark::State& state) {
  RockParams params;
  params.SplitSeed = 1234567;
  params.SplitStep = double(state.range(0)) / 100.0;
  params.SplitLengthFactor = 1.5;
  params.MinSplits = params.MaxSplits = 8;
  params.Padding = 0.0;
  params.MaxDis = 3.0;
  params.Texture = "rock";
  PathsPacket room;
  room.paths = {{{0.0, 0.0}, {22.0, 0.0}, {22.0, 11.0}, {0.0, 11.0}}};
  size_t tris = 0;
  double work = 0.0;
  for (auto _ : state) {
    MakeRocks rocks(params, '*', {room});
    rocks.make_bounds();
    rocks.paths = room.paths;
    rocks.make_splits();
    rocks.make_bounds();
    rocks.init_map();
    rocks.add_splits();
    work = double(rocks.pm.work);
    rocks.trim_map();
    rocks.make_inner_faces();
    tris = 0;
    for (const auto& t : rocks.pm.face_tris) tris += t.size();
    benchmark::DoNotOptimize(tris);
  }
  state.counters["triangles"] = double(tris);
  state.counters["work"] = work;
}
BENCHMARK(BM_RockCells)->Arg(100)->Arg(60)->Arg(40)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
