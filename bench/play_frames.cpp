// Frame compute time of the play screen on a shipped world zone: a team is
// made, its first world zone entered, and a scripted run (the time key and
// thrust held down through the X server, as a player does) goes on for a
// fixed number of frames of 20 ms. Each iteration is one frame: update, draw, swap and a finish, so
// that the driver's work is counted. Needs a display (Xvfb will do) and the
// game data: ORMIK_BENCH_DATA names a copy to run in (its level and sprite
// caches are built there on the first run); unset, the shipped data is
// copied into a temporary folder. ORMIK_BENCH_AA sets window.aa-samples (4
// by default); ORMIK_BENCH_SHOT=name saves every 50th frame as name.N.png and
// the last as name, for comparing pictures between builds.
//
// As a team's play begins, the loading screen draws unseen the first zone,
// its neighbours, the lab and path select (PlayWarmUp), a piece a frame;
// warm_worst_ms is the slowest of those loading frames, lab_make_ms the one
// before them that makes and launches the lab, labels_worst_ms the slowest
// of the label_frames before that, which make the lab's labels a few a
// frame. ORMIK_BENCH_COLD=1 skips the warm-up, for comparing. With ORMIK_BENCH_SHOT the first frame shown is saved too, as
// name.first.png (the lab's as name.lab.png, its intro scene's first and
// 25th frames as name.scene.png and name.scene25.png).
//
// Counters: median_ms and worst_ms over the timed frames (worst_at the
// worst one's number, the first is 1), enter_ms the frame
// that enters the zone (before the timed ones), cpu_ms the processor time of
// the whole process (the driver's threads included) per timed frame, which
// a busy machine changes less than the wall-clock figures; after the run,
// the path select key is pressed: path_select_ms is the key's handling and
// the frame that shows the overlay, path_select_worst_ms the worst of the 20
// after.
//
// The driver's shader cache stays in the user's cache folder (XDG_CACHE_HOME,
// else ~/.cache, read before the program's fresh HOME is set), so a second
// run finds its shaders there as a player's second start does;
// ORMIK_BENCH_SHADERS_COLD=1 turns the cache off (MESA_SHADER_CACHE_DISABLE).
// BM_PlayLab enters the lab as a team's play begins (without its cut-scene):
// enter_ms that frame, worst_ms and median_ms the 100 frames after; then the
// lab is left alone for 100 frames run as the main loop runs them (the top
// screen, frames at least 10 ms apart): idle_fps frames a second and
// idle_core the processor time of the process over the wall-clock time;
// then the team's intro scene plays (watch_intro_scene) and the lab is left
// for the first zone (leave_lab).
//
// With ORMIK_TRACE=file each frame is a span there ("bench frame", "bench
// loading frame"), beside what the game traces inside it.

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
#include "core/huge_pages.h"
#include "core/loader.h"
#include "core/trace.h"
#include "core/work_queue.h"
#include "play/lab.h"
#include "play/play.h"
#include "play/play_warm_up.h"
#include "resources/load_screen.h"
#include "teams/team.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/image/png.h"
#include "game_window.h"

// After the game's headers: Xlib defines macros (None, Bool, Status).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace bench_window;

// The program starts itself again with large allocations on huge pages
// (main.cpp); so does this, before the benchmark library reads its flags.
// The C library hands constructors the program's arguments.
__attribute__((constructor)) void restart_as_the_program(int, char** argv, char**) {
  restart_with_huge_pages(argv);
}


constexpr int Frames = 300;
constexpr float FrameSeconds = 0.02f;

// Holds (or lets go of) a key on the X server of the window.
void hold_key(Display* dpy, SDL_Scancode code, bool down) {
  const KeySym sym = XStringToKeysym(SDL_GetScancodeName(code));
  XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
  XSync(dpy, False);
}

// What the loading screen before play draws unseen, one piece a loading
// frame (the piece, then the loading screen's own update and draw): the
// worst loading frame's milliseconds, 0 when skipped.
double warm_up(Play& lab) {
  if (bench_cold()) return 0.0;
  PlayWarmUp warm(lab);
  LoadScreen loading([] { return false; }, nullptr);
  // The game has shown loading screens before this one.
  loading.draw();
  glFinish();
  double worst = 0.0;
  for (;;) {
    const trace::Span span("bench loading frame");
    const Clock::time_point t = Clock::now();
    if (!warm.step()) break;
    loading.update(FrameSeconds);
    loading.draw();
    SDL_GL_SwapWindow(Graphics::window);
    glFinish();
    worst = std::max(worst, ms_since(t));
  }
  return worst;
}

