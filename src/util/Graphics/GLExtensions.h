#pragma once
// OpenGL entry points beyond what the GL library exports, fetched by name
// through SDL once a context exists.
//
// Each extension has a namespace GL_<ext>_NAMESPACE holding `loaded`, one
// function pointer per entry point (named like the entry point) and:
//   require()  the program cannot run without it: a failed load ends the
//              program with "Loading required extension <ext> fails."
//   request()  optional: a failed load writes "Loading (optional) extension
//              <ext> fails." and goes on; check have() before calling.
//   have()     whether the last load found every entry point.
// Declarations made before the context exists wait on Graphics::on_init;
// later ones load at once. Presence is decided only by fetching the entry
// points, never by the driver's extension string, so an extension without
// entry points counts as present once declared.
//
// The table: per extension, a list macro GL_<ext>_ENTRIES(F) naming each
// entry point with its pointer type, in byte order of the pointer type's
// name (the order they are fetched in). Adding an extension is one list and
// one ORMIK_GL_DECLARE_EXTENSION line here and one ORMIK_GL_DEFINE_EXTENSION
// line in GLExtensions.cpp.
#include <GL/gl.h>
#include <GL/glext.h>

#include "util/Graphics/Graphics.h"

// Extensions only ever named with ## or #, so the GL_<ext> macros of the GL
// headers are never expanded in their place.
#define ORMIK_GL_DECLARE_POINTER(type, name) extern type name;
#define ORMIK_GL_DECLARE_EXTENSION(ext)                  \
  namespace ext##_NAMESPACE {                            \
    extern bool loaded;                                  \
    ext##_ENTRIES(ORMIK_GL_DECLARE_POINTER) void load(); \
    void require();                                      \
    void request();                                      \
    bool have();                                         \
  }

// clang-format off
#define GL_ARB_fragment_shader_ENTRIES(F)

