// Zone::draw: one zone as the player sees it at one moment.
//
// Index of this file:
//   [SECTION] Programs
//   [SECTION] Pieces: outlines, gems, the vehicle, bursts, impulses, mask
//   [SECTION] Zone::draw
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/log.h"
#include "render/draw_info.h"
#include "render/gem_draw.h"
#include "render/gl_util.h"
#include "render/portal_view.h"
#include "render/wheel.h"
#include "render/zone_geometry.h"
#include "sim/draw_state.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"
#include "world/zone.h"

namespace {

using namespace render_gl;

// Shader objects are required before any program below is built.
struct ZoneDrawSetup {
  ZoneDrawSetup() { so::require(); }
} zone_draw_setup;

// [SECTION] Programs

const char* const composite_vs = R"(
uniform mat4 mvp;
uniform mat4 imvp;
void main() {
  gl_Position = gl_Vertex;
  gl_TexCoord[0] = vec4(gl_Vertex.xy * 0.5 + 0.5, 0.0, 1.0);
  gl_TexCoord[1] = vec4((imvp * gl_Vertex).xy, 0.0, 1.0);
  gl_TexCoord[2] = vec4(0.5 * (mvp * vec4(1.0, 0.0, 0.0, 0.0)).xy,
                        0.5 * (mvp * vec4(0.0, 1.0, 0.0, 0.0)).xy);
}
)";
// A full-screen quad samples scratch2 at the screen position. TexCoord[1] is the world position
// from imvp, and TexCoord[2] is the texture step per world unit along x and along y (half the mvp
// columns, because the texture spans 2 in clip space). alpha is the disrupted picture's opacity:
// zero within min_rad of pt, rising over 1/scale units, and forced to 1 within reach of anti_pt.
const char* const composite_fs = R"(
uniform sampler2D tex;
uniform vec3 tint;
uniform vec2 pt;
uniform float min_rad;
uniform float scale;
uniform vec2 anti_pt;
uniform float anti_max_rad;
uniform float anti_scale;
uniform float ripple;
void main() {
  vec2 w = gl_TexCoord[1].xy;
  vec2 o = w - pt;
  float ang = atan(o.y, o.x);
  float alpha = clamp((length(o) - min_rad) * scale, 0.0, 1.0);
  float anti = clamp((anti_max_rad - length(w - anti_pt)) * anti_scale, 0.0, 1.0);
  alpha = max(alpha, anti);
  vec2 add = vec2(-sin(ang), cos(ang)) * 0.2 * sin(alpha * 20.0 - ripple) * (1.0 - alpha) * (1.0 - alpha);
  vec4 c = texture2D(tex, gl_TexCoord[0].xy + add.x * gl_TexCoord[2].xy + add.y * gl_TexCoord[2].zw);
  c.rgb *= tint;
  c *= alpha;
  gl_FragColor = c;
}
)";
// Vertices are already in clip space; every fragment is opaque black.
const char* const mask_vs = R"(
void main() { gl_Position = gl_Vertex; }
)";
const char* const mask_fs = R"(
void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
)";

// Also displaces the lookup tangentially around pt by up to 0.2 world units in a wave of sin(alpha
// * 20 - ripple). The wave fades as (1 - alpha)², so fully opaque areas stay still; output is
// premultiplied by alpha.
const Graphics::ProgramObjectRef& composite_prog() {
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ProgramObjectRef prog = Graphics::get_program(composite_vs, composite_fs, 1);
    ASSERT(prog.ref && "prog.ref");
    return prog;
  }();
  return p;
}

const Graphics::ProgramObjectRef& mask_prog() {
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ProgramObjectRef shader = Graphics::get_program(mask_vs, mask_fs, 1);
    ASSERT(shader.ref && "shader.ref");
    return shader;
  }();
  return p;
}

// [SECTION] Pieces

void draw_geom(const StaticGeom& g) {
  // Only loop and polygon types draw; others return before glBegin. A polygon is filled as one
  // triangle fan from its first corner.
  if (g.type == StaticGeom::LOOP_GEOM)
    glBegin(GL_LINE_LOOP);
  else if (g.type == StaticGeom::POLY_GEOM)
    glBegin(GL_TRIANGLE_FAN);
  else
    return;
  for (const Vector2d& c : g.corners) glVertex2d(c.x, c.y);
  glEnd();
}