// The loading frames that make the lab's labels a few a frame, then the
// one that makes and launches the lab, as a team's play begins, before the
// warm-up's frames.
std::unique_ptr<Play> make_lab(benchmark::State& state) {
  LoadScreen loading([] { return false; }, nullptr);
  // The game has shown loading screens before this one.
  loading.draw();
  glFinish();
  double labels_worst = 0.0;
  int label_frames = 0;
  for (;;) {
    const trace::Span span("bench loading frame");
    const Clock::time_point t = Clock::now();
    const bool done = make_lab_labels_in_a_frame();
    std::unique_ptr<Play> lab;
    if (done) {
      lab = std::make_unique<Play>();
      lab->launch_lab();
    }
    loading.update(FrameSeconds);
    loading.draw();
    SDL_GL_SwapWindow(Graphics::window);
    glFinish();
    if (done) {
      state.counters["lab_make_ms"] = ms_since(t);
      state.counters["labels_worst_ms"] = labels_worst;
      state.counters["label_frames"] = label_frames;
      return lab;
    }
    labels_worst = std::max(labels_worst, ms_since(t));
    ++label_frames;
  }
}

// The same from a lab of the current team, which is then dropped.
double warm_up_from_a_lab(benchmark::State& state) { return warm_up(*make_lab(state)); }

void frame(Play& play) {
  const trace::Span span("bench frame");
  run_frame_hooks();
  SDL_Event event;
  while (SDL_PollEvent(&event)) play.handle_event(event);
  play.update(FrameSeconds);
  play.draw();
  SDL_GL_SwapWindow(Graphics::window);
  glFinish();
}

// The driver keeps the shaders it compiles in the user's cache folder, as
// it does for a player, though the program runs with a fresh HOME;
// ORMIK_BENCH_SHADERS_COLD=1 turns that cache off.
void keep_shader_cache() {
  const char* cold = std::getenv("ORMIK_BENCH_SHADERS_COLD");
  if (cold && std::string(cold) != "0") {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    return;
  }
  const char* home = std::getenv("HOME");
  if (home && *home) setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 0);
}

// Started once for all benchmarks.
bool program_started() {
  static const bool started = [] {
    keep_shader_cache();
    return start_program("play_frames");
  }();
  return started;
}

// A key pressed and let go, handed straight to the screen.
void press(Play& play, SDL_Scancode code) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event key{};
    key.type = type;
    key.key.keysym.scancode = code;
    key.key.keysym.sym = SDL_GetKeyFromScancode(code);
    play.handle_event(key);
  }
}

// A new team, saved and current, once the program has started; null (the
// benchmark skipped) otherwise.
Team* start_team(benchmark::State& state, const char* a, const char* b, const char* c, const char* d) {
  if (!program_started()) {
    state.SkipWithError("the program did not start");
    return nullptr;
  }
  Team* team = Team::create(a, b, c, d);
  if (!team || !team->world) {
    state.SkipWithError("no team world");
    return nullptr;
  }
  team->save();
  Team::set_current_team(team);
  return team;
}

// Where the world's start side leads: its first zone and the side it is
// entered by; null (the benchmark skipped) when it leads to no zone.
const PortalConnection* first_zone(benchmark::State& state, const World& world) {
  const auto entry = world.connections.find(&world.start_side);
  if (entry == world.connections.end() || !entry->second.zone) {
    state.SkipWithError("the world has no first zone");
    return nullptr;
  }
  return &entry->second;
}

