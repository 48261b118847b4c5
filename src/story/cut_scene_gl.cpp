/*
 * Draws the cut scene with fixed-function OpenGL over what the owner has drawn. The order is a
 * translucent grey veil, the rooms that overlap the view, the actors on stage, the dialogue layer,
 * then the advance prompt. The dialogue layer first draws balloon bodies, ribbons and tails in
 * white through a stencil pass. It then marks ribbon pixels outside the bodies and writes their
 * depth, and finally multiplies the shadow bands onto those pixels only. draw clears depth and
 * stencil first because draw_balloons relies on both starting clean.
 */
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Scene/font_load.h"
#include "Scene/text_draw.h"
#include "core/assert.h"
#include "core/log.h"
#include "sprites/mesh_sprite.h"
#include "story/cut_math.h"
#include "story/cut_scene.h"
#include "util/Graphics/Graphics.h"

namespace {

void mult_xform(const Transform2d& x) {
  // Column-major 4x4 from the 2x3 affine: the axes fill the first two columns and the translation
  // the fourth.
  GLdouble m[16] = {x.m[0][0], x.m[1][0], 0, 0, x.m[0][1], x.m[1][1], 0, 0,
                    0,         0,         1, 0, x.m[0][2], x.m[1][2], 0, 1};
  glMultMatrixd(m);
}

void draw_placed(const SpriteRef& sprite, const Transform2d& x) {
  glPushMatrix();
  mult_xform(x);
  sprite.ref->draw();
  glPopMatrix();
}

void strip(const std::vector<Vector3f>& v) {
  if (v.empty()) return;
  // Callers enable GL_VERTEX_ARRAY first; z carries the depth used by the depth passes.
  glVertexPointer(3, GL_FLOAT, sizeof(Vector3f), v.data());
  glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(v.size()));
}

// Width of text drawn with draw_text at this height; 0 before the mesh font
// has loaded.
float text_width(const std::string& text, float height) {
  Scene::Font* font = blank_check_font();
  if (!font) return 0.0f;
  Vector2f size(0.0f, 0.0f);
  get_mesh(font, text, &size);
  // The font mesh's width, scaled by height.
  return size.x * height;
}

void shaded_strip(const std::vector<Vector3f>& v, const std::vector<Vector4ub>& c) {
  ASSERT(v.size() == c.size());
  if (v.empty()) return;
  // One colour per vertex, alongside the vertex array; the caller enables GL_COLOR_ARRAY.
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vector4ub), c.data());
  strip(v);
}

}  // namespace

