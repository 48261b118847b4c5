// StyleLayer::draw: one computed art layer as OpenGL draw calls, in its
// mode and blend, with vertex runs carried by moving bodies.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/game_data.h"
#include "core/log.h"
#include "render/gl_util.h"
#include "render/style_layer_draw.h"
#include "util/Graphics/Texture.h"
#include "world/zone.h"

namespace {

using namespace render_gl;
namespace mt = GL_ARB_multitexture_NAMESPACE;

// Installed as StyleLayer::delete_texture by the setup object below, so that a layer's texture_id,
// which draw makes from texture_data, is released with glDeleteTextures. The id is copied into a
// GLuint because the call takes a pointer to one.
void delete_layer_texture(uint32_t id) {
  const GLuint name = id;
  glDeleteTextures(1, &name);
}

// A file-scope object whose constructor runs at static initialisation. It requires the
// shader-object and multitexture extensions that draw and the program getters call, and it hooks
// up the texture deleter above.
struct StyleLayerSetup {
  StyleLayerSetup() {
    so::require();
    mt::require();
    StyleLayer::delete_texture = delete_layer_texture;
  }
} style_layer_setup;

// Mode 1 tiles carry their tile data in the vertex colour bytes. Red and green times quad_size
// give the tile's texel origin in the image; blue and alpha plus 0.5 give the texel position
// inside the tile. E.g. with quad_size 16, colour bytes (2, 1) put the origin at texel (32, 16).
const char* const tile_vs = R"(
uniform float quad_size;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_TexCoord[0] = vec4(gl_Color.rg * 255.0 * quad_size, gl_Color.ba * 255.0 + 0.5);
}
)";
// Clamping the in-tile position to half a texel inside each edge keeps linear filtering from
// reading the neighbouring tile. The sum is scaled into 0..1 texture space by image_size_inv.
const char* const tile_fs = R"(
uniform sampler2D tex;
uniform float quad_size;
uniform vec2 image_size_inv;
void main() {
  vec2 pos = clamp(gl_TexCoord[0].zw, 0.5, quad_size - 0.5);
  gl_FragColor = texture2D(tex, (pos + gl_TexCoord[0].xy) * image_size_inv);
}
)";
// Shared by modes 3 and 4. paper_pos is computed from the eye-space position with the uniforms
// that paper_cam sets, so the paper texture stays fixed to the world as the view moves.
const char* const paper_vs = R"(
uniform vec2 cam_x;
uniform vec2 cam_y;
uniform vec2 cam_at;
varying vec2 paper_pos;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  vec2 c = (gl_ModelViewMatrix * gl_Vertex).xy;
  paper_pos = c.x * cam_x + c.y * cam_y + cam_at;
}
)";
// The paper map's red and green hold slopes centred on 0.5 (from bump_to_normal). They become a
// normal that light_dir lights, and the result mixes between a shadow colour and a light colour at
// full alpha.
const char* const paper_light_fs = R"(
uniform sampler2D paper_tex;
uniform vec3 light_dir;
varying vec2 paper_pos;
void main() {
  vec2 p = texture2D(paper_tex, paper_pos).rg;
  vec3 normal = normalize(vec3(p - 0.5, 1.0));
  float amt = max(dot(normal, light_dir), 0.0);
  vec3 shadow = 0.3 * vec3(150.0, 156.0, 170.0) / 255.0;
  vec3 light = vec3(255.0, 253.0, 244.0) / 255.0;
  gl_FragColor = vec4(mix(shadow, light, amt), 1.0);
}
)";
// The paper's blue channel, its height, is subtracted from the layer's alpha and the difference
// steepened fourfold. The layer therefore shows only where its alpha rises above the paper: alpha
// 0.6 over height 0.5 gives 0.4.
const char* const paper_mask_fs = R"(
uniform sampler2D tex;
uniform sampler2D paper_tex;
varying vec2 paper_pos;
void main() {
  float h = texture2D(paper_tex, paper_pos).b;
  vec4 v = texture2D(tex, gl_TexCoord[0].xy) * gl_Color;
  v.a = clamp((v.a - h) * 4.0, 0.0, 1.0);
  gl_FragColor = v;
}
)";

// A null program ref fails the assertion. Each getter below keeps its program in a function-local
// static, so a program is built on the first draw that needs it and reused afterwards.
Graphics::ProgramObjectRef layer_program(const char* vs, const char* fs) {
  Graphics::ProgramObjectRef prog = Graphics::get_program(vs, fs, 1);
  ASSERT(prog.ref && "prog.ref");
  return prog;
}

