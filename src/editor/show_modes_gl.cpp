// The display modes: convex pieces, the planar map and the gem test.
#include "editor/mode_drawing_gl.h"

#include <cmath>

#include "editor/edit.h"
#include "editor/show_modes.h"
#include "render/gem_style.h"
#include "Scene/text_draw.h"

using namespace edit_draw;

// Draws the source polygon as a blue loop, then each convex chunk as a translucent fan under a
// magenta outline. Chunks alternate orange (odd index) and blue (even index) so neighbouring
// pieces stay apart. Chunk entries are indices into `poly` and are asserted in range before any
// are drawn.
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
  // Each edge is a pair of indices into `verts`, drawn as one separate GL_LINES segment, so shared
  // vertices are not joined into strips.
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
  // Walks n + 2 rows: the n styles, then the goal style, then the generic one; a null style is
  // skipped but its row stays empty.
  for (size_t i = 0; i < n + 2; ++i) {
    const GemStyle* style = i < n ? &styles[i] : i == n ? GemStyle::get_goal() : GemStyle::get_generic();
    if (!style) continue;
    const float y = 1.2f * float(i);
    // One full turn per 1000 ticks, with the leftover `time` added for smooth motion; e.g. ticks
    // 1250 and time 0.5 give 250.5 / 1000 of a turn.
    float angle = (float(m.ticks % 1000) + m.time) / 1000.0f * 2.0f * float(M_PI);
    // Odd rows spin the other way, so neighbouring rows can be told apart.
    if (i % 2) angle = -angle;
    glColor4f(1, 1, 1, 0.7f);
    draw_text(style->name, Vector2f(1.0f, y - 0.25f), 0, nullptr, 0.5f);
    Gem::draw_body(Vector2f(0.0f, y), angle, style);
    Gem::draw_body(Vector2f(-1.2f, y), angle, &style->ghost());
  }
  Graphics::gl_errors("IFMGemTest::draw");
}
