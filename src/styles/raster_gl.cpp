// The art styles' OpenGL side: the off-screen tile render of raster
// computations and the ambient style's light passes, on the main thread,
// installed by install_style_gl.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdlib>

#include "core/assert.h"
#include "core/log.h"
#include "styles/ambient_style.h"
#include "styles/raster.h"
#include "styles/style_gl.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/GLSLShader.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/Unseen.h"

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;
namespace so = GL_ARB_shader_objects_NAMESPACE;

// [SECTION] Raster tiles

namespace {

// Reports whether the bound framebuffer is complete and logs the status when it is not. Its caller
// logs and still draws.
bool check_fb() {
  const GLenum status = fbo::glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  if (status == GL_FRAMEBUFFER_UNSUPPORTED) {
    log_warning() << "Unsupported fb format." << std::endl;
  } else {
    log_warning() << "Incomplete fb, status " << status << "." << std::endl;
  }
  return false;
}

// Each call creates its own colour texture, depth-stencil renderbuffer and framebuffer. It draws
// the job into them, reads back 256 x 256 RGBA bytes, then deletes the objects and restores the
// saved state and matrices.
void render_tile(RasterGutsCompute& job, const Box2f& tile_box, uint32_t* tile) {
  const Graphics::SeenDrawing seen;
  Graphics::gl_errors("before push");
  // Saving every attribute lets the frame in progress get back its blend, scissor and other
  // settings untouched.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  // A frame being drawn may have a clip on; the tile is drawn whole.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POINT_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // With an identity projection, this scale and translation map tile_box onto clip space from -1
  // to 1. For example, with tile_span 2.56 and centre x = 5, the edge x = 3.72 lands at (3.72 - 5)
  // x 0.78125 = -1.
  const float scale = 2.0f / job.tile_span;
  glScalef(scale, scale, 1.0f);
  glTranslatef(-(tile_box.min.x + tile_box.max.x) * 0.5f, -(tile_box.min.y + tile_box.max.y) * 0.5f, 0.0f);
  Graphics::gl_errors("setup state");

  // The frame's own target is put back afterwards, not the window's.
  GLint old_fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old_fb);
  GLuint tex = 0, depth = 0, fb = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // With use_float the colours are stored as 32-bit floats. The read back below still asks for
  // unsigned bytes, so values are clamped to 0 to 1 there.
  glTexImage2D(GL_TEXTURE_2D, 0, job.use_float ? GL_RGBA32F : GL_RGBA8, 256, 256, 0, GL_RGBA,
               job.use_float ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
  fbo::glGenRenderbuffers(1, &depth);
  fbo::glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // Depth and stencil are both needed by the ambient draw's passes.
  fbo::glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 256, 256);
  fbo::glGenFramebuffers(1, &fb);
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, fb);
  fbo::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  fbo::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (!check_fb()) log_info() << "Broken fb!" << std::endl;
  Graphics::gl_errors("init fb");

  // The viewport matches the 256-pixel texture.
  glViewport(0, 0, 256, 256);
  job.draw(tile_box);
  Graphics::gl_errors("during draw");

  // The previous framebuffer is bound again before the texture is read.
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, GLuint(old_fb));
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Fills all 65536 words of tile, lowest row first. Each 1024-byte row already meets the 4-byte
  // alignment.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, tile);
  Graphics::gl_errors("after read");

  fbo::glDeleteFramebuffers(1, &fb);
  glDeleteTextures(1, &tex);
  fbo::glDeleteRenderbuffers(1, &depth);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  Graphics::gl_errors("after render");
}

// [SECTION] Ambient light

const char* const extrude_vs =
    "uniform vec2 dir;\n"
    "void main() {\n"
    "  vec4 p = vec4(gl_Vertex.x + dir.x * gl_Vertex.z, gl_Vertex.y + dir.y * gl_Vertex.z, 0.0, 1.0);\n"
    "  gl_Position = gl_ModelViewProjectionMatrix * p;\n"
    "  gl_Position.z = gl_Vertex.z;\n"
    "  gl_FrontColor = gl_Color * (1.0 - gl_Vertex.z);\n"
    "}\n";

// Created lazily on the first ambient draw, when the context is current. extrude_vs moves each
// vertex by dir times its z, fades its colour by 1 - z and uses z as depth, so the LEQUAL colour
// pass keeps the least extruded fragment.
Graphics::ProgramObjectRef& extrude_prog() {
  static Graphics::ProgramObjectRef prog;
  return prog;
}

void release_extrude_prog() { extrude_prog() = Graphics::ProgramObjectRef(); }