#define GL_ARB_framebuffer_object_ENTRIES(F) \
  F(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  F(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
  F(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
  F(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
  F(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
  F(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
  F(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
  F(PFNGLFRAMEBUFFERTEXTURE1DPROC, glFramebufferTexture1D) \
  F(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
  F(PFNGLFRAMEBUFFERTEXTURE3DPROC, glFramebufferTexture3D) \
  F(PFNGLFRAMEBUFFERTEXTURELAYERPROC, glFramebufferTextureLayer) \
  F(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap) \
  F(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
  F(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) \
  F(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv) \
  F(PFNGLGETRENDERBUFFERPARAMETERIVPROC, glGetRenderbufferParameteriv) \
  F(PFNGLISFRAMEBUFFERPROC, glIsFramebuffer) \
  F(PFNGLISRENDERBUFFERPROC, glIsRenderbuffer) \
  F(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
  F(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)

#define GL_ARB_multitexture_ENTRIES(F) \
  F(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB) \
  F(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB) \
  F(PFNGLMULTITEXCOORD1DARBPROC, glMultiTexCoord1dARB) \
  F(PFNGLMULTITEXCOORD1DVARBPROC, glMultiTexCoord1dvARB) \
  F(PFNGLMULTITEXCOORD1FARBPROC, glMultiTexCoord1fARB) \
  F(PFNGLMULTITEXCOORD1FVARBPROC, glMultiTexCoord1fvARB) \
  F(PFNGLMULTITEXCOORD1IARBPROC, glMultiTexCoord1iARB) \
  F(PFNGLMULTITEXCOORD1IVARBPROC, glMultiTexCoord1ivARB) \
  F(PFNGLMULTITEXCOORD1SARBPROC, glMultiTexCoord1sARB) \
  F(PFNGLMULTITEXCOORD1SVARBPROC, glMultiTexCoord1svARB) \
  F(PFNGLMULTITEXCOORD2DARBPROC, glMultiTexCoord2dARB) \
  F(PFNGLMULTITEXCOORD2DVARBPROC, glMultiTexCoord2dvARB) \
  F(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB) \
  F(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB) \
  F(PFNGLMULTITEXCOORD2IARBPROC, glMultiTexCoord2iARB) \
  F(PFNGLMULTITEXCOORD2IVARBPROC, glMultiTexCoord2ivARB) \
  F(PFNGLMULTITEXCOORD2SARBPROC, glMultiTexCoord2sARB) \
  F(PFNGLMULTITEXCOORD2SVARBPROC, glMultiTexCoord2svARB) \
  F(PFNGLMULTITEXCOORD3DARBPROC, glMultiTexCoord3dARB) \
  F(PFNGLMULTITEXCOORD3DVARBPROC, glMultiTexCoord3dvARB) \
  F(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB) \
  F(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB) \
  F(PFNGLMULTITEXCOORD3IARBPROC, glMultiTexCoord3iARB) \
  F(PFNGLMULTITEXCOORD3IVARBPROC, glMultiTexCoord3ivARB) \
  F(PFNGLMULTITEXCOORD3SARBPROC, glMultiTexCoord3sARB) \
  F(PFNGLMULTITEXCOORD3SVARBPROC, glMultiTexCoord3svARB) \
  F(PFNGLMULTITEXCOORD4DARBPROC, glMultiTexCoord4dARB) \
  F(PFNGLMULTITEXCOORD4DVARBPROC, glMultiTexCoord4dvARB) \
  F(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4fARB) \
  F(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fvARB) \
  F(PFNGLMULTITEXCOORD4IARBPROC, glMultiTexCoord4iARB) \
  F(PFNGLMULTITEXCOORD4IVARBPROC, glMultiTexCoord4ivARB) \
  F(PFNGLMULTITEXCOORD4SARBPROC, glMultiTexCoord4sARB) \
  F(PFNGLMULTITEXCOORD4SVARBPROC, glMultiTexCoord4svARB)

#define GL_ARB_shader_objects_ENTRIES(F) \
  F(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB) \
  F(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB) \
  F(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB) \
  F(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB) \
  F(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB) \
  F(PFNGLDETACHOBJECTARBPROC, glDetachObjectARB) \
  F(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB) \
  F(PFNGLGETATTACHEDOBJECTSARBPROC, glGetAttachedObjectsARB) \
  F(PFNGLGETHANDLEARBPROC, glGetHandleARB) \
  F(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB) \
  F(PFNGLGETOBJECTPARAMETERFVARBPROC, glGetObjectParameterfvARB) \
  F(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB) \
  F(PFNGLGETSHADERSOURCEARBPROC, glGetShaderSourceARB) \
  F(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB) \
  F(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB) \
  F(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB) \
  F(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB) \
  F(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB) \
  F(PFNGLUNIFORM1FARBPROC, glUniform1fARB) \
  F(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB) \
  F(PFNGLUNIFORM1IARBPROC, glUniform1iARB) \
  F(PFNGLUNIFORM1IVARBPROC, glUniform1ivARB) \
  F(PFNGLUNIFORM2FARBPROC, glUniform2fARB) \
  F(PFNGLUNIFORM2FVARBPROC, glUniform2fvARB) \
  F(PFNGLUNIFORM2IARBPROC, glUniform2iARB) \
  F(PFNGLUNIFORM2IVARBPROC, glUniform2ivARB) \
  F(PFNGLUNIFORM3FARBPROC, glUniform3fARB) \
  F(PFNGLUNIFORM3FVARBPROC, glUniform3fvARB) \
  F(PFNGLUNIFORM3IARBPROC, glUniform3iARB) \
  F(PFNGLUNIFORM3IVARBPROC, glUniform3ivARB) \
  F(PFNGLUNIFORM4FARBPROC, glUniform4fARB) \
  F(PFNGLUNIFORM4FVARBPROC, glUniform4fvARB) \
  F(PFNGLUNIFORM4IARBPROC, glUniform4iARB) \
  F(PFNGLUNIFORM4IVARBPROC, glUniform4ivARB) \
  F(PFNGLUNIFORMMATRIX2FVARBPROC, glUniformMatrix2fvARB) \
  F(PFNGLUNIFORMMATRIX3FVARBPROC, glUniformMatrix3fvARB) \
  F(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB) \
  F(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB) \
  F(PFNGLVALIDATEPROGRAMARBPROC, glValidateProgramARB)

#define GL_ARB_shading_language_100_ENTRIES(F)

#define GL_ARB_texture_float_ENTRIES(F)

#define GL_ARB_texture_non_power_of_two_ENTRIES(F)

#define GL_ARB_vertex_buffer_object_ENTRIES(F) \
  F(PFNGLBINDBUFFERARBPROC, glBindBufferARB) \
  F(PFNGLBUFFERDATAARBPROC, glBufferDataARB) \
  F(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB) \
  F(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB) \
  F(PFNGLGENBUFFERSARBPROC, glGenBuffersARB) \
  F(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB) \
  F(PFNGLGETBUFFERPOINTERVARBPROC, glGetBufferPointervARB) \
  F(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB) \
  F(PFNGLISBUFFERARBPROC, glIsBufferARB) \
  F(PFNGLMAPBUFFERARBPROC, glMapBufferARB) \
  F(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)

#define GL_ARB_vertex_shader_ENTRIES(F) \
  F(PFNGLBINDATTRIBLOCATIONARBPROC, glBindAttribLocationARB) \
  F(PFNGLGETACTIVEATTRIBARBPROC, glGetActiveAttribARB) \
  F(PFNGLGETATTRIBLOCATIONARBPROC, glGetAttribLocationARB)

#define GL_EXT_blend_func_separate_ENTRIES(F) \
  F(PFNGLBLENDFUNCSEPARATEEXTPROC, glBlendFuncSeparateEXT)
// clang-format on

ORMIK_GL_DECLARE_EXTENSION(GL_ARB_fragment_shader)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_framebuffer_object)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_multitexture)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_shader_objects)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_shading_language_100)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_texture_float)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_texture_non_power_of_two)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_vertex_buffer_object)
ORMIK_GL_DECLARE_EXTENSION(GL_ARB_vertex_shader)
ORMIK_GL_DECLARE_EXTENSION(GL_EXT_blend_func_separate)

namespace GLExtensions {
// The lookup behind every load (SDL_GL_GetProcAddress); replaceable so that
// a driver without an entry point can be shown.
extern void* (*get_proc_address)(const char* name);
// Stores the lookup's address for name in slot (null included); true when found.
bool fetch(void** slot, const char* name);
template <typename F>
bool fetch(F& slot, const char* name) {
  void* p = nullptr;
  const bool found = fetch(&p, name);
  slot = reinterpret_cast<F>(p);
  return found;
}
// The end of a failed required load.
[[noreturn]] void required_failed(const char* ext);
void optional_failed(const char* ext);
}  // namespace GLExtensions

// The definitions behind ORMIK_GL_DECLARE_EXTENSION, for exactly one unit.
#define ORMIK_GL_DEFINE_POINTER(type, name) type name = nullptr;
#define ORMIK_GL_FETCH(type, name)         \
  if (!GLExtensions::fetch(name, #name)) { \
    loaded = false;                        \
    return;                                \
  }
#define ORMIK_GL_DEFINE_EXTENSION(ext)                   \
  namespace ext##_NAMESPACE {                            \
    bool loaded = false;                                 \
    ext##_ENTRIES(ORMIK_GL_DEFINE_POINTER) void load() { \
      ext##_ENTRIES(ORMIK_GL_FETCH) loaded = true;       \
    }                                                    \
    namespace {                                          \
    void assert_load(void*) {                            \
      load();                                            \
      if (!loaded) GLExtensions::required_failed(#ext);  \
    }                                                    \
    void warn_load(void*) {                              \
      load();                                            \
      if (!loaded) GLExtensions::optional_failed(#ext);  \
    }                                                    \
    }                                                    \
    void require() {                                     \
      if (Graphics::initialized()) {                     \
        assert_load(nullptr);                            \
      } else {                                           \
        Graphics::on_init(assert_load, nullptr);         \
      }                                                  \
    }                                                    \
    void request() {                                     \
      if (Graphics::initialized()) {                     \
        warn_load(nullptr);                              \
      } else {                                           \
        Graphics::on_init(warn_load, nullptr);           \
      }                                                  \
    }                                                    \
    bool have() { return loaded; }                       \
  }
