// The vertex editors, the move mode and the paint brush.
#include "editor/mode_drawing_gl.h"

#include <cmath>

#include "editor/edit.h"
#include "editor/edit_screen_gl.h"
#include "editor/paint.h"
#include "editor/smooth_arc_poly.h"
#include "editor/vertex_modes.h"

using namespace edit_draw;

// Draws the polygon's vertices with their selection flags; the arc editor at 125 does the same
// with its 3-component points.
void GLModeServices::draw_world(IFMPoly& m, IFModeController*, unsigned) {
  draw_vertex_editor(m.poly->verts, m.selected);
}

void GLModeServices::draw_world(IFMArcPoly& m, IFModeController*, unsigned) {
  draw_vertex_editor(m.poly->pts, m.selected);
}

// Each moved point gets a line from its starting position to its current one, so old_pts must hold
// an entry for every point in pts.
void GLModeServices::draw_world(IFMMove& m, IFModeController* con, unsigned) {
  glBegin(GL_LINES);
  for (size_t i = 0; i < m.pts.size(); ++i) {
    glColor4f(0, 1, 0, 0.1f);
    vertex(m.old_pts[i]);
    glColor4f(0, 0.6f, 0.6f, 0.4f);
    vertex(*m.pts[i]);
  }
  // In rotate mode, two lines from the centre, one to the starting mouse and one to the current
  // mouse, show the angle turned.
  if (m.mode == 1) {
    glColor4f(0, 0.6f, 0.6f, 0.7f);
    vertex(m.centre);
    vertex(m.start);
    glColor4f(0.3f, 0.8f, 0.9f, 0.7f);
    vertex(m.centre);
    vertex(con->mouse_world);
  }
  glEnd();
}

void GLModeServices::draw_world(IFMPaint& m, IFModeController* con, unsigned) {
  const E_PaintGrid& g = *m.grid;
  // Turning grid_right a quarter counter-clockwise gives the row direction, so the yellow outline
  // spans grid_size.x cells across and grid_size.y rows of RowStep up.
  const Vector2d perp(-g.grid_right.y, g.grid_right.x);
  const Vector2d up = perp * (double(g.grid_size.y) * E_PaintGrid::RowStep);
  const Vector2d across = g.grid_right * double(g.grid_size.x);
  glColor3f(1, 1, 0);
  loop({g.grid_at, g.grid_at + across, g.grid_at + across + up, g.grid_at + up});
  // The unit circle is built on the first draw and reused by every later draw.
  static std::vector<Vector2f> circle;
  if (circle.empty())
    for (int i = 0; i < 53; ++i) {
      const float t = float(i) / 53.0f * 2.0f * float(M_PI);
      circle.push_back(Vector2f(std::cos(t), std::sin(t)));
    }
  auto ring = [&](double r) {
    glBegin(GL_LINE_LOOP);
    for (const Vector2f& c : circle) vertex(con->mouse_world + Vector2d(c.x, c.y) * r);
    glEnd();
  };
  glColor4f(1, 1, 0, 0.5f);
  ring(m.radius);
  ring(m.radius * m.inner_fraction);
  glColor4f(1, 0.7f, 0.5f, 1);
  // This ring sits halfway between the outer and inner rings: a radius of 4 with an inner fraction
  // of 0.5 gives rings at 4, 2 and 3.
  ring(m.radius * (1 + m.inner_fraction) / 2);
  draw_loops(g);
  Graphics::gl_errors("IFM_Paint draw");
}
