#include "util/Graphics/GLExtensions.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "util/Graphics/Graphics.h"

namespace GLExtensions {

void* (*get_proc_address)(const char* name) = SDL_GL_GetProcAddress;

bool fetch(void** slot, const char* name) {
  *slot = get_proc_address(name);
  return *slot != nullptr;
}

// Written straight to standard error: a failed required load ends the
// program at once.
void required_failed(const char* ext) {
  std::fprintf(stderr, "Loading required extension %s fails.\n", ext);
  std::fflush(stderr);
  std::exit(1);
}

void optional_failed(const char* ext) {
  std::fprintf(stderr, "Loading (optional) extension %s fails.\n", ext);
  std::fflush(stderr);
}

}  // namespace GLExtensions

ORMIK_GL_EXTENSIONS(ORMIK_GL_DEFINE_EXTENSION)
