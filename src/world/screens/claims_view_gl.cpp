// The claims view's drawing: the selected traversal in the zone and the
// grid in the screen's corner.
#include <GL/gl.h>

#include "util/Graphics/Graphics.h"
#include "world/screens/claims_view.h"

// get_selected_path fills from portal, gems and to portal in order, so t runs from 0 at the from
// portal to 1 at the to portal and the strip fades from blue to white along the route.
void ClaimsView::draw_world() {
  std::vector<Vector2f> path;
  if (!get_selected_path(path)) return;
  glBegin(GL_LINE_STRIP);
  const float last = static_cast<float>(path.size() - 1);
  for (size_t k = 0; k < path.size(); ++k) {
    const float t = static_cast<float>(k) / last;
    glColor3f(t, t, 1.0f);
    glVertex2f(path[k].x, path[k].y);
  }
  glEnd();
}

void ClaimsView::draw_screen() {
  const size_t n = portal_pos.size();
  if (n == 0) return;
  const Grid g = grid();
  const float a = static_cast<float>(Graphics::screen_x) / static_cast<float>(Graphics::screen_y);
  auto put = [](const Vert& v) {
    glColor4f(v.color.c[0], v.color.c[1], v.color.c[2], v.color.c[3]);
    glVertex2f(v.pos.x, v.pos.y);
  };
  glPushMatrix();
  // Each cell is 0.2 screen units, so n columns plus half a cell end 0.1 inside the right edge a;
  // for n = 4 the grid spans a - 0.9 to a - 0.1 across and starts at -0.9 up.
  glTranslatef(a - (static_cast<float>(n) + 0.5f) * 0.2f, -0.9f, 0.0f);
  glScalef(0.2f, 0.2f, 0.0f);
  glBegin(GL_QUADS);
  for (const Vert& v : g.quads) put(v);
  glEnd();
  glBegin(GL_LINES);
  for (const Vert& v : g.lines) put(v);
  glEnd();
  glPointSize(4.0f);
  for (const auto& loop : g.loops) {
    glBegin(GL_LINE_LOOP);
    for (const Vert& v : loop) put(v);
    glEnd();
  }
  glBegin(GL_POINTS);
  for (const Vert& v : g.points) put(v);
  glEnd();
  // Restores the default size so later point drawing in the frame is not 4 pixels wide.
  glPointSize(1.0f);
  glPopMatrix();
}
