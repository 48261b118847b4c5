// What the path-select overlay draws: its key help and the control tree as
// a chart along the bottom of the screen (one row per path, a magnified
// window of 20 ticks around the cursor over a tick ruler), and in the world
// the portals' coloured brackets and the selected path's wheel trail.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "play/path_select.h"
#include "play/play.h"
#include "render/gl_util.h"
#include "render/wheel.h"
#include "sim/sim.h"
#include "teams/team.h"
#include "util/Graphics/Graphics.h"

namespace {

// Indexed by a control's packed value modulo 9, so distinct controls can share a colour;
// hex_to_rgba reads each entry as its red, green, blue and alpha bytes from high to low, and
// tree_verts then replaces the alpha.
const uint32_t control_colors[9] = {0x9e21bdff, 0x2828d0ff, 0x1fac9fff, 0xff5555ff, 0x888888ff,
                                    0x5fdc56ff, 0xffa970ff, 0xffd83dff, 0xd7f18bff};

// Maps (tick, layer) to view units through the tick window, then adds the
// vertex's offset in view units, so decorations keep their size.
const char* tree_vs =
    "uniform vec2 scale;\nuniform vec2 translate;\nuniform vec2 x_breaks;\nuniform vec3 x_factors;\n"
    "uniform vec2 x_adds;\nvoid main() {\n\tvec2 pos = gl_Vertex.xy;\n\tif (pos.x < x_breaks.x) {\n"
    "\t\tpos.x = (pos.x - x_breaks.x) * x_factors.x + x_adds.x;\n\t} else if (pos.x < x_breaks.y) {\n"
    "\t\tpos.x = (pos.x - x_breaks.x) * x_factors.y + x_adds.x;\n\t} else {\n"
    "\t\tpos.x = (pos.x - x_breaks.y) * x_factors.z + x_adds.y;\n\t}\n"
    "\tpos.y = translate.y + scale.y * pos.y;\n"
    "\tgl_Position = gl_ModelViewProjectionMatrix * vec4(pos + gl_Vertex.zw, 0.0, 1.0);\n"
    "\tgl_FrontColor = gl_Color;\n}\n";
// Passes on the colour interpolated from the vertices.
const char* tree_fs = "void main() { \n\tgl_FragColor = gl_Color;\n} \n";

// One chart vertex: tick, layer, offset in view units, colour.
struct ChartVert {
  // tick and layer go through the shader's tick window and row scale; dx and dy are added only
  // after that mapping.
  float tick, layer, dx, dy;
  Vector4ub color;
};

// Appends one quad for the GL_QUADS draw in draw_chart, so each call must pass exactly four
// corners, each as tick, layer, dx, dy.
void quad(std::vector<ChartVert>& out, Vector4ub col, std::initializer_list<std::array<float, 4>> v) {
  for (const auto& p : v) out.push_back(ChartVert{p[0], p[1], p[2], p[3], col});
}

// Walks one sibling list and recurses into every child list, appending the chart's quads and
// raising extent to the largest end tick and layer seen; current is the selected sibling at this
// level, and only its children are passed a selected child, so full opacity follows the selected
// branch alone.
void tree_verts(const std::vector<Vector4ub>& colors, const ControlTreeSeg* first,
                const ControlTreeSeg* current, Vector2ui& extent, std::vector<ChartVert>& out) {
  ASSERT(first && "first_root");
  const float x = float(first->tick);
  const float lo = float(first->layer);
  const ControlTreeSeg* last = first;
  while (last->next_sib) last = last->next_sib.get();
  const float hi = float(last->layer);
  const Vector4ub grey(136, 136, 136, 170);
  // A grey bar 0.01 view units wide at the branching tick, running from 0.3 below the first
  // sibling's layer to 0.3 above the last sibling's.
  quad(out, grey, {{x, lo - 0.3f, 0, -0.01f}, {x, hi + 0.3f, 0, 0.01f}, {x, hi + 0.3f, 0.01f, 0.01f},
                   {x, lo - 0.3f, 0.01f, -0.01f}});
  for (const ControlTreeSeg* s = first; s; s = s->next_sib.get()) {
    extent[0] = std::max(extent[0], s->end_tick());
    extent[1] = std::max(extent[1], s->layer);
    const uint8_t alpha = s == current ? 255 : 128;
    // Groups equal consecutive controls into one rectangle: a prefix of A, A, B starting at tick
    // 100 gives A from 100 to 102 and B from 102 to 103.
    for (size_t a = 0; a < s->prefix.size();) {
      size_t b = a;
      while (b + 1 < s->prefix.size() && s->prefix[b + 1] == s->prefix[a]) ++b;
      const Control c = s->prefix[a];
      Vector4ub col = hex_to_rgba(control_colors[c.packed % 9]);
      col[3] = alpha;
      float y0 = float(s->layer) - 0.1f, y1 = float(s->layer) + 0.1f;
      // The rectangle is 0.2 rows tall around the layer, raised 0.2 for up/down thrust and lowered
      // 0.2 for fore/aft thrust, so the two can be told apart at a glance.
      if (c.get_up_down_thrust() != 0) y1 += 0.2f;
      if (c.get_fore_aft_thrust() != 0) y0 -= 0.2f;
      const float t0 = float(s->tick + a), t1 = float(s->tick + b + 1);
      quad(out, col, {{t0, y0, 0, 0}, {t0, y1, 0, 0}, {t1, y1, 0, 0}, {t1, y0, 0, 0}});
      a = b + 1;
    }
    if (s->first_child)
      tree_verts(colors, s->first_child.get(), s == current ? s->current_child : nullptr, extent, out);
    const float ylo = float(s->layer) - 0.4f, yhi = float(s->layer) + 0.4f;
    // A white bar 0.02 view units wide through the middle of the gem's tick, spanning the row from
    // 0.4 below to 0.4 above, with a pointed tip at each end made of a quad with two equal
    // corners.
    if (s->gem_offset != TreeNone) {
      const float gx = float(s->tick + s->gem_offset) + 0.5f;
      const Vector4ub white(255, 255, 255, 255);
      quad(out, white, {{gx, ylo, 0, -0.01f}, {gx, ylo, 0, -0.01f}, {gx, ylo, -0.01f, 0}, {gx, ylo, 0.01f, 0}});
      quad(out, white, {{gx, ylo, -0.01f, 0}, {gx, ylo, 0.01f, 0}, {gx, yhi, 0.01f, 0}, {gx, yhi, -0.01f, 0}});
      quad(out, white, {{gx, yhi, -0.01f, 0}, {gx, yhi, 0.01f, 0}, {gx, yhi, 0, 0.01f}, {gx, yhi, 0, 0.01f}});
    }
    // A bracket in the exit portal's colour, made opaque, closing the segment at its end tick: a
    // vertical stroke plus top and bottom strokes reaching 0.03 back; skipped when the portal has
    // no colour.
    if (s->exit_portal != TreeNone && s->exit_portal < colors.size()) {
      Vector4ub col = colors[s->exit_portal];
      col[3] = 255;
      const float ex = float(s->end_tick());
      quad(out, col, {{ex, ylo, -0.03f, 0}, {ex, ylo, -0.03f, -0.01f}, {ex, ylo, 0.01f, -0.01f}, {ex, ylo, 0.01f, 0}});
      quad(out, col, {{ex, ylo, 0, -0.01f}, {ex, ylo, 0.01f, -0.01f}, {ex, yhi, 0.01f, 0.01f}, {ex, yhi, 0, 0.01f}});
      quad(out, col, {{ex, yhi, -0.03f, 0}, {ex, yhi, -0.03f, 0.01f}, {ex, yhi, 0.01f, 0.01f}, {ex, yhi, 0.01f, 0}});
    }
  }
}

}  // namespace

