#include "util/Graphics/Graphics.h"

#include <GL/gl.h>

#include <list>
#include <utility>

#include "core/assert.h"
#include "core/log.h"

namespace Graphics {

int screen_x = 800;
int screen_y = 600;
bool fullscreen = false;
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;

namespace {

bool video_started = false;
bool context_made = false;

// Window managers may keep granting another size; after this many windows
// made again the granted size is taken as it is.
constexpr int kMaxWindowRemakes = 3;

// A display server that has just seen a connection close may refuse the next
// one for a moment: with a display named, the start is tried a few times.
constexpr int kVideoTries = 5;
constexpr Uint32 kVideoRetryMs = 10;

bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Starts SDL's video subsystem on a real display. Without one SDL falls back
// to drivers that draw nowhere; a window there is no window, unless such a
// driver was asked for by name.
bool start_video() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const int tries = display_named() ? kVideoTries : 1;
  for (int attempt = 1;; ++attempt) {
    const bool last = attempt >= tries;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (last) {
        log_error() << "Could not init video: " << SDL_GetError() << std::endl;
        return false;
      }
    } else {
      const char* driver = SDL_GetCurrentVideoDriver();
      const bool nowhere =
          driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
      if (!nowhere || (asked && *asked)) return true;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (last) {
        log_error() << "Could not init video: no display available." << std::endl;
        return false;
      }
    }
    SDL_Delay(kVideoRetryMs);
  }
}

using OnInitList = std::list<std::pair<void (*)(void*), void*>>;

// Made on first use: static initialisers of other units queue work here
// before this unit's own statics may exist.
OnInitList& on_init_list() {
  static OnInitList* list = new OnInitList();
  return *list;
}

void set_attributes(unsigned flags) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  if (flags & GRAPHICS_ACCUM) {
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 16);
  }
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (flags & GRAPHICS_STENCIL) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const bool aa = flags & (GRAPHICS_AA_16 | GRAPHICS_AA_8 | GRAPHICS_AA_4);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, aa ? 1 : 0);
  int samples = 0;
  if (flags & GRAPHICS_AA_16) {
    samples = 16;
  } else if (flags & GRAPHICS_AA_8) {
    samples = 8;
  } else if (flags & GRAPHICS_AA_4) {
    samples = 4;
  }
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// Makes the window, re-making it at the granted size when it differs from
// the asked one (a bounded number of times). False when no window is made.
bool make_window(unsigned flags) {
  Uint32 window_flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (fullscreen) window_flags |= SDL_WINDOW_FULLSCREEN;
  for (int remakes = 0;; ++remakes) {
    window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, screen_x,
                              screen_y, window_flags);
    if (!window) {
      log_error() << "Could not create video surface: " << SDL_GetError() << std::endl;
      return false;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w == screen_x && h == screen_y) return true;
    log_error() << "Asked for a screen of size " << screen_x << "x" << screen_y
                << "; got one of size " << w << "x" << h << "." << std::endl;
    if (flags & GRAPHICS_ACCEPT_SIZE) return true;
    screen_x = w;
    screen_y = h;
    if (remakes == kMaxWindowRemakes) return true;
    SDL_DestroyWindow(window);
    window = nullptr;
  }
}

const char* gl_error_name(GLenum code) {
  switch (code) {
    case 1280:
      return "INVALID_ENUM";
    case 1281:
      return "INVALID_VALUE";
    case 1282:
      return "INVALID_OPERATION";
    case 1283:
      return "STACK_OVERFLOW";
    case 1284:
      return "STACK_UNDERFLOW";
    case 1285:
      return "OUT_OF_MEMORY";
    case 1286:
      return "INVALID_FRAMEBUFFER_OPERATION";
    default:
      return "(unknown)";
  }
}

}  // namespace

bool init(unsigned flags) {
  if (!start_video()) return false;
  video_started = true;
  set_attributes(flags);
  if (make_window(flags)) {
    context = SDL_GL_CreateContext(window);
    if (!context) {
      log_error() << "Could not create opengl context: " << SDL_GetError() << std::endl;
    } else {
      if ((flags & GRAPHICS_VSYNC) && SDL_GL_SetSwapInterval(1) != 0) {
        log_error() << "Error setting up VSYNC " << SDL_GetError()
                    << "; will continue, but there may be tearing." << std::endl;
      }
      context_made = true;
    }
  }
  if (!context_made) {
    deinit();
    return false;
  }
  OnInitList& list = on_init_list();
  while (!list.empty()) {
    auto [callback, arg] = list.front();
    list.pop_front();
    callback(arg);
  }
  return true;
}

void deinit() {
  if (!video_started) return;
  if (context) {
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  if (window) {
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started = false;
  context_made = false;
}

bool initialized() { return context_made; }

void on_init(void (*callback)(void*), void* arg) {
  ASSERT(!initialized());
  on_init_list().emplace_back(callback, arg);
}

void gl_errors(const std::string& where) {
  if (!context_made) return;  // with no context the error query means nothing
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
    log_error() << "(in " << where << ") OpenGL error #" << code << ": " << gl_error_name(code)
                << std::endl;
  }
}

}  // namespace Graphics

bool draw_baked_sprites = true;
