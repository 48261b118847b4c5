/*
 * Loads one SVG file into a mesh sprite and shows it for inspection. The constructor reads and
 * parses the file and frames the mesh bounds. handle_event then pans and zooms by changing centre
 * and scale, and steps the selected box through the sprite's boxes. draw builds its projection
 * from centre and scale each frame, then lays text over it in fixed screen units.
 */
#include <GL/gl.h>
#include <SDL.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "Scene/text_draw.h"
#include "core/assert.h"
#include "core/log.h"
#include "core/regular_file.h"
#include "sprites/loadable_sprite.h"
#include "tools/svg_test.h"
#include "tools/viewer_model.h"
#include "util/Basis/Basis.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

SVGTest::SVGTest(const std::string& file, const std::string& selection) {
  // The file is read whatever it is, a pipe or a FIFO too, and a regular
  // one whole; an end signal or a window close while its writer is awaited
  // leaves nothing loaded and nothing said.
  std::string bytes;
  const NamedRead read = read_named_file(file, Basis::end_or_close_requested, &bytes);
  // Set before any early return, so a screen that loads nothing still has its title.
  title = svg_view_title(file, selection);
  if (read == NamedRead::Stopped) return;
  // A file that could not be read is named as such, not parsed.
  if (read == NamedRead::Unopened) {
    // errno is taken at once, before the logging calls can change it.
    const int e = errno;
    log_error() << "Error reading file '" << file << "': " << std::strerror(e) << "." << std::endl;
  }
  uint32_t before = 0, after = 0;
  if (read == NamedRead::Read) {
    std::istringstream in(std::move(bytes));
    const std::vector<std::string> sel = split_selection(selection);
    // SDL_GetTicks counts milliseconds; unsigned subtraction keeps the difference right across a
    // wrap.
    before = SDL_GetTicks();
    sprite.reset(LoadableSprite::load_svg_mesh_sprite(in, sel));
    after = SDL_GetTicks();
  }
  if (!sprite) {
    log_warning() << "Failed to load sprite from " << file << "." << std::endl;
    return;
  }
  log_info() << "Loading took " << (after - before) << "ms" << std::endl;
  // Set only once the sprite exists, since it is an iterator into that sprite's box map.
  selected = sprite->boxes.end();
  const Box2f& b = sprite->mesh.bounds;
  centre = Vector2d((double(b.min.x) + b.max.x) / 2.0, (double(b.min.y) + b.max.y) / 2.0);
  const double dx = double(b.max.x) - b.min.x, dy = double(b.max.y) - b.min.y;
  // Half the bounds' diagonal, so the whole mesh fits the window height: bounds 0..6 by 0..8 give
  // centre (3, 4) and scale 5, showing y from -1 to 9.
  scale = std::sqrt(dx * dx + dy * dy) / 2.0;
}

SVGTest::~SVGTest() = default;

void SVGTest::update(float) {}

void SVGTest::handle_event(const SDL_Event& event) {
  ASSERT(sprite);
  if (event.type == SDL_MOUSEMOTION) {
    const Vector2d old = mouse;
    to_view(event, mouse);
    if (event.motion.state & SDL_BUTTON_LMASK) {
      // The cursor's move in view units, times scale, is a move in sprite units; subtracting it
      // makes the sprite follow the cursor.
      centre.x -= (mouse.x - old.x) * scale;
      centre.y -= (mouse.y - old.y) * scale;
    }
  } else if (event.type == SDL_MOUSEWHEEL) {
    // One notch with y = 1 divides scale by 0.9 (about 1.11 times), showing more; y = -1
    // multiplies it by 0.9, showing less.
    scale *= std::pow(0.9, -double(event.wheel.y));
  } else if (event.type == SDL_KEYDOWN) {
    switch (event.key.keysym.sym) {
      case SDLK_UP:
        selected = previous_entry(sprite->boxes, selected);
        break;
      case SDLK_DOWN:
        selected = next_entry(sprite->boxes, selected);
        break;
      case SDLK_SPACE:
        wireframe = !wireframe;
        break;
      default:
        break;
    }
  }
}

void SVGTest::draw() {
  ASSERT(sprite);
  const double aspect = Graphics::screen_aspect();
  Framebuffer::output().bind();
  glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / (aspect * scale), 1.0 / scale, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(-centre.x, -centre.y, 0.0);

  sprite->draw();

  if (wireframe) {
    glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
    glBegin(GL_LINES);
    // Three edges per triangle; an edge that two triangles share is drawn twice.
    for (const auto& t : sprite->mesh.triangles) {
      for (int i = 0; i < 3; ++i) {
        glVertex2fv(sprite->mesh.verts[t.c[i]].pos.c);
        glVertex2fv(sprite->mesh.verts[t.c[(i + 1) % 3]].pos.c);
      }
    }
    glEnd();
  }

  if (selected != sprite->boxes.end()) {
    const SpriteBox& b = selected->second;
    // pos is the box centre, and right and up are its half-axes. Red marks the right edge from the
    // lower left corner, green the up edge.
    const Vector2d ll(b.pos.x - b.right.x - b.up.x, b.pos.y - b.right.y - b.up.y);
    const Vector2d lr(b.pos.x + b.right.x - b.up.x, b.pos.y + b.right.y - b.up.y);
    const Vector2d ur(b.pos.x + b.right.x + b.up.x, b.pos.y + b.right.y + b.up.y);
    const Vector2d ul(b.pos.x - b.right.x + b.up.x, b.pos.y - b.right.y + b.up.y);
    glColor4f(0.2f, 0.2f, 0.2f, 0.5f);
    glBegin(GL_QUADS);
    glVertex2d(ll.x, ll.y);
    glVertex2d(lr.x, lr.y);
    glVertex2d(ur.x, ur.y);
    glVertex2d(ul.x, ul.y);
    glEnd();
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2d(ll.x, ll.y);
    glVertex2d(lr.x, lr.y);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2d(ll.x, ll.y);
    glVertex2d(ul.x, ul.y);
    glEnd();
  }

  // Text gets an aspect-only projection, so its size and place stay the same whatever the zoom.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / aspect, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1.0f, 1.0f, 1.0f);
  const float a = float(aspect);
  const float h = 0.07f;
  auto text = [h](const std::string& s, const Vector2f& at, int align) {
    draw_text_outline(s, at, align, h);
    draw_text(s, at, align, nullptr, h);
  };
  if (selected != sprite->boxes.end()) text(selected->first, Vector2f(a - 0.07f, -0.96f), TextRight);
  text(title, Vector2f(0.07f - a, 0.88f), TextLeft);
  text(std::to_string(sprite->mesh.verts.size()) + " verts, " +
           std::to_string(sprite->mesh.triangles.size()) + " triangles",
       Vector2f(0.07f - a, -0.96f), TextLeft);

  Framebuffer::output().resolve_screen();
}
