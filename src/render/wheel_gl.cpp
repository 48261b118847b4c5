// Wheels, the thrust indicator and trails drawn with OpenGL.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <map>
#include <utility>

#include "core/config.h"
#include "core/log.h"
#include "render/gl_util.h"
#include "render/wheel.h"
#include "sim/futures.h"
#include "sprites/mesh_sprite.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLTexture.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/Unseen.h"

namespace {

using namespace render_gl;
namespace mt = GL_ARB_multitexture_NAMESPACE;
namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;
namespace bfs = GL_EXT_blend_func_separate_NAMESPACE;

// Requires the shader-object, multitexture, framebuffer-object and separate-blend extensions that
// the baking and trail drawing below call.
struct WheelSetup {
  WheelSetup() {
    so::require();
    mt::require();
    fbo::require();
    bfs::require();
  }
} wheel_setup;

// The texture coordinate's third component carries the pair index k, which becomes the tint
// coordinate k * delta + ofs. For example, ofs 0.1, delta 0.01 and k 5 give 0.15.
const char* const past_vs = R"(
uniform float ofs;
uniform float delta;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.xy, 0.0, 1.0);
  gl_TexCoord[0] = vec4(gl_MultiTexCoord0.xy, gl_MultiTexCoord0.z * delta + ofs, 1.0);
}
)";
// The baked colours are already multiplied by their alpha (see the separate blend in
// bake_trail_texture). Only the tint's alpha is applied on top, giving premultiplied output for
// draw_trail's GL_ONE blend.
const char* const past_fs = R"(
uniform sampler2D tex;
uniform sampler2D tint_tex;
void main() {
  vec4 col = texture2D(tex, gl_TexCoord[0].xy);
  vec4 tint = texture2D(tint_tex, vec2(gl_TexCoord[0].z, 0.5));
  gl_FragColor = vec4(col.rgb * tint.rgb * tint.a, col.a * tint.a);
}
)";

// Built on first use and kept for later calls.
const Graphics::ProgramObjectRef& past_shader() {
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ProgramObjectRef prog = Graphics::get_program(past_vs, past_fs, 1);
    ASSERT(prog.ref && "past_shader.ref");
    return prog;
  }();
  return p;
}

// A baked pair of wheel pictures. The parts are held so that their
// addresses, the key, can never be reused by other pictures.
struct TrailTexture {
  // tex is the baked 1024x512 picture. back and front are the references whose pointers form the
  // map key.
  GLuint tex = 0;
  SpriteRef back, front;
};

// Keyed by the back and front part pointers; a null pointer stands for a part that is missing or
// not a mesh and is baked as a plain wheel. Entries are never erased, so each pair is baked once.
std::map<std::pair<const Sprite*, const Sprite*>, TrailTexture>& trail_textures() {
  // Kept until exit, never destroyed: the GL context is gone by then.
  static auto* textures = new std::map<std::pair<const Sprite*, const Sprite*>, TrailTexture>();
  return *textures;
}

// Draws one wheel into half of the bake target. A mesh part is mapped from its "wheel" box onto a
// box of half-size 0.4 at x. Without a part, a plain wheel scaled by 1.6 is drawn, and its radius
// of 0.25 * 1.6 = 0.4 matches.
void bake_half(MeshSprite* part, double x, const WheelLook& look) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (part) {
    mult_affine(box_transform(part->get_box("wheel"),
                              SpriteBox(Vector2d(x, 0.0), Vector2d(0.4, 0.0), Vector2d(0.0, 0.4)),
                              4, 4, BoxRight | BoxUp));
    part->draw_mesh();
  } else {
    glTranslated(x, 0.0, 0.0);
    glScaled(1.6, 1.6, 1.0);
    draw_wheel(WheelState(), look, 1.0f, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
  }
}