const Graphics::ProgramObjectRef& tile_prog() {
  static const Graphics::ProgramObjectRef p = layer_program(tile_vs, tile_fs);
  return p;
}
const Graphics::ProgramObjectRef& paper_light_prog() {
  static const Graphics::ProgramObjectRef p = layer_program(paper_vs, paper_light_fs);
  return p;
}
const Graphics::ProgramObjectRef& paper_mask_prog() {
  static const Graphics::ProgramObjectRef p = layer_program(paper_vs, paper_mask_fs);
  return p;
}

// Loader hook that Graphics::get_texture receives for paper textures; it may replace the decoded
// pixels and their formats in place. Only luminance images are converted. Anything else is logged
// and false is returned with the arguments untouched.
bool normal_from_bump(uint32_t& width, uint32_t& height, uint8_t*& pixels, GLint& internal_format,
                      GLenum& format) {
  if (format != GL_LUMINANCE) {
    log_error() << "Making normal map from something that isn't a bump map." << std::endl;
    return false;
  }
  // bump_to_normal gives three bytes per texel. The new buffer uses new[] to match the delete[]
  // the old one gets here, and it holds at least one byte so that pixels is never left null for an
  // empty image.
  const std::vector<uint8_t> rgb = bump_to_normal(width, height, pixels);
  uint8_t* out = new uint8_t[rgb.size() ? rgb.size() : 1];
  if (!rgb.empty()) std::memcpy(out, rgb.data(), rgb.size());
  delete[] pixels;
  pixels = out;
  internal_format = GL_RGB;
  format = GL_RGB;
  return true;
}

// Layer textures are named by file stem under the game's textures directory, with .png appended.
std::string texture_path(const std::string& name) {
  return GamePath(P_GAME, "textures", name + ".png").to_fs_path();
}

}  // namespace

// Reads the current modelview matrix and loads the paper camera uniforms derived from it.
// light_dir is set only when loc finds it, because the mask shader of mode 4 declares no light.
void paper_cam(Graphics::ProgramObjectRef prog) {
  ASSERT(prog.ref && "prog.ref");
  GLfloat mv[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, mv);
  const PaperCam cam = paper_cam_values(mv);
  set2f(prog, "cam_x", cam.cam_x[0], cam.cam_x[1]);
  set2f(prog, "cam_y", cam.cam_y[0], cam.cam_y[1]);
  set2f(prog, "cam_at", cam.cam_at[0], cam.cam_at[1]);
  const GLint light = loc(prog, "light_dir");
  if (light != -1) so::glUniform3fARB(light, cam.light_dir[0], cam.light_dir[1], cam.light_dir[2]);
}

// Whether every fragment the layer draws has alpha 1: plain triangles
// without a texture in opaque colours.
bool StyleLayer::opaque() const {
  // Any mode other than 0, or any texture, can yield partial alpha. With no colours at all, draw
  // uses opaque white, so that case passes the loop.
  if (mode != 0 || !texture_file.empty() || !texture_data.empty()) return false;
  for (const Vector4ub& c : colors)
    if (c.c[3] != 255) return false;
  return true;
}

