// The prompt and the field editor, in the texture font.
#include "editor/mode_drawing_gl.h"

#include <algorithm>
#include <cmath>

#include "editor/prompt.h"

using namespace edit_draw;

// Draws the prompt along the bottom of the screen, which spans -a to a across. A warning prompt
// gets a red band that fades out above the line.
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
  // The text shown starts with ">", so the part before the cursor takes one more byte than the
  // cursor position.
  const std::string before = shown.substr(0, cur + 1);
  const float w = f->get_width(before, h);
  float x0 = -a;
  // When the caret would pass 0.9a, the whole line scrolls left so that the caret sits at 0.9a.
  if (w - a > 0.9f * a) x0 = 0.9f * a - w;
  const float xc = x0 + w;
  // The caret's glow runs from 0.3 to 0.8 and back as blink goes from 0 to 1.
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
    // The options are stacked upward from just above the bar, with the first option on top and the
    // last just above the line.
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
  // The lines above the current one are each 0.04 high, so starting this far up puts the top of
  // the current line at y 0 whichever field is chosen.
  float y = float(d.current_field) * 0.04f;
  // A dark ground under the list, as under the prompt's line: the small
  // lines read over light art too.
  float left = 0.0f, right = 0.0f, bottom = y;
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const float h = i == d.current_field ? 0.07f : 0.04f;
    left = std::max(left, f->get_width(d.fields[i].second, h));
    right = std::max(right, f->get_width(d.fields[i].first, h));
    bottom -= h;
  }
  if (!d.fields.empty()) {
    const float top = y + (d.current_field == 0 ? 0.07f : 0.04f) / 2 + 0.01f;
    bottom += (d.current_field + 1 == d.fields.size() ? 0.07f : 0.04f) / 2 - 0.01f;
    glColor4f(0, 0, 0, 0.8f);
    glBegin(GL_QUADS);
    glVertex2f(-0.03f - left, bottom);
    glVertex2f(0.03f + right, bottom);
    glVertex2f(0.03f + right, top);
    glVertex2f(-0.03f - left, top);
    glEnd();
  }
  // When the lists differ in length they can't be compared line by line, and every line is shown
  // red.
  const bool all_bad = d.fields.size() != d.good.size();
  for (size_t i = 0; i < d.fields.size(); ++i) {
    const bool current = i == d.current_field;
    const float h = current ? 0.07f : 0.04f;
    // A line that differs from the last accepted list is shown red.
    const bool bad = all_bad || d.fields[i] != d.good[i];
    if (bad) glColor3f(0.8f, 0.3f, 0.3f);
    else if (current) glColor3f(0.7f, 0.1f, 0.95f);
    else glColor3f(0.5f, 0.7f, 0.1f);
    f->draw_right(d.fields[i].second, Vector2f(-0.01f, y - h / 2), h);
    f->draw(d.fields[i].first, Vector2f(0.01f, y - h / 2), h);
    y -= h;
  }
}
