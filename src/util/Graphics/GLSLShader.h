#pragma once
// GLSL shader objects and the programs linked from them, compiled through
// the ARB shader-object interface and kept in the graphics cache under keys
// that hold their whole source text, so each is built once per run. Users
// work with a program's GL handle themselves (uniforms, use, drawing).
// Main thread only, with the context current.
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>
#include <vector>

#include "util/Graphics/Cache.h"

namespace Graphics {

class CachedShaderObject;
class CachedProgramObject;
using ShaderObjectRef = CacheRef<CachedShaderObject>;
using ProgramObjectRef = CacheRef<CachedProgramObject>;

// One compiled shader of one stage.
class CachedShaderObject : public CachableItem {
 public:
  // Compiles at once; loaded tells whether that worked.
  CachedShaderObject(const std::vector<std::string>& sources, GLenum type);
  ~CachedShaderObject() override;
  CachedShaderObject(const CachedShaderObject&) = delete;
  CachedShaderObject& operator=(const CachedShaderObject&) = delete;

  void reload() override;

  std::vector<std::string> sources;  // handed to GL in this order
  GLenum type;                       // GL_VERTEX_SHADER_ARB or GL_FRAGMENT_SHADER_ARB
  GLhandleARB handle = 0;
};

// One linked program; holds its shader objects.
class CachedProgramObject : public CachableItem {
 public:
  // Attaches and links at once; loaded tells whether that worked.
  explicit CachedProgramObject(const std::vector<ShaderObjectRef>& objects);
  ~CachedProgramObject() override;
  CachedProgramObject(const CachedProgramObject&) = delete;
  CachedProgramObject& operator=(const CachedProgramObject&) = delete;

  void reload() override;

  std::vector<ShaderObjectRef> objects;
  GLhandleARB handle = 0;
};

// A program from a vertex and a fragment text; either may be empty (that
// stage is left out; both empty gives an empty handle). With version 1 each
// text is preceded by "#version 120\n". A vertex text that fails stops the
// fragment text from being compiled.
ProgramObjectRef get_program(const std::string& vertex_source, const std::string& fragment_source,
                             int version);
// A program from shader objects that the cache holds, attached in order.
ProgramObjectRef get_program_object(const std::vector<ShaderObjectRef>& objects);
ProgramObjectRef get_program_object(const ShaderObjectRef& object);
ProgramObjectRef get_program_object(const ShaderObjectRef& first, const ShaderObjectRef& second);
// A shader from the prefixes (each followed by a newline), then the lines of
// the file when filename is not empty (a plain path, relative to the current
// directory).
ShaderObjectRef get_shader_object(const std::vector<std::string>& prefixes,
                                  const std::string& filename, GLenum type);
ShaderObjectRef get_shader_object(const std::string& source, GLenum type);
ShaderObjectRef get_shader_object_from_file(const std::string& filename, GLenum type);

// Every getter returns an empty handle on failure, already reported on the
// error stream; a failure is not remembered, so the next request tries again.

namespace detail {
// Whether a compile or link log is worth showing: not the driver's "No
// errors.\n" and not only blanks. Exposed for tests.
bool log_has_content(const std::string& log);
}  // namespace detail

}  // namespace Graphics