void CutScene::draw() {
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glColor4f(0.3f, 0.3f, 0.3f, 0.5f);
  glBegin(GL_QUADS);
  // 1.1 times the view in each direction, so the veil reaches past every edge.
  glVertex2d(-1.1 * aspect, -1.1);
  glVertex2d(1.1 * aspect, -1.1);
  glVertex2d(1.1 * aspect, 1.1);
  glVertex2d(-1.1 * aspect, 1.1);
  glEnd();
  glColor4f(1, 1, 1, 1);

  for (const CutRoom& r : rooms) {
    if (const auto* mesh = dynamic_cast<const MeshSprite*>(r.sprite.ref)) {
      const Box2f& b = mesh->mesh.bounds;
      const Transform2d& x = r.xform;
      const Vector2d c = x * Vector2d((b.min.x + b.max.x) * 0.5, (b.min.y + b.max.y) * 0.5);
      const double hw = (b.max.x - b.min.x) / 2.0, hh = (b.max.y - b.min.y) / 2.0;
      // Half-extents of the axis-aligned box around the transformed bounds. Each sums the reach of
      // both half-axes, which holds under rotation.
      const double ex = std::abs(x.m[0][0] * hw) + std::abs(x.m[0][1] * hh);
      const double ey = std::abs(x.m[1][0] * hw) + std::abs(x.m[1][1] * hh);
      // Rooms wholly outside x in [-aspect, aspect] and y in [-1, 1] are not drawn.
      if (c.x + ex < -aspect || c.x - ex > aspect || c.y - ey > 1.0 || c.y + ey < -1.0) continue;
    } else {
      log_info() << "CutRoom without mesh sprite can't do bounds trickery" << std::endl;
    }
    draw_placed(r.sprite, r.xform);
  }
  for (const CutActor& a : actors) {
    // Either room set means on stage: dropping in has only to_room, flying out only from_room.
    if (a.from_room || a.to_room) draw_placed(a.sprite, a.xform);
  }

  draw_balloons();

  // idle only grows after the current direction's movement has finished.
  if (idle > 0.0) {
    // True on the final direction, where the press leaves the scene.
    const bool last = current + 1 >= script.size();
    const char* hint = last ? "(press enter to leave)  " : "(press enter to advance)  ";
    // A dark ground fading in under the prompt, as wide as what is shown:
    // white letters read on the pale rooms.
    float width = text_width(last ? "DNE" : ">>>", 0.07f);
    // It widens under the hint faster than the hint fades in.
    if (idle > 3.0) width += float(std::min(1.0, (idle - 3.0) / 0.2)) * text_width(hint, 0.05f);
    // The ground's alpha reaches 0.55 over 0.2 seconds; its right end runs past the view edge.
    const float x1 = float(aspect + 0.1), x0 = float(aspect - 0.03) - width, a = float(0.55 * std::min(1.0, idle / 0.2));
    glShadeModel(GL_SMOOTH);
    glBegin(GL_QUAD_STRIP);
    glColor4f(0, 0, 0, 0);
    // A 0.15-wide gradient from clear to the ground's alpha softens the left edge.
    glVertex2f(x0 - 0.15f, -1.1f);
    glVertex2f(x0 - 0.15f, -0.9f);
    glColor4f(0, 0, 0, a);
    glVertex2f(x0, -1.1f);
    glVertex2f(x0, -0.9f);
    glVertex2f(x1, -1.1f);
    glVertex2f(x1, -0.9f);
    glEnd();
    const char* marks = last ? "DNE" : ">>>";
    Vector2f pen(float(aspect - 0.01), -0.98f);
    for (int i = 0; i < 3; ++i) {
      // Each mark pulses with a one-second period, a sixth of a period after the previous mark.
      // Each fades in over 0.2 seconds, starting 0.15 after the previous one.
      double alpha = 0.75 + 0.25 * std::sin(2 * M_PI * (idle + i / 6.0));
      const double d = idle - 0.15 * i;
      if (d < 0.2) alpha *= d / 0.2;
      // Negative values, from marks whose start has not come, are skipped.
      if (!(alpha > 0.0)) continue;
      glColor4f(1, 1, 1, float(alpha));
      Vector2f end = pen;
      // White on light art: a soft dark outline keeps the prompt readable.
      draw_text_outline(std::string(1, marks[i]), pen, TextRight, 0.07f);
      draw_text(std::string(1, marks[i]), pen, TextRight, &end, 0.07f);
      // Each character is placed from where the previous one ended.
      pen = end;
    }
    if (idle > 3.0) {
      double alpha = 0.7 + 0.1 * std::sin(2 * M_PI * (idle + 2.0 / 3.0));
      // The hint fades in over 0.6 seconds after three seconds of waiting.
      if ((idle - 3.0) / 0.6 < 1.0) alpha *= (idle - 3.0) / 0.6;
      glColor4f(1, 1, 1, float(alpha));
      draw_text_outline(hint, Vector2f(pen.x, pen.y + 0.01f), TextRight, 0.05f);
      draw_text(hint, Vector2f(pen.x, pen.y + 0.01f), TextRight, nullptr, 0.05f);
    }
    glColor4f(1, 1, 1, 1);
  }
  Graphics::gl_errors("cutscene");
}