// Renders both wheel pictures into a new 1024x512 RGBA texture through a temporary framebuffer. It
// then restores the previous draw framebuffer, viewport and both matrices before returning the
// texture name.
GLuint bake_trail_texture(MeshSprite* back, MeshSprite* front) {
  const Graphics::SeenDrawing seen;
  const Framebuffer::NoScissor no_scissor;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);

  GLint old_fb = 0;
  // Saved so that a bake can run while another target is bound.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &old_fb);
  GLuint fb = 0;
  fbo::glGenFramebuffers(1, &fb);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const GLenum status = fbo::glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  // An unsupported format is logged and the bake continues into it. Any other incomplete status
  // fails an assertion with the status name.
  if (status == GL_FRAMEBUFFER_UNSUPPORTED) {
    log_warning() << "Unsupported fb format." << std::endl;
    log_warning() << "Incomplete framebuffer when baking mesh." << std::endl;
  } else if (status != GL_FRAMEBUFFER_COMPLETE) {
    assert_failed(Framebuffer::status_name(status), __FILE__, __LINE__);
  }

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Halving x puts world x = -1 and x = 1 at the centres of the left and right 512-pixel halves.
  // Each half spans 2 world units each way, so its pixels stay square.
  glScaled(0.5, 1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glViewport(0, 0, 1024, 512);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Colour blends by source alpha while alpha accumulates with ONE, ONE_MINUS_SRC_ALPHA. On the
  // cleared target this leaves colour premultiplied by alpha.
  bfs::glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  // The front wheel goes in the left half, matching the s range 0..0.5 that trail_quads gives the
  // front wheel.
  bake_half(front, -1.0, front_wheel_look);
  bake_half(back, 1.0, back_wheel_look);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(old_fb));
  fbo::glDeleteFramebuffers(1, &fb);

  // Clamping to a transparent border makes lookups past the edge clear instead of repeating edge
  // texels. Mipmaps with trilinear filtering serve trails drawn small.
  glBindTexture(GL_TEXTURE_2D, tex);
  const GLfloat clear_border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, clear_border);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  fbo::glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  fbo::glGenerateMipmap(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

}  // namespace

// Made on the first call: one row of Futures::TintTexels texels in one colour, with alpha from
// Futures::tint_alpha(i). Repeat wrap in s lets ofs + k * delta run past 1, and nearest filtering
// reads one texel per entry.
unsigned int futures_tint() {
  static GLTexture tex;
  if (!tex.name) {
    tex.set(
        Vector2ui(Futures::TintTexels, 1u),
        [](const Vector2ui& size, GLTexture::Pixels& data) {
          for (uint32_t i = 0; i < size[0]; ++i)
            data[i] = Vector4ub(204, 204, 255, Futures::tint_alpha(i));
        },
        [] {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        });
  }
  return tex.name;
}

// The matrix is column-major: a rotation by th, then a translation to the wheel's position,
// followed by the scale. Alpha is scale times the tint's alpha, so a smaller wheel also draws
// fainter.
void draw_wheel(const WheelState& wheel, const WheelLook& look, float scale, const Vector4f& tint) {
  const float x = wheel.body.pos.c[0], y = wheel.body.pos.c[1], th = wheel.body.pos.c[2];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const GLfloat m[16] = {std::cos(th), std::sin(th), 0, 0, -std::sin(th), std::cos(th), 0, 0,
                         0,            0,            1, 0, x,             y,            0, 1};
  glMultMatrixf(m);
  glScalef(scale, scale, 1.0f);

  const std::vector<Vector2f>& circle = wheel_circle();
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, circle.data());
  const GLsizei n = GLsizei(circle.size());
  const float alpha = scale * tint.c[3];
  glColor4f(look.outer.c[0] * tint.c[0], look.outer.c[1] * tint.c[1], look.outer.c[2] * tint.c[2],
            alpha);
  glDrawArrays(GL_TRIANGLE_FAN, 0, n);
  glDrawArrays(GL_LINE_LOOP, 0, n);
  glPushMatrix();
  glScalef(look.inner_scale, look.inner_scale, 1.0f);
  glColor4f(look.inner.c[0] * tint.c[0], look.inner.c[1] * tint.c[1], look.inner.c[2] * tint.c[2],
            alpha);
  glDrawArrays(GL_TRIANGLE_FAN, 0, n);
  glDrawArrays(GL_LINE_LOOP, 0, n);
  glPopMatrix();

  // A black spoke along the local x axis shows the wheel's rotation.
  glColor4f(0.0f, 0.0f, 0.0f, alpha);
  glBegin(GL_LINES);
  glVertex2f(0.0f, 0.0f);
  glVertex2f(0.25f, 0.0f);
  glEnd();

  // Above charge 9, three yellow rings are added. glScalef accumulates, so the radii are 0.325,
  // 0.4225 and about 0.549 times scale, with alpha falling 0.7, 0.47, 0.23 outward.
  if (wheel.charge > 9) {
    for (int ring = 3; ring >= 1; --ring) {
      glScalef(1.3f, 1.3f, 1.0f);
      glColor4f(1.0f, 1.0f, 0.0f, float(ring) * 0.7f / 3.0f);
      glDrawArrays(GL_LINE_LOOP, 0, n);
    }
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  // Popping here also undoes the ring scales.
  glPopMatrix();
  Graphics::gl_errors("draw_wheel");
}

