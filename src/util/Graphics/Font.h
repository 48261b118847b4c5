#pragma once
// A texture font kept in the graphics cache under its file name, drawn at a
// position and height in the current model-view space in the current
// colour. The font in use is "default.txf" from the game data root.
// Main thread only, with the context current.
#include <string>

#include "core/vector.h"
#include "util/Graphics/Cache.h"

struct TexFont;

namespace Graphics {

class CachedFont : public CachableItem {
 public:
  // Takes ownership of a loaded font and makes its texture.
  explicit CachedFont(TexFont* font);
  ~CachedFont() override;
  CachedFont(const CachedFont&) = delete;
  CachedFont& operator=(const CachedFont&) = delete;

  // Makes the mip-mapped texture under the font's own name; leaves it bound.
  void reload() override;

  // Width of text drawn at this height; escape sequences count nothing.
  float get_width(const std::string& text, float height) const;
  // Starts at position; ascent plus descent span height upward from its y,
  // the baseline lying the descent above it. Escapes are drawn as characters.
  void draw(const std::string& text, const Vector2f& position, float height) const;
  // Ends at position's x.
  void draw_right(const std::string& text, const Vector2f& position, float height) const;
  // Centred on position's x.
  void draw_centered(const std::string& text, const Vector2f& position, float height) const;

  TexFont* font;
  float scale;     // 1 / (ascent + descent)
  float baseline;  // the descent
};

// The font in the named file (relative to the current directory), loaded on
// the first request. Empty on failure (already reported); a failure is not
// remembered.
CacheRef<CachedFont> get_font(const std::string& name);

}  // namespace Graphics
