#include <GL/gl.h>

#include "core/assert.h"
#include "story/config_overlay.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

namespace {

void draw_sprite(const SpriteRef& s) {
  if (s.ref) s.ref->draw();
}

// A triangle in the strip left of the list, pointing up (dir 1) at its top
// or down (dir -1) at its bottom: more rows lie that way.
void scroll_mark(float a, float dir) {
  const float x = (-a - 0.63f) / 2, tip = dir * 0.95f, base = dir * 0.87f;
  glBegin(GL_TRIANGLES);
  glColor4f(0, 0, 0, 0.6f);
  glVertex2f(x - 0.07f, base - dir * 0.01f);
  glVertex2f(x + 0.07f, base - dir * 0.01f);
  glVertex2f(x, tip + dir * 0.015f);
  glColor4f(1, 1, 1, 1);
  glVertex2f(x - 0.05f, base);
  glVertex2f(x + 0.05f, base);
  glVertex2f(x, tip);
  glEnd();
}

// Made once per run, on first use.
SpriteRef need_restart, yes, no;

}  // namespace

void restart_required(float x) {
  if (!need_restart.ref) need_restart = typeset_restart_mark();
  ASSERT(need_restart.ref != nullptr);
  glPushMatrix();
  glTranslatef(x, 0, 0);
  draw_sprite(need_restart);
  glPopMatrix();
}

void TitleItem::draw() { draw_sprite(label_sprite); }

void VolumeItem::draw() {
  TitleItem::draw();
  const float w = 0.5f * *volume;
  glBegin(GL_QUADS);
  glColor4f(1, 1, 1, 0.7f);
  glVertex2f(0, 0.0175f);
  glVertex2f(0.5f, 0.0175f);
  glVertex2f(0.5f, 0.0525f);
  glVertex2f(0, 0.0525f);
  glColor4f(0, 0, 0, 1);
  glVertex2f(w - 0.007f, 0);
  glVertex2f(w + 0.007f, 0);
  glVertex2f(w + 0.007f, 0.07f);
  glVertex2f(w - 0.007f, 0.07f);
  glEnd();
  glColor4f(1, 1, 1, 1);
}

void ToggleItem::draw() {
  TitleItem::draw();
  if (!yes.ref) {
    ASSERT(no.ref == nullptr);
    yes = typeset_value("Yes");
    no = typeset_value("No");
  }
  ASSERT(yes.ref != nullptr);
  ASSERT(no.ref != nullptr);
  draw_sprite(*flag ? yes : no);
  if (running_flag && *flag != *running_flag) restart_required(0.21f);
}

void KeyItem::draw() {
  TitleItem::draw();
  draw_sprite(key_sprite);
}

void ResolutionItem::draw() {
  TitleItem::draw();
  draw_sprite(value_sprite);
  if (window_width != unsigned(Graphics::screen_x) || window_height != unsigned(Graphics::screen_y))
    restart_required(0.49f);
}

void SamplesItem::draw() {
  TitleItem::draw();
  draw_sprite(value_sprite);
  if (int(window_aa_samples) != Framebuffer::configured_samples) restart_required(0.49f);
}

void ConfigOverlay::draw() {
  const float a = float(Graphics::screen_aspect());
  glBegin(GL_QUAD_STRIP);
  glColor4f(0.2f, 0.2f, 0.2f, 0.4f);
  glVertex2f(-a, -1);
  glColor4f(0.4f, 0.4f, 0.4f, 0.4f);
  glVertex2f(-a, 1);
  glColor4f(0.2f, 0.2f, 0.2f, 0.6f);
  glVertex2f(0, -1);
  glColor4f(0.4f, 0.4f, 0.4f, 0.6f);
  glVertex2f(0, 1);
  glColor4f(0.2f, 0.2f, 0.2f, 0.4f);
  glVertex2f(a, -1);
  glColor4f(0.4f, 0.4f, 0.4f, 0.4f);
  glVertex2f(a, 1);
  glEnd();

  // Only rows that stand whole inside the window are drawn, with their
  // plates; a mark above or below the title says that more rows lie beyond.
  const auto row_y = [this](size_t i) { return scroll - 0.08f * float(i); };
  const auto whole = [&](size_t i) {
    return row_y(i) - 0.005f >= -0.995f && row_y(i) + 0.075f <= 0.995f;
  };
  size_t first = 0, end = items.size();
  while (first < end && !whole(first)) ++first;
  while (end > first && !whole(end - 1)) --end;

  // Plates that keep every row readable over any picture: a dark one behind
  // the whole list for the white labels, and a light one behind the value
  // column of every selectable row for the black values.
  glBegin(GL_QUADS);
  if (first < end) {
    const float list_top = row_y(first) + 0.075f, list_bottom = row_y(end - 1) - 0.005f;
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(-0.65f, list_bottom);
    glVertex2f(a, list_bottom);
    glVertex2f(a, list_top);
    glVertex2f(-0.65f, list_top);
  }
  glColor4f(0.8f, 0.8f, 0.8f, 0.85f);
  for (size_t i = first; i < end; ++i) {
    if (items[i]->is_title()) continue;
    const float y0 = row_y(i) - 0.005f, y1 = y0 + 0.08f;
    glVertex2f(-0.01f, y0);
    glVertex2f(a, y0);
    glVertex2f(a, y1);
    glVertex2f(-0.01f, y1);
  }
  glEnd();

  const float y0 = row_y(current_item) - 0.005f, y1 = y0 + 0.08f;
  glBegin(GL_QUAD_STRIP);
  glColor4f(0, 0, 0, 0.3f);
  glVertex2f(-a, y0);
  glVertex2f(-a, y1);
  glColor4f(0, 0, 0, 0.6f);
  glVertex2f(-0.01f, y0);
  glVertex2f(-0.01f, y1);
  glColor4f(1, 1, 1, 0.6f);
  glVertex2f(-0.01f, y0);
  glVertex2f(-0.01f, y1);
  glColor4f(1, 1, 1, 0.3f);
  glVertex2f(a, y0);
  glVertex2f(a, y1);
  glEnd();
  glColor4f(1, 1, 1, 1);

  for (size_t i = first; i < end; ++i) {
    glPushMatrix();
    glTranslatef(0, row_y(i), 0);
    items[i]->draw();
    glPopMatrix();
  }
  if (first > 0) scroll_mark(a, 1.0f);
  if (end < items.size()) scroll_mark(a, -1.0f);
  draw_sprite(title_sprite);
  draw_sprite(hint_sprite);
}