// Fallback for a zone without layers. Statics are drawn in grey except collide values 1 and 2,
// portals as light rectangles, and dynamics in green at poses, which is indexed like
// zone.dynamics.
void draw_outlines(const Zone& zone, const std::vector<Vector3f>& poses) {
  glColor3f(0.5f, 0.5f, 0.5f);
  for (const StaticGeom& g : zone.statics)
    if (g.collide != 1 && g.collide != 2) draw_geom(g);
  glColor3f(0.7f, 0.7f, 0.7f);
  for (const PortalSide& p : zone.portals) {
    // up_dir is taken modulo Directions to index the table, and s is u turned a quarter clockwise.
    // The strip's four corners draw three sides of a 3-by-2 rectangle, leaving the side toward +s
    // open.
    const Vector2d u = DirectionVectors[p.up_dir % Directions];
    const Vector2d s(u.y, -u.x);
    glBegin(GL_LINE_STRIP);
    for (const Vector2d& v : {p.pos + u * 1.5 + s, p.pos + u * 1.5 - s, p.pos - u * 1.5 - s,
                              p.pos - u * 1.5 + s})
      glVertex2d(v.x, v.y);
    glEnd();
  }
  glColor3f(0.5f, 0.7f, 0.5f);
  glMatrixMode(GL_MODELVIEW);
  for (size_t i = 0; i < zone.dynamics.size(); ++i) {
    const DynamicItem& item = zone.dynamics[i];
    const Vector3f& p = poses[i];
    // Translates to the pose, rotates by its angle (radians turned into degrees for glRotatef),
    // then shifts the shape so its centre of mass sits at the pose.
    glPushMatrix();
    glTranslatef(p.c[0], p.c[1], 0.0f);
    glRotatef(p.c[2] * 180.0f / float(M_PI), 0.0f, 0.0f, 1.0f);
    glTranslated(-item.com.x, -item.com.y, 0.0);
    for (const StaticGeom& g : item.shape) draw_geom(g);
    glPopMatrix();
  }
}

// With a state, gems activated by the current tick are skipped and the rest drawn at their
// simulated pose. Without one, all gems draw at their zone pose at tick 0. Mirroring swaps front
// and back types.
void draw_gems(const Zone& zone, const DrawInfo& info, const DrawState* state, bool front_pass,
               bool back_pass) {
  const uint32_t tick = state ? state->current_tick : 0;
  const float sub_tick = state ? info.sub_tick : 0.0f;
  for (size_t i = 0; i < zone.gems.size(); ++i) {
    const Gem& gem = zone.gems[i];
    Vector2f pos(float(gem.pos.c[0]), float(gem.pos.c[1]));
    float angle = float(gem.pos.c[2]);
    if (state) {
      const GemState& gs = state->gems[i];
      if (gs.activated_tick <= tick) continue;
      pos = Vector2f(gs.body.pos.c[0], gs.body.pos.c[1]);
      angle = gs.body.pos.c[2];
    }
    const auto style = info.gem_styles.find(&gem);
    const uint8_t f = info.mirrored ? gem.back_type : gem.front_type;
    const uint8_t b = info.mirrored ? gem.front_type : gem.back_type;
    Gem::draw(gem.name, f, b, pos, angle, tick, sub_tick, unsigned(i),
              style == info.gem_styles.end() ? nullptr : style->second, front_pass, back_pass);
  }
}

