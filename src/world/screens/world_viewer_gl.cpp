// The world viewer screen: input and drawing.
#include <GL/gl.h>

#include "core/assert.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "world/screens/world_viewer.h"

// The matrix columns are where the zone's x and y axes go under its up and mirror, and t places
// the border centre at pos, so a point p lands at map_dir(p - centre) + pos.
void LayoutZone::draw() {
  ASSERT(zone);
  const Vector2d c = (zone->border.min + zone->border.max) * 0.5;
  const Vector2d ex = map_dir(Vector2d(1.0, 0.0)), ey = map_dir(Vector2d(0.0, 1.0));
  const Vector2d t = pos - map_dir(c);
  const double m[16] = {ex.x, ex.y, 0, 0, ey.x, ey.y, 0, 0, 0, 0, 1, 0, t.x, t.y, 0, 1};
  glPushMatrix();
  glMultMatrixd(m);
  glColor3f(0.0f, 0.0f, 0.0f);
  // Built zones hold loops; a level file's convex pieces are outlined the
  // same way rather than stopping the program.
  for (const StaticGeom& s : zone->statics) {
    glBegin(GL_LINE_LOOP);
    for (const Vector2d& p : s.corners) glVertex2d(p.x, p.y);
    glEnd();
  }
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_LINES);
  for (const PortalSide& p : zone->portals) {
    // Each portal is an X two units across in zone units.
    const double x = p.pos.x, y = p.pos.y;
    glVertex2d(x + 1, y + 1);
    glVertex2d(x - 1, y - 1);
    glVertex2d(x + 1, y - 1);
    glVertex2d(x - 1, y + 1);
  }
  glEnd();
  glPopMatrix();
}

void Connection::draw() {
  ASSERT(lz1);
  ASSERT(lz2);
  // The strip runs from one direction unit beyond the first portal, through both portals, to one
  // unit beyond the second: yellow ends and a magenta middle blended by smooth shading.
  const Vector2d pts[4] = {lz1->map_point(off1 + dir1), lz1->map_point(off1), lz2->map_point(off2),
                           lz2->map_point(off2 + dir2)};
  glShadeModel(GL_SMOOTH);
  glBegin(GL_LINE_STRIP);
  for (int i = 0; i < 4; ++i) {
    if (i == 0 || i == 3)
      glColor3f(1.0f, 1.0f, 0.0f);
    else
      glColor3f(1.0f, 0.0f, 1.0f);
    glVertex2d(pts[i].x, pts[i].y);
  }
  glEnd();
}

WorldViewer::WorldViewer() {
  list_world_files();
  update_world();
}

void WorldViewer::update(float) { layout_frame(); }

void WorldViewer::handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      // Only motion with the left button held drags the camera; other motion just updates the
      // remembered mouse position.
      mouse_motion(event.motion.x, event.motion.y, (event.motion.state & SDL_BUTTON_LMASK) != 0,
                   Graphics::screen_x, Graphics::screen_y);
      break;
    case SDL_MOUSEWHEEL:
      wheel(static_cast<float>(event.wheel.y));
      break;
    case SDL_KEYDOWN:
      key(event.key.keysym.scancode);
      break;
    default:
      break;
  }
}

void WorldViewer::draw() {
  Framebuffer::output().bind();
  glClearColor(0.7f, 0.7f, 0.7f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const double a = aspect();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // view_size is the half height of the view in map units, and camera is its centre.
  glScaled(1.0 / (a * view_size), 1.0 / view_size, 1.0);
  glTranslated(-camera.x, -camera.y, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // A world that failed to load leaves only the cleared grey background.
  if (world) {
    for (LayoutZone& lz : zones) lz.draw();
    for (Connection& c : connections) c.draw();
  }
  Graphics::gl_errors("draw");
  Framebuffer::output().resolve_screen();
}

void run_world_viewer() {
  WorldViewer viewer;
  Basis::run(&viewer, nullptr);
}
