/* Preloaded into the program by the start-up tests: the driver then refuses
 * (as unsupported) every complete multisampled framebuffer whose colour has
 * an alpha channel (ORMIK_FAIL_FB=alpha) or has none (ORMIK_FAIL_FB=opaque).
 * It stands between the program and SDL's lookup of OpenGL entry points. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

typedef void* (*Lookup)(const char*);

static PFNGLCHECKFRAMEBUFFERSTATUSPROC real_status;
static PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC real_attachment;

static GLenum refusing_status(GLenum target) {
  const GLenum status = real_status(target);
  const char* which = getenv("ORMIK_FAIL_FB");
  if (status != GL_FRAMEBUFFER_COMPLETE || !which || !real_attachment) return status;
  GLint samples = 0, alpha = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  real_attachment(target, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
  if (samples > 0 && (alpha > 0) == (strcmp(which, "alpha") == 0))
    return GL_FRAMEBUFFER_UNSUPPORTED;
  return status;
}

void* SDL_GL_GetProcAddress(const char* name) {
  const Lookup lookup = (Lookup)dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
  void* found = lookup(name);
  if (strcmp(name, "glGetFramebufferAttachmentParameteriv") == 0)
    real_attachment = (PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC)found;
  if (strcmp(name, "glCheckFramebufferStatus") == 0 && found) {
    real_status = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)found;
    return (void*)refusing_status;
  }
  return found;
}
