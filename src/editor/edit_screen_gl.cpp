// The editor screen and the drawing of its modes. Index of this file:
//   [SECTION] helpers
//   [SECTION] polygons
//   [SECTION] root mode
//   [SECTION] prompt and field editor
//   [SECTION] vertex editors, move and brush
//   [SECTION] simulation
//   [SECTION] colour chooser and material
//   [SECTION] display modes
//   [SECTION] play and music
//   [SECTION] the screen
#include "editor/edit_screen_gl.h"

#include <GL/gl.h>

#include <cmath>

#include "audio/background_music.h"
#include "core/loader.h"
#include "core/world_state.h"
#include "editor/color_chooser.h"
#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/material_mode.h"
#include "editor/mode_services.h"
#include "editor/paint.h"
#include "editor/prompt.h"
#include "editor/root_mode.h"
#include "editor/show_modes.h"
#include "editor/sim_mode.h"
#include "editor/smooth_arc_poly.h"
#include "editor/vertex_modes.h"
#include "Physics/Collision/Shapes/phChainShape.h"
#include "Physics/Collision/phEPCollider.h"
#include "Physics/Collision/Shapes/phEdgeShape.h"
#include "Physics/Collision/Shapes/phPolygonShape.h"
#include "Physics/Dynamics/phBody.h"
#include "Physics/Dynamics/phFixture.h"
#include "Physics/Dynamics/phWorld.h"
#include "Scene/text_draw.h"
#include "core/log.h"
#include "core/ticks.h"
#include "play/play.h"
#include "render/gem_style.h"
#include "world/screens/claims_view.h"
#include "resources/load_screen.h"
#include "sim/start.h"
#include "styles/style_layer.h"
#include "util/Basis/Basis.h"
#include "util/Basis/ProgramHooks.h"
#include "util/Graphics/Font.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

namespace {

// ------------------------------------------------------ [SECTION] helpers

// The gem test panel and the planar-map view draw with shader objects.
struct RequireExtensions {
  RequireExtensions() { GL_ARB_shader_objects_NAMESPACE::require(); }
} require_extensions;

void vertex(const Vector2d& v) { glVertex2d(v.x, v.y); }

void line(const Vector2d& a, const Vector2d& b) {
  glBegin(GL_LINES);
  vertex(a);
  vertex(b);
  glEnd();
}

void loop(const std::vector<Vector2d>& pts) {
  glBegin(GL_LINE_LOOP);
  for (const Vector2d& p : pts) vertex(p);
  glEnd();
}

void rect_loop(const Vector2d& lo, const Vector2d& hi) {
  loop({lo, Vector2d(hi.x, lo.y), hi, Vector2d(lo.x, hi.y)});
}

Vector2d unit_or_x(const Vector2d& v) {
  double l = length(v);
  return l == 0.0 ? Vector2d(1.0, 0.0) : v / l;
}

double aspect_now() { return double(Graphics::screen_x) / double(Graphics::screen_y); }

// The prompt's texture font, or null when it cannot be loaded. A font that
// failed to load is not asked for again (one message, not one a frame).
const Graphics::CachedFont* font() {
  static Graphics::CacheRef<Graphics::CachedFont> f;
  static bool tried = false;
  if (!tried) f = Graphics::get_font("default.txf");
  tried = true;
  return f.ref;
}

// Side types as the zone build makes them.
uint8_t side_type(bool collide, const std::string& name) {
  if (collide) return 0;
  if (name == "burst") return 1;
  if (name == "charge") return 2;
  return 3;
}

class GLModeServices : public ModeServices {
 public:
  void draw_world(IFMRoot& root, IFModeController* con, unsigned above) override;
  void draw_screen(IFMRoot& root, IFModeController* con, unsigned above) override;
  void draw_screen(IFMPrompt& p, IFModeController* con, unsigned above) override;
  void draw_screen(IFMData& d, IFModeController* con, unsigned above) override;
  void draw_world(IFMPoly& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMArcPoly& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMMove& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMPaint& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMSim& m, IFModeController* con, unsigned above) override;
  void draw_screen(IFMSim& m, IFModeController* con, unsigned above) override;
  void draw_screen(IFMColor& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMMaterial& m, IFModeController* con, unsigned above) override;
  void draw_screen(IFMMaterial& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMClaims& m, IFModeController*, unsigned) override { m.claims_view->draw_world(); }
  void draw_screen(IFMClaims& m, IFModeController*, unsigned) override { m.claims_view->draw_screen(); }
  void draw_world(IFMDecomp& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMPlanarMap& m, IFModeController* con, unsigned above) override;
  void draw_world(IFMGemTest& m, IFModeController* con, unsigned above) override;
  void play(Edit& edit, std::unique_ptr<Zone> zone, unsigned portal, bool keep_name) override;
  void music(const std::string& name) override { BackgroundMusic::fade_to(name); }
};

template <typename V>
void draw_vertex_editor(const std::vector<V>& pts, const std::vector<bool>& selected) {
  glColor3f(0.2f, 1.0f, 0.5f);
  glBegin(GL_LINE_LOOP);
  for (const V& p : pts) glVertex2d(p.c[0], p.c[1]);
  glEnd();
  glPointSize(3.0f);
  glBegin(GL_POINTS);
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i < selected.size() && selected[i]) glColor3f(0.92f, 0.85f, 0.2f);
    else glColor3f(0.4f, 0.4f, 0.45f);
    glVertex2d(pts[i].c[0], pts[i].c[1]);
  }
  glEnd();
  glPointSize(1.0f);
}

}  // namespace

