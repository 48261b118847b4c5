/*
 * Creates, fills and deletes one owned 2-D texture, and scopes a texture binding. Each set clears
 * the old texture, generates a name, makes unit 0 active and binds the new texture there through
 * ScopedTextureBinding. When that scope ends, unit 0's previous texture is put back, and then the
 * saved active unit is restored. The fill overload fills a zeroed buffer and hands it to the data
 * overload; the level overload uploads a chain of halving sizes.
 */
#include "util/Graphics/GLTexture.h"

#include "core/assert.h"

namespace {

GLenum active_unit() {
  GLint unit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  return GLenum(unit);
}

void set_default_parameters() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Nearest minification needs no mip levels, so a texture with one level is complete. params may
  // switch to a mipmap filter after the level overload.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void upload(GLint level, const Vector2ui& size, const GLTexture::Pixels& data) {
  glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, GLsizei(size.x), GLsizei(size.y), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, data.data());
}

}  // namespace

GLTexture::GLTexture(const Vector2ui& size_, const Pixels& data, const ParamFunction& params) {
  set(size_, data, params);
}

GLTexture::GLTexture(const Vector2ui& size_, const FillFunction& fill,
                     const ParamFunction& params) {
  set(size_, fill, params);
}

GLTexture::GLTexture(const Vector2ui& size_, const LevelFunction& level,
                     const ParamFunction& params) {
  set(size_, level, params);
}

GLTexture::~GLTexture() { clear(); }

void GLTexture::set(const Vector2ui& size_, const Pixels& data, const ParamFunction& params) {
  clear();
  glGenTextures(1, &name);
  size = size_;
  ASSERT(data.size() == size_t(size.x) * size.y);
  const GLenum old_unit = active_unit();
  // Texture calls act on the active unit's binding. The binding below makes unit 0 active again
  // when it returns, so the upload and the parameters land on this texture.
  glActiveTexture(GL_TEXTURE0);
  {
    ScopedTextureBinding binding(GL_TEXTURE0, name);
    // Pixels are 4 bytes, so rows are always aligned; no pixel-store change.
    upload(0, size, data);
    set_default_parameters();
    params();
  }
  glActiveTexture(old_unit);
}

void GLTexture::set(const Vector2ui& size_, const FillFunction& fill, const ParamFunction& params) {
  // Filled before set clears anything, so the old texture still exists while fill runs.
  Pixels data(size_t(size_.x) * size_.y, Vector4ub(0, 0, 0, 0));
  fill(size_, data);
  set(size_, data, params);
}

void GLTexture::set(const Vector2ui& size_, const LevelFunction& level,
                    const ParamFunction& params) {
  clear();
  glGenTextures(1, &name);
  size = size_;
  const GLenum old_unit = active_unit();
  glActiveTexture(GL_TEXTURE0);
  {
    ScopedTextureBinding binding(GL_TEXTURE0, name);
    Vector2ui level_size = size;
    // Halves each side until both reach zero, and holds a side at 1 once only that side hits zero.
    // For 8x2 the levels are 8x2, 4x1, 2x1 and 1x1; the next halving gives 0x0 and ends the loop
    // after four levels.
    for (uint32_t index = 0;; ++index) {
      Pixels level_data(size_t(level_size.x) * level_size.y, Vector4ub(0, 0, 0, 0));
      level(index, level_size, level_data);
      ASSERT(level_data.size() == size_t(level_size.x) * level_size.y);
      upload(GLint(index), level_size, level_data);
      level_size.x /= 2;
      level_size.y /= 2;
      if (level_size.x == 0 && level_size.y == 0) break;
      if (level_size.x == 0) level_size.x = 1;
      if (level_size.y == 0) level_size.y = 1;
    }
    set_default_parameters();
    params();
  }
  glActiveTexture(old_unit);
}

void GLTexture::clear() {
  // Name 0 means no texture, so a default or already cleared object deletes nothing.
  if (name != 0) glDeleteTextures(1, &name);
  name = 0;
  size = Vector2ui(0u, 0u);
}

ScopedTextureBinding::ScopedTextureBinding(GLenum unit, GLuint texture) : unit_(unit) {
  const GLenum old_unit = active_unit();
  glActiveTexture(unit_);
  GLint previous = 0;
  // Read while the target unit is active, so previous_ is that unit's binding, not the binding on
  // the caller's active unit.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  previous_ = GLuint(previous);
  glBindTexture(GL_TEXTURE_2D, texture);
  glActiveTexture(old_unit);
}

ScopedTextureBinding::~ScopedTextureBinding() {
  const GLenum old_unit = active_unit();
  glActiveTexture(unit_);
  glBindTexture(GL_TEXTURE_2D, previous_);
  glActiveTexture(old_unit);
}
