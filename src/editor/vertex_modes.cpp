/*
 * Editor modes that change polygon points. IFMMove translates, rotates or scales a set of point
 * pointers relative to the originals it saved, and restores them on cancel. VertexEditor keeps a
 * selection parallel to a point list and maps keys to select, subdivide, extrude, flip, delete and
 * move. IFMPoly and IFMArcPoly bind it to a polygon's vertices or arc corners, and IFMPaint turns
 * mouse strokes into spaced splats on a paint grid. poly_editor_mode and poly_move_tool pick a
 * mode for a polygon, following smooth and dynamic polygons to their source. A pushed IFMMove
 * holds raw pointers into point vectors, so those vectors must not reallocate while it is active.
 */
#include "editor/vertex_modes.h"

#include <algorithm>
#include <cmath>

#include "core/assert.h"
#include "editor/dynamic_poly.h"
#include "editor/e_poly.h"
#include "editor/edit_view.h"
#include "editor/mode_services.h"
#include "editor/paint.h"
#include "editor/smooth_arc_poly.h"

// True while either shift key is down.
bool shift_held() { return SDL_GetModState() & KMOD_SHIFT; }
bool ctrl_held() { return SDL_GetModState() & KMOD_CTRL; }

namespace {

// Lets pick_vertex treat plain points and arc corners (x, y, radius) alike.
Vector2d xy(const Vector2d& v) { return v; }
Vector2d xy(const Vector3d& v) { return Vector2d(v.c[0], v.c[1]); }
// The x, y pair of a point, moved in place by IFMMove.
Vector2d* xy_ptr(Vector2d& v) { return &v; }
// Gives IFMMove the x, y of an arc corner, so moves never touch the radius.
Vector2d* xy_ptr(Vector3d& v) { return reinterpret_cast<Vector2d*>(&v); }

// A zero vector maps to the x axis, so rotation never divides by zero.
Vector2d unit_or_x(const Vector2d& v) {
  double l = length(v);
  return l == 0.0 ? Vector2d(1.0, 0.0) : v / l;
}

}  // namespace

// Returns the nearest point within 0.5 of `at` (0.25 squared), or -1; on a tie the earliest index
// wins.
template <typename V>
int pick_vertex(const std::vector<V>& pts, const Vector2d& at) {
  double best = 0.25;
  int found = -1;
  for (size_t i = 0; i < pts.size(); ++i) {
    Vector2d d = xy(pts[i]) - at;
    double d2 = dot(d, d);
    if (d2 < best) {
      best = d2;
      found = int(i);
    }
  }
  return found;
}
template int pick_vertex(const std::vector<Vector2d>&, const Vector2d&);
template int pick_vertex(const std::vector<Vector3d>&, const Vector2d&);

// ---------------------------------------------------------------- IFMMove

IFMMove::IFMMove(const std::vector<Vector2d*>& p, Vector2d start, int mode, unsigned* version)
    : pts(p), mode(mode), start(start), version(version) {
  // Stores the original positions and uses the centre of their bounding box as the pivot for
  // rotate and scale.
  if (!pts.empty()) {
    Vector2d lo = *pts[0], hi = *pts[0];
    for (Vector2d* q : pts) {
      ASSERT(q);
      lo = min(lo, *q);
      hi = max(hi, *q);
      old_pts.push_back(*q);
    }
    centre = (lo + hi) * 0.5;
  }
}