// ------------------------------------------------------ [SECTION] polygons

void draw_loops(const E_PaintGrid& g) {
  glColor3f(1.0f, 0.0f, 0.0f);
  for (const auto& l : g.loops) loop(l);
  Graphics::gl_errors("E_PaintGrid draw");
}

// The samples as triangles of the lattice, coloured by density.
void draw_density(const E_PaintGrid& g) {
  const Vector2f r(float(g.grid_right.x), float(g.grid_right.y));
  const float h = float(E_PaintGrid::RowStep);
  const GLfloat m[16] = {r.x, r.y, 0, 0, -h * r.y, h * r.x, 0, 0, 0, 0, 1, 0, float(g.grid_at.x), float(g.grid_at.y), 0, 1};
  glPushMatrix();
  glMultMatrixf(m);
  const unsigned w = g.grid_size.x, rows = g.grid_size.y;
  std::vector<Vector2f> verts;
  std::vector<Vector4f> colors;
  for (unsigned y = 0; y < rows; ++y)
    for (unsigned x = 0; x < w; ++x) {
      const float v = g.grid_values[g.grid_idx(x, y)];
      verts.push_back(Vector2f(float(x) + (y % 2 ? 0.5f : 0.0f), float(y)));
      colors.push_back(Vector4f(v, v / 2, v, 0.5f));
    }
  ASSERT(verts.size() == colors.size());
  std::vector<uint32_t> idx;
  auto node = [&](unsigned x, unsigned y) { return uint32_t(x + y * w); };
  for (unsigned y = 0; y + 1 < rows; ++y)
    for (unsigned x = 0; x + 1 < w; ++x) {
      if (y % 2 == 0) {
        idx.insert(idx.end(), {node(x, y), node(x + 1, y), node(x, y + 1)});
        idx.insert(idx.end(), {node(x + 1, y), node(x + 1, y + 1), node(x, y + 1)});
      } else {
        idx.insert(idx.end(), {node(x, y), node(x + 1, y + 1), node(x, y + 1)});
        idx.insert(idx.end(), {node(x, y), node(x + 1, y), node(x + 1, y + 1)});
      }
    }
  if (!idx.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, verts.data());
    glColorPointer(4, GL_FLOAT, 0, colors.data());
    glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_INT, idx.data());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  glPopMatrix();
}

void draw_poly(E_Poly& poly, const PolyDrawFlags& flags) {
  if (auto* d = dynamic_cast<E_DynamicPoly*>(&poly)) {
    // The convex pieces where the source has them, then the source's outline.
    if (!d->source) return;
    for (size_t k = 0; k < d->pieces.size(); ++k) {
      if (k % 2) glColor4f(0.9f, 0.2f, 0.1f, 0.25f);
      else glColor4f(0.6f, 0.9f, 0.1f, 0.25f);
      glBegin(GL_TRIANGLE_FAN);
      for (const Vector2d& p : d->pieces[k]) vertex(p);
      glEnd();
    }
    draw_poly(*d->source, flags);
    return;
  }
  if (poly.collide == 1 || poly.collide == 2) {
    glLineWidth(3.0f);
    if (poly.collide == 1) glColor3f(0.9f, 0.9f, 0.9f);
    else glColor3f(0.4f, 0.4f, 0.4f);
    loop(poly.verts);
    glLineWidth(1.0f);
  }
  if (!flags.active) glColor3f(0.5f, 0.5f, 0.5f);
  else if (flags.selected) glColor3f(1.0f, 0.9f, 0.2f);
  else if (flags.partner) glColor3f(0.7f, 0.7f, 0.2f);
  else glColor3f(1.0f, 1.0f, 1.0f);
  loop(poly.verts);
  if ((flags.active || flags.selected) && !poly.verts.empty()) {
    // Tips on the left of each edge: the inside of a counter-clockwise outline.
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < poly.verts.size(); ++i) {
      const Vector2d& a = poly.verts[i == 0 ? poly.verts.size() - 1 : i - 1];
      const Vector2d& b = poly.verts[i];
      Vector2d d = b - a;
      Vector2d n = unit_or_x(Vector2d(-d.y, d.x));
      if (d == Vector2d()) n = Vector2d(1.0, 0.0);
      glColor4f(1, 1, 1, 1);
      vertex((a + b) * 0.5 + n * 0.1);
      glColor4f(1, 1, 1, 0);
      vertex(a);
      vertex(b);
    }
    glEnd();
  }
  if (auto* p = dynamic_cast<E_PaintPoly*>(&poly)) {
    // The point whose nearest paint loop the polygon takes, and its offset.
    glColor4f(1.0f, 0.0f, 0.0f, 0.5f);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 16; ++i) {
      const float t = float(i) * 0.0625f * 2.0f * float(M_PI);
      glVertex2d(0.25f * std::cos(t) + p->source.x, 0.25f * std::sin(t) + p->source.y);
    }
    glEnd();
    line(p->source, p->source + p->offset);
  }
}

// ------------------------------------------------------ [SECTION] root mode