// Without a car sprite, the two plain wheels are drawn. A car must be a MultiSprite with six
// children; otherwise a warning is logged and nothing is drawn. Child 0 is not drawn here.
// Children 1 to 5 are placed by vehicle_layout from their boxes and the wheel states, and a null
// child gets an empty box and is skipped.
void draw_car(const DrawInfo& info, const DrawState& state) {
  if (!info.car.ref) {
    draw_wheel(state.front_wheel, front_wheel_look, 1.0f, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    draw_wheel(state.back_wheel, back_wheel_look, 1.0f, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    return;
  }
  auto* multi = dynamic_cast<MultiSprite*>(info.car.ref);
  if (!multi) {
    log_warning() << "Car sprite isn't multisprite." << std::endl;
    return;
  }
  if (multi->children.size() != 6) {
    log_warning() << "Car sprite has " << multi->children.size()
                  << " sub-sprites; expecting six." << std::endl;
    return;
  }
  std::array<SpriteRef, 6> parts;
  for (size_t i = 0; i < 6; ++i) parts[i] = multi->children[i].first;
  auto box = [&](size_t i, const char* name) {
    return parts[i].ref ? parts[i].ref->get_box(name) : SpriteBox();
  };
  const VehicleBoxes boxes{box(1, "wheel"), box(2, "wheel"), box(3, "car"),
                           box(3, "spring"), box(4, "car"),  box(5, "car")};
  const std::array<Transform2d, 6> layout =
      vehicle_layout(boxes, state.back_wheel, state.front_wheel);
  glMatrixMode(GL_MODELVIEW);
  for (size_t i = 1; i < 6; ++i) {
    if (!parts[i].ref) continue;
    glPushMatrix();
    mult_affine(layout[i]);
    parts[i].ref->draw();
    glPopMatrix();
  }
}

// Each burst with rays draws its halo, scaled by 2.5 * s, at the burst point, then its rays
// unscaled under the same translation. A burst activated at or after the current tick is logged
// but still drawn.
void draw_bursts(const DrawInfo& info, const DrawState& state) {
  const BurstHalo& halo = burst_halo();
  const uint32_t tick = state.current_tick;
  glMatrixMode(GL_MODELVIEW);
  for (const BurstInfo& burst : state.bursts) {
    if (burst.rays.empty()) continue;
    if (burst.activated_tick >= tick) log_warning() << "unexpected rays." << std::endl;
    const float s = burst_halo_scale(tick, info.sub_tick, burst.activated_tick);
    glPushMatrix();
    glTranslatef(burst.at.x, burst.at.y, 0.0f);
    glPushMatrix();
    glScalef(2.5f * s, 2.5f * s, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, halo.verts.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, halo.colors.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(halo.verts.size()));
    glPopMatrix();
    std::vector<Vector2f> verts;
    std::vector<Vector4ub> colors;
    burst_ray_triangles(burst.rays, verts, colors);
    if (!verts.empty()) {
      glVertexPointer(2, GL_FLOAT, 0, verts.data());
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
      glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
  }
}

// Debug lines centred on each contact: red along the tangent with half-length times the tangent
// impulse, green along the normal times the normal impulse.
void draw_impulses(const DrawState& state) {
  glBegin(GL_LINES);
  for (const auto& [contact, imp] : state.impulses) {
    const Vector2f& p = imp.pos;
    const Vector2f& n = imp.normal;
    const Vector2f t = Vector2f(-n.y, n.x) * imp.tangent_impulse;
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(p.x - t.x, p.y - t.y);
    glVertex2f(p.x + t.x, p.y + t.y);
    const Vector2f m = n * imp.normal_impulse;
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(p.x - m.x, p.y - m.y);
    glVertex2f(p.x + m.x, p.y + m.y);
  }
  glEnd();
}

// Projection times modelview, in the column-major order that OpenGL returns.
Mat4 current_mvp() {
  Mat4 proj, mv;
  glGetFloatv(GL_PROJECTION_MATRIX, proj.data());
  glGetFloatv(GL_MODELVIEW_MATRIX, mv.data());
  return mat4_mul(proj, mv);
}

// border_mask yields clip-space points, and the mask program passes them through unchanged. The
// first strip fills between corner and outer, the second between the inner lo..hi rectangle and
// the screen edges; i runs to 4 with i % 4 to close each ring.
void draw_border_mask(const Box2d& border) {
  const BorderMask m = border_mask(border, current_mvp());
  use(mask_prog());
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 4; ++i) {
    glVertex2f(m.corner[size_t(i % 4)].x, m.corner[size_t(i % 4)].y);
    glVertex2f(m.outer[size_t(i % 4)].x, m.outer[size_t(i % 4)].y);
  }
  glEnd();
  glBegin(GL_QUAD_STRIP);
  const Vector2f inner[4] = {m.lo, Vector2f(m.hi.x, m.lo.y), m.hi, Vector2f(m.lo.x, m.hi.y)};
  const Vector2f screen[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  for (int i = 0; i <= 4; ++i) {
    glVertex2f(inner[i % 4].x, inner[i % 4].y);
    glVertex2f(screen[i % 4].x, screen[i % 4].y);
  }
  glEnd();
  use_none();

  // A shade along each edge, black at the edge and clear two units inside:
  // bottom, top, left, right.
  const double fade = 2.0;
  const Vector2d lo = border.min, hi = border.max;
  const Vector2d edges[4][4] = {
      {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, lo.y + fade}, {lo.x, lo.y + fade}},
      {{hi.x, hi.y}, {lo.x, hi.y}, {lo.x, hi.y - fade}, {hi.x, hi.y - fade}},
      {{lo.x, hi.y}, {lo.x, lo.y}, {lo.x + fade, lo.y}, {lo.x + fade, hi.y}},
      {{hi.x, lo.y}, {hi.x, hi.y}, {hi.x - fade, hi.y}, {hi.x - fade, lo.y}},
  };
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  for (const auto& q : edges) {
    for (int i = 0; i < 4; ++i) {
      // The two corners of each quad on the border are opaque black and the two inside are clear,
      // so colour interpolates into a fade.
      glColor4f(0.0f, 0.0f, 0.0f, i < 2 ? 1.0f : 0.0f);
      glVertex2d(q[i].x, q[i].y);
    }
  }
  glEnd();
  // The current colour is reset to white for later drawing.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Composites scratch2 onto the bound target, with pass 0 tinted 0.9 and pass 1 dimmer at 0.4.
// Given a state, pass 0 centres on the back wheel and clears around the front wheel, and pass 1
// the reverse. For example, the picture is invisible within 0.3125 of pt and fully shown beyond
// 1.3125, while anti_scale 4 keeps it fully shown within 0.3125 of anti_pt.
void composite_disrupted(int pass, const DrawInfo& info, const DrawState* state) {
  const Graphics::ProgramObjectRef& prog = composite_prog();
  use(prog);
  set1i(prog, "tex", 0);
  const float t = pass == 0 ? 0.9f : 0.4f;
  set3f(prog, "tint", t, t, t);
  Vector2f pt(0.0f, 0.0f), anti(0.0f, 0.0f);
  if (state) {
    const Vector2f back(state->back_wheel.body.pos.c[0], state->back_wheel.body.pos.c[1]);
    const Vector2f front(state->front_wheel.body.pos.c[0], state->front_wheel.body.pos.c[1]);
    pt = pass == 0 ? back : front;
    anti = pass == 0 ? front : back;
  } else if (info.portal) {
    // Through a portal without a state, both points sit at the portal. Otherwise both stay at the
    // origin.
    pt = anti = Vector2f(float(info.portal->pos.x), float(info.portal->pos.y));
  }
  set2f(prog, "pt", pt.x, pt.y);
  set2f(prog, "anti_pt", anti.x, anti.y);
  set1f(prog, "min_rad", 0.3125f);
  set1f(prog, "scale", 1.0f);
  set1f(prog, "anti_max_rad", 0.5625f);
  set1f(prog, "anti_scale", 4.0f);
  set1f(prog, "ripple", state ? disrupt_ripple(state->current_tick, info.sub_tick) : 0.0f);
  const Mat4 mvp = current_mvp();
  const Mat4 imvp = inverse_affine_2d(mvp);
  set_mat4(prog, "mvp", mvp.data());
  set_mat4(prog, "imvp", imvp.data());

  // Clamping makes displaced lookups at the screen edge read edge texels instead of wrapping to
  // the opposite side.
  Framebuffer::scratch2().bind_texture2d();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glEnable(GL_BLEND);
  // The shader's output is premultiplied, so the source is added unscaled. The 1.1 corners lie
  // past clip space, so the quad covers the whole screen and the scissor limits it.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  glVertex2f(-1.1f, -1.1f);
  glVertex2f(1.1f, -1.1f);
  glVertex2f(1.1f, 1.1f);
  glVertex2f(-1.1f, 1.1f);
  glEnd();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, 0);
  use_none();
}

// Whether a disrupted layer belongs to the pass (0 front, 1 back).
bool layer_in_pass(const StyleLayer& layer, const DrawInfo& info, int pass) {
  // Disrupt 0 is never in a pass. Value 1 is front and any other non-zero value is back; mirroring
  // swaps them, so disrupt 1 under a mirror falls in pass 1.
  if (layer.disrupt == 0) return false;
  const bool front = (layer.disrupt == 1) != info.mirrored;
  return front == (pass == 0);
}

// Whether gem i, not yet taken, shows a marker in the pass.
bool gem_in_pass(const Zone& zone, const DrawInfo& info, const DrawState* state, size_t i, int pass) {
  // A gem already taken shows no marker; otherwise gem_picture decides for this pass.
  const uint32_t tick = state ? state->current_tick : 0;
  if (state && state->gems[i].activated_tick <= tick) return false;
  const Gem& gem = zone.gems[i];
  const uint8_t f = info.mirrored ? gem.back_type : gem.front_type;
  const uint8_t b = info.mirrored ? gem.front_type : gem.back_type;
  return gem_picture(f, b, pass == 0, pass == 1) != GemPicture::NOTHING;
}

// Whether a disruption pass (0 front, 1 back) puts anything into scratch2:
// an empty one composites to no change and is skipped.
bool disrupt_pass_draws(const Zone& zone, const DrawInfo& info, const DrawState* state, int pass) {
  for (const StyleLayer& layer : zone.layers)
    if (layer_in_pass(layer, info, pass)) return true;
  for (size_t i = 0; i < zone.gems.size(); ++i)
    if (gem_in_pass(zone, info, state, i, pass)) return true;
  return false;
}

// The corners of the world box that a disruption pass draws in: its layers'
// vertices where they are now and the gems' markers.
std::vector<Vector2d> disrupt_pass_extent(const Zone& zone, const DrawInfo& info, const DrawState* state,
                                          int pass, const std::vector<Matrix<float, 2, 3>>& xforms) {
  // The box starts inverted, so if nothing is added the check at the end returns no corners.
  double lo_x = 1e30, lo_y = 1e30, hi_x = -1e30, hi_y = -1e30;
  const auto add = [&](double x, double y) {
    lo_x = std::min(lo_x, x);
    lo_y = std::min(lo_y, y);
    hi_x = std::max(hi_x, x);
    hi_y = std::max(hi_y, y);
  };
  // t is applied as the same 2x3 rotation-plus-translation that Zone::draw builds for xforms.
  const auto add_verts = [&](const Vector2f* v, size_t n, const Matrix<float, 2, 3>* t) {
    for (size_t i = 0; i < n; ++i) {
      if (t)
        add(t->m[0][0] * v[i].x + t->m[0][1] * v[i].y + t->m[0][2],
            t->m[1][0] * v[i].x + t->m[1][1] * v[i].y + t->m[1][2]);
      else
        add(v[i].x, v[i].y);
    }
  };
  for (const StyleLayer& layer : zone.layers) {
    if (!layer_in_pass(layer, info, pass)) continue;
    if (layer.ranges.empty()) {
      add_verts(layer.verts.data(), layer.verts.size(), nullptr);
      continue;
    }
    for (const VertRange& r : layer.ranges) {
      // A range that runs past the vertex array is skipped.
      if (size_t(r.start) + r.length > layer.verts.size()) continue;
      add_verts(layer.verts.data() + r.start, r.length,
                r.dynamic_idx < xforms.size() ? &xforms[r.dynamic_idx] : nullptr);
    }
  }
  // A marker reaches less than half a unit from its gem.
  const double marker = 1.0;
  for (size_t i = 0; i < zone.gems.size(); ++i) {
    if (!gem_in_pass(zone, info, state, i, pass)) continue;
    const Gem& gem = zone.gems[i];
    const double x = state ? state->gems[i].body.pos.c[0] : gem.pos.c[0];
    const double y = state ? state->gems[i].body.pos.c[1] : gem.pos.c[1];
    add(x - marker, y - marker);
    add(x + marker, y + marker);
  }
  if (lo_x > hi_x) return {};
  return {{lo_x, lo_y}, {hi_x, lo_y}, {hi_x, hi_y}, {lo_x, hi_y}};
}

// Converts the rectangle to Framebuffer's type and sets it as the scissor.
void scissor(const PixelRect& r) {
  const Framebuffer::Rect f{r.x0, r.y0, r.x1, r.y1};
  Framebuffer::set_scissor(&f);
}

// A neighbour seen through a portal is only used inside the opening: its
// drawing is clipped to the opening's window rectangle, grown by the reach
// of the ripple. draw_portal_view lifts the clip.
PixelRect clip_to_opening(const DrawInfo& info) {
  const PixelRect r = portal_window_rect(*info.portal, info.fade, current_mvp(), Graphics::screen_x,
                                         Graphics::screen_y, RippleReach);
  scissor(r);
  return r;
}

}  // namespace

// [SECTION] Zone::draw

void Zone::draw(const DrawInfo& info, const DrawState* state) const {
  // The state's dynamics and gems must match the zone's arrays index for index.
  if (state) {
    ASSERT(state->dynamics.size() == dynamics.size() && "state->dynamics.size() == dynamics.size()");
    ASSERT(state->gems.size() == gems.size() && "state->gems.size() == gems.size()");
  }
  const uint32_t tick = state ? state->current_tick : 0;
  const float sub_tick = state ? info.sub_tick : 0.0f;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  const PixelRect window{0, 0, Graphics::screen_x, Graphics::screen_y};
  PixelRect opening = window;
  // Through a portal, the zone draws into scratch1, cleared fully transparent, with the scissor on
  // the opening; draw_portal_view later presents scratch1.
  if (info.portal) {
    opening = clip_to_opening(info);
    Framebuffer::scratch1().bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

  std::vector<Matrix<float, 2, 3>> xforms;
  std::vector<Vector3f> poses;
  xforms.reserve(dynamics.size());
  poses.reserve(dynamics.size());
  // Each body's pose (from the zone, or the simulated one when a state is given) becomes a
  // rotation-then-translation matrix. xforms goes to the layers and extents, and poses to the
  // outlines.
  for (size_t i = 0; i < dynamics.size(); ++i) {
    Vector3f p(float(dynamics[i].pos.c[0]), float(dynamics[i].pos.c[1]),
               float(dynamics[i].pos.c[2]));
    if (state) p = state->dynamics[i].pos;
    Matrix<float, 2, 3> t;
    t.m[0][0] = std::cos(p.c[2]);
    t.m[0][1] = -std::sin(p.c[2]);
    t.m[0][2] = p.c[0];
    t.m[1][0] = std::sin(p.c[2]);
    t.m[1][1] = std::cos(p.c[2]);
    t.m[1][2] = p.c[1];
    xforms.push_back(t);
    poses.push_back(p);
  }

  // Undisrupted layers draw directly in zone order; outlines draw only when the zone has no
  // layers.
  for (const StyleLayer& layer : layers)
    if (layer.disrupt == 0) layer.draw(tick, sub_tick, xforms);
  if (layers.empty()) draw_outlines(*this, poses);

  if (info.extra.ref) info.extra.ref->draw();
  draw_gems(*this, info, state, false, false);

  // The stencil is left as the target's clear made it: nothing above writes
  // it, and clearing it alone costs a pass over the depth-stencil buffer.

  // Each disruption pass only touches the window around what it draws: the
  // composite where the ripple can reach it, the cleared picture as far
  // again, so that every lookup of the composite reads this pass.
  const Mat4 mvp = current_mvp();
  // A pass is skipped when nothing in it draws or its grown extent misses the opening. Its layers
  // and gems draw into cleared scratch2 under a scissor grown by twice the ripple reach. scratch2
  // must be resolved before the target is rebound, and the composite is then limited to drawn.
  for (int pass = 0; pass < 2; ++pass) {
    if (!disrupt_pass_draws(*this, info, state, pass)) continue;
    const std::vector<Vector2d> extent = disrupt_pass_extent(*this, info, state, pass, xforms);
    const PixelRect drawn = intersect(
        opening, window_rect(extent, mvp, Graphics::screen_x, Graphics::screen_y, RippleReach, 3));
    if (drawn.empty()) continue;
    scissor(window_rect(extent, mvp, Graphics::screen_x, Graphics::screen_y, 2.0 * RippleReach, 6));
    Framebuffer::scratch2().bind();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const StyleLayer& layer : layers) {
      if (layer.disrupt == 0) continue;
      // The same front or back test as layer_in_pass.
      const bool front = (layer.disrupt == 1) != info.mirrored;
      if (front == (pass == 0)) layer.draw(tick, sub_tick, xforms);
    }
    draw_gems(*this, info, state, pass == 0, pass == 1);
    Framebuffer::scratch2().resolve_to_texture2d();
    scissor(drawn);
    if (info.portal)
      Framebuffer::scratch1().bind();
    else
      Framebuffer::output().bind();
    composite_disrupted(pass, info, state);
  }
  // After the passes, the scissor goes back to the opening (or off), and the target is rebound
  // because the passes may have left scratch2 bound.
  if (info.portal) {
    scissor(opening);
    Framebuffer::scratch1().bind();
  } else {
    Framebuffer::set_scissor(nullptr);
    Framebuffer::output().bind();
  }

  // The callback, car, bursts and debug impulses draw over the composites; the border mask then
  // covers everything outside the zone.
  if (info.callback) info.callback();
  if (state && info.draw_car) draw_car(info, *state);
  if (state) {
    draw_bursts(info, *state);
    if (debug_draw_impulses) draw_impulses(*state);
  }
  draw_border_mask(border);
  if (info.portal) draw_portal_view(*info.portal, info.fade);
  Framebuffer::set_scissor(nullptr);

  // Resets the program, blend and texture, and binds the output so callers go on drawing to the
  // screen.
  use_none();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, 0);
  Framebuffer::output().bind();
  Graphics::gl_errors("Zone::draw");
}
