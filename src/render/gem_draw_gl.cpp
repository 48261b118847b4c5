// Gem::draw and its pictures: bodies in their style, burst discs and the
// white marker rings of the disrupted passes.
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/game_data.h"
#include "core/log.h"
#include "render/gem_draw.h"
#include "render/gem_style.h"
#include "render/gl_util.h"
#include "util/Graphics/Graphics.h"
#include "world/zone.h"

namespace {

using namespace render_gl;
namespace mt = GL_ARB_multitexture_NAMESPACE;

// Calls so::require() at static initialisation, before any gem is drawn.
struct GemDrawSetup {
  GemDrawSetup() { so::require(); }
} gem_draw_setup;

// Hands the disc's own position to the fragment stage, so the texture coordinate is the point on
// the unit disc.
const char* const burst_vs = R"(
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_TexCoord[0] = gl_Vertex;
}
)";
// d is the distance from the disc centre. asin(0.9 d) / d bends v as if wrapping a sphere, and its
// limit at the centre is the 0.9 used there. At the rim |w| = asin(0.9) / pi ≈ 0.356. Each layer
// thresholds the four seed channels, sharply (factor 10), weights them by fade, and the sum picks
// a colour from the gradient.
const char* const burst_fs = R"(
uniform sampler2D tex;
uniform sampler2D grad;
uniform vec2 ofs1;
uniform vec2 ofs2;
uniform vec4 thresh1;
uniform vec4 thresh2;
uniform vec4 fade1;
uniform vec4 fade2;
void main() {
  vec2 v = gl_TexCoord[0].xy;
  float d = length(v);
  float f = d > 0.0 ? asin(0.9 * d) / d : 0.9;
  vec2 w = v * f * (2.0 / 3.1415926) * 0.5;
  vec4 a1 = texture2D(tex, w + ofs1);
  vec4 a2 = texture2D(tex, w + ofs2);
  vec4 c1 = clamp(-10.0 * (a1 - thresh1), -0.5, 1.0) * fade1;
  vec4 c2 = clamp(-10.0 * (a2 - thresh2), -0.5, 1.0) * fade2;
  float u = dot(c1, vec4(1.0)) + dot(c2, vec4(1.0)) + 0.5;
  gl_FragColor = texture2D(grad, vec2(u, 0.5));
}
)";

const Graphics::ProgramObjectRef& burst_prog() {
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ProgramObjectRef prog = Graphics::get_program(burst_vs, burst_fs, 1);
    ASSERT(prog.ref && "prog.ref");
    return prog;
  }();
  return p;
}

// Moves to pos, then rotates about z, converting angle from radians to degrees.
void place(const Vector2f& pos, float angle) {
  glTranslatef(pos.x, pos.y, 0.0f);
  glRotatef(angle / 3.1415927f * 180.0f, 0.0f, 0.0f, 1.0f);
}

// Stride 8 reads each Vector2f as two packed floats. The ring is drawn solid white as one quad
// strip under its own pushed matrix.
void draw_ring(const std::vector<Vector2f>& ring, const Vector2f& pos, float angle) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 8, ring.data());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  place(pos, angle);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glDrawArrays(GL_QUAD_STRIP, 0, GLsizei(ring.size()));
  glPopMatrix();
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

// A gem is never in both passes at once. The first argument is not used.
void Gem::draw(const std::string&, uint8_t front_type, uint8_t back_type, const Vector2f& pos,
               float angle, uint32_t tick, float sub_tick, unsigned int index,
               const GemStyle* style, bool front_pass, bool back_pass) {
  ASSERT(!(front_pass && back_pass));
  switch (gem_picture(front_type, back_type, front_pass, back_pass)) {
    case GemPicture::NOTHING:
      break;
    case GemPicture::UNKNOWN:
      log_warning() << "Unknown gem." << std::endl;
      break;
    case GemPicture::BURST:
      draw_burst(pos, angle, tick, sub_tick, index);
      break;
    case GemPicture::BODY:
      draw_body(pos, angle, style);
      break;
    case GemPicture::BURST_MARKER:
      draw_burst_marker(pos, angle);
      break;
    case GemPicture::GEM_MARKER:
      draw_gem_marker(pos, angle);
      break;
  }
}