// The light passes drawn quad by quad, with the same pixels as drawing the
// whole strip in every direction: a direction draws only the quads that
// reach the tile; quads that cover their pixels alone need no depth pass;
// the depth buffer is cleared only where the last depth pass wrote.
void light_by_quads(MakeAmbient& job, const Box2f& tile_box, GLint dir) {
  // Static scratch lists reused between calls; they are only touched on the main thread.
  static std::vector<uint32_t> shared, alone;
  static std::vector<GLuint> corners;
  auto draw_quads = [&](const std::vector<uint32_t>& quads) {
    corners.clear();
    for (uint32_t q : quads)
      for (uint32_t k = 0; k < 6; ++k) corners.push_back(job.wall_quads[q].first + k);
    glDrawElements(GL_TRIANGLES, GLsizei(corners.size()), GL_UNSIGNED_INT, corners.data());
  };
  // World box to whole pixels of the tile.
  const float to_pixels = float(RasterTileSize) / job.tile_span;
  auto pixel_rect = [&](const Box2f& box, GLint r[4]) {
    // The pixel rectangle is widened by one pixel each side, then clamped to the tile. For
    // example, with 100 pixels per unit, an offset of 0.123 floors to 12 and starts at 11.
    const float x0 = std::floor((box.min.x - tile_box.min.x) * to_pixels) - 1.0f;
    const float y0 = std::floor((box.min.y - tile_box.min.y) * to_pixels) - 1.0f;
    const float x1 = std::ceil((box.max.x - tile_box.min.x) * to_pixels) + 1.0f;
    const float y1 = std::ceil((box.max.y - tile_box.min.y) * to_pixels) + 1.0f;
    const float top = float(RasterTileSize);
    r[0] = GLint(std::clamp(x0, 0.0f, top));
    r[1] = GLint(std::clamp(y0, 0.0f, top));
    r[2] = GLint(std::clamp(x1, 0.0f, top)) - r[0];
    r[3] = GLint(std::clamp(y1, 0.0f, top)) - r[1];
    // An empty box, or one clamped away, gives an all-zero rectangle.
    if (box.empty() || r[2] <= 0 || r[3] <= 0) r[0] = r[1] = r[2] = r[3] = 0;
  };
  glVertexPointer(3, GL_FLOAT, 0, job.wall_tris.data());
  glDepthFunc(GL_LEQUAL);
  bool dirty = false;
  GLint dirty_rect[4] = {0, 0, 0, 0};
  // 512 directions around the circle: a = i / 512 x 2 pi, each of length job.Length.
  for (int i = 0; i < 512; ++i) {
    const float a = (float(i) * 0.001953125f * 2.0f) * 3.1415927f;
    const Vector2f d(std::cos(a) * job.Length, std::sin(a) * job.Length);
    Box2f depth_box;
    // The job sorts this direction's quads into shared and alone and gives the box for the depth
    // pass; directions with neither draw nothing.
    job.split_quads(tile_box, d, shared, alone, depth_box);
    if (shared.empty() && alone.empty()) continue;
    so::glUniform2fARB(dir, d.x, d.y);
    if (!shared.empty()) {
      // Inside the depth box: the depth pass, then colour where it is
      // nearest. Around it, the same quads cover their pixels alone.
      GLint r[4];
      pixel_rect(depth_box, r);
      glEnable(GL_SCISSOR_TEST);
      if (r[2] > 0 && r[3] > 0) {
        // Only the previous depth pass's rectangle is cleared, not the whole tile.
        if (dirty) {
          glScissor(dirty_rect[0], dirty_rect[1], dirty_rect[2], dirty_rect[3]);
          glClear(GL_DEPTH_BUFFER_BIT);
        }
        glScissor(r[0], r[1], r[2], r[3]);
        glEnable(GL_DEPTH_TEST);
        // The depth pass records the nearest depth without colour. The colour pass, with LEQUAL,
        // then lights only the nearest fragment, so a pixel is lit once per direction.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        draw_quads(shared);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        draw_quads(shared);
        std::copy(r, r + 4, dirty_rect);
        dirty = true;
      }
      glDisable(GL_DEPTH_TEST);
      const GLint top = GLint(RasterTileSize);
      // Four strips below, above, left and right of r cover the rest of the tile without overlap.
      // When r is all zero, only the second strip is non-empty, and it covers the whole tile.
      const GLint around[4][4] = {{0, 0, top, r[1]},
                                  {0, r[1] + r[3], top, top - r[1] - r[3]},
                                  {0, r[1], r[0], r[3]},
                                  {r[0] + r[2], r[1], top - r[0] - r[2], r[3]}};
      for (const auto& a : around) {
        if (a[2] <= 0 || a[3] <= 0) continue;
        glScissor(a[0], a[1], a[2], a[3]);
        draw_quads(shared);
      }
      glDisable(GL_SCISSOR_TEST);
    }
    if (!alone.empty()) {
      glDisable(GL_DEPTH_TEST);
      draw_quads(alone);
    }
  }
  // Depth testing is left on, as it was on entry.
  glEnable(GL_DEPTH_TEST);
}

