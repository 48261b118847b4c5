// The program started as main starts it, for benchmarks that time its
// frames in a real window (Xvfb will do): a data folder and a fresh HOME,
// every loading phase done. ORMIK_BENCH_DATA names a data copy to run in;
// unset, the shipped data is copied into a temporary folder.
// ORMIK_BENCH_AA sets window.aa-samples (4 by default).
#pragma once

#include <GL/gl.h>
#include <SDL.h>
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
#include "styles/style_gl.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"

namespace bench_window {

using Clock = std::chrono::steady_clock;

inline double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

inline double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The program as main starts it, in a data folder and a fresh HOME, with
// every loading phase done. False, with the reason on stderr, otherwise.
inline bool start_program(const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("ormik_" + tag + "_" + std::to_string(getpid()));
  // The copy and the home go when the program ends.
  static struct Made {
    std::vector<fs::path> roots;
    ~Made() {
      std::error_code ignored;
      for (const fs::path& r : roots) fs::remove_all(r, ignored);
    }
  } made;
  made.roots.push_back(root);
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
  install_style_gl();
  // Start-up's five black frames, as main shows them, with what the first
  // pictures need made behind them.
  bool warming = true;
  for (int i = 0; i < 5; ++i) {
    Framebuffer::output().bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Framebuffer::output().resolve_screen();
    SDL_GL_SwapWindow(Graphics::window);
    if (warming) warming = Framebuffer::first_frames_step();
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

// One frame as the main loop runs it: at most one every 10 ms, the frame
// hooks, events to the screen, then update, draw and swap. last is the
// previous frame's start.
inline void main_loop_frame(Basis::Screen& screen, Clock::time_point& last) {
  double gone = ms_since(last);
  if (gone < 10.0) SDL_Delay(Uint32(10.0 - gone));
  gone = ms_since(last);
  last = Clock::now();
  run_frame_hooks();
  SDL_Event event;
  while (SDL_PollEvent(&event)) screen.handle_event(event);
  screen.update(float(std::min(gone, 66.0) / 1000.0));
  screen.draw();
  SDL_GL_SwapWindow(Graphics::window);
  glFinish();
}

// Whether ORMIK_BENCH_COLD asks for the first frames without the warm-up
// the game does behind its loading screens.
inline bool bench_cold() {
  const char* cold = std::getenv("ORMIK_BENCH_COLD");
  return cold && *cold && *cold != '0';
}

inline void save_back_buffer(const char* file) {
  std::vector<uint32_t> px(size_t(Graphics::screen_x) * size_t(Graphics::screen_y));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, Graphics::screen_x, Graphics::screen_y, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  save_png(file, unsigned(Graphics::screen_x), unsigned(Graphics::screen_y), px.data());
}

}  // namespace bench_window