namespace {

// The tick ruler under the chart and the lines at the window's ends.
void draw_ruler(const GLTexture& time_grid, const TickWindow& win, float E, float top) {
  const float lo = win.lo, hi = win.hi, f = win.f, x0 = win.x0, x1 = win.x1;
  const float a = float(Graphics::screen_x) / float(Graphics::screen_y);
  GLint old_unit = 0, old_tex = 0;
  // The active unit and its 2D binding are saved here and restored after the strips, so later
  // drawing sees the same texture state.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &old_unit);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_tex);
  glBindTexture(GL_TEXTURE_2D, time_grid.name);
  glEnable(GL_TEXTURE_2D);
  // Texture coordinate tick/16 puts 16 ticks in one width of the 256-texel grid, 16 texels per
  // tick, so the grid's line every 16 texels falls on every tick.
  const auto strip = [&](float t0, float t1, float sx0, float sx1) {
    glTexCoord2f(t0 / 16.0f, 0.5f);
    glVertex2f(sx0, -0.955f);
    glTexCoord2f(t1 / 16.0f, 0.5f);
    glVertex2f(sx1, -0.955f);
    glTexCoord2f(t1 / 16.0f, 0.5f);
    glVertex2f(sx1, top);
    glTexCoord2f(t0 / 16.0f, 0.5f);
    glVertex2f(sx0, top);
  };
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0.5f);
  // Ticks before and after the window are dimmed at half alpha; the window itself is drawn opaque
  // grey.
  strip(0.0f, lo, 0.05f - a, x0);
  strip(hi, E, x1, x1 + (E - hi) * f);
  glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
  strip(lo, hi, x0, x1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, GLuint(old_tex));
  glActiveTexture(GLenum(old_unit));
  glColor4f(1, 1, 1, 1);
  glBegin(GL_LINES);
  glVertex2f(x0, -0.955f);
  glVertex2f(x0, top);
  glVertex2f(x1, -0.955f);
  glVertex2f(x1, top);
  glEnd();
}

