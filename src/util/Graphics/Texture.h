#pragma once
// Image files turned into mip-mapped OpenGL textures once per process and
// handed out from the graphics cache. PNG is the only format read; the
// image keeps its own channels (grey, grey with alpha, RGB or RGBA).
// Main thread only, with the context current.
#include <GL/gl.h>

#include <cstdint>
#include <string>

#include "core/vector.h"
#include "util/Graphics/Cache.h"

namespace Graphics {

// Reworks a loaded image before upload. Gets the texture's size, its pixels
// (allocated with new[]; a replacement must be allocated with new[] and the
// old one released with delete[]) and the formats; may change any of them.
// False makes the texture fail.
using PixelCallback = bool (*)(uint32_t& width, uint32_t& height, uint8_t*& pixels,
                               GLint& internal_format, GLenum& format);

// One image file as a GL_TEXTURE_2D with every mip level built at upload,
// trilinear minification and default wrap modes.
class CachedTexture : public CachableItem {
 public:
  // Loads at once; loaded tells whether that worked.
  CachedTexture(const std::string& filename, bool pad, bool flip, PixelCallback callback);
  ~CachedTexture() override;
  CachedTexture(const CachedTexture&) = delete;
  CachedTexture& operator=(const CachedTexture&) = delete;

  // Reads the file into a new GL texture name.
  void reload() override;

  std::string filename;
  // Extend to power-of-two dimensions by repeating the last column and row.
  bool pad;
  // The image's top row goes to the texture's first row; otherwise the image
  // stands upright in OpenGL's bottom-up rows.
  bool flip;
  GLuint obj = 0;
  Vector2ui size;      // the image's
  Vector2ui tex_size;  // the texture's
  PixelCallback callback;
};

// The texture for a file, loaded on the first request for its key. Empty on
// failure (already reported); a failure is not remembered. Only whether a
// callback is given enters the key, so two callbacks share one texture.
CacheRef<CachedTexture> get_texture(const std::string& filename, bool pad, bool flip,
                                    PixelCallback callback = nullptr);

}  // namespace Graphics