void GLModeServices::draw_world(IFMRoot& root, IFModeController* con, unsigned above) {
  Edit& edit = *root.edit;
  for (E_StyleLayer& layer : edit.layers) layer.draw();
  for (size_t i = 0; i < edit.paints.size(); ++i) {
    E_PaintGrid& g = edit.paints[i];
    if (g.grid_values.size() < 250000) draw_density(g);
    if (int32_t(i) == root.current_paint) draw_loops(g);
  }
  for (size_t i = 0; i < edit.polys.size(); ++i) {
    E_Poly& p = *edit.polys[i];
    if (!p.users.empty()) continue;
    PolyDrawFlags flags;
    flags.active = above == 0;
    flags.selected = int32_t(i) == root.current_poly;
    flags.partner = int32_t(i) == root.pin_partner;
    draw_poly(p, flags);
  }
  for (size_t i = 0; i < edit.portals.size(); ++i) {
    E_PortalSide& s = edit.portals[i];
    s.up_dir &= 7;
    const Vector2d u = DirectionVectors[s.up_dir], p(u.y, -u.x), at = s.at;
    if (int32_t(i) == root.current_side) glColor3f(0.0f, 1.0f, 0.5f);
    else glColor3f(0.7f, 0.7f, 0.7f);
    loop({at + u * 1.5 - p, at + u * 1.5 + p, at + u * 1.4 + p, at + u * 1.4 - p * 0.9, at - u * 1.4 - p * 0.9,
          at - u * 1.4 + p, at - u * 1.5 + p, at - u * 1.5 - p});
    if (above == 0) {
      glColor3f(0.9f, 0.4f, 0.3f);
      glBegin(GL_LINE_STRIP);
      for (const Vector2d& v :
           {at - u * 1.5, at + u * 1.5, at + u * 1.05 - p * 0.3, at + u * 1.05 + p * 0.3, at + u * 1.5})
        vertex(v);
      glEnd();
    }
  }
  for (size_t i = 0; i < edit.gems.size(); ++i) {
    const E_Gem& g = edit.gems[i];
    const Vector2f pos(float(g.pos.c[0]), float(g.pos.c[1]));
    const uint8_t front = side_type(g.front_collide, g.name), back = side_type(g.back_collide, g.name);
    for (int pass = 0; pass < 3; ++pass)
      Gem::draw(g.name, front, back, pos, float(g.pos.c[2]), 0, 0.0f, unsigned(i), nullptr, pass == 1, pass == 2);
    if (int32_t(i) == root.current_gem) {
      glColor3f(0.0f, 1.0f, 0.5f);
      const Vector2d c(g.pos.c[0], g.pos.c[1]);
      rect_loop(c - Vector2d(0.35, 0.35), c + Vector2d(0.35, 0.35));
    }
  }
  const double s = 0.006 * length(con->camera_right);
  for (size_t i = 0; i < edit.constraints.size(); ++i) {
    const E_Constraint& c = edit.constraints[i];
    E_DynamicPoly *a = nullptr, *b = nullptr;
    for (auto& p : edit.polys) {
      if (p->tag == c.tag_a) a = dynamic_cast<E_DynamicPoly*>(p.get());
      if (p->tag == c.tag_b) b = dynamic_cast<E_DynamicPoly*>(p.get());
    }
    const bool sel = int32_t(i) == root.current_constraint;
    const float alpha = sel ? 1.0f : 0.5f;
    auto centre = [](E_DynamicPoly* d) { return d->centroid; };
    if (a) {
      glColor4f(1, 0, 0, alpha);
      line(centre(a), c.point_a);
    }
    if (b) {
      glColor4f(0, 0, 1, alpha);
      line(centre(b), c.point_b);
    }
    if (sel) glColor3f(1, 1, 0);
    else glColor4f(0.8f, 0.8f, 0, 0.8f);
    line(c.point_a, c.point_b);
    for (int end = 0; end < 2; ++end) {
      const Vector2d pt = end == 0 ? c.point_a : c.point_b;
      if (end == 0 ? a != nullptr : b != nullptr) {
        rect_loop(pt - Vector2d(s, s), pt + Vector2d(s, s));
      } else {
        line(pt - Vector2d(s, s), pt + Vector2d(s, s));
        line(pt + Vector2d(-s, s), pt + Vector2d(s, -s));
      }
    }
  }
  if (snap_active()) {
    const Vector2d half(std::abs(con->camera_right.x) + std::abs(con->camera_up.x),
                        std::abs(con->camera_right.y) + std::abs(con->camera_up.y));
    std::vector<double> xs, ys;
    const Box2d box(con->camera_at - half, con->camera_at + half);
    snap_grid_lines(box, xs, ys);
    glColor4f(0.5f, 0.5f, 1.0f, 0.4f);
    glBegin(GL_LINES);
    for (double x : xs) {
      glVertex2d(x, box.min.y);
      glVertex2d(x, box.max.y);
    }
    for (double y : ys) {
      glVertex2d(box.min.x, y);
      glVertex2d(box.max.x, y);
    }
    glEnd();
  }
  E_Poly* sel = root.selected_poly();
  if (above == 0 && sel && !sel->verts.empty()) {
    Vector2d lo = sel->verts[0], hi = lo;
    for (const Vector2d& v : sel->verts) {
      lo = min(lo, v);
      hi = max(hi, v);
    }
    const double grow = 0.02 * length(con->camera_right);
    glColor3f(0.0f, 1.0f, 0.5f);
    rect_loop(lo - Vector2d(grow, grow), hi + Vector2d(grow, grow));
  }
}

