// The root mode's drawing: polygons, paint grids, portals, gems, constraints,
// the snap grid and the compass.
#include "editor/mode_drawing_gl.h"

#include <cmath>

#include "editor/dynamic_poly.h"
#include "editor/edit.h"
#include "editor/edit_screen_gl.h"
#include "editor/paint.h"
#include "editor/prompt.h"
#include "editor/root_mode.h"
#include "render/gem_style.h"
#include "sprites/typeset.h"
#include "Scene/font_load.h"
#include "styles/style_layer.h"

using namespace edit_draw;

// Called only for the selected paint grid (see draw_world). It outlines each of the grid's loops
// in red, then checks for GL errors under this label.
void draw_loops(const E_PaintGrid& g) {
  glColor3f(1.0f, 0.0f, 0.0f);
  for (const auto& l : g.loops) loop(l);
  Graphics::gl_errors("E_PaintGrid draw");
}

// The samples as triangles of the lattice, coloured by density.
void draw_density(const E_PaintGrid& g) {
  // The matrix maps lattice coordinates into the world. Lattice x runs along grid_right, and
  // lattice y runs along grid_right turned a quarter left and scaled by RowStep, starting from
  // grid_at. For example, with grid_right (1,0), node (2,1) sits at lattice (2.5,1), which is
  // grid_at + (2.5, RowStep).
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
      // Odd rows shift half a step right, so each sample sits between two samples of the rows
      // beside it.
      verts.push_back(Vector2f(float(x) + (y % 2 ? 0.5f : 0.0f), float(y)));
      // Density v sets red and blue fully and green at half, at half opacity.
      colors.push_back(Vector4f(v, v / 2, v, 0.5f));
    }
  ASSERT(verts.size() == colors.size());
  std::vector<uint32_t> idx;
  // Vertices were pushed row by row, so node(x,y) = x + y*w indexes them whatever order grid_idx
  // uses for the values.
  auto node = [&](unsigned x, unsigned y) { return uint32_t(x + y * w); };
  for (unsigned y = 0; y + 1 < rows; ++y)
    for (unsigned x = 0; x + 1 < w; ++x) {
      // An even row lies half a step left of the row above it, so its cell splits along
      // (x+1,y)–(x,y+1). An odd row lies half a step right, so its cell splits along
      // (x,y)–(x+1,y+1).
      if (y % 2 == 0) {
        idx.insert(idx.end(), {node(x, y), node(x + 1, y), node(x, y + 1)});
        idx.insert(idx.end(), {node(x + 1, y), node(x + 1, y + 1), node(x, y + 1)});
      } else {
        idx.insert(idx.end(), {node(x, y), node(x + 1, y + 1), node(x, y + 1)});
        idx.insert(idx.end(), {node(x, y), node(x + 1, y), node(x + 1, y + 1)});
      }
    }
  // A grid with fewer than two rows or columns makes no triangles, so nothing is drawn for it.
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
  // A dynamic polygon with no source draws nothing at all. The pieces alternate two colours by
  // index.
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
  // Collide values 1 and 2 get a thick light or dark outline under the normal one; any other value
  // gets none.
  if (poly.collide == 1 || poly.collide == 2) {
    glLineWidth(3.0f);
    if (poly.collide == 1) glColor3f(0.9f, 0.9f, 0.9f);
    else glColor3f(0.4f, 0.4f, 0.4f);
    loop(poly.verts);
    glLineWidth(1.0f);
  }
  // Inactive grey wins over selected, and selected wins over partner.
  if (!flags.active) glColor3f(0.5f, 0.5f, 0.5f);
  else if (flags.selected) glColor3f(1.0f, 0.9f, 0.2f);
  else if (flags.partner) glColor3f(0.7f, 0.7f, 0.2f);
  else glColor3f(1.0f, 1.0f, 1.0f);
  loop(poly.verts);
  if ((flags.active || flags.selected) && !poly.verts.empty()) {
    // Tips on the left of each edge: the inside of a counter-clockwise outline.
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < poly.verts.size(); ++i) {
      // For i == 0, the edge runs from the last vertex, so the closing edge gets a tip too.
      const Vector2d& a = poly.verts[i == 0 ? poly.verts.size() - 1 : i - 1];
      const Vector2d& b = poly.verts[i];
      Vector2d d = b - a;
      Vector2d n = unit_or_x(Vector2d(-d.y, d.x));
      // A zero-length edge, from a repeated vertex, points its tip along +x.
      if (d == Vector2d()) n = Vector2d(1.0, 0.0);
      glColor4f(1, 1, 1, 1);
      // The tip stands 0.1 left of the edge's midpoint and is opaque; it fades to clear at the
      // edge's ends.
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
    // The circle has 16 segments of radius 0.25; t steps by 2π/16.
    for (int i = 0; i < 16; ++i) {
      const float t = float(i) * 0.0625f * 2.0f * float(M_PI);
      glVertex2d(0.25f * std::cos(t) + p->source.x, 0.25f * std::sin(t) + p->source.y);
    }
    glEnd();
    line(p->source, p->source + p->offset);
  }
}