void IFMMove::move_to(const Vector2d& mouse) {
  // Mode 0 translates, mode 1 rotates about the centre, and any other value scales about it.
  if (mode == 0) {
    Vector2d d = mouse - start;
    if (snap_active()) {
      d = snap(d);
      // With shift held, the snapped offset is corrected so the first point itself lands on the
      // snap grid.
      if (shift_held() && !old_pts.empty()) {
        Vector2d p = d + old_pts[0];
        d = d + (snap(p) - p);
      }
    }
    for (size_t i = 0; i < pts.size(); ++i) *pts[i] = old_pts[i] + d;
  } else if (mode == 1) {
    Vector2d u = unit_or_x(start - centre);
    Vector2d v = unit_or_x(mouse - centre);
    if (shift_held()) {
      // Shift snaps the turn to multiples of 15 degrees (pi / 12).
      const double step = M_PI / 12;
      double a = std::atan2(cross(u, v), dot(u, v));
      double s = std::round(a / step) * step;
      while (a > s + step / 2) s += step;
      while (a < s - step / 2) s -= step;
      v = Vector2d(u.x * std::cos(s) - u.y * std::sin(s), u.x * std::sin(s) + u.y * std::cos(s));
    }
    Vector2d perp_v(-v.y, v.x);
    // Each original offset is split into its parts along u and across u, then rebuilt on v, which
    // rotates it by the angle from u to v.
    for (size_t i = 0; i < pts.size(); ++i) {
      Vector2d o = old_pts[i] - centre;
      *pts[i] = centre + v * dot(u, o) + perp_v * cross(u, o);
    }
  } else {
    // The scale is the ratio of the mouse's distance from the centre to the start's; e.g. 2 at the
    // start and 3 now gives 1.5. A start at the centre leaves points unscaled.
    double div = length(start - centre);
    double f = div == 0.0 ? 1.0 : length(mouse - centre) / div;
    for (size_t i = 0; i < pts.size(); ++i) *pts[i] = centre + (old_pts[i] - centre) * f;
  }
  // The version bump tells dependent outlines to recompute after each move.
  if (version) ++*version;
}

bool IFMMove::handle_event(IFModeController* con, const SDL_Event& e) {
  ASSERT(con && !con->stack.empty());
  // Acts only when on top of the stack.
  if (!con->is_top(this)) return false;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    if (e.button.button == SDL_BUTTON_LEFT) {
      con->pop_mode(this);
      return true;
    }
    if (e.button.button == SDL_BUTTON_RIGHT) {
      // A right click cancels: the originals come back and the version is bumped once more.
      for (size_t i = 0; i < pts.size(); ++i) *pts[i] = old_pts[i];
      if (version) ++*version;
      con->pop_mode(this);
      return true;
    }
    return false;
  }
  if (e.type != SDL_MOUSEMOTION) return false;
  move_to(con->mouse_world);
  return true;
}

void IFMMove::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

// ----------------------------------------------------------- VertexEditor

template <typename V>
void VertexEditor<V>::sync() {
  // Matches the selection's length to the point count; new entries start unselected.
  selected.resize(points().size(), false);
}

template <typename V>
void VertexEditor<V>::update(IFModeController*, double) {
  std::vector<V>& p = points();
  // Any change to the points since the last frame, including one made by a pushed move, bumps the
  // version once and refreshes the snapshot.
  if (p != snapshot) {
    ++version();
    snapshot = p;
  }
}

