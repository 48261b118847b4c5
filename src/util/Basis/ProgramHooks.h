#pragma once
// The program-wide hooks that main registers with the main loop: input
// handling that no screen ever overrides, screenshots and the frame-rate
// report.
#include <SDL.h>

// Event hooks (true consumes the event).
// Swallows key repeats: screens see one key-down and one key-up per press.
bool filter_key_repeat(const SDL_Event& event, void* arg);
// F12 asks for a screenshot of the next finished frame.
bool take_screenshot(const SDL_Event& event, void* arg);
// F5 flips draw_baked_sprites, except while the top screen is
// f5_passes_to (the level editor, whose gem test panel takes F5).
bool toggle_baked_sprites(const SDL_Event& event, void* arg);
namespace Basis {
class Screen;
}
extern const Basis::Screen* f5_passes_to;

// Swap hook: writes the screenshot asked for, from the finished frame in the
// back buffer, as "%USER%/screenshots/ormikNNNN.png" (the first free number).
void save_pending_screenshot(void* arg);

// Frame hook: about once a second, logs the mean compute time per frame when
// debug.report-fps is set.
void report_fps(void* arg);
