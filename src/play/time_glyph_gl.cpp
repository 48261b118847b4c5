/*
 * Draws the indicator in immediate mode: the grey rate glyph flipped to the left and then to the
 * right, then the shown speed in white.
 */
#include <GL/gl.h>

#include "play/time_glyph.h"

namespace {

void draw_glyph(double speed) {
  const std::vector<Vector2f> q = time_glyph_quads(speed);
  glBegin(GL_QUADS);
  for (const Vector2f& v : q) glVertex2f(v[0], v[1]);
  glEnd();
}

}  // namespace

void draw_time_indicator(const TimeIndicator& indicator, double x, double y, double size) {
  glPushMatrix();
  glTranslated(x, y, 0.0);
  glScaled(size / 6.0, size / 6.0, 1.0);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  glScaled(-1.0, 1.0, 1.0);
  draw_glyph(indicator.speed);
  glScaled(-1.0, 1.0, 1.0);
  draw_glyph(indicator.speed);
  glColor3f(1.0f, 1.0f, 1.0f);
  // A negative speed flips x and passes the magnitude, because the quads are only built for speeds
  // of at least 0.
  if (indicator.shown < 0.0) {
    glScaled(-1.0, 1.0, 1.0);
    draw_glyph(-indicator.shown);
  } else {
    draw_glyph(indicator.shown);
  }
  glPopMatrix();
}
