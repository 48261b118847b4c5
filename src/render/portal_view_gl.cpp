// The portal view: the neighbour's picture copied through the opening, with
// its glow, seam and rim.
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/world_state.h"
#include "render/draw_info.h"
#include "render/gl_util.h"
#include "render/portal_view.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/Graphics.h"

namespace {

using namespace render_gl;

// Copies pixel for pixel: fac is one over the screen size, so gl_FragCoord maps straight to
// texture coordinates; alpha comes from the vertex colour.
const char* const blit_fs = R"(
uniform sampler2D tex;
uniform vec2 fac;
void main() {
  gl_FragColor = vec4(texture2D(tex, fac * gl_FragCoord.xy).rgb, gl_Color.a);
}
)";
// Band vertices carry (x, y, pos, along): colour runs from ac1 to ac2 as along times acf reaches
// 1, and alpha falls from full at pos 0 to none at pos 1.
const char* const edge_vs = R"(
uniform float acf;
uniform vec4 ac1;
uniform vec4 ac2;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xy, 0.0, 1.0);
  gl_TexCoord[0] = vec4(gl_Vertex.zw, 0.0, 1.0);
  vec4 c = mix(ac1, ac2, min(gl_Vertex.w * acf, 1.0));
  c.a *= clamp(1.0 - gl_Vertex.z, 0.0, 1.0);
  gl_FrontColor = c;
}
)";
const char* const edge_fs = R"(
void main() { gl_FragColor = gl_Color; }
)";

const Graphics::ProgramObjectRef& blit_shader() {
  // Built on the first call and kept afterwards; a failed build trips the assertion.
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ShaderObjectRef frag = Graphics::get_shader_object(blit_fs, GL_FRAGMENT_SHADER_ARB);
    ASSERT(frag.ref && "frag.ref");
    Graphics::ProgramObjectRef prog = Graphics::get_program_object(frag);
    ASSERT(prog.ref && "blit_shader.ref");
    return prog;
  }();
  return p;
}

const Graphics::ProgramObjectRef& edge_shader() {
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ProgramObjectRef prog = Graphics::get_program(edge_vs, edge_fs, 1);
    ASSERT(prog.ref && "edge_shader.ref");
    return prog;
  }();
  return p;
}

// One white strip from points and their alphas.
void white_strip(const std::vector<Vector2f>& pts, const std::vector<uint8_t>& alphas) {
  ASSERT(pts.size() == alphas.size() && "flare.size() == flare_colors.size()");
  glBegin(GL_TRIANGLE_STRIP);
  for (size_t i = 0; i < pts.size(); ++i) {
    glColor4ub(255, 255, 255, alphas[i]);
    glVertex2f(pts[i].x, pts[i].y);
  }
  glEnd();
}

void draw_strip(const std::vector<std::array<float, 4>>& strip) {
  if (strip.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  // Four floats per vertex feed gl_Vertex.xyzw, which edge_vs reads as position, pos and along.
  glVertexPointer(4, GL_FLOAT, 0, strip.data());
  glDrawArrays(GL_QUAD_STRIP, 0, GLsizei(strip.size()));
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void draw_flare(float x0, float x1, float h) {
  // Runs down a solid band from x 0 to x1 between y h - 1 and 1 - h, with faded tips at (0, ±1),
  // then back up across x1 to x0, where alpha drops to 0. When open, h = 0.3 spans y from -0.7 to
  // 0.7.
  white_strip({{0, 1},
               {0, 1 - h},
               {x1, 1 - h},
               {0, h - 1},
               {x1, h - 1},
               {0, -1},
               {x1, h - 1},
               {x0, h - 1},
               {x1, 1 - h},
               {x0, 1 - h},
               {0, 1}},
              {0, 255, 255, 255, 255, 0, 255, 0, 255, 0, 0});
}

void draw_portal_view(const PortalSide& portal, float fade) {
  const float a = fade;
  float step_length = 0.0f;
  const std::vector<Vector2f> curve = portal_rim_curve(a, &step_length);
  const PortalBands bands = portal_bands(curve, step_length, a);
  const PortalGlow glow = portal_glow(a);

  // Maps portal units to world space: x along s, y along u, both scaled by half of PortalSize.y,
  // starting from `at`.
  const Vector2d u = DirectionVectors[portal.up_dir % Directions];
  const Vector2d s(u.y, -u.x);
  const Vector2d at = portal.pos - s * (PortalSize.x / 2.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslated(at.x, at.y, 0.0);
  const GLdouble frame[16] = {s.x, s.y, 0, 0, u.x, u.y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glMultMatrixd(frame);
  const double half = PortalSize.y / 2.0;
  glScaled(half, half, 1.0);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Drawn on the inside (x > 0) while scratch1 is still bound, so this glow becomes part of the
  // picture copied below.
  draw_flare(glow.f1, glow.f2, glow.f3);

  // Resolved after the flare and before output is bound, because the blit samples this texture.
  Framebuffer::scratch1().resolve_to_texture2d();
  // The neighbour's picture is done; what follows draws around the opening.
  Framebuffer::set_scissor(nullptr);
  Framebuffer::output().bind();

  const Graphics::ProgramObjectRef& blit = blit_shader();
  use(blit);
  set1i(blit, "tex", 0);
  set2f(blit, "fac", 1.0f / float(Graphics::screen_x), 1.0f / float(Graphics::screen_y));
  Framebuffer::scratch1().bind_texture2d();
  // Nearest filtering and clamping take each screen pixel from the same pixel of scratch1.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLE_FAN);
  for (const Vector2f& p : bands.fan) glVertex2f(p.x, p.y);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
  use_none();

  // Mirrored to x < 0, the same glow now lands on output outside the opening.
  draw_flare(-glow.f1, -glow.f2, glow.f3);

  // A seam along the wall that is white at x = 0 and fades to nothing at ±w, faded over q at both
  // ends; at fade 1, w = 0.0625 and q = 0.1.
  const float q = 0.1f * a, w = 0.25f * glow.f2;
  white_strip({{0, 1},
               {w, 1 - q},
               {0, 1 - q},
               {w, q - 1},
               {0, q - 1},
               {0, -1},
               {0, q - 1},
               {-w, q - 1},
               {0, 1 - q},
               {-w, 1 - q},
               {0, 1}},
              {0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 0});

  const Graphics::ProgramObjectRef& edge = edge_shader();
  use(edge);
  // The first pass lays opaque black on both bands, faded only by pos; the second lays grey over
  // it, fading out as along reaches 1.
  set1f(edge, "acf", 1.0f);
  set4f(edge, "ac1", 0, 0, 0, 1);
  set4f(edge, "ac2", 0, 0, 0, 1);
  draw_strip(bands.inner);
  draw_strip(bands.outer);
  set4f(edge, "ac1", 0.5f, 0.5f, 0.5f, 1.0f);
  set4f(edge, "ac2", 0.5f, 0.5f, 0.5f, 0.0f);
  draw_strip(bands.inner);
  draw_strip(bands.outer);
  use_none();
  glPopMatrix();
}
