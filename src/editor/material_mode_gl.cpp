// The material mode: its grid in the world and its panel.
#include "editor/mode_drawing_gl.h"

#include <cmath>

#include "editor/edit.h"
#include "editor/material_mode.h"
#include "Scene/text_draw.h"

using namespace edit_draw;

namespace {

// One filled rectangle from corner to corner + size (kinds 0-2 alike).
void draw_box(unsigned kind, Vector2f corner, Vector2f size) {
  // Kinds above 2 draw nothing; kinds 0 to 2 draw the same way.
  if (kind > 2) return;
  glBegin(GL_QUADS);
  // A negative size reaches back from the corner, so the corner may be any vertex of the box.
  quad(corner, corner + Vector2f(size.x, 0), corner + size, corner + Vector2f(0, size.y));
  glEnd();
}

}  // namespace

void GLModeServices::draw_world(IFMMaterial& m, IFModeController* con, unsigned) {
  auto& layers = m.edit->layers;
  if (layers.empty()) return;
  const Vector2d c = con->camera_at, r = con->camera_right, u = con->camera_up;
  // The half-extents of the box around the view: summing the absolute components of right and up
  // covers turned and mirrored views.
  const double hx = std::abs(r.x) + std::abs(u.x), hy = std::abs(r.y) + std::abs(u.y);
  // Adds one unit of margin, then truncates: for c.x 3.4 and hx 10, x0 is trunc(−7.6) = −7 and x1
  // is 14.
  const int x0 = int(std::trunc(c.x - hx - 1)), x1 = int(std::trunc(c.x + hx + 1));
  const int y0 = int(std::trunc(c.y - hy - 1)), y1 = int(std::trunc(c.y + hy + 1));
  glBegin(GL_QUADS);
  if (m.view_flags & 1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // Bit 0 of view_flags draws unit cells whose shade alternates with the parity of x^y.
        const float g = ((x ^ y) & 1) ? 0.8f : 0.2f;
        glColor3f(g, g, g);
        quad(Vector2f(float(x), float(y)), Vector2f(float(x + 1), float(y)), Vector2f(float(x + 1), float(y + 1)),
             Vector2f(float(x), float(y + 1)));
      }
  } else {
    // Without bit 0, a single black quad covers the same area.
    glColor3f(0, 0, 0);
    quad(Vector2f(float(x0), float(y0)), Vector2f(float(x1), float(y0)), Vector2f(float(x1), float(y1)),
         Vector2f(float(x0), float(y1)));
  }
  glEnd();
  // Bit 1 draws only the selected layer; with no valid layer, every layer is drawn.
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
  // One row for each layer, going down from the top right in 0.077 steps: a grey bar 0.5 wide, a
  // fill of fraction·0.5 showing progress, the step text, and a triangle marking the current
  // layer.
  for (size_t i = 0; i < m.edit->layers.size(); ++i) {
    std::string step;
    float fraction = 0.0f;
    m.edit->layers[i].get_progress(step, fraction);
    glColor3f(0.3f, 0.3f, 0.3f);
    // The negative size reaches left and down from the screen's top-right corner.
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
  // The parameter panel shows only once a parameter is selected.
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
      // The outline goes first, so the text drawn over it stands out against the level.
      draw_text_outline(t, at, align, 0.08f);
      draw_text(t, at, align, pen, 0.08f);
    };
    // The name sits at x −0.02 with align 1 and the value at 0.02 with align 0, so the two columns
    // meet near the centre.
    text(rows[i].first, Vector2f(-0.02f, y - 0.08f), 1, name_col, nullptr);
    Vector2f pen;
    if (editing && sel) {
      // Splits the text at the cursor and draws the caret box between the two halves.
      const unsigned cur = std::min<unsigned>(m.cursor, unsigned(rows[i].second.size()));
      text(rows[i].second.substr(0, cur), Vector2f(0.02f, y - 0.08f), 0, value_col, &pen);
      draw_box(0, pen, Vector2f(0.008f, 0.08f));
      text(rows[i].second.substr(cur), pen + Vector2f(0.012f, 0), 0, value_col, &pen);
    } else {
      text(rows[i].second, Vector2f(0.02f, y - 0.08f), 0, value_col, &pen);
    }
    // The mark follows where the value's text ended, as pen reports it.
    if (!marks[i].empty()) text(marks[i], pen + Vector2f(0.04f, 0), 0, value_col, nullptr);
    y -= 0.096f;
  }
}
