#pragma once
// The program's one window and its OpenGL context, the window size every
// screen lays itself out by, work that waits for a context, and OpenGL
// error reports. Main thread only.
#include <SDL.h>

#include <string>

namespace Graphics {

enum : unsigned {
  GRAPHICS_ACCUM = 1,         // accumulation buffer, 16 bits per colour channel
  GRAPHICS_STENCIL = 2,       // 8-bit stencil buffer
  GRAPHICS_VSYNC = 4,         // swap interval 1
  GRAPHICS_AA_4 = 8,          // multisampled window, 4 samples
  GRAPHICS_AA_8 = 16,         // multisampled window, 8 samples
  GRAPHICS_AA_16 = 32,        // multisampled window, 16 samples
  GRAPHICS_ACCEPT_SIZE = 64,  // keep a window granted at another size than asked
};

// Requested window size and mode; start-up writes them before init, and init
// replaces the size with the one granted.
extern int screen_x;
extern int screen_y;
inline double screen_aspect() { return double(screen_x) / double(screen_y); }
extern bool fullscreen;

extern SDL_Window* window;
extern SDL_GLContext context;

// Starts SDL's video subsystem and opens the window with its context, then
// runs the on-init list. A failed call leaves nothing behind, so it may be
// tried again with other settings.
bool init(unsigned flags);
// Undoes init; does nothing when init did not start the video subsystem.
void deinit();
// A context exists.
bool initialized();

// Queues work that needs a context; it runs once, inside the next successful
// init. Only while no context exists.
void on_init(void (*callback)(void*), void* arg);

// Reports every pending OpenGL error, labelled with where.
void gl_errors(const std::string& where);

}  // namespace Graphics

// Sprites with a baked texture draw it when true, their meshes when false;
// toggled with F5.
extern bool draw_baked_sprites;