// Each flame is filled and then outlined. The tip (corner 1) is opaque and the base corners half
// transparent, so colour and alpha shade toward the base.
void draw_thrust_indicator(Control control, const Vector2f& front, const Vector2f& back) {
  for (const ThrustFlame& f : thrust_flames(control, front, back)) {
    for (GLenum prim : {GL_TRIANGLES, GL_LINE_STRIP}) {
      glBegin(prim);
      for (int i = 0; i < 3; ++i) {
        if (i == 1)
          glColor4ub(241, 157, 0, 255);
        else
          glColor4ub(255, 200, 22, 128);
        glVertex2f(f.corners[size_t(i)].x, f.corners[size_t(i)].y);
      }
      glEnd();
    }
  }
}

// Vertices interleave front and back for each pair, so the quad strip fills the ribbon between the
// two paths. With a single pair the strip and lines have too few vertices and draw nothing.
void draw_trail_simple(const std::vector<WheelPair>& trail) {
  std::vector<Vector2f> verts;
  for (const WheelPair& p : trail) {
    verts.emplace_back(p.first.body.pos.c[0], p.first.body.pos.c[1]);
    verts.emplace_back(p.second.body.pos.c[0], p.second.body.pos.c[1]);
  }
  ASSERT(verts.size() % 2 == 0 && "verts.size() % 2 == 0");
  if (verts.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glColor4f(0.3f, 0.5f, 0.8f, 0.5f);
  glVertexPointer(2, GL_FLOAT, 0, verts.data());
  glDrawArrays(GL_QUAD_STRIP, 0, GLsizei(verts.size()));
  const GLsizei n = GLsizei(verts.size() / 2);
  const Vector3f& ft = front_wheel_look.trail;
  glColor4f(ft.c[0], ft.c[1], ft.c[2], 0.5f);
  // A 16-byte stride reads every other Vector2f: the front positions from the start, then the back
  // positions from one element in.
  glVertexPointer(2, GL_FLOAT, 16, verts.data());
  glDrawArrays(GL_LINE_STRIP, 0, n);
  const Vector3f& bt = back_wheel_look.trail;
  glColor4f(bt.c[0], bt.c[1], bt.c[2], 0.5f);
  glVertexPointer(2, GL_FLOAT, 16, verts.data() + 1);
  glDrawArrays(GL_LINE_STRIP, 0, n);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The graphics_simple_future setting switches to the plain ribbon. In a six-child MultiSprite,
// children 1 and 2 are the back and front wheels (the same indices draw_car reads "wheel" boxes
// from). A child that is not a MeshSprite stays null and bakes as a plain wheel.
void draw_trail(const SpriteRef& car, const std::vector<WheelPair>& trail, unsigned int tint_tex,
                float ofs, float delta) {
  if (graphics_simple_future) {
    draw_trail_simple(trail);
    return;
  }
  SpriteRef back_part, front_part;
  if (auto* multi = dynamic_cast<MultiSprite*>(car.ref); multi && multi->children.size() == 6) {
    if (dynamic_cast<MeshSprite*>(multi->children[1].first.ref)) back_part = multi->children[1].first;
    if (dynamic_cast<MeshSprite*>(multi->children[2].first.ref))
      front_part = multi->children[2].first;
  }
  // The raw pointers serve as the key; the references stored in the entry keep those objects
  // alive.
  const std::pair<const Sprite*, const Sprite*> key(back_part.ref, front_part.ref);
  auto found = trail_textures().find(key);
  if (found == trail_textures().end()) {
    TrailTexture t;
    t.tex = bake_trail_texture(static_cast<MeshSprite*>(back_part.ref),
                               static_cast<MeshSprite*>(front_part.ref));
    t.back = back_part;
    t.front = front_part;
    found = trail_textures().emplace(key, t).first;
  }

  const TrailQuads quads = trail_quads(trail);
  ASSERT(quads.texcoords.size() == quads.verts.size() &&
         "wheel_texcoords.size() == wheel_verts.size()");
  // The baked picture goes on unit 0 and the tint on unit 1, matching the sampler indices set
  // below.
  glBindTexture(GL_TEXTURE_2D, found->second.tex);
  mt::glActiveTextureARB(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, tint_tex);
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const Graphics::ProgramObjectRef& prog = past_shader();
  use(prog);
  set1i(prog, "tex", 0);
  set1i(prog, "tint_tex", 1);
  set1f(prog, "ofs", ofs);
  set1f(prog, "delta", delta);
  // Uniforms are set even for an empty trail; only the draw call is skipped.
  if (!quads.verts.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, quads.verts.data());
    glTexCoordPointer(3, GL_FLOAT, 0, quads.texcoords.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(quads.verts.size()));
  }
  // Restores the default blend and unbinds both units, leaving unit 0 active.
  use_none();
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  mt::glActiveTextureARB(GL_TEXTURE1_ARB);
  glBindTexture(GL_TEXTURE_2D, 0);
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
  glBindTexture(GL_TEXTURE_2D, 0);
}