// Items are drawn in this order: layers, paint densities, polygons, portal sides, gems,
// constraints, snap grid, selection box. Each later one draws over the earlier ones.
void GLModeServices::draw_world(IFMRoot& root, IFModeController* con, unsigned above) {
  Edit& edit = *root.edit;
  for (E_StyleLayer& layer : edit.layers) layer.draw();
  for (size_t i = 0; i < edit.paints.size(); ++i) {
    E_PaintGrid& g = edit.paints[i];
    // Grids with 250000 or more values skip the density triangles, but the selected grid still
    // shows its loops.
    if (g.grid_values.size() < 250000) draw_density(g);
    if (int32_t(i) == root.current_paint) draw_loops(g);
  }
  for (size_t i = 0; i < edit.polys.size(); ++i) {
    E_Poly& p = *edit.polys[i];
    // Polygons that have users are skipped here. A dynamic polygon still draws its own source
    // through draw_poly.
    if (!p.users.empty()) continue;
    PolyDrawFlags flags;
    // Outlines are drawn as active only while no mode is open above the root.
    flags.active = above == 0;
    flags.selected = int32_t(i) == root.current_poly;
    flags.partner = int32_t(i) == root.pin_partner;
    draw_poly(p, flags);
  }
  for (size_t i = 0; i < edit.portals.size(); ++i) {
    E_PortalSide& s = edit.portals[i];
    // up_dir is masked into 0..7 and stored back before it indexes DirectionVectors; for example,
    // 9 becomes 1.
    s.up_dir &= 7;
    // p is u turned a quarter clockwise.
    const Vector2d u = DirectionVectors[s.up_dir], p(u.y, -u.x), at = s.at;
    if (int32_t(i) == root.current_side) glColor3f(0.0f, 1.0f, 0.5f);
    else glColor3f(0.7f, 0.7f, 0.7f);
    // The outline is a thin bracket spanning ±1.5 along u. Its back runs along the -p side, and
    // its arms at each end reach over to +p.
    loop({at + u * 1.5 - p, at + u * 1.5 + p, at + u * 1.4 + p, at + u * 1.4 - p * 0.9, at - u * 1.4 - p * 0.9,
          at - u * 1.4 + p, at - u * 1.5 + p, at - u * 1.5 - p});
    // An arrow along the side's up direction, with its head at +1.5u, is shown only when no mode
    // is above.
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
  // s grows with the length of camera_right, so the end markers keep their size on screen as the
  // view zooms.
  const double s = 0.006 * length(con->camera_right);
  for (size_t i = 0; i < edit.constraints.size(); ++i) {
    const E_Constraint& c = edit.constraints[i];
    E_DynamicPoly *a = nullptr, *b = nullptr;
    // If several polygons share a tag, the last one wins. A match that is not dynamic leaves that
    // end unattached (null).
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
      // An end attached to a polygon gets a square; an unattached end gets a cross.
      if (end == 0 ? a != nullptr : b != nullptr) {
        rect_loop(pt - Vector2d(s, s), pt + Vector2d(s, s));
      } else {
        line(pt - Vector2d(s, s), pt + Vector2d(s, s));
        line(pt + Vector2d(-s, s), pt + Vector2d(s, -s));
      }
    }
  }
  if (snap_active()) {
    // Summing the absolute components of both camera axes gives a box that covers the whole view,
    // even when the camera is turned.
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
    // The box around the selection grows by 2% of camera_right's length, so it stays clear of the
    // outline at any zoom.
    const double grow = 0.02 * length(con->camera_right);
    glColor3f(0.0f, 1.0f, 0.5f);
    rect_loop(lo - Vector2d(grow, grow), hi + Vector2d(grow, grow));
  }
}