// The tick arguments are unused here. transforms holds one 2x3 affine per dynamic body, indexed by
// VertRange::dynamic_idx.
void StyleLayer::draw(uint32_t, float, const std::vector<Matrix<float, 2, 3>>& transforms) const {
  if (verts.empty()) return;

  // Blending is enabled first, so every case except the opaque one leaves it on. A blend value
  // above 2 keeps whatever blend function was already set.
  glEnable(GL_BLEND);
  if (blend == 0 && opaque())
    glDisable(GL_BLEND);  // alpha 1 throughout: blending would copy the colour as it is
  else if (blend == 0)
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  else if (blend == 1)
    glBlendFunc(GL_ONE, GL_ONE);
  else if (blend == 2)
    glBlendFunc(GL_DST_COLOR, GL_ZERO);

  Graphics::CacheRef<Graphics::CachedTexture> file_tex;
  GLuint main_tex = 0;
  // A texture file takes precedence over inline data. file_tex holds the cache reference until
  // draw returns. A failed load leaves main_tex at 0, and the layer then draws untextured.
  if (!texture_file.empty()) {
    file_tex = Graphics::get_texture(texture_path(texture_file), false, false);
    if (file_tex.ref) main_tex = file_tex.ref->obj;
  } else if (!texture_data.empty()) {
    // Inline data is uploaded once, on the first draw, and its name is kept in texture_id for
    // later draws. The assertion requires one RGBA element per texel.
    if (texture_id == 0) {
      ASSERT(size_t(texture_size.x) * texture_size.y == texture_data.size() &&
             "texture_size.x * texture_size.y == texture_data.size()");
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture_size.x), GLsizei(texture_size.y), 0,
                   GL_RGBA, GL_UNSIGNED_BYTE, texture_data.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      texture_id = name;
    }
    main_tex = texture_id;
  }

  Graphics::CacheRef<Graphics::CachedTexture> paper_tex;
  // The paper texture goes to unit 1, where the paper shaders' paper_tex sampler points. Unit 0 is
  // made active again so that the main texture binds there. A failed load binds 0.
  if (!paper_texture_file.empty()) {
    paper_tex = Graphics::get_texture(texture_path(paper_texture_file), false, false, normal_from_bump);
    mt::glActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, paper_tex.ref ? paper_tex.ref->obj : 0);
    mt::glActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (main_tex) {
    glBindTexture(GL_TEXTURE_2D, main_tex);
    glEnable(GL_TEXTURE_2D);
  }

  // Colours and texture coordinates each come one per vertex (an array), one for all (the current
  // value) or not at all (white, and zero coordinates).
  if (colors.size() == verts.size()) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors.data());
  } else if (colors.size() == 1) {
    glColor4ub(colors[0].c[0], colors[0].c[1], colors[0].c[2], colors[0].c[3]);
  } else {
    ASSERT(colors.empty() && "colors.empty()");
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  if (texcoords.size() == verts.size()) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords.data());
  } else if (texcoords.size() == 1) {
    glTexCoord2f(texcoords[0].x, texcoords[0].y);
  } else {
    ASSERT(texcoords.empty() && "texcoords.empty()");
    glTexCoord4f(0.0f, 0.0f, 0.0f, 0.0f);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, verts.data());

  // The mode picks the primitive and the program: 0 plain triangles, 1 tiled quads, 2 lines, 3 lit
  // paper, 4 texture masked by paper height.
  GLenum prim = GL_TRIANGLES;
  switch (mode) {
    case 0:
      break;
    case 1: {
      const Graphics::ProgramObjectRef& p = tile_prog();
      use(p);
      set1i(p, "tex", 0);
      set1f(p, "quad_size", float(quad_size));
      set2f(p, "image_size_inv", texture_size.x ? 1.0f / float(texture_size.x) : 0.0f,
            texture_size.y ? 1.0f / float(texture_size.y) : 0.0f);
      prim = GL_QUADS;
      break;
    }
    case 2:
      prim = GL_LINES;
      break;
    case 3: {
      const Graphics::ProgramObjectRef& p = paper_light_prog();
      use(p);
      set1i(p, "paper_tex", 1);
      paper_cam(p);
      break;
    }
    case 4: {
      const Graphics::ProgramObjectRef& p = paper_mask_prog();
      use(p);
      set1i(p, "tex", 0);
      set1i(p, "paper_tex", 1);
      paper_cam(p);
      break;
    }
    default:
      ASSERT(!"unknown mode");
  }

  // Without ranges, the whole array is one static run. A range whose dynamic_idx lies within
  // transforms is drawn under that body's transform pushed on the modelview stack; any other index
  // draws the range in place.
  if (ranges.empty()) {
    glDrawArrays(prim, 0, GLsizei(verts.size()));
  } else {
    for (const VertRange* r = ranges.data(); r != ranges.data() + ranges.size(); ++r) {
      ASSERT(r->length && "r->length");
      ASSERT(r->start < verts.size() && "r->start < verts.size()");
      ASSERT(size_t(r->start) + r->length <= verts.size() && "r->start + r->length <= verts.size()");
      if (r->dynamic_idx < transforms.size()) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        mult_affine(transforms[r->dynamic_idx]);
        glDrawArrays(prim, GLint(r->start), GLsizei(r->length));
        glPopMatrix();
      } else {
        glDrawArrays(prim, GLint(r->start), GLsizei(r->length));
      }
    }
  }

  // Resets everything draw may have changed on both texture units, and restores the default alpha
  // blend, which also turns blending back on after the opaque case.
  use_none();
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  mt::glActiveTextureARB(GL_TEXTURE1_ARB);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