// The chart of the paths, with the cursor's marks.
void draw_chart(const TickWindow& win, const std::vector<ChartVert>& verts) {
  const float lo = win.lo, hi = win.hi, f = win.f, x0 = win.x0, x1 = win.x1;
  // Compiled once on first use and kept for every later frame.
  static Graphics::ProgramObjectRef tree_prog;
  if (!tree_prog.ref) tree_prog = Graphics::get_program(tree_vs, tree_fs, 1);
  ASSERT(tree_prog.ref && "tree_prog.ref");
  std::vector<Vector4f> positions;
  std::vector<Vector4ub> colors;
  positions.reserve(verts.size());
  colors.reserve(verts.size());
  for (const ChartVert& v : verts) {
    positions.push_back(Vector4f(v.tick, v.layer, v.dx, v.dy));
    colors.push_back(v.color);
  }
  ASSERT(colors.size() == positions.size() && "colors.size() == verts.size()");
  render_gl::use(tree_prog);
  // A layer L lands at y = -0.9 + 0.05 L; inside the window each tick is 0.02 view units wide,
  // outside it f.
  render_gl::set2f(tree_prog, "translate", 0.0f, -0.9f);
  render_gl::set2f(tree_prog, "scale", 1.0f, 0.05f);
  render_gl::set2f(tree_prog, "x_breaks", lo, hi);
  render_gl::set3f(tree_prog, "x_factors", f, 0.02f, f);
  render_gl::set2f(tree_prog, "x_adds", x0, x1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // The stride of 16 bytes is the four floats of a position; colours are packed tightly.
  glVertexPointer(4, GL_FLOAT, 16, positions.data());
  glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
  glDrawArrays(GL_QUADS, 0, GLsizei(positions.size()));
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  render_gl::use_none();
  glColor4f(1, 1, 1, 1);
  Graphics::gl_errors("PathSelectOverlay::draw");
}

}  // namespace

void PathSelectOverlay::draw() { draw_parts(PART_HELP | PART_RULER | PART_CHART); }

void PathSelectOverlay::draw_parts(unsigned parts) {
  glColor4f(1, 1, 1, 1);
  // show_keys, toggled by key_keys in handle_event, chooses the full key list over the one-line
  // hint.
  const SpriteRef& help = play->show_keys ? keys_help : keys_hint;
  if (help.ref && (parts & PART_HELP)) help.ref->draw();

  // Starts at 1 so that E and R are never below 1.
  Vector2ui extent(1u, 1u);
  std::vector<ChartVert> verts;
  tree_verts(shown_portal_colors, first_root.get(), current_root, extent, verts);
  // L is the row of the selected path's last segment; with no selected root the marks go on row 0.
  const float L = current_root ? float(selected_path(current_root).segs.back()->layer) : 0.0f;
  const float T = float(tick);
  const Vector4ub white(255, 255, 255, 255);
  // Two white triangles at the cursor tick, above and below row L with their points toward it,
  // appended last so they draw over the tree.
  quad(verts, white, {{T, L - 0.5f, -0.01f, -0.02f}, {T, L - 0.5f, 0.01f, -0.02f}, {T, L - 0.3f, 0, 0}, {T, L - 0.3f, 0, 0}});
  quad(verts, white, {{T, L + 0.5f, -0.01f, 0.02f}, {T, L + 0.5f, 0.01f, 0.02f}, {T, L + 0.3f, 0, 0}, {T, L + 0.3f, 0, 0}});

  // The window of 20 ticks around the cursor, the rest compressed around it.
  const float E = float(extent[0]), R = float(extent[1]);
  const float a = float(Graphics::screen_x) / float(Graphics::screen_y);
  const TickWindow win(E, T, a);
  // Half a row plus 0.03 above the highest row: for R = 3, 3.5 × 0.05 − 0.9 + 0.03 = −0.695.
  const float top = (R + 0.5f) * 0.05f - 0.9f + 0.03f;
  if (parts & PART_RULER) draw_ruler(time_grid, win, E, top);
  if (parts & PART_CHART) draw_chart(win, verts);
}

