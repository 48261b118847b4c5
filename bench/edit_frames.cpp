// The level editor's first frames, as `ormik edit` and `ormik <level>` open
// it once every level has loaded: the screen made (and, for a level, its
// file read) and 100 frames of 20 ms run, each update, draw, swap and a
// finish. Needs a display (Xvfb will do) and the game data (see
// game_window.h). BM_EditorEmpty opens an empty level, BM_EditorLevel the
// shipped level ORMIK_BENCH_LEVEL names (x-b-rope-bridge when unset).
// The driver's first-use work is counted only once a process: run each
// benchmark alone (--benchmark_filter) for the cold figures.
//
// Counters: open_ms the screen's making (the level read and loaded, make_ms)
// and its first frame (first_ms); made_ms the loading frame that reads the
// level and makes the screen, as main does in one frame; worst_ms and
// median_ms the 99 frames
// after, worst_at the worst one's number (the first is 1). ORMIK_BENCH_SHOT=name saves the first
// frame as name.png. As main does, the editor first draws what its first
// frames draw unseen behind the loading screen, a piece a loading frame
// (warm_worst_ms the slowest of those loading frames; make_ms includes
// them); ORMIK_BENCH_COLD=1 leaves them out. With ORMIK_TRACE=file each
// frame is a span there ("bench frame", "bench loading frame").

#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "core/startup_options.h"
#include "core/trace.h"
#include "editor/edit.h"
#include "editor/edit_screen_gl.h"
#include "resources/load_screen.h"
#include "game_window.h"

namespace {

using namespace bench_window;

void frame(EditScreen& screen) {
  const trace::Span span("bench frame");
  run_frame_hooks();
  SDL_Event event;
  while (SDL_PollEvent(&event)) screen.handle_event(event);
  screen.update(0.02f);
  screen.draw();
  SDL_GL_SwapWindow(Graphics::window);
  glFinish();
}

bool program_started() {
  static const bool started = [] {
    if (!start_program("edit_frames")) return false;
    StartupOptions options = startup_options();
    options.in_editor = true;
    set_startup_options(options);
    // The loading screen main shows before the editor.
    LoadScreen loading([] { return false; }, nullptr);
    loading.draw();
    SDL_GL_SwapWindow(Graphics::window);
    glFinish();
    return true;
  }();
  return started;
}

void run_editor(benchmark::State& state, const char* level) {
  if (!program_started()) {
    state.SkipWithError("the program did not start");
    return;
  }
  const Clock::time_point open = Clock::now();
  LoadScreen loading([] { return false; }, nullptr);
  std::unique_ptr<EditScreen> screen;
  {
    // Made in one loading frame, as main makes it.
    const trace::Span span("bench loading frame");
    auto edit = std::make_unique<Edit>();
    if (level) {
      // A shipped level's file, as a player's own level file would be read.
      std::unique_ptr<std::istream> in = GameData::read(GamePath(P_GAME, "e_levels", level));
      edit->filename = level;
      if (!in || !edit->load(*in)) {
        state.SkipWithError("the level did not load");
        return;
      }
    }
    screen = std::make_unique<EditScreen>(std::move(edit));
    loading.draw();
    SDL_GL_SwapWindow(Graphics::window);
    glFinish();
    state.counters["made_ms"] = ms_since(open);
  }
  double warm_worst = 0.0;
  if (!bench_cold()) {
    for (;;) {
      const trace::Span span("bench loading frame");
      const Clock::time_point t = Clock::now();
      if (!screen->warm_up_step()) break;
      loading.draw();
      SDL_GL_SwapWindow(Graphics::window);
      glFinish();
      warm_worst = std::max(warm_worst, ms_since(t));
    }
  }
  state.counters["warm_worst_ms"] = warm_worst;
  state.counters["make_ms"] = ms_since(open);
  const Clock::time_point first = Clock::now();
  frame(*screen);
  state.counters["first_ms"] = ms_since(first);
  state.counters["open_ms"] = ms_since(open);
  if (const char* shot = std::getenv("ORMIK_BENCH_SHOT")) save_back_buffer((std::string(shot) + ".png").c_str());
  std::vector<double> times;
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    frame(*screen);
    const double ms = ms_since(t);
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["worst_at"] = double(std::max_element(times.begin(), times.end()) - times.begin() + 2);
  screen.reset();
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
}

void BM_EditorEmpty(benchmark::State& state) { run_editor(state, nullptr); }
BENCHMARK(BM_EditorEmpty)->Iterations(99)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditorLevel(benchmark::State& state) {
  const char* level = std::getenv("ORMIK_BENCH_LEVEL");
  run_editor(state, level && *level ? level : "x-b-rope-bridge");
}
BENCHMARK(BM_EditorLevel)->Iterations(99)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
