#include "util/Basis/Basis.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/assert.h"
#include "core/log.h"
#include "core/trace.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

namespace Basis {

std::vector<Layer> layers;
uint32_t min_frame_ms = 10;
uint32_t max_step_ms = 66;
double frame_compute_ms = 0.0;

namespace {

// Written by a signal handler.
std::atomic<bool> end_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

struct EventHook {
  EventHookFn fn;
  void* arg;
};

std::vector<EventHook>& event_hooks() {
  static std::vector<EventHook> hooks;
  return hooks;
}

struct SwapHook {
  SwapHookFn fn;
  void* arg;
};

std::vector<SwapHook>& swap_hooks() {
  static std::vector<SwapHook> hooks;
  return hooks;
}

// Compute times of the last frames, shared by every run, nested or not.
std::deque<uint32_t>& compute_history() {
  static std::deque<uint32_t> history;
  return history;
}

void record_compute_time(uint32_t ms) {
  std::deque<uint32_t>& history = compute_history();
  history.push_back(ms);
  if (history.size() > 10) history.pop_front();
  double sum = 0.0;
  for (uint32_t t : history) sum += t;
  frame_compute_ms = sum / static_cast<double>(history.size());
}

Screen* top_screen() {
  ASSERT(layers.back().screen);
  return layers.back().screen;
}

bool quits_everything(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return true;
  return event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE &&
         (event.key.keysym.mod & KMOD_ALT);
}

// A key press or release that a screen has handled, and whether that screen
// quit on it.
void trace_key(const SDL_Event& event, const Screen* screen) {
  bool quits = false;
  for (const Layer& layer : layers)
    if (layer.screen == screen) quits = layer.quit;
  trace::event(std::string(event.type == SDL_KEYUP ? "key up " : "key ") +
               SDL_GetKeyName(event.key.keysym.sym) + " " +
               trace::type_name(typeid(*screen).name()) + (quits ? " quits" : ""));
}

void handle_one_event(const SDL_Event& event, bool* quit_all) {
  bool consumed = false;
  // By index: a hook may register another.
  for (size_t i = 0; i < event_hooks().size() && !consumed; ++i) {
    const EventHook hook = event_hooks()[i];
    consumed = hook.fn(event, hook.arg);
  }
  if (!consumed) {
    Screen* screen = top_screen();
    screen->handle_event(event);
    if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && trace::on())
      trace_key(event, screen);
  }
  if (quits_everything(event)) {
    for (Layer& layer : layers) layer.quit = true;
    if (quit_all) *quit_all = true;
  }
}

// Once the process is to end, the top run hands a window close to its screen
// and every layer quits.
void take_end_request(bool* quit_all) {
  if (!end_flag.load()) return;
  trace::event("end taken");
  SDL_Event event{};
  event.type = SDL_QUIT;
  event.quit.timestamp = SDL_GetTicks();
  handle_one_event(event, quit_all);
}

// ---- Trace of the frames shown (core/trace.h) ----

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;

// Whether the back buffer holds anything but black: all of it is read (a
// thin line may cross no row of a sample).
bool back_buffer_shows_something() {
  GLint read_fb = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  std::vector<unsigned char> pixels(size_t(Graphics::screen_x) * size_t(Graphics::screen_y) * 4);
  glReadPixels(0, 0, Graphics::screen_x, Graphics::screen_y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  bool seen = false;
  for (size_t i = 0; i < pixels.size() && !seen; i += 4) seen = pixels[i] || pixels[i + 1] || pixels[i + 2];
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fb));
  return seen;
}

// Before a swap: the first picture that is not black.
void trace_before_swap() {
  static bool shown = false;
  if (shown || !back_buffer_shows_something()) return;
  shown = true;
  trace::event("first picture");
}

// After a swap: the first frame of each run, and frames that took long.
void trace_after_swap(const Screen* screen, bool first) {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last_swap;
  const Clock::time_point now = Clock::now();
  const std::string name = trace::type_name(typeid(*screen).name());
  if (first) trace::event("first frame " + name);
  const double gap = std::chrono::duration<double, std::milli>(now - last_swap).count();
  if (last_swap != Clock::time_point() && gap > 50.0) {
    trace::event("long frame " + name + " " + std::to_string(int(gap + 0.5)) + " ms");
  }
  last_swap = now;
}

}  // namespace

