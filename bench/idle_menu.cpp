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
// frames a second (cpu_ms / 10).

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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Frames = 500;
constexpr int WarmUp = 600;
constexpr float FrameSeconds = 0.01f;

double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The program as main starts it, in a data folder and a fresh HOME, with
// every loading phase done. False, with the reason on stderr, otherwise.
bool start_program() {
  const fs::path root = fs::temp_directory_path() / ("ormik_idle_menu_" + std::to_string(getpid()));
  fs::create_directories(root / "home");
  setenv("HOME", (root / "home").c_str(), 1);
  fs::path data;
  if (const char* d = std::getenv("ORMIK_BENCH_DATA")) {
    data = d;
  } else {
    data = root / "game";
    fs::copy(fs::path(ORMIK_DATA), data, fs::copy_options::recursive);
  }
  if (chdir(data.c_str()) != 0) {
    std::cerr << "no data folder " << data << "\n";
    return false;
  }
  window_aa_samples = 4;
  if (const char* aa = std::getenv("ORMIK_BENCH_AA")) window_aa_samples = unsigned(std::atoi(aa));
  Graphics::screen_x = 1280;
  Graphics::screen_y = 720;
  Graphics::fullscreen = false;
  if (SDL_Init(SDL_INIT_TIMER) != 0) return false;
  main_thread_id = SDL_ThreadID();
  main_queue = std::make_unique<MainThreadQueue>();
  if (!Graphics::init(Graphics::GRAPHICS_STENCIL)) {
    std::cerr << "no 1280 x 720 window\n";
    return false;
  }
  if (!Framebuffer::init()) {
    std::cerr << "no framebuffers\n";
    return false;
  }
  Sound::init(false);
  GameSound::connect();
  Loadable::init();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  Loadable::allow_phase(4294967294u);
  while (!Loadable::phase_done(4294967294u)) {
    run_frame_hooks();
    SDL_Delay(5);
  }
  return true;
}

void save_back_buffer(const char* file) {
  std::vector<uint32_t> px(size_t(Graphics::screen_x) * size_t(Graphics::screen_y));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, Graphics::screen_x, Graphics::screen_y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  save_png(file, unsigned(Graphics::screen_x), unsigned(Graphics::screen_y), px.data());
}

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

void BM_TeamMenuIdle(benchmark::State& state) {
  static const bool started = start_program();
  if (!started) {
    state.SkipWithError("the program did not start");
    return;
  }
  auto intro = std::make_unique<IntroOrmik>();
  if (intro->letters.empty()) {
    state.SkipWithError("no product name letters");
    return;
  }
  IntroOrmik* of = intro.get();
  MenuLetters letters{[of] {
                        for (Letter& l : of->letters) l.update();
                      },
                      [of] {
                        for (auto l = of->letters.rbegin(); l != of->letters.rend(); ++l) l->draw();
                      },
                      [of] {
                        for (auto l = of->letters.rbegin(); l != of->letters.rend(); ++l) l->draw_fill();
                      }};
  auto menu = std::make_unique<TeamMenu>(std::move(letters),
                                         Vector3f(intro->view_center.x, intro->view_center.y, intro->view_scale));
  for (int i = 0; i < WarmUp; ++i) frame(*menu);

  std::vector<double> times;
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    frame(*menu);
    const double ms = ms_since(t);
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  const double cpu_used = process_cpu_ms() - cpu_start;
  if (const char* shot = std::getenv("ORMIK_BENCH_SHOT")) save_back_buffer(shot);
  menu.reset();
  intro.reset();
  std::sort(times.begin(), times.end());
  const double cpu_ms = times.empty() ? 0.0 : cpu_used / double(times.size());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
  state.counters["cpu_ms"] = cpu_ms;
  state.counters["idle_core"] = cpu_ms / 10.0;
}
BENCHMARK(BM_TeamMenuIdle)->Iterations(Frames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
