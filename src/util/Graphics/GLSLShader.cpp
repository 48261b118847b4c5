/*
 * Compiles GLSL shader objects and links program objects through the ARB shader-object entry
 * points, keeping each success in the shared cache under a text key so a repeated request returns
 * the cached item. Shader requests build their key from the type, prefixes and file name, then
 * compile the prefixes and file lines as one source list. Program requests key on the cache keys
 * of their shaders, so those shaders must already be cached. Construction runs reload(). A failure
 * is logged, the object is deleted rather than cached, and an empty reference is returned.
 */
#include "util/Graphics/GLSLShader.h"

#include <cctype>
#include <memory>

#include "core/assert.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "core/trace.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"

namespace Graphics {

namespace {

namespace SO = GL_ARB_shader_objects_NAMESPACE;

// Evaluated during static initialization: each require() either loads at once or waits on
// Graphics::on_init, and a missing entry point ends the program.
const bool shader_extensions_required = [] {
  GL_ARB_shading_language_100_NAMESPACE::require();
  GL_ARB_shader_objects_NAMESPACE::require();
  GL_ARB_fragment_shader_NAMESPACE::require();
  GL_ARB_vertex_shader_NAMESPACE::require();
  return true;
}();

// The info log of a shader or program object.
std::string shader_log(GLhandleARB object) {
  GLint len = 0;
  SO::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &len);
  // No log (length 0 or less) gives an empty string without asking for the text.
  if (len <= 0) return std::string();
  // One extra zeroed byte keeps the text terminated even if the driver fills all len characters;
  // the string stops at the first null.
  std::vector<GLcharARB> buffer(size_t(len) + 1, 0);
  GLsizei written = 0;
  SO::glGetInfoLogARB(object, len, &written, buffer.data());
  ASSERT(written <= len);
  return std::string(buffer.data());
}

// Example: prefixes {"a","b"}, file "f.glsl" give "shader:<type as decimal>+a+b/f.glsl". A
// single-source request has an empty file name, so its whole source becomes part of the key.
std::string shader_key(const std::vector<std::string>& prefixes, const std::string& filename,
                       GLenum type) {
  std::string key = "shader:" + std::to_string(unsigned(type));
  for (const std::string& prefix : prefixes) key += "+" + prefix;
  key += "/" + filename;
  return key;
}

}  // namespace

namespace detail {

// "No errors.\n" counts as empty, and so does any log with no printable non-space character, such
// as "\n \n".
bool log_has_content(const std::string& log) {
  if (log == "No errors.\n") return false;
  for (char ch : log) {
    if (std::isgraph(static_cast<unsigned char>(ch))) return true;
  }
  return false;
}

}  // namespace detail

CachedShaderObject::CachedShaderObject(const std::vector<std::string>& sources_, GLenum type_)
    : CachableItem(SHADEROBJECT_ID), sources(sources_), type(type_) {
  // Cleared first because reload() sets it only on full success.
  loaded = false;
  reload();
}

// A failed object's GL name goes too, so retried requests leave nothing behind.
CachedShaderObject::~CachedShaderObject() {
  if (handle != 0) {
    SO::glDeleteObjectARB(handle);
    gl_errors("~CachedShaderObject()");
  }
}

void CachedShaderObject::reload() {
  trace::Span span("shader compile");
  // The sources are handed over as separate strings with explicit lengths, so GL joins them in
  // order and needs no terminators.
  handle = SO::glCreateShaderObjectARB(type);
  std::vector<const GLcharARB*> pointers;
  std::vector<GLint> lengths;
  for (const std::string& source : sources) {
    pointers.push_back(source.data());
    lengths.push_back(GLint(source.size()));
  }
  SO::glShaderSourceARB(handle, GLsizei(sources.size()), pointers.data(), lengths.data());
  gl_errors("CachedShaderObject::reload @ ShaderSourceARB");
  SO::glCompileShaderARB(handle);
  gl_errors("CachedShaderObject::reload @ CompileShaderARB");

  GLint status = 0;
  SO::glGetObjectParameterivARB(handle, GL_OBJECT_COMPILE_STATUS_ARB, &status);
  const std::string log = shader_log(handle);
  // On a failed compile the handle stays set and loaded stays false; the destructor still deletes
  // it.
  if (status == 0) {
    log_error() << "CachedShaderObject::reload: Problem compiling shader:" << std::endl;
    log_error() << log << std::flush;
    return;
  }
  // Warnings come with the full source, since line numbers in the log refer to the joined sources.
  if (detail::log_has_content(log)) {
    log_error() << "Warnings while compiling shader:" << std::endl;
    log_error() << log << std::flush;
    log_error() << "Shader source:" << std::endl;
    for (const std::string& source : sources) log_error() << source;
    log_error() << std::endl;
  }
  loaded = true;
  gl_errors("CachedShaderObject::reload");
}

CachedProgramObject::CachedProgramObject(const std::vector<ShaderObjectRef>& objects_)
    : CachableItem(PROGRAMOBJECT_ID), objects(objects_) {
  loaded = false;
  reload();
}

CachedProgramObject::~CachedProgramObject() {
  if (handle != 0) {
    SO::glDeleteObjectARB(handle);
    gl_errors("~CachedProgramObject()");
  }
}