void CutScene::draw_balloons() {
  // The dialogue layer's y=0 sits at floor plus scroll in view units.
  const double lift = scroll + floor;
  // Tails from each character's latest balloon down to its head, rebuilt
  // every frame since the characters move.
  std::vector<Vector3f> tails, tail_sv;
  std::vector<Vector4ub> tail_sc;
  for (const CutActor& a : actors) {
    auto sb = speaker_boxes.find(a.name);
    if (sb == speaker_boxes.end()) continue;
    const Box2d& B = sb->second;
    // Skips speakers whose latest balloon lies wholly above the view.
    if (B.min.y + lift > 1.0) continue;
    auto ad = actor_depths.find(a.name);
    ASSERT(ad != actor_depths.end());
    const double bx = (B.min.x + B.max.x) / 2;
    // The tail starts just above the balloon's bottom, like the ends in ribbon_between.
    const double by = (B.min.y + B.max.y) / 2 - 0.45 * (B.max.y - B.min.y);
    const SpriteBox H = a.sprite.ref->get_box("head");
    const Transform2d& x = a.xform;
    const Vector2d hp = x * H.pos;
    const double ha = std::hypot(x.m[0][0] * H.right.x + x.m[0][1] * H.right.y,
                                 x.m[1][0] * H.right.x + x.m[1][1] * H.right.y);
    const double hb = std::hypot(x.m[0][0] * H.up.x + x.m[0][1] * H.up.y,
                                 x.m[1][0] * H.up.x + x.m[1][1] * H.up.y);
    // The end lies 1.1 times the larger transformed head half-axis above the head's centre, taken
    // into dialogue space by subtracting lift.
    const double ye = 1.1 * std::max(ha, hb) + hp.y - lift;
    // A head that reaches above the tail's start gets no tail.
    if (ye > by) continue;
    const double w = Balloon::RibbonWidth;
    // The last point's half-width is 0, so the tail tapers to a point at the head; the actor's
    // depth becomes its z.
    line_and_shadow(sample_cubic(Vector3d(bx, by, w), Vector3d(bx, by - Balloon::Handle, w),
                                 Vector3d(hp.x, ye + Balloon::Handle, w), Vector3d(hp.x, ye, 0)),
                    ad->second, tails, tail_sv, tail_sc);
  }

  glPushMatrix();
  glTranslated(0, lift, 0);
  size_t first = balloons.size();
  // Balloons before the first visible one are skipped. If none shows, first stays at the end and
  // nothing is drawn.
  for (size_t i = 0; i < balloons.size(); ++i)
    if (balloons[i].box.min.y + lift < 1.0) {
      first = i;
      break;
    }
  auto newest_first = [&](auto fn) {
    for (size_t i = balloons.size(); i-- > first;) fn(balloons[i]);
  };

  glEnableClientState(GL_VERTEX_ARRAY);
  // Bodies and ribbons, each pixel painted once.
  glEnable(GL_STENCIL_TEST);
  // Passes only where the stencil is not yet 1 and writes 1 there; the depth test is still off.
  glStencilFunc(GL_NOTEQUAL, 1, 255);
  glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
  glColor4f(1, 1, 1, 1);
  newest_first([](const CutBalloon& b) { strip(b.fill_verts); });
  newest_first([](const CutBalloon& b) { strip(b.line_verts); });
  strip(tails);
  // Bodies back to 0: ribbon pixels outside the bodies keep 1.
  glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  newest_first([](const CutBalloon& b) { strip(b.fill_verts); });
  // The ribbons' depth outside the bodies.
  glStencilFunc(GL_EQUAL, 1, 255);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  newest_first([](const CutBalloon& b) { strip(b.line_verts); });
  strip(tails);
  // Shadows multiply where they lie above a ribbon of another depth.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  // Multiply: the result is the shadow colour times what is there, so the white outer edge changes
  // nothing and the grey inner edge darkens.
  glBlendFunc(GL_DST_COLOR, GL_ZERO);
  glEnableClientState(GL_COLOR_ARRAY);
  newest_first([](const CutBalloon& b) {
    ASSERT(b.strip_shadow_verts.size() == b.strip_shadow_colors.size());
    shaded_strip(b.strip_shadow_verts, b.strip_shadow_colors);
  });
  shaded_strip(tail_sv, tail_sc);
  // Blob shadows land on ribbon pixels at any other depth, in front or behind.
  glDepthFunc(GL_NOTEQUAL);
  newest_first([](const CutBalloon& b) {
    ASSERT(b.blob_shadow_verts.size() == b.blob_shadow_colors.size());
    shaded_strip(b.blob_shadow_verts, b.blob_shadow_colors);
  });
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  // Returns to alpha blending and turns off the tests this pass turned on.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);

  // A balloon scrolling out at the top keeps its body, but its text goes as
  // soon as the balloon reaches the window's edge: no line is shown cut.
  glColor4f(1, 1, 1, 1);
  // Text goes oldest first within the visible range.
  for (size_t i = first; i < balloons.size(); ++i)
    if (balloons[i].text.ref && balloons[i].box.max.y + lift <= 1.0) balloons[i].text.ref->draw();
  glPopMatrix();
}
