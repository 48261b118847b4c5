// Art layers of one star-shaped outline of N corners (alternating radii 20
// and 10), as a level maker's big polygon gives them: the border and rock
// computations each on their own, with the parameters of a shipped level.
#include <benchmark/benchmark.h>

#include <cmath>

#include "styles/border_style.h"
#include "styles/rock_style.h"

namespace {

// Builds one closed outline of n corners evenly spaced in angle, even corners at radius 20 and odd
// ones at 10; for n=4 that is about (20,0), (0,10), (-20,0), (0,-10). An odd n puts two radius-20
// corners side by side, at index n-1 and 0.
PathsPacket star(int n) {
  PathsPacket p;
  std::vector<Vector2d> path;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    const double r = i % 2 == 0 ? 20.0 : 10.0;
    path.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  p.paths = {path};
  return p;
}

// The corners reach at most radius 20, so this box holds the whole star with a margin of 10 on
// each side.
const Box2d kBox(Vector2d(-30.0, -30.0), Vector2d(30.0, 30.0));

void BM_StarBorder(benchmark::State& state) {
  BorderParams params;
  params.InnerColor = Vector4f(0.9f, 0.85f, 0.6f, 1.0f);
  params.OuterColor = Vector4f(0.0f, 0.0f, 0.0f, 0.5f);
  params.FillColor = Vector4f(0.099f, 0.099f, 0.081f, 1.0f);
  params.BackgroundColor = Vector4f(0.22f, 0.22f, 0.18f, 1.0f);
  params.InnerRadius = 0.16;
  params.OuterRadius = 0.08;
  params.FillScale = 0.06;
  const PathsPacket room = star(int(state.range(0)));
  size_t verts = 0;
  for (auto _ : state) {
    MakeBorder border('*', params, kBox, {room});
    std::unique_ptr<StyleLayer> layer = border.compute();
    // A null layer counts as 0 vertices.
    verts = layer ? layer->verts.size() : 0;
    benchmark::DoNotOptimize(verts);
  }
  // Only the last iteration's count is reported; every iteration builds the same layer from the
  // same star.
  state.counters["verts"] = double(verts);
}
BENCHMARK(BM_StarBorder)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_StarRock(benchmark::State& state) {
  RockParams params;
  params.SplitSeed = 1201;
  params.SplitStep = 0.9;
  params.SplitLengthFactor = 2.0;
  params.MinSplits = 3;
  params.MaxSplits = 4;
  params.Padding = 2.0;
  params.MaxDis = 1.5;
  params.Texture = "rock";
  const PathsPacket room = star(int(state.range(0)));
  size_t tris = 0;
  for (auto _ : state) {
    MakeRocks rocks(params, '*', {room});
    std::unique_ptr<StyleLayer> layer = rocks.compute();
    // Holds the layer's vertex count, as the counter's name says, not a triangle count.
    tris = layer ? layer->verts.size() : 0;
    benchmark::DoNotOptimize(tris);
  }
  state.counters["verts"] = double(tris);
}
BENCHMARK(BM_StarRock)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Arg(1600)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