void GLModeServices::draw_screen(IFMRoot&, IFModeController* con, unsigned) {
  // A compass arrow for world up, reddish on its right half. A prompt's
  // title ends at the lower right corner and stands 0.07 high, where the
  // arrow's tail would reach into it: while a prompt is open the arrow
  // stands higher, clear of the title.
  bool prompt_open = false;
  for (IFMode* m : con->stack) prompt_open = prompt_open || dynamic_cast<IFMPrompt*>(m);
  const Vector2d r = unit_or_x(con->camera_right), t = unit_or_x(con->camera_up);
  const Vector2d origin(aspect_now() - 0.15, prompt_open ? -0.81 : -0.85);
  auto at = [&](double x, double y) {
    Vector2d v(x, y);
    vertex(origin + Vector2d(dot(r, v), dot(t, v)) / 30.0);
  };
  for (int side = 1; side >= -1; side -= 2) {
    if (side == 1) glColor3f(1.0f, 0.3f, 0.3f);
    else glColor3f(0.8f, 0.8f, 0.8f);
    glBegin(GL_TRIANGLE_FAN);
    at(0, 3);
    at(2 * side, 1);
    at(side, 1);
    at(side, -3);
    at(0, -3);
    glEnd();
  }
}

// ------------------------------------------- [SECTION] prompt and field editor

void GLModeServices::draw_screen(IFMPrompt& p, IFModeController*, unsigned) {
  const float a = float(aspect_now());
  const float h = 0.07f;
  if (!p.warn) {
    glColor4f(0, 0, 0, 0.8f);
    glBegin(GL_QUADS);
    glVertex2f(-a, -1);
    glVertex2f(a, -1);
    glVertex2f(a, -0.93f);
    glVertex2f(-a, -0.93f);
    glEnd();
  } else {
    glBegin(GL_QUAD_STRIP);
    glColor4f(1, 0, 0, 0.8f);
    glVertex2f(-a, -1);
    glVertex2f(a, -1);
    glVertex2f(-a, -0.916f);
    glVertex2f(a, -0.916f);
    glColor4f(1, 0, 0, 0);
    glVertex2f(-a, -0.874f);
    glVertex2f(a, -0.874f);
    glEnd();
  }
  const Graphics::CachedFont* f = font();
  if (!f) return;
  const std::string shown = ">" + *p.target;
  const uint32_t cur = std::min<uint32_t>(p.cursor, uint32_t(p.target->size()));
  const std::string before = shown.substr(0, cur + 1);
  const float w = f->get_width(before, h);
  float x0 = -a;
  if (w - a > 0.9f * a) x0 = 0.9f * a - w;
  const float xc = x0 + w;
  const float glow = float(std::sin(p.blink * M_PI) * 0.5 + 0.3);
  glBegin(GL_QUAD_STRIP);
  glColor4f(1, 1, 1, 0);
  glVertex2f(xc - 0.007f, -1);
  glVertex2f(xc - 0.007f, -0.93f);
  glColor4f(1, 1, 1, glow);
  glVertex2f(xc, -1);
  glVertex2f(xc, -0.93f);
  glColor4f(1, 1, 1, 0);
  glVertex2f(xc + 0.056f, -1);
  glVertex2f(xc + 0.056f, -0.93f);
  glEnd();
  glColor3f(0.5f, 0.5f, 0.5f);
  f->draw_right(p.title, Vector2f(a, -1), h);
  glColor3f(0.6f, 0.95f, 0.5f);
  f->draw(before, Vector2f(x0, -1), h);
  f->draw(shown.substr(cur + 1), Vector2f(xc, -1), h);
  if (p.option_provider) {
    std::vector<std::string> opts = p.option_provider->get_options(*p.target);
    glColor4f(0.6f, 0.95f, 0.5f, 0.7f);
    float y = -0.923f + 0.07f * float(opts.size() - 1);
    for (const std::string& o : opts) {
      f->draw(o, Vector2f(x0, y), 0.063f);
      y -= 0.07f;
    }
  }
}

void GLModeServices::draw_screen(IFMData& d, IFModeController*, unsigned) {
  const Graphics::CachedFont* f = font();
  if (!f) return;
  float y = float(d.current_field) * 0.04f;
  const bool all_bad = d.fields.size() != d.good.size();
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const bool current = i == d.current_field;
    const float h = current ? 0.07f : 0.04f;
    const bool bad = all_bad || d.fields[i] != d.good[i];
    if (bad) glColor3f(0.8f, 0.3f, 0.3f);
    else if (current) glColor3f(0.7f, 0.1f, 0.95f);
    else glColor3f(0.5f, 0.7f, 0.1f);
    f->draw_right(d.fields[i].second, Vector2f(-0.01f, y - h / 2), h);
    f->draw(d.fields[i].first, Vector2f(0.01f, y - h / 2), h);
    y -= h;
  }
}

// ------------------------------------ [SECTION] vertex editors, move and brush

void GLModeServices::draw_world(IFMPoly& m, IFModeController*, unsigned) {
  draw_vertex_editor(m.poly->verts, m.selected);
}

void GLModeServices::draw_world(IFMArcPoly& m, IFModeController*, unsigned) {
  draw_vertex_editor(m.poly->pts, m.selected);
}

void GLModeServices::draw_world(IFMMove& m, IFModeController* con, unsigned) {
  glBegin(GL_LINES);
  for (size_t i = 0; i < m.pts.size(); ++i) {
    glColor4f(0, 1, 0, 0.1f);
    vertex(m.old_pts[i]);
    glColor4f(0, 0.6f, 0.6f, 0.4f);
    vertex(*m.pts[i]);
  }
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
  const Vector2d perp(-g.grid_right.y, g.grid_right.x);
  const Vector2d up = perp * (double(g.grid_size.y) * E_PaintGrid::RowStep);
  const Vector2d across = g.grid_right * double(g.grid_size.x);
  glColor3f(1, 1, 0);
  loop({g.grid_at, g.grid_at + across, g.grid_at + across + up, g.grid_at + up});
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
  ring(m.radius * (1 + m.inner_fraction) / 2);
  draw_loops(g);
  Graphics::gl_errors("IFM_Paint draw");
}

