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

ORMIK_GL_DEFINE_EXTENSION(GL_ARB_fragment_shader)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_framebuffer_object)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_multitexture)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_shader_objects)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_shading_language_100)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_texture_float)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_texture_non_power_of_two)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_vertex_buffer_object)
ORMIK_GL_DEFINE_EXTENSION(GL_ARB_vertex_shader)
ORMIK_GL_DEFINE_EXTENSION(GL_EXT_blend_func_separate)
