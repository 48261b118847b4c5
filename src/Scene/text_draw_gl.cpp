/*
 * Draws a string with the cached mesh font, scaled by height and shifted for alignment. While the
 * mesh font is unavailable it draws through the texture font instead. The outline draws the same
 * text eight times around its place, before the caller draws it on top.
 */
#include <GL/gl.h>

#include <cmath>

#include "Scene/font_load.h"
#include "Scene/object.h"
#include "Scene/text_draw.h"
#include "util/Graphics/Font.h"

void draw_text(const std::string& text, const Vector2f& at, int align, Vector2f* end,
               float height) {
  Scene::Font* font = blank_check_font();
  if (!font) {
    // Asked for once: a font that failed to load is not retried every frame.
    static Graphics::CacheRef<Graphics::CachedFont> tex_font;
    static bool tried = false;
    if (!tried) tex_font = Graphics::get_font("default.txf");
    tried = true;
    if (!tex_font.ref) return;
    if (align == TextRight)
      tex_font.ref->draw_right(text, at, height);
    else if (align == TextCentered)
      tex_font.ref->draw_centered(text, at, height);
    else
      tex_font.ref->draw(text, at, height);
    return;
  }
  Vector2f advance(0.0f, 0.0f);
  const Scene::Mesh& mesh = get_mesh(font, text, &advance);
  // This is the width in the caller's units. An advance of 3 at height 20 gives 60, so with at.x =
  // 100 right alignment starts at 40 and centring starts at 70.
  const float w = advance.c[0] * height;
  float x = at.c[0];
  if (align == TextRight) x -= w;
  if (align == TextCentered) x -= w / 2.0f;
  glPushMatrix();
  glTranslatef(x, at.c[1], 0.0f);
  glScalef(height, height, 1.0f);
  Scene::draw_positions(mesh);
  glPopMatrix();
  if (end) {
    float far_x = at.c[0];
    if (align == TextLeft) far_x += w;
    if (align == TextRight) far_x -= w;
    *end = Vector2f(far_x, at.c[1] + advance.c[1] * height);
  }
}

void draw_text_outline(const std::string& text, const Vector2f& at, int align, float height) {
  GLfloat color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glGetFloatv(GL_CURRENT_COLOR, color);
  glColor4f(0.0f, 0.0f, 0.0f, 0.15f * color[3]);
  const float s = std::sqrt(0.5f);
  const Vector2f dirs[8] = {Vector2f(0.0f, -1.0f), Vector2f(-s, -s), Vector2f(-1.0f, 0.0f),
                            Vector2f(-s, s),       Vector2f(0.0f, 1.0f), Vector2f(s, s),
                            Vector2f(1.0f, 0.0f),  Vector2f(s, -s)};
  // Each copy is offset by 0.1 of the height. The diagonals use sqrt(0.5) per axis, so every
  // offset has the same length, 2 at height 20.
  for (const Vector2f& d : dirs) draw_text(text, at + d * (0.1f * height), align, nullptr, height);
  glColor4f(color[0], color[1], color[2], color[3]);
}