void request_end() { end_flag.store(true); }

bool end_requested() { return end_flag.load(); }

namespace {

// Whether the queue holds a window close, among however many window events.
bool close_queued() {
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  const int queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  if (queued <= 0) return false;
  std::vector<SDL_Event> events(static_cast<size_t>(queued));
  const int n =
      SDL_PeepEvents(events.data(), queued, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i)
    if (events[static_cast<size_t>(i)].window.event == SDL_WINDOWEVENT_CLOSE) return true;
  return false;
}

}  // namespace

bool end_or_close_requested() {
  if (end_flag.load()) return true;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_PumpEvents();
  if (!close_queued()) return false;
  trace::event("close taken as an end");
  request_end();
  return true;
}

void run(Screen* screen, bool* quit_all) {
  layers.push_back(Layer{screen, false});
  // Only by index: nested runs grow the stack and move its storage.
  const size_t own = layers.size() - 1;
  auto own_gone = [own] { return layers.size() <= own; };
  if (quit_all) *quit_all = false;
  uint32_t last = SDL_GetTicks();
  bool first_frame = true;

  if (end_flag.load()) {
    for (Layer& layer : layers) layer.quit = true;
    if (quit_all) *quit_all = true;
  }
  pop_quit_layers(own);
  while (!own_gone()) {
    // Once the process is to end, the frame's work (the loader's steps among
    // it) is not begun: the end is taken at once.
    if (!end_flag.load()) run_frame_hooks();
    take_end_request(quit_all);
    pop_quit_layers(own);
    if (own_gone()) return;

    // A paced screen's wait is time between frames, not compute.
    top_screen()->pace_frame();
    uint32_t diff = SDL_GetTicks() - last;
    while (diff < min_frame_ms) {
      SDL_Delay(min_frame_ms - diff);
      diff = SDL_GetTicks() - last;
    }
    last += diff;
    const uint32_t elapsed = std::min(diff, max_step_ms);
    const uint32_t compute_start = SDL_GetTicks();

    // Once this run's layer has gone, pending events stay in the queue for
    // the run below.
    SDL_Event event;
    while (!own_gone() && SDL_PollEvent(&event)) {
      handle_one_event(event, quit_all);
      pop_quit_layers(own);
    }

    if (own_gone()) return;
    top_screen()->update(static_cast<float>(elapsed) / 1000.0f);
    pop_quit_layers(own);
    if (own_gone()) return;
    top_screen()->draw();

    for (size_t i = 0; i < swap_hooks().size(); ++i) {
      const SwapHook hook = swap_hooks()[i];
      hook.fn(hook.arg);
    }
    if (trace::on()) trace_before_swap();
    SDL_GL_SwapWindow(Graphics::window);
    if (trace::on()) trace_after_swap(top_screen(), first_frame);
    first_frame = false;
    record_compute_time(SDL_GetTicks() - compute_start);
    pop_quit_layers(own);
  }
}

void quit(Screen* screen) {
  for (auto i = layers.rbegin(); i != layers.rend(); ++i) {
    if (i->quit) continue;
    if (i->screen != screen) {
      log_error() << "trying to quit the wrong screen." << std::endl;
      return;
    }
    i->quit = true;
    return;
  }
  log_error() << "trying to quit, and all layers already quit." << std::endl;
}

void pop_quit_layers(size_t keep) {
  while (layers.size() > keep && layers.back().quit) layers.pop_back();
}

void add_event_hook(EventHookFn fn, void* arg) { event_hooks().push_back(EventHook{fn, arg}); }

void add_swap_hook(SwapHookFn fn, void* arg) { swap_hooks().push_back(SwapHook{fn, arg}); }

void remove_swap_hook(SwapHookFn fn, void* arg) {
  std::vector<SwapHook>& hooks = swap_hooks();
  for (auto i = hooks.begin(); i != hooks.end(); ++i) {
    if (i->fn == fn && i->arg == arg) {
      hooks.erase(i);
      return;
    }
  }
}

void remove_event_hook(EventHookFn fn, void* arg) {
  std::vector<EventHook>& hooks = event_hooks();
  for (auto i = hooks.begin(); i != hooks.end(); ++i) {
    if (i->fn == fn && i->arg == arg) {
      hooks.erase(i);
      return;
    }
  }
}

}  // namespace Basis