// Each portal gets a band of 2d thickness around three sides of its rectangle, open on the side
// toward −p; the selected path's exit portal first gets a wider dark band under it.
void PathSelectOverlay::draw_in_world() {
  ASSERT(play && "play");
  ASSERT(play->sim_thread && "play->sim_thread");
  const Zone* zone = play->sim_thread->start.zone;
  ASSERT(zone && "play->sim_thread->start.zone");
  const uint32_t X = current_root ? selected_path(current_root).exit_portal : TreeNone;
  for (size_t i = 0; i < zone->portals.size(); ++i) {
    const PortalSide& portal = zone->portals[i];
    const Vector2f c(portal.pos);
    // up_dir is taken modulo Directions so the table index stays in range; p is u turned a quarter
    // turn.
    const Vector2f u(DirectionVectors[portal.up_dir % Directions]);
    const Vector2f p(-u[1], u[0]);
    const Vector2f hw = p * float(PortalSize[0] / 2.0), hh = u * float(PortalSize[1] / 2.0);
    const auto bracket = [&](float d) {
      return std::array<Vector2f, 8>{c - hw - hh - p * d - u * d, c - hw - hh - p * d + u * d,
                                     c + hw - hh + p * d - u * d, c + hw - hh - p * d + u * d,
                                     c + hw + hh + p * d + u * d, c + hw + hh - p * d - u * d,
                                     c - hw + hh - p * d + u * d, c - hw + hh - p * d - u * d};
    };
    const auto coloured = bracket(float(0.05 * PortalSize[1]));
    glBegin(GL_TRIANGLE_STRIP);
    if (i == X) {
      // 7% against 5% of the portal's height, so the dark band shows as a rim around the coloured
      // one.
      const auto dark = bracket(float(0.07 * PortalSize[1]));
      glColor4f(0, 0, 0, 0.5f);
      for (const Vector2f& v : dark) glVertex2f(v[0], v[1]);
      // Repeating the dark strip's last vertex and the coloured strip's first makes empty
      // triangles that join both strips in one GL_TRIANGLE_STRIP.
      glVertex2f(dark.back()[0], dark.back()[1]);
      glVertex2f(coloured.front()[0], coloured.front()[1]);
    }
    // Portals without a colour fall back to opaque white.
    const Vector4ub col = i < shown_portal_colors.size() ? shown_portal_colors[i] : Vector4ub(255, 255, 255, 255);
    glColor4ub(col[0], col[1], col[2], col[3]);
    for (const Vector2f& v : coloured) glVertex2f(v[0], v[1]);
    glEnd();
  }
  glColor4f(1, 1, 1, 1);
}

void PathSelectOverlay::draw_path_in_world() {
  ASSERT(play && "play");
  ASSERT(full_path && "full_path");
  std::vector<WheelPair> history;
  // The trail covers the whole selected path from tick 0, not only up to the cursor.
  full_path->extract_wheel_history(0, history);
  static GLTexture tint;
  if (!tint.name) {
    tint.set(
        Vector2ui(256u, 1u),
        [](const Vector2ui& size, GLTexture::Pixels& data) {
          for (uint32_t i = 0; i < size[0]; ++i) {
            const double f = i / 255.0;
            // Alpha rises with the square of position: texel 0 gets 8, texel 255 gets 54.
            const int alpha = std::clamp(int(255.0 * (0.03 + 0.18 * f * f) + 0.5), 0, 255);
            data[i] = Vector4ub(255, 255, 255, uint8_t(alpha));
          }
        },
        [] {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        });
  }
  static SpriteRef no_team_car;
  if (!no_team_car.ref && Team::looks.car) no_team_car = Team::looks.car("");
  // The current team's car, else one asked once of Team::looks.car when that hook is set, else an
  // empty sprite.
  const SpriteRef car = Team::current ? Team::current->car_sprite : no_team_car;
  // update advances tint_phase by elapsed seconds modulo 1, so this offset falls by one full
  // texture width per second, which the REPEAT wrap makes seamless.
  draw_trail(car, history, tint.name, float(0.5 / 256.0 - tint_phase), 0.01f);
}
