// Cost of the menu of teams while nobody touches it: the product name's
// letters keep moving, everything else stands still. The program is started
// as main starts it (every loading phase done), the menu is built on the
// intro's letters and run for a warm-up of 600 frames of 10 ms, the pace of
// the main loop, so that the intro has ended and every letter has settled;
// each iteration is then one frame: update, draw, swap and a finish, so that
// the driver's work is counted. Needs a display (Xvfb will do) and the game
// data: ORMIK_BENCH_DATA names a copy to run in; unset, the shipped data is
// copied into a temporary folder. ORMIK_BENCH_AA sets window.aa-samples (4
// by default); ORMIK_BENCH_SHOT=name saves the last frame as name.
//
// Counters: median_ms and worst_ms of the timed frames (wall clock), cpu_ms
// the processor time of the whole process (the driver's threads included)
// per frame and idle_core, the share of one core that this costs at 100
// frames a second (cpu_ms / 10). BM_TeamMenuIdleLoop runs the menu as the
// main loop does instead (below).

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Sound/engine.h"
#include "audio/game_sound.h"
#include "core/config.h"
#include "core/loader.h"
#include "core/work_queue.h"
#include "story/intro.h"
#include "teams/team_menu.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"
#include "game_window.h"

namespace {

using namespace bench_window;


constexpr int Frames = 500;
constexpr int WarmUp = 600;
constexpr float FrameSeconds = 0.01f;

void frame(TeamMenu& menu) {
  run_frame_hooks();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
  menu.update(FrameSeconds);
  menu.draw();
  SDL_GL_SwapWindow(Graphics::window);
  glFinish();
}

// The menu on the intro's letters, run until the intro has ended and every
// letter has settled; null, with the reason given to state, when the program
// or the letters are missing.
struct IdleMenu {
  std::unique_ptr<IntroOrmik> intro;
  std::unique_ptr<TeamMenu> menu;
};

IdleMenu make_menu(benchmark::State& state) {
  static const bool started = start_program("idle_menu");
  IdleMenu m;
  if (!started) {
    state.SkipWithError("the program did not start");
    return m;
  }
  m.intro = std::make_unique<IntroOrmik>();
  if (m.intro->letters.empty()) {
    state.SkipWithError("no product name letters");
    return m;
  }
  m.menu = std::make_unique<TeamMenu>(menu_letters(*m.intro),
                                      Vector3f(m.intro->view_center.x, m.intro->view_center.y, m.intro->view_scale));
  for (int i = 0; i < WarmUp; ++i) frame(*m.menu);
  return m;
}

void BM_TeamMenuIdle(benchmark::State& state) {
  IdleMenu m = make_menu(state);
  if (!m.menu) return;
  std::vector<double> times;
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    frame(*m.menu);
    const double ms = ms_since(t);
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  const double cpu_used = process_cpu_ms() - cpu_start;
  if (const char* shot = std::getenv("ORMIK_BENCH_SHOT")) save_back_buffer(shot);
  m = IdleMenu();
  std::sort(times.begin(), times.end());
  const double cpu_ms = times.empty() ? 0.0 : cpu_used / double(times.size());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
  state.counters["cpu_ms"] = cpu_ms;
  state.counters["idle_core"] = cpu_ms / 10.0;
}
BENCHMARK(BM_TeamMenuIdle)->Iterations(Frames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The idle menu as the main loop runs it: the top screen, frames at least
// 10 ms apart and updated with the time that really passed. Counters: fps,
// the frames drawn a second, and core, the processor time of the whole
// process over the wall-clock time: the share of one core the idle menu
// keeps busy.
void BM_TeamMenuIdleLoop(benchmark::State& state) {
  IdleMenu m = make_menu(state);
  if (!m.menu) return;
  Basis::layers.push_back(Basis::Layer{m.menu.get(), false});
  const Clock::time_point start = Clock::now();
  const double cpu_start = process_cpu_ms();
  Clock::time_point last = start;
  for (auto _ : state) main_loop_frame(*m.menu, last);
  const double wall = ms_since(start);
  const double cpu_used = process_cpu_ms() - cpu_start;
  Basis::layers.clear();
  m = IdleMenu();
  state.counters["fps"] = double(state.iterations()) * 1000.0 / wall;
  state.counters["core"] = cpu_used / wall;
}
BENCHMARK(BM_TeamMenuIdleLoop)->Iterations(150)->Unit(benchmark::kMillisecond);
}  // namespace