void BM_PlayWorldZone(benchmark::State& state) {
  Team* team = start_team(state, "Ada", "Cy", "Bo", "Dot");
  if (!team) return;
  const World& world = *team->world;
  const PortalConnection* entry = first_zone(state, world);
  if (!entry) return;
  const Zone* zone = entry->zone;
  const uint32_t portal = uint32_t(entry->side - zone->portals.data());

  state.counters["warm_worst_ms"] = warm_up_from_a_lab(state);
  const char* shot = std::getenv("ORMIK_BENCH_SHOT");
  auto play = std::make_unique<Play>();
  const Clock::time_point enter = Clock::now();
  play->launch(zone, portal);
  frame(*play);
  const double enter_ms = ms_since(enter);
  if (shot) save_back_buffer((std::string(shot) + ".first.png").c_str());
  // A new team is offered the tutorial first: any other key declines.
  press(*play, SDL_SCANCODE_SPACE);
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    state.SkipWithError("no X display for the keys");
    return;
  }
  for (SDL_Scancode k : {key_future.code, key_fore.code}) hold_key(dpy, k, true);
  for (int i = 0; i < 200 && !(is_key_down(key_future.code) && is_key_down(key_fore.code)); ++i) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }

  std::vector<double> times;
  const double cpu_start = process_cpu_ms();
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    frame(*play);
    const double ms = ms_since(t);
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
    if (shot && times.size() % 50 == 0) {
      state.PauseTiming();
      save_back_buffer((std::string(shot) + "." + std::to_string(times.size()) + ".png").c_str());
      state.ResumeTiming();
    }
  }
  const double cpu_used = process_cpu_ms() - cpu_start;
  for (SDL_Scancode k : {key_future.code, key_fore.code}) hold_key(dpy, k, false);
  XCloseDisplay(dpy);
  if (shot) save_back_buffer(shot);
  Clock::time_point t = Clock::now();
  press(*play, key_mode_toggle.code);
  frame(*play);
  state.counters["path_select_ms"] = ms_since(t);
  double select_worst = 0.0;
  for (int i = 0; i < 20; ++i) {
    t = Clock::now();
    frame(*play);
    select_worst = std::max(select_worst, ms_since(t));
  }
  state.counters["path_select_worst_ms"] = select_worst;
  play.reset();
  state.counters["worst_at"] = double(std::max_element(times.begin(), times.end()) - times.begin() + 1);
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
  state.counters["enter_ms"] = enter_ms;
  state.counters["cpu_ms"] = times.empty() ? 0.0 : cpu_used / double(times.size());
}
BENCHMARK(BM_PlayWorldZone)->Iterations(Frames)->UseManualTime()->Unit(benchmark::kMillisecond);

// The team's intro scene, which a new team's lab begins with (here after
// the lab's own frames), played through with the onward key pressed every
// 10 frames: scene_first_ms its first frame, scene_worst_ms the worst of
// the rest.
void watch_intro_scene(benchmark::State& state, Play& play) {
  play.cutscene_queue.push_back("intro");
  Clock::time_point t = Clock::now();
  frame(play);
  state.counters["scene_first_ms"] = ms_since(t);
  const char* shot = std::getenv("ORMIK_BENCH_SHOT");
  if (shot) save_back_buffer((std::string(shot) + ".scene.png").c_str());
  double worst = 0.0;
  for (int i = 1; i < 600 && play.overlay; ++i) {
    if (i % 10 == 0) press(play, key_onward.code);
    t = Clock::now();
    frame(play);
    worst = std::max(worst, ms_since(t));
    if (shot && i == 25) save_back_buffer((std::string(shot) + ".scene25.png").c_str());
  }
  state.counters["scene_worst_ms"] = worst;
}

// The lab left as a new team leaves it, through its portal into the
// world's first zone (the journey computer's key): leave_worst_ms the worst
// frame of the fade out and in, arrive_ms the one that enters the zone,
// zone_worst_ms the worst of the 50 after (the tutorial declined first).
void leave_lab(benchmark::State& state, Play& play) {
  play.mode = MODE_TRAVEL_OUT;
  play.travel_fade = 0.0;
  play.travel_portal = &lab_zone()->portals[0];
  double worst = 0.0, arrive_ms = 0.0;
  bool arrived = false;
  for (int i = 0; i < 400 && !(arrived && play.mode == MODE_DIRECT); ++i) {
    const Clock::time_point t = Clock::now();
    frame(play);
    const double ms = ms_since(t);
    worst = std::max(worst, ms);
    if (!arrived && play.mode == MODE_TRAVEL_IN) {
      arrive_ms = ms;
      arrived = true;
    }
  }
  if (play.overlay) press(play, SDL_SCANCODE_SPACE);  // declines the tutorial
  double after = 0.0;
  for (int i = 0; i < 50; ++i) {
    const Clock::time_point t = Clock::now();
    frame(play);
    after = std::max(after, ms_since(t));
  }
  state.counters["leave_worst_ms"] = worst;
  state.counters["arrive_ms"] = arrive_ms;
  state.counters["zone_worst_ms"] = after;
}

