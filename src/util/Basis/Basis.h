#pragma once
// The screen stack and the main loop. Running a screen pushes it as the new
// top layer and loops frame by frame (frame hooks, events, update, draw,
// buffer swap) until its layer has quit; a screen may run another from its
// update or event handling, which nests the loop. Before a frame the top
// screen may pace itself (Screen::pace_frame). Main thread only.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/frame_hooks.h"
#include "util/Basis/Screen.h"

namespace Basis {

// One entry of the screen stack.
struct Layer {
  Screen* screen;  // not owned, never null
  bool quit;
};

// The screen stack, bottom first.
extern std::vector<Layer> layers;

// Runs screen as a new top layer until that layer is gone. quit_all may be
// null; it is set to false on entry and to true when a window close or
// Alt+Escape during this run quit every layer. The caller owns the screen.
void run(Screen* screen, bool* quit_all);

// The process is to end (a signal asked for it). The run on top takes it as
// a window close at the start of its next frame, before the frame hooks;
// every run still on the stack, and every run started from then on, ends at
// once, reporting a quit-all. Safe in a signal handler.
void request_end();
bool end_requested();

// The stop check of a wait outside any run (a named file's writer awaited):
// true once the process is to end. A window close meanwhile is taken as an
// end request; the window's events are pumped for it, and no other event is
// taken from the queue.
bool end_or_close_requested();

// Marks screen's layer quit: it must be the topmost layer not yet marked.
// Anything else is reported and changes nothing.
void quit(Screen* screen);

// While more than keep layers remain and the top one is marked, removes it.
void pop_quit_layers(size_t keep);

// Per-frame work, run at the start of every frame in registration order.
using ::add_frame_hook;
using ::remove_frame_hook;

// Program-wide input handling: every event is offered to the event hooks in
// order before the top screen sees it; a hook that returns true consumes it.
using EventHookFn = bool (*)(const SDL_Event& event, void* arg);
void add_event_hook(EventHookFn fn, void* arg);
void remove_event_hook(EventHookFn fn, void* arg);

// Work that needs the finished picture of a frame (a screenshot): called in
// registration order after the top screen's draw, just before the swap.
using SwapHookFn = void (*)(void* arg);
void add_swap_hook(SwapHookFn fn, void* arg);
void remove_swap_hook(SwapHookFn fn, void* arg);

// Frame pacing.
extern uint32_t min_frame_ms;    // shortest time between frame starts (10)
extern uint32_t max_step_ms;     // largest elapsed time handed to update (66)
extern double frame_compute_ms;  // mean compute time of the last (up to 10) frames

}  // namespace Basis