// ------------------------------------------------------ [SECTION] simulation

namespace {

void ph_vertex(const phVec2& v) { glVertex2f(v.x, v.y); }

void ph_line(const phVec2& a, const phVec2& b) {
  glBegin(GL_LINES);
  ph_vertex(a);
  ph_vertex(b);
  glEnd();
}

// A line shading from white at a to black at b.
void ph_fade_line(const phVec2& a, const phVec2& b) {
  glBegin(GL_LINES);
  glColor3f(1, 1, 1);
  ph_vertex(a);
  glColor3f(0, 0, 0);
  ph_vertex(b);
  glEnd();
}

void push_frame(const phTransform& xf) {
  glPushMatrix();
  const GLfloat mat[16] = {xf.q.c, xf.q.s, 0, 0, -xf.q.s, xf.q.c, 0, 0, 0, 0, 1, 0, xf.p.x, xf.p.y, 0, 1};
  glMultMatrixf(mat);
}

// Runs the edge/polygon collider and shows how it found its contact.
void draw_collider(const phPolygonShape& poly, const phTransform& poly_xf, phEdgeShape edge,
                   const phTransform& edge_xf) {
  push_frame(poly_xf);
  glBegin(GL_LINES);
  for (int32 i = 0; i < poly.m_count; ++i) {
    const phVec2& a = poly.m_vertices[i];
    const phVec2 mid = 0.5f * (a + poly.m_vertices[(i + 1) % poly.m_count]);
    glColor3f(0, 1, 1);
    ph_vertex(a);
    ph_vertex(poly.m_vertices[(i + 1) % poly.m_count]);
    glColor3f(0, 0.5f, 0.5f);
    ph_vertex(mid);
    ph_vertex(mid + poly.m_normals[i]);
  }
  glEnd();
  glPopMatrix();
  push_frame(edge_xf);
  if (edge.m_hasVertex0) {
    glColor3f(0, 0.5f, 0);
    ph_line(edge.m_vertex0, edge.m_vertex1);
  }
  glColor3f(1, 1, 0);
  ph_line(edge.m_vertex1, edge.m_vertex2);
  if (edge.m_hasVertex3) {
    glColor3f(0, 0, 0.5f);
    ph_line(edge.m_vertex2, edge.m_vertex3);
  }
  edge.m_radius = ph_polygonRadius;
  phManifold manifold;
  phEPCollider col;
  col.Collide(&manifold, &edge, edge_xf, &poly, poly_xf);
  if (manifold.type == phManifold::e_faceB) {
    const phVec2 e1 = col.m_v1, e2 = col.m_v2, mid = 0.5f * (e1 + e2);
    glColor3f(1, 1, 1);
    ph_line(e1, e2);
    glColor3f(0, 1, 0);
    ph_line(mid, mid + col.m_normal);
    glColor3f(1, 1, 0);
    ph_line(mid, mid + col.m_lowerLimit);
    glColor3f(0, 1, 1);
    ph_line(mid, mid + col.m_upperLimit);
    glColor3f(0.5f, 0.5f, 0.5f);
    ph_line(col.m_centroidB - phVec2(0.1f, 0.1f), col.m_centroidB + phVec2(0.1f, 0.1f));
    ph_line(col.m_centroidB + phVec2(-0.1f, 0.1f), col.m_centroidB + phVec2(0.1f, -0.1f));
    // The collider's search for the polygon's separating face, again; the
    // face found last wins.
    const phTempPolygon& pb = col.m_polygonB;
    const phVec2 perp(-col.m_normal.y, col.m_normal.x);
    int32 found = -1;
    float32 kept = -ph_maxFloat;
    for (int32 i = 0; i < pb.count; ++i) {
      const phVec2 n = -pb.normals[i];
      const float32 sep = std::min(phDot(n, pb.vertices[i] - e1), phDot(n, pb.vertices[i] - e2));
      if (sep > col.m_radius) {
        found = i;
        kept = sep;
        continue;
      }
      const phVec2 limit = phDot(n, perp) >= 0.0f ? col.m_upperLimit : col.m_lowerLimit;
      if (phDot(n - limit, col.m_normal) < -ph_angularSlop) continue;
      if (sep > kept) {
        found = i;
        kept = sep;
      }
    }
    if (found >= 0) {
      const phVec2 v1 = pb.vertices[found], v2 = pb.vertices[(found + 1) % pb.count];
      const phVec2 normal = pb.normals[found];
      glColor3f(0, 0, 1);
      ph_line(e1, e2);
      ph_line(v1, v1 + kept * normal);
      const phVec2 side(normal.y, -normal.x);
      phClipVertex in[2], clip1[2], clip2[2];
      in[0].v = e1;
      in[1].v = e2;
      in[0].id = in[1].id = phContactID();
      if (phClipSegmentToLine(clip1, in, side, phDot(side, v1), found) == 2 &&
          phClipSegmentToLine(clip2, clip1, -side, phDot(-side, v2), (found + 1) % pb.count) == 2) {
        glColor3f(0, 1, 1);
        ph_line(clip2[0].v, clip2[1].v);
      }
    }
    for (int32 i = 0; i < manifold.pointCount; ++i)
      ph_fade_line(manifold.points[i].localPoint, manifold.points[i].localPoint + manifold.localNormal);
  }
  glPopMatrix();
  if (manifold.pointCount > 0) {
    phWorldManifold world;
    world.Initialize(&manifold, edge_xf, edge.m_radius, poly_xf, poly.m_radius);
    for (int32 i = 0; i < manifold.pointCount; ++i) ph_fade_line(world.points[i], world.points[i] + world.normal);
  }
}

}  // namespace