void CachedProgramObject::reload() {
  trace::Span span("program link");
  handle = SO::glCreateProgramObjectARB();
  for (size_t i = 0; i < objects.size(); ++i) {
    ASSERT(objects[i].ref);
    ASSERT(objects[i].ref->id == SHADEROBJECT_ID);
    CachedShaderObject* shader = objects[i].ref;
    // A shader left unloaded is recompiled here; if it still fails the program stops before
    // linking and stays unloaded, with earlier shaders already attached.
    if (!shader->loaded) shader->reload();
    if (!shader->loaded) {
      log_error() << "CachedProgramObject: Can't reload prerequisite ShaderObjects." << std::endl;
      return;
    }
    SO::glAttachObjectARB(handle, shader->handle);
  }
  gl_errors("CachedProgramObject::reload @ attaching done.");
  SO::glLinkProgramARB(handle);
  gl_errors("CachedProgramObject::reload @ after linking.");

  GLint status = 0;
  SO::glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &status);
  const std::string log = shader_log(handle);
  if (status == 0) {
    log_error() << "CachedProgramObject: Problem linking program:" << std::endl;
    log_error() << log << std::flush;
    return;
  }
  if (detail::log_has_content(log)) {
    log_error() << "Warnings linking program:" << std::endl;
    log_error() << log << std::flush;
  }
  loaded = true;
  gl_errors("ProgramShaderObject::reload");
}

ShaderObjectRef get_shader_object(const std::vector<std::string>& prefixes,
                                  const std::string& filename, GLenum type) {
  const std::string key = shader_key(prefixes, filename, type);
  // A key hit of the wrong kind answers empty rather than replacing the cached item.
  if (CachableItem* item = cache().get(key)) {
    if (item->id == SHADEROBJECT_ID) return ShaderObjectRef(static_cast<CachedShaderObject*>(item));
    log_error() << "Item with key '" << key << "' already in cache and not a shader object."
                << std::endl;
    return ShaderObjectRef();
  }
  std::unique_ptr<RegularFileIn> file;
  // An empty file name means the prefixes alone are the source.
  if (!filename.empty()) {
    file = std::make_unique<RegularFileIn>(filename);
    if (!*file) {
      log_error() << "Can't open file '" << filename << "' while loading shader." << std::endl;
      return ShaderObjectRef();
    }
  }
  std::vector<std::string> sources;
  // std::getline drops line ends, so each prefix and line gets one back; a last line without a
  // newline gains one.
  for (const std::string& prefix : prefixes) sources.push_back(prefix + "\n");
  if (file) {
    std::string line;
    while (std::getline(*file, line)) sources.push_back(line + "\n");
  }
  // Compilation happens in the constructor; a failure is not cached, so the next request with this
  // key compiles again.
  auto* shader = new CachedShaderObject(sources, type);
  if (!shader->loaded) {
    log_error() << "Shader compilation while loading:" << std::endl;
    for (const std::string& prefix : prefixes) log_error() << " " << prefix << std::endl;
    if (!filename.empty()) log_error() << " + file '" << filename << "'" << std::endl;
    delete shader;
    return ShaderObjectRef();
  }
  cache().add(key, shader);
  return ShaderObjectRef(shader);
}

ShaderObjectRef get_shader_object(const std::string& source, GLenum type) {
  return get_shader_object(std::vector<std::string>{source}, std::string(), type);
}

ShaderObjectRef get_shader_object_from_file(const std::string& filename, GLenum type) {
  return get_shader_object(std::vector<std::string>(), filename, type);
}

ProgramObjectRef get_program_object(const std::vector<ShaderObjectRef>& objects) {
  std::string key = "program:";
  for (const ShaderObjectRef& object : objects) {
    // The key is "program:" followed by each shader's cache key in order, so the same shaders in
    // another order make a separate program. A null reference or one missing from the cache fails
    // the request.
    const std::string* object_key = object.ref ? cache().find_key(object.ref) : nullptr;
    if (!object_key) {
      log_error() << "Bogus ShaderObjectRef in objects list -- not in cache!" << std::endl;
      return ProgramObjectRef();
    }
    key += *object_key;
  }
  CachableItem* item = cache().get(key);
  if (!item) {
    auto* program = new CachedProgramObject(objects);
    if (!program->loaded) {
      log_error() << "Shader linking problem." << std::endl;
      delete program;
      return ProgramObjectRef();
    }
    cache().add(key, program);
    item = program;
  }
  // Checked after lookup or creation, so only a cache hit of another kind can fail here.
  if (item->id != PROGRAMOBJECT_ID) {
    log_error() << "Item with key '" << key << "' already in cache and not a program object."
                << std::endl;
    return ProgramObjectRef();
  }
  return ProgramObjectRef(static_cast<CachedProgramObject*>(item));
}

ProgramObjectRef get_program_object(const ShaderObjectRef& object) {
  return get_program_object(std::vector<ShaderObjectRef>{object});
}

ProgramObjectRef get_program_object(const ShaderObjectRef& first, const ShaderObjectRef& second) {
  return get_program_object(std::vector<ShaderObjectRef>{first, second});
}

ProgramObjectRef get_program(const std::string& vertex_source, const std::string& fragment_source,
                             int version) {
  // Only version 1 adds "#version 120\n"; the prefix is part of each source and so of its cache
  // key. An empty source is skipped, both empty give an empty reference, and a failed vertex
  // shader returns before the fragment shader is tried.
  const std::string prefix = version == 1 ? "#version 120\n" : "";
  std::vector<ShaderObjectRef> objects;
  if (!vertex_source.empty()) {
    objects.push_back(get_shader_object(prefix + vertex_source, GL_VERTEX_SHADER_ARB));
    if (!objects.back().ref) return ProgramObjectRef();
  }
  if (!fragment_source.empty()) {
    objects.push_back(get_shader_object(prefix + fragment_source, GL_FRAGMENT_SHADER_ARB));
    if (!objects.back().ref) return ProgramObjectRef();
  }
  if (objects.empty()) return ProgramObjectRef();
  return get_program_object(objects);
}

}  // namespace Graphics