template <typename V>
bool VertexEditor<V>::handle_event(IFModeController* con, const SDL_Event& e) {
  ASSERT(con && !con->stack.empty());
  if (!con->is_top(this)) return false;
  std::vector<V>& p = points();
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    if (e.button.button != SDL_BUTTON_RIGHT) return false;
    int hit = pick_vertex(p, con->mouse_world);
    // A right click that hits no point is still consumed.
    if (hit < 0) return true;
    // With shift the click toggles one point in the existing selection; without it, the selection
    // becomes just the clicked point.
    if (shift_held()) {
      sync();
    } else {
      selected.assign(p.size(), false);
    }
    selected[hit] = !selected[hit];
    return true;
  }
  if (e.type != SDL_KEYDOWN) return false;
  SDL_Keycode k = e.key.keysym.sym;
  // Collects the x, y of the selected points and starts a move of the given mode, with no version
  // pointer; update notices the change instead.
  auto push_move = [&](int mode) {
    std::vector<Vector2d*> ptrs;
    for (size_t i = 0; i < p.size() && i < selected.size(); ++i)
      if (selected[i]) ptrs.push_back(xy_ptr(p[i]));
    if (!ptrs.empty()) con->push_mode(new IFMMove(ptrs, con->mouse_world, mode, nullptr));
  };
  switch (k) {
    case SDLK_TAB:
      con->pop_mode(this);
      return true;
    case SDLK_a: {
      // A selects all if any point is unselected, and otherwise clears the selection.
      bool any_off = std::find(selected.begin(), selected.end(), false) != selected.end();
      std::fill(selected.begin(), selected.end(), any_off);
      return true;
    }
    case SDLK_g:
    case SDLK_r:
    case SDLK_s:
      sync();
      push_move(k == SDLK_g ? 0 : k == SDLK_r ? 1 : 2);
      return true;
    // D inserts a selected midpoint between each pair of selected neighbours, wrapping from last
    // to first. The ++i skips the new point, so a fully selected square becomes eight points.
    case SDLK_d: {
      sync();
      for (size_t i = 0; i < p.size(); ++i) {
        size_t j = (i + 1) % p.size();
        if (selected[i] && selected[j]) {
          V mid = (p[i] + p[j]) * 0.5;
          p.insert(p.begin() + i + 1, mid);
          selected.insert(selected.begin() + i + 1, true);
          ++i;
        }
      }
      return true;
    }
    case SDLK_e: {
      sync();
      for (size_t i = 0; i < p.size(); ++i) {
        if (!selected[i]) continue;
        // E duplicates the ends of each selected run as unselected copies. E.g. A, B*, C becomes
        // A, B', B*, B'', C, so moving B* stretches new sides instead of dragging A and C.
        size_t before = (i + p.size() - 1) % p.size();
        if (!selected[before]) {
          V copy = p[i];
          p.insert(p.begin() + i, copy);
          selected.insert(selected.begin() + i, false);
          ++i;
        }
        size_t after = (i + 1) % p.size();
        if (!selected[after]) {
          V copy = p[i];
          p.insert(p.begin() + i + 1, copy);
          selected.insert(selected.begin() + i + 1, false);
          ++i;
        }
      }
      // The extruded points are then moved at once with a translate.
      push_move(0);
      return true;
    }
    // F reverses the winding and keeps each point's selection with it.
    case SDLK_f:
      sync();
      std::reverse(p.begin(), p.end());
      std::reverse(selected.begin(), selected.end());
      ++version();
      return true;
    // X compacts the unselected points to the front in order, then truncates both lists.
    case SDLK_x: {
      sync();
      size_t out = 0;
      for (size_t i = 0; i < p.size(); ++i) {
        if (selected[i]) continue;
        p[out] = p[i];
        selected[out] = false;
        ++out;
      }
      p.resize(out);
      selected.resize(out);
      return true;
    }
    default:
      return false;
  }
}

template class VertexEditor<Vector2d>;
template class VertexEditor<Vector3d>;

