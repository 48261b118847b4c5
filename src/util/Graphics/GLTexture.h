#pragma once
// Textures whose pixels the program computes itself, owned by the object
// that made them, and a scope guard for texture bindings. Both leave the
// active texture unit and the bindings as they found them. Main thread only,
// with the context current.
#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/vector.h"

// One GL_TEXTURE_2D, internal format RGBA, uploaded from rows of RGBA bytes
// (the first row at t = 0). Default parameters: clamped to the edge along s
// and t, nearest filtering; the parameter function, called with the texture
// bound, may change them.
class GLTexture {
 public:
  using Pixels = std::vector<Vector4ub>;
  using ParamFunction = std::function<void()>;
  // Fills a zeroed buffer of size.x * size.y pixels.
  using FillFunction = std::function<void(const Vector2ui& size, Pixels& data)>;
  // Fills one mip level (0 is the full size) in a zeroed buffer of its size.
  using LevelFunction =
      std::function<void(uint32_t level, const Vector2ui& level_size, Pixels& level_data)>;

  GLTexture() = default;
  GLTexture(const Vector2ui& size, const Pixels& data, const ParamFunction& params);
  GLTexture(const Vector2ui& size, const FillFunction& fill, const ParamFunction& params);
  GLTexture(const Vector2ui& size, const LevelFunction& level, const ParamFunction& params);
  ~GLTexture();
  GLTexture(const GLTexture&) = delete;
  GLTexture& operator=(const GLTexture&) = delete;

  // Each set replaces the texture: one level from data or from fill, or every
  // mip level down to 1x1 from level.
  void set(const Vector2ui& size, const Pixels& data, const ParamFunction& params);
  void set(const Vector2ui& size, const FillFunction& fill, const ParamFunction& params);
  void set(const Vector2ui& size, const LevelFunction& level, const ParamFunction& params);
  // Deletes the texture; size and name become 0.
  void clear();

  Vector2ui size;
  GLuint name = 0;
};

// Binds a texture on one unit for a scope; the unit's previous 2-D texture
// comes back at the end. The active unit is unchanged on both sides.
class ScopedTextureBinding {
 public:
  // unit: GL_TEXTURE0 + i.
  ScopedTextureBinding(GLenum unit, GLuint texture);
  ~ScopedTextureBinding();
  ScopedTextureBinding(const ScopedTextureBinding&) = delete;
  ScopedTextureBinding& operator=(const ScopedTextureBinding&) = delete;

 private:
  GLenum unit_;
  GLuint previous_ = 0;
};
