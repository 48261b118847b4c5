// The colour chooser.
#include "editor/mode_drawing_gl.h"

#include <cmath>

#include "editor/color_chooser.h"

using namespace edit_draw;

void GLModeServices::draw_screen(IFMColor& m, IFModeController*, unsigned) {
  glPushMatrix();
  glTranslated(m.at.x, m.at.y, 0.0);
  glScaled(m.scale, m.scale, 1.0);
  // Without an alpha target, the swatches and bar use full opacity.
  const float cur_alpha = m.alpha ? *m.alpha : 1.0f;
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0.7f);
  quad({-1, -1}, {1, -1}, {1, 1}, {-1, 1});
  // Top strip: old colour on the left, current on the right, split by a slanted edge. The strip
  // below repeats the pair with their alphas.
  color3(m.old_color);
  quad({-1, 1}, {-1, 0.915f}, {0.0425f, 0.915f}, {-0.0425f, 1});
  color3(*m.color);
  quad({-0.0425f, 1}, {0.0425f, 0.915f}, {1, 0.915f}, {1, 1});
  color3(m.old_color, m.old_alpha);
  quad({-1, 0.83f}, {-1, 0.915f}, {0.0425f, 0.915f}, {-0.0425f, 0.83f});
  color3(*m.color, cur_alpha);
  quad({-0.0425f, 0.83f}, {0.0425f, 0.915f}, {1, 0.915f}, {1, 0.83f});
  if (m.alpha) {
    glColor3f(0.3f, 0.3f, 0.3f);
    // Dark track, then a light fill up to y = 2 * alpha - 1, the inverse of set_alpha's mapping.
    quad({0.83f, -1}, {1, -1}, {1, 1}, {0.83f, 1});
    glColor3f(0.7f, 0.7f, 0.7f);
    quad({0.83f, -1}, {1, -1}, {1, 2 * cur_alpha - 1}, {0.83f, 2 * cur_alpha - 1});
  }
  glEnd();
  // Built on the first call and kept: 74 steps, each with an outer and an inner vertex. The
  // colours use hue 1 - i/74, because corners() turns hue clockwise while t here turns
  // counter-clockwise.
  static std::vector<Vector2f> ring_verts;
  static std::vector<Vector3f> ring_colors;
  if (ring_verts.empty()) {
    for (int i = 0; i < 74; ++i) {
      const float t = float(i) / 74.0f * 2.0f * float(M_PI);
      const Vector2f dir(std::cos(t), std::sin(t));
      const Vector3f c = hsv_to_rgb(Vector3f(1.0f - float(i) / 74.0f, 1, 1));
      ring_verts.push_back(IFMColor::K + dir * IFMColor::Outer);
      ring_verts.push_back(IFMColor::K + dir * IFMColor::Inner);
      ring_colors.push_back(c);
      ring_colors.push_back(c);
    }
    // Repeating the first pair closes the strip, making 150 vertices in all.
    ring_verts.push_back(ring_verts[0]);
    ring_verts.push_back(ring_verts[1]);
    ring_colors.push_back(ring_colors[0]);
    ring_colors.push_back(ring_colors[1]);
    ASSERT(ring_verts.size() == ring_colors.size());
  }
  glBegin(GL_QUAD_STRIP);
  for (size_t i = 0; i < ring_verts.size(); ++i) {
    color3(ring_colors[i]);
    glVertex2f(ring_verts[i].x, ring_verts[i].y);
  }
  glEnd();
  Vector2f a, b, c;
  m.corners(a, b, c);
  glBegin(GL_TRIANGLES);
  // The corner colours give pure hue at a, white at b and black at c, matching marker() and
  // set_sv.
  color3(hsv_to_rgb(Vector3f(m.hsv.c[0], 1, 1)));
  glVertex2f(a.x, a.y);
  color3(hsv_to_rgb(Vector3f(m.hsv.c[0], 0, 1)));
  glVertex2f(b.x, b.y);
  color3(hsv_to_rgb(Vector3f(m.hsv.c[0], 0, 0)));
  glVertex2f(c.x, c.y);
  const Vector2f p = m.marker();
  // The marker is four white and four black small triangles around p, drawn in the same
  // GL_TRIANGLES batch as the triangle.
  auto tri = [&](float x1, float y1, float x2, float y2, float x3, float y3) {
    glVertex2f(p.x + x1, p.y + y1);
    glVertex2f(p.x + x2, p.y + y2);
    glVertex2f(p.x + x3, p.y + y3);
  };
  glColor3f(1, 1, 1);
  tri(-0.02f, 0, -0.05f, 0, -0.05f, 0.03f);
  tri(0.02f, 0, 0.05f, 0, 0.05f, -0.03f);
  tri(0, -0.02f, 0, -0.05f, -0.03f, -0.05f);
  tri(0, 0.02f, 0, 0.05f, 0.03f, 0.05f);
  glColor3f(0, 0, 0);
  tri(-0.02f, 0, -0.05f, 0, -0.05f, -0.03f);
  tri(0.02f, 0, 0.05f, 0, 0.05f, 0.03f);
  tri(0, -0.02f, 0, -0.05f, 0.03f, -0.05f);
  tri(0, 0.02f, 0, 0.05f, -0.03f, 0.05f);
  glEnd();
  glPopMatrix();
  Graphics::gl_errors("IFMColor::draw_screen");
}