void GLModeServices::draw_screen(IFMSim& m, IFModeController*, unsigned) {
  glColor4f(1, 1, 1, 1);
  draw_text(ticks_to_string(m.sim->state.current_tick, DontColor),
            Vector2f(0.01f - float(aspect_now()), 0.92f), 0, nullptr, 0.07f);
}

// The bodies of the physics world as outlines in their own frames, then the
// edge/polygon collider run on the chosen polygon fixture and chain edge.
void GLModeServices::draw_world(IFMSim& m, IFModeController* con, unsigned) {
  const Box2d& border = m.zone->border;
  glColor3f(0.1f, 0.1f, 0.1f);
  glBegin(GL_QUADS);
  glVertex2d(border.min.x, border.min.y);
  glVertex2d(border.max.x, border.min.y);
  glVertex2d(border.max.x, border.max.y);
  glVertex2d(border.min.x, border.max.y);
  glEnd();
  const phPolygonShape* debug_poly = nullptr;
  phTransform debug_poly_xf, debug_edge_xf;
  phEdgeShape debug_edge;
  bool have_edge = false;
  uint32_t poly_count = 0, edge_count = 0;
  for (const phBody* body = m.sim->world->GetBodyList(); body; body = body->GetNext()) {
    const phTransform& xf = body->GetTransform();
    push_frame(xf);
    for (const phFixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
      const phShape* shape = f->GetShape();
      switch (shape->GetType()) {
        case phShape::e_circle:
          log_warning() << "Not showing circle" << std::endl;
          break;
        case phShape::e_edge: {
          const auto* e = static_cast<const phEdgeShape*>(shape);
          glColor3f(1, 1, 1);
          ph_line(e->m_vertex1, e->m_vertex2);
          break;
        }
        case phShape::e_polygon: {
          const auto* poly = static_cast<const phPolygonShape*>(shape);
          ASSERT(poly->m_count > 0);
          glBegin(GL_LINES);
          for (int32 i = 0; i < poly->m_count; ++i) {
            const phVec2& a = poly->m_vertices[i];
            const phVec2& b = poly->m_vertices[(i + 1) % poly->m_count];
            const phVec2 mid = 0.5f * (a + b);
            glColor4f(0, 1, 1, 0.5f);
            ph_vertex(a);
            ph_vertex(b);
            glColor4f(0, 0.5f, 0.5f, 0.5f);
            ph_vertex(mid);
            ph_vertex(mid + poly->m_normals[i]);
          }
          glEnd();
          if (poly_count++ == m.debug_poly) {
            debug_poly = poly;
            debug_poly_xf = xf;
          }
          break;
        }
        case phShape::e_chain: {
          const auto* chain = static_cast<const phChainShape*>(shape);
          glBegin(GL_LINES);
          for (int32 i = 0; i + 1 < chain->m_count; ++i) {
            phEdgeShape e;
            chain->GetChildEdge(&e, i);
            glColor4f(1, 1, 0, 0.5f);
            ph_vertex(e.m_vertex1);
            ph_vertex(e.m_vertex2);
            glColor4f(0.5f, 0.5f, 0, 0.5f);
            if (e.m_hasVertex0) {
              ph_vertex(e.m_vertex0);
              ph_vertex(e.m_vertex1 + 0.25f * (e.m_vertex2 - e.m_vertex1));
            }
            if (e.m_hasVertex3) {
              ph_vertex(e.m_vertex1 + 0.75f * (e.m_vertex2 - e.m_vertex1));
              ph_vertex(e.m_vertex3);
            }
            if (edge_count++ == m.debug_edge) {
              debug_edge = e;
              debug_edge_xf = xf;
              have_edge = true;
            }
          }
          glEnd();
          break;
        }
        default:
          ASSERT(0 && "Unknown shape type.");
      }
    }
    glPopMatrix();
  }
  if (debug_poly && have_edge) draw_collider(*debug_poly, debug_poly_xf, debug_edge, debug_edge_xf);
  if (m.grabbed >= 0) {
    ASSERT(m.zone->dynamics.size() == m.state.dynamics.size());
    const Vector3f& pose = m.state.dynamics[m.grabbed].pos;
    const float c = std::cos(pose.c[2]), sn = std::sin(pose.c[2]);
    const Vector2d p(pose.x + c * m.grab_offset.x - sn * m.grab_offset.y,
                     pose.y + sn * m.grab_offset.x + c * m.grab_offset.y);
    glColor3f(1, 0, 0);
    line(p, con->mouse_world);
  }
}

// ---------------------------------------- [SECTION] colour chooser and material

namespace {

void quad(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d) {
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, b.y);
  glVertex2f(c.x, c.y);
  glVertex2f(d.x, d.y);
}

void color3(const Vector3f& c, float alpha = 1.0f) { glColor4f(c.c[0], c.c[1], c.c[2], alpha); }

// One filled rectangle from corner to corner + size (kinds 0-2 alike).
void draw_box(unsigned kind, Vector2f corner, Vector2f size) {
  if (kind > 2) return;
  glBegin(GL_QUADS);
  quad(corner, corner + Vector2f(size.x, 0), corner + size, corner + Vector2f(0, size.y));
  glEnd();
}

}  // namespace

