#pragma once
// Small helpers shared by the drawing units of world rendering: programs
// from the graphics cache that must exist, uniforms set by name, and
// matrices multiplied onto the modelview. Main thread only.
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/assert.h"
#include "core/matrix.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/GLSLShader.h"

namespace render_gl {

namespace so = GL_ARB_shader_objects_NAMESPACE;

inline GLhandleARB handle(const Graphics::ProgramObjectRef& p) { return p.ref ? p.ref->handle : 0; }
inline void use(const Graphics::ProgramObjectRef& p) { so::glUseProgramObjectARB(handle(p)); }
inline void use_none() { so::glUseProgramObjectARB(0); }
inline GLint loc(const Graphics::ProgramObjectRef& p, const char* name) {
  return so::glGetUniformLocationARB(handle(p), name);
}
inline void set1i(const Graphics::ProgramObjectRef& p, const char* n, int v) {
  so::glUniform1iARB(loc(p, n), v);
}
inline void set1f(const Graphics::ProgramObjectRef& p, const char* n, float v) {
  so::glUniform1fARB(loc(p, n), v);
}
inline void set2f(const Graphics::ProgramObjectRef& p, const char* n, float a, float b) {
  so::glUniform2fARB(loc(p, n), a, b);
}
inline void set3f(const Graphics::ProgramObjectRef& p, const char* n, float a, float b, float c) {
  so::glUniform3fARB(loc(p, n), a, b, c);
}
inline void set4f(const Graphics::ProgramObjectRef& p, const char* n, float a, float b, float c,
                  float d) {
  so::glUniform4fARB(loc(p, n), a, b, c, d);
}
inline void set_mat4(const Graphics::ProgramObjectRef& p, const char* n, const float* m) {
  so::glUniformMatrix4fvARB(loc(p, n), 1, GL_FALSE, m);
}

// Multiplies the current matrix by a 2-D affine transform.
template <typename T>
void mult_affine(const Matrix<T, 2, 3>& t) {
  const GLfloat m[16] = {float(t.m[0][0]), float(t.m[1][0]), 0, 0, float(t.m[0][1]),
                         float(t.m[1][1]), 0, 0, 0, 0, 1, 0, float(t.m[0][2]), float(t.m[1][2]),
                         0, 1};
  glMultMatrixf(m);
}

}  // namespace render_gl

// Sets the paper shaders' cam_x, cam_y, cam_at and (when the program has it)
// light_dir from the current modelview matrix; the program must be in use.
void paper_cam(Graphics::ProgramObjectRef prog);