IFMPoly::IFMPoly(E_Poly* n) : poly(n) { ASSERT(n); }
std::vector<Vector2d>& IFMPoly::points() { return poly->verts; }
unsigned& IFMPoly::version() { return poly->version; }
// The selection is synced before drawing, since the points may have changed outside this mode.
void IFMPoly::draw_world(IFModeController* con, unsigned modes_above) {
  sync();
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

IFMArcPoly::IFMArcPoly(E_ArcPoly* n) : poly(n) { ASSERT(n); }
std::vector<Vector3d>& IFMArcPoly::points() { return poly->pts; }
unsigned& IFMArcPoly::version() { return poly->version; }
void IFMArcPoly::draw_world(IFModeController* con, unsigned modes_above) {
  sync();
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

bool IFMArcPoly::handle_event(IFModeController* con, const SDL_Event& e) {
  ASSERT(con && !con->stack.empty());
  if (!con->is_top(this)) return false;
  // Dragging with the left button adds the mouse's x movement to the radius of each selected
  // corner, floored at 0; e.g. moving 0.3 right turns 1 into 1.3.
  if (e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_LMASK)) {
    double dx = con->mouse_world.x - con->prev_mouse_world.x;
    for (size_t i = 0; i < poly->pts.size() && i < selected.size(); ++i) {
      if (!selected[i]) continue;
      double& r = poly->pts[i].c[2];
      r = std::max(0.0, r + dx);
    }
    // Returns false, so the drag is not passed on to the vertex editor.
    return false;
  }
  return VertexEditor<Vector3d>::handle_event(con, e);
}

// --------------------------------------------------------------- IFMPaint

IFMPaint::IFMPaint(E_PaintGrid* grid) : grid(grid) { ASSERT(grid); }

bool IFMPaint::handle_event(IFModeController* con, const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // A press during a running stroke is ignored.
      if (!stroke.empty()) return false;
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
      sign = e.button.button == SDL_BUTTON_LEFT ? 1.0f : -1.0f;
      // The first point is stored twice, so apply_stroke has a segment to work on at once. A
      // negative `travelled` marks that the first splat is still to be placed.
      stroke.push_back({con->mouse_world, radius, sign * strength});
      stroke.push_back({con->mouse_world, radius, sign * strength});
      travelled = -1;
      return true;
    case SDL_MOUSEMOTION:
      if (stroke.empty()) return false;
      stroke.push_back({con->mouse_world, radius, sign * strength});
      return true;
    case SDL_MOUSEBUTTONUP:
      if (stroke.empty()) return false;
      // Release paints whatever remains of the stroke, then ends it.
      apply_stroke();
      stroke.clear();
      return true;
    // Shift plus the wheel resizes the solid inner part of the brush, ctrl resizes the fading
    // band. Negative wheel y grows either part: it jumps to one grid cell if under half a cell,
    // then grows 10% at a time while under 10.
    case SDL_MOUSEWHEEL: {
      bool shift = shift_held(), ctrl = ctrl_held();
      if (!shift && !ctrl) return false;
      double l = length(grid->grid_right);
      double inner = radius * inner_fraction;
      double band = radius * (1 - inner_fraction);
      bool towards = e.wheel.y < 0;
      if (shift) {
        if (towards) {
          if (inner < 0.5 * l) inner = l;
          else if (inner < 10) inner *= 1.1;
        } else {
          // Shrinking the inner part to one cell or less sets it to 0.
          inner = inner > l ? inner / 1.1 : 0.0;
        }
      }
      // The band shrinks only while it exceeds four cells.
      if (ctrl) {
        if (towards) {
          if (band < 0.5 * l) band = l;
          else if (band < 10) band *= 1.1;
        } else if (band > 4 * l) {
          band /= 1.1;
        }
      }
      // E.g. inner 2 and band 1, grown by shift: inner 2.2, radius 3.2, fraction 0.6875.
      radius = band + inner;
      inner_fraction = radius > 0 ? inner / radius : 0.0;
      return true;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode k = e.key.keysym.sym;
      // Up and down halve or double the grid cell and re-add every splat, so the painting is
      // rebuilt at the new resolution.
      if (k == SDLK_UP || k == SDLK_DOWN) {
        std::vector<Vector<double, 5>> copy = grid->splats;
        grid->clear();
        grid->grid_right = grid->grid_right * (k == SDLK_UP ? 0.5 : 2.0);
        grid->add_splats(copy);
        return false;
      }
      if (k == SDLK_TAB) {
        con->pop_mode(this);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Paints each frame while the stroke is under way, so the result shows before release.
void IFMPaint::update(IFModeController*, double) {
  if (stroke.size() >= 2) apply_stroke();
}

void IFMPaint::apply_stroke() {
  if (stroke.size() < 2) return;
  std::vector<StrokeSample> splats;
  // The very first sample of a stroke is always splatted.
  if (travelled < 0) {
    splats.push_back(stroke[0]);
    travelled = 0;
  }
  // Splat spacing never drops below half a grid cell, nor below the brush radius over
  // spacing_divisor.
  double h = length(grid->grid_right) * 0.5;
  for (size_t i = 0; i + 1 < stroke.size(); ++i) {
    const StrokeSample& a = stroke[i];
    const StrokeSample& b = stroke[i + 1];
    double step_a = std::max(h, a.radius / spacing_divisor);
    double step_b = std::max(h, b.radius / spacing_divisor);
    double len = length(b.pos - a.pos);
    double du = step_b - step_a;
    // A zero lattice step and brush would never advance along the segment.
    if (step_a <= 0 && step_b <= 0) continue;
    auto at = [&](double t) {
      return StrokeSample{a.pos + (b.pos - a.pos) * t, a.radius + (b.radius - a.radius) * t,
                          a.strength + (b.strength - a.strength) * t};
    };
    double t = 0;
    while (t < 1) {
      // `w` is the distance still to go before the next splat, at the spacing interpolated at t. A
      // negative value means a splat is overdue and is placed at t.
      double w = step_a + du * t - travelled;
      if (w < 0) {
        splats.push_back(at(t));
        travelled = 0;
      } else if (w < (len - du) * (1 - t)) {
        // When the gap fits in the rest of the segment, t advances to it and a splat goes there.
        t += w / (len - du);
        travelled = 0;
        splats.push_back(at(t));
      } else {
        // Otherwise the rest of the segment's length is carried into `travelled` for the next
        // segment or call.
        travelled += (1 - t) * len;
        break;
      }
    }
  }
  // Keeps only the last sample, so the next call continues from it.
  stroke.erase(stroke.begin(), stroke.end() - 1);
  std::vector<Vector<double, 5>> out;
  // Each splat becomes x, y, inner radius, band width and signed strength.
  for (const StrokeSample& s : splats)
    out.push_back(Vector<double, 5>(s.pos.x, s.pos.y, s.radius * inner_fraction, s.radius * (1 - inner_fraction),
                                    s.strength));
  grid->add_splats(out);
}

void IFMPaint::draw_world(IFModeController* con, unsigned modes_above) {
  if (mode_services()) mode_services()->draw_world(*this, con, modes_above);
}

// ------------------------------------------------------ polygon tools

IFMode* poly_editor_mode(E_Poly* poly) {
  // Smooth and dynamic polygons edit their source, and give null when they have none. A paint
  // polygon moves its source point, and an arc polygon gets its own editor.
  if (auto* s = dynamic_cast<E_SmoothPoly*>(poly)) return s->source ? poly_editor_mode(s->source) : nullptr;
  if (auto* d = dynamic_cast<E_DynamicPoly*>(poly)) return d->source ? poly_editor_mode(d->source) : nullptr;
  if (auto* a = dynamic_cast<E_ArcPoly*>(poly)) return new IFMArcPoly(a);
  if (auto* p = dynamic_cast<E_PaintPoly*>(poly)) return new IFMMove({&p->source}, Vector2d(0.0, 0.0), 0, nullptr);
  return new IFMPoly(poly);
}

// Moves go through the same source links. Arc corners move in x, y only, and a paint polygon moves
// its offset. Other polygons move their vertices with the version pointer, so the outline
// recomputes during the drag.
IFMode* poly_move_tool(E_Poly* poly, Vector2d at) {
  if (auto* s = dynamic_cast<E_SmoothPoly*>(poly)) return s->source ? poly_move_tool(s->source, at) : nullptr;
  if (auto* d = dynamic_cast<E_DynamicPoly*>(poly)) return d->source ? poly_move_tool(d->source, at) : nullptr;
  if (auto* a = dynamic_cast<E_ArcPoly*>(poly)) {
    std::vector<Vector2d*> pts;
    for (Vector3d& p : a->pts) pts.push_back(xy_ptr(p));
    return new IFMMove(pts, at, 0, nullptr);
  }
  if (auto* p = dynamic_cast<E_PaintPoly*>(poly)) return new IFMMove({&p->offset}, at, 0, nullptr);
  std::vector<Vector2d*> pts;
  for (Vector2d& v : poly->verts) pts.push_back(&v);
  return new IFMMove(pts, at, 0, &poly->version);
}