void GLModeServices::draw_screen(IFMColor& m, IFModeController*, unsigned) {
  glPushMatrix();
  glTranslated(m.at.x, m.at.y, 0.0);
  glScaled(m.scale, m.scale, 1.0);
  const float cur_alpha = m.alpha ? *m.alpha : 1.0f;
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0.7f);
  quad({-1, -1}, {1, -1}, {1, 1}, {-1, 1});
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
    quad({0.83f, -1}, {1, -1}, {1, 1}, {0.83f, 1});
    glColor3f(0.7f, 0.7f, 0.7f);
    quad({0.83f, -1}, {1, -1}, {1, 2 * cur_alpha - 1}, {0.83f, 2 * cur_alpha - 1});
  }
  glEnd();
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
  color3(hsv_to_rgb(Vector3f(m.hsv.c[0], 1, 1)));
  glVertex2f(a.x, a.y);
  color3(hsv_to_rgb(Vector3f(m.hsv.c[0], 0, 1)));
  glVertex2f(b.x, b.y);
  color3(hsv_to_rgb(Vector3f(m.hsv.c[0], 0, 0)));
  glVertex2f(c.x, c.y);
  const Vector2f p = m.marker();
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

void GLModeServices::draw_world(IFMMaterial& m, IFModeController* con, unsigned) {
  auto& layers = m.edit->layers;
  if (layers.empty()) return;
  const Vector2d c = con->camera_at, r = con->camera_right, u = con->camera_up;
  const double hx = std::abs(r.x) + std::abs(u.x), hy = std::abs(r.y) + std::abs(u.y);
  const int x0 = int(std::trunc(c.x - hx - 1)), x1 = int(std::trunc(c.x + hx + 1));
  const int y0 = int(std::trunc(c.y - hy - 1)), y1 = int(std::trunc(c.y + hy + 1));
  glBegin(GL_QUADS);
  if (m.view_flags & 1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const float g = ((x ^ y) & 1) ? 0.8f : 0.2f;
        glColor3f(g, g, g);
        quad(Vector2f(float(x), float(y)), Vector2f(float(x + 1), float(y)), Vector2f(float(x + 1), float(y + 1)),
             Vector2f(float(x), float(y + 1)));
      }
  } else {
    glColor3f(0, 0, 0);
    quad(Vector2f(float(x0), float(y0)), Vector2f(float(x1), float(y0)), Vector2f(float(x1), float(y1)),
         Vector2f(float(x0), float(y1)));
  }
  glEnd();
  if ((m.view_flags & 2) && m.layer_valid()) {
    layers[m.current_layer].draw();
  } else {
    for (E_StyleLayer& l : layers) l.draw();
  }
}

void GLModeServices::draw_screen(IFMMaterial& m, IFModeController*, unsigned) {
  const float a = float(aspect_now());
  float top = 1.0f;
  const bool layer_mode = m.get_mode() == IFMMaterial::Mode::LAYER;
  for (size_t i = 0; i < m.edit->layers.size(); ++i) {
    std::string step;
    float fraction = 0.0f;
    m.edit->layers[i].get_progress(step, fraction);
    glColor3f(0.3f, 0.3f, 0.3f);
    draw_box(1, Vector2f(a, top), Vector2f(-0.5f, -0.07f));
    glColor3f(0.6f, 0.5f, 0.9f);
    draw_box(2, Vector2f(a - 0.5f, top - 0.07f), Vector2f(0.5f * fraction, 0.07f));
    glColor3f(1, 1, 1);
    draw_text(step, Vector2f(a - 0.5f, top - 0.056f), 0, nullptr, 0.042f);
    if (i == m.current_layer) {
      if (layer_mode) glColor3f(0.9f, 0.9f, 0.2f);
      else glColor3f(0.5f, 0.5f, 0.5f);
      glBegin(GL_TRIANGLES);
      glVertex2f(a - 0.53f, top - 0.055f);
      glVertex2f(a - 0.51f, top - 0.035f);
      glVertex2f(a - 0.53f, top - 0.015f);
      glEnd();
    }
    top -= 0.077f;
  }
  if (layer_mode) return;
  ParamList rows;
  std::vector<std::string> marks;
  m.panel_rows(rows, marks);
  const bool editing = m.get_mode() == IFMMaterial::Mode::VALUE;
  float y = 0.5f;
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool sel = int(i) == m.current_param;
    const Vector4f name_col = sel ? Vector4f(0.8f, 0.8f, 0.2f, 1.0f) : Vector4f(0.6f, 0.6f, 0.6f, 0.8f);
    const Vector4f value_col = sel ? Vector4f(1, 1, 1, 1) : Vector4f(0.8f, 0.8f, 0.8f, 0.8f);
    auto text = [](const std::string& t, Vector2f at, int align, const Vector4f& col, Vector2f* pen) {
      glColor4f(col.c[0], col.c[1], col.c[2], col.c[3]);
      draw_text_outline(t, at, align, 0.08f);
      draw_text(t, at, align, pen, 0.08f);
    };
    text(rows[i].first, Vector2f(-0.02f, y - 0.08f), 1, name_col, nullptr);
    Vector2f pen;
    if (editing && sel) {
      const unsigned cur = std::min<unsigned>(m.cursor, unsigned(rows[i].second.size()));
      text(rows[i].second.substr(0, cur), Vector2f(0.02f, y - 0.08f), 0, value_col, &pen);
      draw_box(0, pen, Vector2f(0.008f, 0.08f));
      text(rows[i].second.substr(cur), pen + Vector2f(0.012f, 0), 0, value_col, &pen);
    } else {
      text(rows[i].second, Vector2f(0.02f, y - 0.08f), 0, value_col, &pen);
    }
    if (!marks[i].empty()) text(marks[i], pen + Vector2f(0.04f, 0), 0, value_col, nullptr);
    y -= 0.096f;
  }
}