void BM_PlayLab(benchmark::State& state) {
  if (!start_team(state, "Eve", "Fay", "Gus", "Hal")) return;
  std::unique_ptr<Play> play = make_lab(state);
  play->cutscene_queue.clear();
  state.counters["warm_worst_ms"] = warm_up(*play);
  const Clock::time_point enter = Clock::now();
  frame(*play);
  const double enter_ms = ms_since(enter);
  if (const char* shot = std::getenv("ORMIK_BENCH_SHOT"))
    save_back_buffer((std::string(shot) + ".lab.png").c_str());
  press(*play, SDL_SCANCODE_SPACE);  // declines the tutorial
  std::vector<double> times;
  for (auto _ : state) {
    const Clock::time_point t = Clock::now();
    frame(*play);
    const double ms = ms_since(t);
    times.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  // The lab left alone, as the main loop runs it.
  Basis::layers.push_back(Basis::Layer{play.get(), false});
  const Clock::time_point start = Clock::now();
  const double cpu_start = process_cpu_ms();
  Clock::time_point last = start;
  for (int i = 0; i < 100; ++i) main_loop_frame(*play, last);
  const double wall = ms_since(start);
  state.counters["idle_fps"] = 100.0 * 1000.0 / wall;
  state.counters["idle_core"] = (process_cpu_ms() - cpu_start) / wall;
  Basis::layers.clear();
  watch_intro_scene(state, *play);
  leave_lab(state, *play);
  play.reset();
  Team::current = nullptr;
  std::sort(times.begin(), times.end());
  state.counters["enter_ms"] = enter_ms;
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["worst_ms"] = times.empty() ? 0.0 : times.back();
}
BENCHMARK(BM_PlayLab)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// Travel from the first zone through another of its portals into the next
// zone, as winning it and going onward does: 50 frames in the zone, then
// the fade out, the arrival and the fade in, then 50 frames in the new
// zone. arrive_ms is the frame that enters the new zone, first_in_ms the
// one after it (the new zone's first drawing), travel_worst_ms the worst
// of the fade frames, after_worst_ms the worst of the 50 after; the one
// iteration is the whole travel.
void BM_PlayTravel(benchmark::State& state) {
  Team* team = start_team(state, "Ida", "Jo", "Kit", "Lu");
  if (!team) return;
  const World& world = *team->world;
  const PortalConnection* entry = first_zone(state, world);
  if (!entry) return;
  const Zone* zone = entry->zone;
  const PortalSide* arrival = entry->side;
  const PortalSide* exit = nullptr;
  for (const PortalSide& p : zone->portals) {
    const auto f = world.connections.find(&p);
    if (&p != arrival && f != world.connections.end() && f->second.zone) {
      exit = &p;
      break;
    }
  }
  if (!exit) {
    state.SkipWithError("the first zone has no way on");
    return;
  }
  state.counters["warm_worst_ms"] = warm_up_from_a_lab(state);
  auto play = std::make_unique<Play>();
  play->launch(zone, uint32_t(arrival - zone->portals.data()));
  frame(*play);
  press(*play, SDL_SCANCODE_SPACE);  // declines the tutorial
  for (int i = 0; i < 50; ++i) frame(*play);
  // As onward sets out through a won zone's exit.
  play->mode = MODE_TRAVEL_OUT;
  play->travel_fade = 0.0;
  play->travel_portal = exit;
  double worst = 0.0, arrive_ms = 0.0, first_in_ms = 0.0;
  bool arrived = false, first_in = false;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 400 && !(arrived && play->mode == MODE_DIRECT); ++i) {
      const Clock::time_point t = Clock::now();
      frame(*play);
      const double ms = ms_since(t);
      worst = std::max(worst, ms);
      if (arrived && !first_in) {
        first_in_ms = ms;
        first_in = true;
      }
      if (!arrived && play->mode == MODE_TRAVEL_IN) {
        arrive_ms = ms;
        arrived = true;
      }
    }
    state.SetIterationTime(ms_since(start) / 1000.0);
  }
  if (!first_in || play->mode != MODE_DIRECT) {
    state.SkipWithError("the travel did not end");
    return;
  }
  double after = 0.0;
  for (int i = 0; i < 50; ++i) {
    const Clock::time_point t = Clock::now();
    frame(*play);
    after = std::max(after, ms_since(t));
  }
  play.reset();
  Team::current = nullptr;
  state.counters["arrive_ms"] = arrive_ms;
  state.counters["first_in_ms"] = first_in_ms;
  state.counters["travel_worst_ms"] = worst;
  state.counters["after_worst_ms"] = after;
}
BENCHMARK(BM_PlayTravel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