void ambient_draw(MakeAmbient& job, const Box2f& tile_box) {
  const Graphics::SeenDrawing seen;
  Graphics::gl_errors("before draw");
  // A glow starts from transparent black and adds light. Otherwise the tile starts white and the
  // light is subtracted from it.
  if (job.Glow) {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Graphics::gl_errors("after clear");

  Graphics::ProgramObjectRef& prog = extrude_prog();
  if (!prog.ref) {
    prog = Graphics::get_program(extrude_vs, "", 1);
    std::atexit(release_extrude_prog);
  }
  ASSERT(prog.ref && "extrude_prog.ref");
  so::glUseProgramObjectARB(prog.ref->handle);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, job.strip.data());
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // With ONE/ONE, each direction's colour is summed into the tile or taken away from it.
  glBlendFunc(GL_ONE, GL_ONE);
  glBlendEquation(job.Glow ? GL_FUNC_ADD : GL_FUNC_REVERSE_SUBTRACT);
  Graphics::gl_errors("after blend");

  if (job.LightTexture.empty() && !job.strip.empty()) {
    // The colour is divided by 512, so a pixel lit from every direction gains or loses LightColor
    // once.
    const float f = 0.001953125f;
    glColor4f(job.LightColor.c[0] * f, job.LightColor.c[1] * f, job.LightColor.c[2] * f, job.LightColor.c[3] * f);
    const GLint dir = so::glGetUniformLocationARB(prog.ref->handle, "dir");
    // quads_ok picks the quad-by-quad path. Otherwise the whole strip is drawn in each direction,
    // with a full depth clear every time.
    if (job.quads_ok) {
      light_by_quads(job, tile_box, dir);
    } else {
      for (int i = 0; i < 512; ++i) {
        const float a = (float(i) * 0.001953125f * 2.0f) * 3.1415927f;
        glClear(GL_DEPTH_BUFFER_BIT);
        so::glUniform2fARB(dir, std::cos(a) * job.Length, std::sin(a) * job.Length);
        glDepthFunc(GL_LEQUAL);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(job.strip.size()));
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(job.strip.size()));
      }
    }
  }
  Graphics::gl_errors("after texture");

  // Inside test: the stencil counts the outlines' winding.
  glDisable(GL_DEPTH_TEST);
  so::glUseProgramObjectARB(0);
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glVertexPointer(2, GL_FLOAT, 0, job.fan.data());
  glDisable(GL_BLEND);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_CULL_FACE);
  if (!job.fan.empty()) {
    // Back faces increment and front faces decrement the stencil, so it ends non-zero where the
    // fan's winding is non-zero.
    glCullFace(GL_FRONT);
    glStencilOp(GL_INCR_WRAP, GL_INCR_WRAP, GL_INCR_WRAP);
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(job.fan.size()));
    glCullFace(GL_BACK);
    glStencilOp(GL_DECR_WRAP, GL_DECR_WRAP, GL_DECR_WRAP);
    glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(job.fan.size()));
  }
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // The quad overhangs the tile by a tenth on each side, so it covers the whole viewport.
  const float mx = (tile_box.max.x - tile_box.min.x) * 0.1f;
  const float my = (tile_box.max.y - tile_box.min.y) * 0.1f;
  const float quad[8] = {tile_box.min.x - mx, tile_box.min.y - my, tile_box.max.x + mx, tile_box.min.y - my,
                         tile_box.max.x + mx, tile_box.max.y + my, tile_box.min.x - mx, tile_box.max.y + my};
  glVertexPointer(2, GL_FLOAT, 0, quad);
  // Passes 0 and 1 blend InsideColor inside and OutsideColor outside. Passes 2 and 3 write only
  // alpha without blending: 1 inside and 0 outside.
  for (int pass = 0; pass < 4; ++pass) {
    switch (pass) {
      case 0:
        glStencilFunc(GL_NOTEQUAL, 0, ~0u);
        glColor4fv(job.InsideColor.c);
        break;
      case 1:
        glStencilFunc(GL_EQUAL, 0, ~0u);
        glColor4fv(job.OutsideColor.c);
        break;
      case 2:
        glDisable(GL_BLEND);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glStencilFunc(GL_NOTEQUAL, 0, ~0u);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        break;
      default:
        ASSERT(pass < 4);
        glStencilFunc(GL_EQUAL, 0, ~0u);
        glColor4f(0.0f, 0.0f, 0.0f, 0.0f);
        break;
    }
    glDrawArrays(GL_QUADS, 0, 4);
  }
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void install_style_gl() {
  // Requires framebuffer objects before render_tile is installed, since it depends on them.
  GL_ARB_framebuffer_object_NAMESPACE::require();
  StyleDrawing drawing;
  drawing.render_tile = render_tile;
  drawing.ambient_draw = ambient_draw;
  install_style_drawing(drawing);
}
