/*
 * Draws the legend with fixed-function GL over whatever is on screen, at the positions layout
 * gives: key texts in one colour, then descriptions in grey, each outlined before its fill.
 */
#include <GL/gl.h>

#include "Scene/font_load.h"
#include "Scene/text_draw.h"
#include "sprites/key_legend.h"
#include "util/Graphics/Graphics.h"

void KeyLegend::draw() const {
  if (!blank_check_font()) return;
  const float aspect = float(Graphics::screen_x) / float(Graphics::screen_y);
  const Layout l = layout(aspect);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Scaling x by 1/aspect maps layout's range of -aspect to aspect onto the screen; both matrices
  // are popped at the end so the caller's view is left as it was.
  glScalef(1.0f / aspect, 1.0f, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(1.0f, 0.5f, 0.5f);
  for (const Line& line : l.lines) {
    const Vector2f at(l.key_x, line.y);
    draw_text_outline(line.row->key_text, at, TextLeft, TextHeight);
    draw_text(line.row->key_text, at, TextLeft, nullptr, TextHeight);
  }
  glColor3f(0.8f, 0.8f, 0.8f);
  for (const Line& line : l.lines) {
    const Vector2f at(l.desc_x, line.y);
    draw_text_outline(line.row->description, at, TextLeft, TextHeight);
    draw_text(line.row->description, at, TextLeft, nullptr, TextHeight);
  }
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