// --------------------------------------------------- [SECTION] display modes

void GLModeServices::draw_world(IFMDecomp& m, IFModeController*, unsigned) {
  const auto& poly = m.cd.poly;
  glColor3f(0.0f, 0.5f, 1.0f);
  loop(poly);
  for (size_t k = 0; k < m.cd.chunks.size(); ++k) {
    const auto& chunk = m.cd.chunks[k];
    for (unsigned i : chunk) ASSERT(i < poly.size());
    if (k % 2) glColor4f(1.0f, 0.5f, 0.3f, 0.3f);
    else glColor4f(0.3f, 0.5f, 0.94f, 0.3f);
    glBegin(GL_TRIANGLE_FAN);
    for (unsigned i : chunk) vertex(poly[i]);
    glEnd();
    glColor4f(1, 0, 1, 0.5f);
    glBegin(GL_LINE_LOOP);
    for (unsigned i : chunk) vertex(poly[i]);
    glEnd();
  }
}

void GLModeServices::draw_world(IFMPlanarMap& m, IFModeController*, unsigned) {
  glEnable(GL_BLEND);
  glLineWidth(2.0f);
  glColor3f(0.0f, 0.5f, 1.0f);
  glBegin(GL_LINES);
  for (const auto& [a, b] : m.edges) {
    vertex(m.verts[a]);
    vertex(m.verts[b]);
  }
  glEnd();
  glLineWidth(1.0f);
  Graphics::gl_errors("IFMPlanarMap::draw");
}

void GLModeServices::draw_world(IFMGemTest& m, IFModeController*, unsigned) {
  glEnable(GL_BLEND);
  const std::vector<GemStyle>& styles = GemStyle::get_styles();
  const size_t n = styles.size();
  for (size_t i = 0; i < n + 2; ++i) {
    const GemStyle* style = i < n ? &styles[i] : i == n ? GemStyle::get_goal() : GemStyle::get_generic();
    if (!style) continue;
    const float y = 1.2f * float(i);
    float angle = (float(m.ticks % 1000) + m.time) / 1000.0f * 2.0f * float(M_PI);
    if (i % 2) angle = -angle;
    glColor4f(1, 1, 1, 0.7f);
    draw_text(style->name, Vector2f(1.0f, y - 0.25f), 0, nullptr, 0.5f);
    Gem::draw_body(Vector2f(0.0f, y), angle, style);
    Gem::draw_body(Vector2f(-1.2f, y), angle, &style->ghost());
  }
  Graphics::gl_errors("IFMGemTest::draw");
}

// -------------------------------------------------- [SECTION] play and music

void GLModeServices::play(Edit& edit, std::unique_ptr<Zone> zone, unsigned portal, bool keep_name) {
  Loadable::allow_phase(4294967294u);
  {
    LoadScreen load(4294967294u, nullptr);
    bool quit = false;
    Basis::run(&load, &quit);
    if (quit) return;
  }
  Zone::all_zones = {zone.get()};
  if (!keep_name) zone->userlevelize();
  {
    Play play;
    play.launch(Start{zone.get(), portal, WorldState(edit.gravity, edit.mirrored)});
    Basis::run(&play, nullptr);
    BackgroundMusic::fade_to("");
    Zone::all_zones.clear();
  }
}

// ------------------------------------------------------ [SECTION] the screen

ModeServices& gl_mode_services() {
  static GLModeServices s;
  return s;
}

EditScreen::EditScreen(std::unique_ptr<Edit> edit)
    : view(std::move(edit), double(aspect()), Graphics::screen_x, Graphics::screen_y) {
  mode_services() = &gl_mode_services();
  f5_passes_to = this;
  // Text input is on only while a prompt is open. SDL starts with it on, and
  // the key that opens the first prompt (Space, m) would otherwise also
  // arrive as text and be typed into it.
  SDL_StopTextInput();
}

EditScreen::~EditScreen() {
  if (f5_passes_to == this) f5_passes_to = nullptr;
}

void EditScreen::update(float elapsed) { view.update(elapsed); }

void EditScreen::handle_event(const SDL_Event& event) { view.handle_event(event); }

void EditScreen::draw() {
  const Framebuffer::FB& out = Framebuffer::output();
  out.bind();
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Vector2d right, up;
  get_camera(*view.edit, view.aspect, right, up);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / length(right), 1.0 / length(up), 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vector2d r = unit_or_x(right), u = unit_or_x(up);
  // Column-major: rows (r.x, r.y) and (u.x, u.y).
  const GLdouble m[16] = {r.x, u.x, 0, 0, r.y, u.y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMultMatrixd(m);
  glTranslated(-view.edit->camera.x, -view.edit->camera.y, 0.0);
  view.refresh(false);
  view.controller.draw_world();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScaled(1.0 / view.aspect, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (view.edit->wheel != 0) {
    glColor3f(1, 0, 1);
    line(Vector2d(-view.aspect, 0.995), Vector2d(0.01 - view.aspect, 0.995));
  }
  view.controller.draw_screen();
  out.resolve_screen();
}
