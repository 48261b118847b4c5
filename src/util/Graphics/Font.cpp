/*
 * Wraps a loaded texture font as a cached item. The constructor measures a sample string once to
 * get scale and baseline, so that get_width and draw take heights in the caller's units rather
 * than font pixels. draw scales glyphs by height times scale and lifts them by the descent;
 * draw_right and draw_centered shift x by the measured width. get_font looks up "font:" plus the
 * name in the cache, loading and adding the font on a miss, and checks the type tag before
 * casting.
 */
#include "util/Graphics/Font.h"

#include <GL/gl.h>

#include "core/log.h"
#include "util/Graphics/TexFont.h"

namespace Graphics {

namespace {
// Measured at load for the font's ascent and descent; every letter is looked
// up, so a font lacking one reports it here.
const char kSample[] = "ABCDEFGHIGHLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwyxz";
}  // namespace

CachedFont::CachedFont(TexFont* font_) : CachableItem(FONT_ID), font(font_) {
  int width = 0, ascent = 0, descent = 0;
  texfont_string_metrics(font, kSample, int(sizeof(kSample) - 1), &width, &ascent, &descent);
  // E.g. ascent 20 and descent 5 pixels give scale 0.04, so text drawn at height 0.1 uses 0.004
  // units per font pixel.
  scale = 1.0f / float(ascent + descent);
  // Kept in font pixels; draw applies it after scaling.
  baseline = float(descent);
  reload();
}

// The GL texture stays: fonts live for the whole run.
CachedFont::~CachedFont() { texfont_unload(font); }

void CachedFont::reload() {
  texfont_establish_texture(font, font->texture, true);
  glBindTexture(GL_TEXTURE_2D, font->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  loaded = true;
}

float CachedFont::get_width(const std::string& text, float height) const {
  int width = 0, ascent = 0, descent = 0;
  texfont_string_metrics(font, text.data(), int(text.size()), &width, &ascent, &descent);
  // E.g. 200 pixels wide, scale 0.04, height 0.1 gives 0.8 units.
  return float(width) * scale * height;
}

void CachedFont::draw(const std::string& text, const Vector2f& position, float height) const {
  glPushMatrix();
  glTranslatef(position.x, position.y, 0.f);
  glScalef(height * scale, height * scale, 1.f);
  // Comes after the scale, so the shift is in font pixels: a descent of 5 lifts the text by 5 *
  // 0.004 = 0.02 units.
  glTranslatef(0.f, baseline, 0.f);
  glEnable(GL_TEXTURE_2D);
  texfont_bind(font);
  texfont_render_string(font, text.data(), int(text.size()));
  glDisable(GL_TEXTURE_2D);
  glPopMatrix();
}

void CachedFont::draw_right(const std::string& text, const Vector2f& position, float height) const {
  draw(text, Vector2f(position.x - get_width(text, height), position.y), height);
}

void CachedFont::draw_centered(const std::string& text, const Vector2f& position,
                               float height) const {
  // Moves left by half the width: 0.8 units wide at x = 0 starts at -0.4.
  draw(text, Vector2f(position.x - 0.5f * get_width(text, height), position.y), height);
}

CacheRef<CachedFont> get_font(const std::string& name) {
  const std::string key = "font:" + name;
  CachableItem* item = cache().get(key);
  if (!item) {
    TexFont* font = texfont_load(name);
    if (!font) {
      log_error() << "Error loading font '" << name << "'." << std::endl;
      // Nothing enters the cache, so the next request for this name tries to load again.
      return CacheRef<CachedFont>();
    }
    item = new CachedFont(font);
    cache().add(key, item);
  }
  // Guards the cast below against another item type stored under the same key.
  if (item->id != FONT_ID) {
    log_error() << "Item with key '" << key << "' isn't a font." << std::endl;
    return CacheRef<CachedFont>();
  }
  // The handle takes its own count, so a fresh font is held twice: by the map and by the caller.
  return CacheRef<CachedFont>(static_cast<CachedFont*>(item));
}

}  // namespace Graphics