// A null style falls back to the generic style, which draws at pos and angle like any other.
void Gem::draw_body(const Vector2f& pos, float angle, const GemStyle* style) {
  if (!style) style = GemStyle::get_generic();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  place(pos, angle);
  style->draw();
  glPopMatrix();
}

void Gem::draw_burst_marker(const Vector2f& pos, float angle) {
  draw_ring(burst_marker_ring(), pos, angle);
}

void Gem::draw_gem_marker(const Vector2f& pos, float angle) {
  draw_ring(gem_marker_ring(), pos, angle);
}

// Red and green use threshold p with weight 0.25(1 - p²); blue and alpha use 1 - p with weight
// 0.25p². p = 0 gives thresh (0, 0, 1, 1) and fade (0.25, 0.25, 0, 0); p = 0.5 gives fades
// (0.1875, 0.1875, 0.0625, 0.0625).
void Gem::draw_burst(const Vector2f& pos, float angle, uint32_t tick, float sub_tick,
                     unsigned int index) {
  const Graphics::ProgramObjectRef& prog = burst_prog();
  use(prog);
  set1i(prog, "tex", 0);
  set1i(prog, "grad", 1);
  const BurstLayers l = burst_layers(tick, sub_tick, index);
  const Vector2f o1 = burst_offsets()[l.o1], o2 = burst_offsets()[l.o2];
  set2f(prog, "ofs1", o1.x, o1.y);
  set4f(prog, "thresh1", l.p1, l.p1, 1.0f - l.p1, 1.0f - l.p1);
  set4f(prog, "fade1", 0.25f * (1.0f - l.p1 * l.p1), 0.25f * (1.0f - l.p1 * l.p1),
        0.25f * l.p1 * l.p1, 0.25f * l.p1 * l.p1);
  set2f(prog, "ofs2", o2.x, o2.y);
  set4f(prog, "thresh2", l.p2, l.p2, 1.0f - l.p2, 1.0f - l.p2);
  set4f(prog, "fade2", 0.25f * (1.0f - l.p2 * l.p2), 0.25f * (1.0f - l.p2 * l.p2),
        0.25f * l.p2 * l.p2, 0.25f * l.p2 * l.p2);

  const std::vector<Vector2f>& disc = burst_disc();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 8, disc.data());

  // Both looked up before binding: a first load binds on the active unit.
  const Graphics::CacheRef<Graphics::CachedTexture> grad = Graphics::get_texture(
      GamePath(P_GAME, "textures", "burst-grad.png").to_fs_path(), false, false);
  const Graphics::CacheRef<Graphics::CachedTexture> seeds = Graphics::get_texture(
      GamePath(P_GAME, "textures", "burst-seeds.png").to_fs_path(), false, false);
  // Each layer's fades sum to 0.5, so a layer adds between -0.25 and 0.5 and u runs from 0 to 1.5.
  // Edge clamping makes values above 1 read the gradient's last colour.
  if (grad.ref) {
    mt::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, grad.ref->obj);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Unit 0 is made active even when seeds is missing, so the seeds texture lands where `tex`
  // samples. Repeat wrapping covers w + ofs going past 1.
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
  if (seeds.ref) {
    glBindTexture(GL_TEXTURE_2D, seeds.ref->obj);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  place(pos, angle);
  // Scales the unit disc to radius 0.35, the outer radius of the burst marker ring.
  glScalef(0.35f, 0.35f, 1.0f);
  glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(disc.size()));
  glPopMatrix();

  // Leaves unit 0 active and both units empty.
  mt::glActiveTextureARB(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, 0);
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
  use_none();
  Graphics::gl_errors("Gem draw");
}