namespace {

// What a newcomer needs to start a level, listed at the bottom left while the
// level is empty and no other mode is open, the way play lists its keys.
const char* const EmptyLevelHelp =
    "{key:f4} load a level    {key:f1} save    {key:m} music\n"
    "{key:space} create a shape, gem or portal side at the mouse\n"
    "{key:mouse-right} select    {key:g} grab    {key:d} duplicate    {key:x} delete    "
    "{key:tab} fields\n"
    "{key:return} play from the selected portal side, or simulate\n"
    "{key:f2} materials    {key:f3} claims    {key:f5} gem test\n"
    "{key:mouse-middle} pan    {key:[}{key:]} turn gravity    {key:p} mirror\n"
    "{key:escape} close a prompt or mode";

// The help list shows only while all five of these lists are empty.
bool level_empty(const Edit& e) {
  return e.polys.empty() && e.gems.empty() && e.portals.empty() && e.paints.empty() &&
         e.constraints.empty();
}

}  // namespace

void GLModeServices::draw_screen(IFMRoot& root, IFModeController* con, unsigned) {
  // Typesetting needs both mesh fonts; until they load there is no list.
  if (con->is_top(&root) && level_empty(*root.edit) && blank_check_font() && control_font()) {
    // The sprite is set once and again whenever the aspect changes, since its box depends on the
    // aspect.
    if (!empty_level_help.ref || help_aspect != aspect_now()) {
      help_aspect = aspect_now();
      TypesetParams p;
      p.height = 0.06;
      // Screen x runs from -aspect to aspect. The text box starts 0.01 in from the left and stops
      // 0.3 short of the right, leaving room for the compass.
      p.box = Box2d(Vector2d(0.01 - help_aspect, -0.99), Vector2d(help_aspect - 0.3, 0.99));
      p.justify = JustifyLeft | AlignBottom;
      p.light_color = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
      empty_level_help = typeset_sprite(EmptyLevelHelp, p);
    }
    if (empty_level_help.ref) empty_level_help.ref->draw();
  }
  // A compass arrow for world up, reddish on its right half. A prompt's
  // title ends at the lower right corner and stands 0.07 high, where the
  // arrow's tail would reach into it: while a prompt is open the arrow
  // stands higher, clear of the title.
  bool prompt_open = false;
  // Any prompt anywhere in the stack raises the arrow, not only a prompt on top.
  for (IFMode* m : con->stack) prompt_open = prompt_open || dynamic_cast<IFMPrompt*>(m);
  const Vector2d r = unit_or_x(con->camera_right), t = unit_or_x(con->camera_up);
  const Vector2d origin(aspect_now() - 0.15, prompt_open ? -0.81 : -0.85);
  auto at = [&](double x, double y) {
    Vector2d v(x, y);
    // World up (0,3) maps to (r.y*3, t.y*3)/30. With an unturned camera that is (0, 0.1), so the
    // arrow points up the screen.
    vertex(origin + Vector2d(dot(r, v), dot(t, v)) / 30.0);
  };
  // Two mirrored halves share the tip (0,3) and the tail centre (0,-3). Side 1 is the red right
  // half, and side -1 is the grey left half.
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
