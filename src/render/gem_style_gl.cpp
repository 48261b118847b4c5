// The gem styles, their list and their draw engines' programs and drawing.
//
// Index of this file:
//   [SECTION] Shader texts
//   [SECTION] Helpers
//   [SECTION] Engines
//   [SECTION] Styles
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>

#include "core/frame_budget.h"
#include "core/game_data.h"
#include "core/log.h"
#include "core/trace.h"
#include "render/gem_style.h"
#include "render/gem_style_table.h"
#include "render/gl_util.h"
#include "sprites/mesh_sprite.h"
#include "world/world.h"

namespace {

using namespace render_gl;
namespace mt = GL_ARB_multitexture_NAMESPACE;

// Points into the static list from get_styles, whose entries do not move once it is built. Off the
// main thread before the build, the result is empty.
std::vector<const GemStyle*> style_pointers() {
  std::vector<const GemStyle*> out;
  for (const GemStyle& s : GemStyle::get_styles()) out.push_back(&s);
  return out;
}

// At static initialisation, calls require() for so and multitexture and installs style_pointers as
// World::style_list.
struct GemStyleSetup {
  GemStyleSetup() {
    so::require();
    mt::require();
    World::style_list = style_pointers;
  }
} gem_style_setup;

// [SECTION] Shader texts

// Shared lines: the texture position of a gem point and the depth rules.
#define GEM_T "vec2 gem_t() { return gl_Vertex.xy * (1.0 / 1.1) * (0.5 / (2.5 * 0.14)) + 0.5; }\n"

// The ghost's shading is 0.5 n.y + 0.5, so an upward normal gives 1 and a downward one 0, drawn at
// alpha 0.5. Depth is negated and scaled by 0.05 for the depth test in draw_opaque.
const char* const diffuse_vs = R"(
varying float shade;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z *= -0.05;
  vec3 n = gl_NormalMatrix * gl_Normal;
  shade = 0.5 * n.y + 0.5;
}
)";
const char* const diffuse_fs = R"(
varying float shade;
void main() { gl_FragColor = vec4(shade, shade, shade, 0.5); }
)";

// gem_t maps x and y in [-0.385, 0.385] (GemMeshHalfSide) to [0, 1]: 0.385 / 1.1 = 0.35, 0.35 *
// 0.5 / 0.35 = 0.5, plus 0.5 gives 1. e is the point's view position for the eye vector.
const char* const metallic_vs = GEM_T R"(
varying vec3 n;
varying vec2 e;
varying vec2 T;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z *= -0.05;
  n = gl_NormalMatrix * gl_Normal;
  e = -(gl_ModelViewMatrix * gl_Vertex).xy;
  T = gem_t();
}
)";
// metal() reflects the eye vector E, which points into the screen with z = -10, about N. It takes
// shine as 0.8 · max(R·L, 0)^exp and shade as 0.8 · max(0.7 N·L + 0.3, 0). It returns shade·color
// + shine·spec, and hands shade out for the dusty variant.
#define METAL_FS_HEAD                                         \
  "varying vec3 n;\n"                                         \
  "varying vec2 e;\n"                                         \
  "varying vec2 T;\n"                                         \
  "uniform vec3 color;\n"                                     \
  "uniform vec3 spec;\n"                                      \
  "uniform float exp;\n"                                      \
  "vec3 metal(out float shade) {\n"                           \
  "  vec3 N = normalize(n);\n"                                \
  "  vec3 E = normalize(vec3(e.x, e.y, -10.0));\n"            \
  "  vec3 L = normalize(vec3(-0.4, 0.4, 1.0));\n"             \
  "  vec3 R = E - 2.0 * dot(N, E) * N;\n"                     \
  "  float shine = 0.8 * pow(max(0.0, dot(R, L)), exp);\n"    \
  "  shade = 0.8 * max(0.7 * dot(N, L) + 0.3, 0.0);\n"        \
  "  return shade * color + shine * spec;\n"                  \
  "}\n"
const char* const metallic_fs = METAL_FS_HEAD R"(
void main() {
  float shade;
  gl_FragColor = vec4(metal(shade), 1.0);
}
)";
// The dust texture lies over the metal by its own alpha, its colour darkened by the same diffuse
// shade.
const char* const dusty_fs = METAL_FS_HEAD R"(
uniform sampler2D dust_tex;
void main() {
  float shade;
  vec3 F = metal(shade);
  vec4 D = texture2D(dust_tex, T);
  D.rgb *= shade;
  gl_FragColor = vec4(mix(F, D.rgb, D.a), 1.0);
}
)";

const char* const opal_front_vs = R"(
varying vec3 n;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z *= -0.05;
  n = gl_NormalMatrix * gl_Normal;
}
)";
// s runs from 0 to 1 with the normal's angle to the light. Above 0.7, high rises to 1 at s = 1;
// below 0.7, low rises to 1 at s = 0; mid takes the rest. For example, s = 0.85 gives high 0.5,
// mid 0.5 and low 0. The output is premultiplied to suit the ONE, ONE_MINUS_SRC_ALPHA blending in
// OpalEngine::draw.
const char* const opal_front_fs = R"(
varying vec3 n;
uniform vec4 high_col;
uniform vec4 mid_col;
uniform vec4 low_col;
void main() {
  vec3 N = normalize(n);
  float s = 0.5 * dot(N, normalize(vec3(-1.0, 1.0, 1.0))) + 0.5;
  float high = max((s - 0.7) / 0.3, 0.0);
  float low = max((0.7 - s) / 0.7, 0.0);
  float mid = 1.0 - high - low;
  vec4 c = high * high_col + mid * mid_col + low * low_col;
  gl_FragColor = vec4(c.rgb * c.a, c.a);
}
)";
// The light texture looked up per vertex, depth flattened to 0.
#define LIGHT_VS_HEAD                                                       \
  "uniform sampler2D light_tex;\n"                                          \
  "vec4 light_at(vec3 n, vec4 P, float nf, float pf) {\n"                   \
  "  return texture2DLod(light_tex, n.xy * nf + P.xy * pf, 0.0);\n"          \
  "}\n"
// Depth is flattened to 0, so the back mesh is layered only by drawing order. Colour and alpha
// come from the light texture's blue channel.
const char* const opal_back_vs = LIGHT_VS_HEAD R"(
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z = 0.0;
  vec4 t = light_at(gl_NormalMatrix * gl_Normal, gl_ModelViewMatrix * gl_Vertex, 0.5, 0.1);
  gl_FrontColor = vec4(t.rgb * t.b, t.b * t.b);
}
)";
const char* const color_fs = R"(
void main() { gl_FragColor = gl_Color; }
)";
// Unlike the front program, the back light is coloured by the tint.
const char* const clear_back_vs = LIGHT_VS_HEAD R"(
uniform vec4 tint;
varying vec3 light;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z = 0.0;
  vec4 t = light_at(gl_NormalMatrix * gl_Normal, gl_ModelViewMatrix * gl_Vertex, 0.5, 0.1);
  light = tint.rgb * 0.5 * t.rgb;
}
)";
const char* const clear_front_vs = LIGHT_VS_HEAD R"(
uniform vec4 tint;
varying vec3 light;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z = 0.0;
  vec4 t = light_at(gl_NormalMatrix * gl_Normal, gl_ModelViewMatrix * gl_Vertex, 0.5, 0.1);
  light = 0.5 * t.rgb;
}
)";
// Premultiplied tint plus the added light, for ONE, ONE_MINUS_SRC_ALPHA blending.
const char* const clear_fs = R"(
uniform vec4 tint;
varying vec3 light;
void main() { gl_FragColor = vec4(tint.rgb * tint.a + light, tint.a); }
)";

// rc offsets the inner texture by the normal and by the view position projected onto the model's x
// and y axes, so the inside shifts as the gem turns and moves.
const char* const refract_vs = GEM_T LIGHT_VS_HEAD R"(
varying vec2 T;
varying vec3 n;
varying vec2 rc;
varying vec3 light;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z *= -0.05;
  T = gem_t();
  n = gl_NormalMatrix * gl_Normal;
  vec4 P = gl_ModelViewMatrix * gl_Vertex;
  vec2 X = (gl_ModelViewMatrix * vec4(1.0, 0.0, 0.0, 0.0)).xy;
  vec2 Y = (gl_ModelViewMatrix * vec4(0.0, 1.0, 0.0, 0.0)).xy;
  rc = n.xy * 0.5 + vec2(dot(X, P.xy), dot(Y, P.xy)) * 0.1 + T;
  light = light_at(n, P, 0.5, 0.1).rgb;
}
)";
// Where dust is present, its shaded colour replaces the inside and the alpha goes to 1. Light is
// added only where there is no dust.
const char* const refract_fs = R"(
uniform sampler2D refract_tex;
uniform sampler2D dust_tex;
varying vec2 T;
varying vec3 n;
varying vec2 rc;
varying vec3 light;
void main() {
  vec3 N = normalize(n);
  float shade = max(0.7 * dot(N, normalize(vec3(-0.4, 1.0, 0.1))) + 0.3, 0.0);
  vec4 D = texture2D(dust_tex, T);
  vec4 C = texture2D(refract_tex, rc);
  C.rgb = mix(C.rgb, shade * D.rgb, D.a);
  C.a = mix(C.a, 1.0, D.a);
  gl_FragColor = vec4(C.rgb * C.a + 0.2 * light * (1.0 - D.a), C.a);
}
)";

// back_light samples the light texture with reversed, smaller factors. The fragment stage lets it
// show through where the front texture is transparent.
const char* const tourmaline_vs = GEM_T LIGHT_VS_HEAD R"(
varying vec2 T;
varying vec3 light;
varying vec3 back_light;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  gl_Position.z *= -0.05;
  T = gem_t();
  vec3 n = gl_NormalMatrix * gl_Normal;
  vec4 P = gl_ModelViewMatrix * gl_Vertex;
  light = light_at(n, P, 0.5, 0.1).rgb;
  back_light = light_at(n, P, -0.3, -0.15).rgb;
}
)";
const char* const tourmaline_fs = R"(
uniform sampler2D front_tex;
varying vec2 T;
varying vec3 light;
varying vec3 back_light;
void main() {
  vec4 C = texture2D(front_tex, T);
  gl_FragColor = vec4(C.rgb * C.a + 0.2 * light + C.rgb * back_light * (1.0 - C.a), C.a);
}
)";

// [SECTION] Helpers

std::string game_file(const std::string& dir, const std::string& name) {
  return GamePath(P_GAME, dir, name).to_fs_path();
}

// An empty mesh draws nothing. Stride 12 reads three packed floats per vertex and per normal.
void draw_mesh(const VertNorm& mesh) {
  const size_t n = mesh.triangle_vertices();
  if (n == 0) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 12, mesh.verts.data());
  glNormalPointer(GL_FLOAT, 12, mesh.norms.data());
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(n));
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Fills depth first, then colours only the nearest surface.
void draw_opaque(const VertNorm& mesh) {
  glEnable(GL_DEPTH_TEST);
  // LEQUAL lets the coloured second pass through where its depth equals the depth written by the
  // first pass.
  glDepthFunc(GL_LEQUAL);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  draw_mesh(mesh);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  draw_mesh(mesh);
  glDisable(GL_DEPTH_TEST);
}

// A missing texture binds 0. Unit 0 is made active again afterwards, so later glBindTexture calls,
// such as DustyMetallicEngine's, act on unit 0.
void bind_on(GLenum unit, const TextureRef& tex, GLint wrap) {
  mt::glActiveTextureARB(unit);
  glBindTexture(GL_TEXTURE_2D, tex.ref ? tex.ref->obj : 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
}

void unbind(GLenum unit) {
  mt::glActiveTextureARB(unit);
  glBindTexture(GL_TEXTURE_2D, 0);
  mt::glActiveTextureARB(GL_TEXTURE0_ARB);
}

// A span name is built only while tracing is on. A texture that fails to load reports `what`
// through assert_failed.
TextureRef texture(const std::string& dir, const std::string& name, const char* what) {
  const trace::Span span(trace::on() ? "texture " + name : std::string());
  TextureRef t = Graphics::get_texture(game_file(dir, name), false, false);
  if (!t.ref) assert_failed(what, __FILE__, __LINE__);
  return t;
}

// A program that fails to build reports `what` through assert_failed.
Graphics::ProgramObjectRef program(const char* vs, const char* fs, const char* what) {
  Graphics::ProgramObjectRef p = Graphics::get_program(vs, fs, 1);
  if (!p.ref) assert_failed(what, __FILE__, __LINE__);
  return p;
}

void set_vec3(const Graphics::ProgramObjectRef& p, const char* name, const Vector3f& v) {
  set3f(p, name, v.c[0], v.c[1], v.c[2]);
}

}  // namespace

// [SECTION] Engines

std::unique_ptr<DrawEngine> DiffuseEngine::clone() const { return std::make_unique<DiffuseEngine>(key); }
std::unique_ptr<DrawEngine> MetallicEngine::clone() const { return std::make_unique<DiffuseEngine>(key); }
std::unique_ptr<DrawEngine> DustyMetallicEngine::clone() const {
  return std::make_unique<DiffuseEngine>(key);
}
std::unique_ptr<DrawEngine> OpalEngine::clone() const { return std::make_unique<DiffuseEngine>(key); }
std::unique_ptr<DrawEngine> ClearEngine::clone() const { return std::make_unique<DiffuseEngine>(key); }
std::unique_ptr<DrawEngine> RefractEngine::clone() const { return std::make_unique<DiffuseEngine>(key); }
std::unique_ptr<DrawEngine> TourmalineEngine::clone() const {
  return std::make_unique<DiffuseEngine>(key);
}

// init may run more than once: LoadGems calls it, and draw calls it while initialised_ is false.
// Each run fetches again from the graphics cache.
void DiffuseEngine::init() {
  prog = program(diffuse_vs, diffuse_fs, "prog.ref");
  initialised_ = true;
}
void DiffuseEngine::draw() {
  if (!initialised_) init();
  use(prog);
  draw_opaque(mesh);
  use_none();
}

void MetallicEngine::init() {
  prog = program(metallic_vs, metallic_fs, "prog.ref");
  initialised_ = true;
}
// Uniforms are set on every draw because the Goal and listed metallic styles can share the cached
// program with different colours.
void MetallicEngine::draw() {
  if (!initialised_) init();
  use(prog);
  set_vec3(prog, "color", color);
  set_vec3(prog, "spec", spec);
  set1f(prog, "exp", exp);
  draw_opaque(mesh);
  use_none();
}

void DustyMetallicEngine::init() {
  dust_tex = texture("gems", key + "-dust.png", "dust_tex.ref");
  prog = program(metallic_vs, dusty_fs, "prog.ref");
  initialised_ = true;
}
// Binds the dust texture on the active unit, which is unit 0 after any bind_on or unbind, matching
// the sampler value 0.
void DustyMetallicEngine::draw() {
  if (!initialised_) init();
  use(prog);
  set_vec3(prog, "color", color);
  set_vec3(prog, "spec", spec);
  set1f(prog, "exp", exp);
  set1i(prog, "dust_tex", 0);
  glBindTexture(GL_TEXTURE_2D, dust_tex.ref->obj);
  draw_opaque(mesh);
  glBindTexture(GL_TEXTURE_2D, 0);
  use_none();
}

void OpalEngine::init() {
  light_tex = texture("gems", "opal-light.png", "light_tex.ref");
  front_prog = program(opal_front_vs, opal_front_fs, "front_prog.ref");
  back_prog = program(opal_back_vs, color_fs, "back_prog.ref");
  initialised_ = true;
}
// Premultiplied blending throughout. The front mesh is drawn before and after the back mesh. The
// second front draw sets nothing, because uniforms stay in the program object.
void OpalEngine::draw() {
  if (!initialised_) init();
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  bind_on(GL_TEXTURE0_ARB, light_tex, GL_REPEAT);
  use(front_prog);
  set4f(front_prog, "high_col", 255 / 255.0f, 252 / 255.0f, 229 / 255.0f, 121.125f / 255.0f);
  set4f(front_prog, "mid_col", 227 / 255.0f, 223 / 255.0f, 215 / 255.0f, 127.5f / 255.0f);
  set4f(front_prog, "low_col", 22 / 255.0f, 47 / 255.0f, 49 / 255.0f, 38.25f / 255.0f);
  draw_mesh(mesh);
  use(back_prog);
  set1i(back_prog, "light_tex", 0);
  draw_mesh(back_mesh);
  use(front_prog);
  draw_mesh(mesh);
  use_none();
  unbind(GL_TEXTURE0_ARB);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ClearEngine::init() {
  light_tex = texture("textures", "gem-light.png", "light_tex.ref");
  back_prog = program(clear_back_vs, clear_fs, "back_prog.ref");
  front_prog = program(clear_front_vs, clear_fs, "front_prog.ref");
  initialised_ = true;
}
// Both programs flatten depth to 0, so the back mesh drawn first is simply covered by the front
// mesh drawn second.
void ClearEngine::draw() {
  if (!initialised_) init();
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  bind_on(GL_TEXTURE0_ARB, light_tex, GL_REPEAT);
  for (int pass = 0; pass < 2; ++pass) {
    const Graphics::ProgramObjectRef& p = pass == 0 ? back_prog : front_prog;
    use(p);
    set1i(p, "light_tex", 0);
    set4f(p, "tint", tint.c[0], tint.c[1], tint.c[2], tint.c[3]);
    draw_mesh(pass == 0 ? back_mesh : mesh);
  }
  use_none();
  unbind(GL_TEXTURE0_ARB);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void RefractEngine::init() {
  light_tex = texture("textures", "gem-light.png", "light_tex.ref");
  refract_tex = texture("gems", key + "-inside.png", "refract_tex.ref");
  dust_tex = texture("gems", key + "-dust.png", "dust_tex.ref");
  prog = program(refract_vs, refract_fs, "prog.ref");
  initialised_ = true;
}
// Light texture on unit 0, inner picture on unit 1 with mirrored wrap because rc leaves [0, 1],
// dust on unit 2 clamped to the gem square.
void RefractEngine::draw() {
  if (!initialised_) init();
  bind_on(GL_TEXTURE0_ARB, light_tex, GL_REPEAT);
  bind_on(GL_TEXTURE1_ARB, refract_tex, GL_MIRRORED_REPEAT);
  bind_on(GL_TEXTURE2_ARB, dust_tex, GL_CLAMP_TO_EDGE);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  use(prog);
  set1i(prog, "light_tex", 0);
  set1i(prog, "refract_tex", 1);
  set1i(prog, "dust_tex", 2);
  draw_opaque(mesh);
  use_none();
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  unbind(GL_TEXTURE2_ARB);
  unbind(GL_TEXTURE1_ARB);
  unbind(GL_TEXTURE0_ARB);
}

void TourmalineEngine::init() {
  light_tex = texture("textures", "gem-light.png", "light_tex.ref");
  front_tex = texture("gems", key + ".png", "front_tex.ref");
  prog = program(tourmaline_vs, tourmaline_fs, "prog.ref");
  initialised_ = true;
}
// Drawn without the depth prepass of draw_opaque, in one pass over the mesh.
void TourmalineEngine::draw() {
  if (!initialised_) init();
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  bind_on(GL_TEXTURE0_ARB, light_tex, GL_REPEAT);
  bind_on(GL_TEXTURE1_ARB, front_tex, GL_CLAMP_TO_EDGE);
  use(prog);
  set1i(prog, "light_tex", 0);
  set1i(prog, "front_tex", 1);
  draw_mesh(mesh);
  use_none();
  unbind(GL_TEXTURE1_ARB);
  unbind(GL_TEXTURE0_ARB);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// [SECTION] Styles

GemStyle::GemStyle(const std::string& name, const char* id, std::unique_ptr<DrawEngine> engine,
                   bool)
    : name(name), id(id), engine(std::move(engine)) {}

// The ghost is made through the private constructor, whose bool skips building a further ghost, so
// a ghost's ghost_version stays empty and its ghost() asserts.
GemStyle::GemStyle(const std::string& name, const char* id, std::unique_ptr<DrawEngine> engine)
    : name(name), id(id), engine(std::move(engine)) {
  ghost_version.reset(new GemStyle("Ghost of " + name, "shadow", this->engine->clone(), true));
}

void GemStyle::draw() const {
  ASSERT(engine && "engine");
  engine->draw();
}

// Logs the style's name and id before the ASSERT stops on a ghost.
const GemStyle& GemStyle::ghost() const {
  if (!ghost_version)
    log_error() << "ERROR: No ghost version for gem " << name << " / " << id << "." << std::endl;
  ASSERT(ghost_version && "ghost_version");
  return *ghost_version;
}

std::string GemStyle::file_key(std::string_view name) { return gem_file_key(name); }

// Built once on the main thread. ready is stored with release only after all entries exist, and
// the acquire load gives any thread that sees true the whole list.
const std::vector<GemStyle>& GemStyle::get_styles() {
  static std::vector<GemStyle> styles;
  // Other threads read the list only once it is whole.
  static std::atomic<bool> ready{false};
  // Returned to other threads until the main thread has built the list.
  static const std::vector<GemStyle> none;
  if (ready.load(std::memory_order_acquire)) return styles;
  if (!is_main_thread()) {
    log_warning() << "Can't init styles not the main thread." << std::endl;
    return none;
  }
  // Scales 0–255 components by k. For example, rgb(255, 236, 237, 0.6) gives about (0.6, 0.555,
  // 0.558).
  auto rgb = [](float r, float g, float b, float k) {
    return Vector3f(r / 255.0f * k, g / 255.0f * k, b / 255.0f * k);
  };
  // Components over 255. For example, alpha 51 becomes 0.2.
  auto tint = [](float r, float g, float b, float a) {
    return Vector4f(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
  };
  // Capacity 20 is above the 14 entries, so emplace_back never reallocates during the build.
  styles.reserve(20);
  for (size_t i = 0; i < gem_style_table.size(); ++i) {
    const GemStyleRow& row = gem_style_table[i];
    const std::string key = file_key(row.name);
    std::unique_ptr<DrawEngine> e;
    // The table index picks the engine, and with it the look stored in world files. Index 13 and
    // any later index fall to the default.
    switch (i) {
      case 0: e = std::make_unique<OpalEngine>(key); break;
      case 1: e = std::make_unique<ClearEngine>(key, tint(237, 23, 36, 51)); break;
      case 2:
        e = std::make_unique<DustyMetallicEngine>(key, rgb(177, 237, 205, 0.8f),
                                                  rgb(212, 248, 163, 0.4f), 15.0f);
        break;
      case 3:
        e = std::make_unique<DustyMetallicEngine>(key, rgb(3, 0, 42, 1.0f),
                                                  rgb(200, 196, 255, 1.0f), 20.0f);
        break;
      case 4: e = std::make_unique<ClearEngine>(key, tint(34, 108, 39, 76.5f)); break;
      case 5:
        e = std::make_unique<MetallicEngine>(key, rgb(48, 71, 98, 0.8f), rgb(255, 236, 237, 0.6f),
                                             4.0f);
        break;
      case 6:
        e = std::make_unique<MetallicEngine>(key, rgb(124, 127, 124, 0.8f),
                                             rgb(206, 231, 222, 0.6f), 7.0f);
        break;
      case 7:
        e = std::make_unique<DustyMetallicEngine>(key, rgb(57, 56, 74, 0.6f),
                                                  rgb(255, 237, 201, 0.6f), 4.0f);
        break;
      case 8: e = std::make_unique<RefractEngine>(key); break;
      case 9: e = std::make_unique<ClearEngine>(key, tint(189, 239, 242, 25.5f)); break;
      case 10:
        e = std::make_unique<MetallicEngine>(key, rgb(15, 15, 14, 0.8f), rgb(255, 255, 255, 0.6f),
                                             10.0f);
        break;
      case 11: e = std::make_unique<RefractEngine>(key); break;
      case 12: e = std::make_unique<RefractEngine>(key); break;
      default: e = std::make_unique<TourmalineEngine>(key); break;
    }
    styles.emplace_back(row.name, row.id, std::move(e));
  }
  // The table must hold exactly fourteen rows for the stored indices to stay valid.
  ASSERT(styles.size() == 14 && "styles.size() == 14");
  ready.store(true, std::memory_order_release);
  return styles;
}

// Made on first call and never freed. It stays outside the list but has its own ghost, like any
// style.
const GemStyle* GemStyle::get_goal() {
  static const GemStyle* goal = new GemStyle(
      "Goal", "",
      std::make_unique<MetallicEngine>("goal", Vector3f(204 / 255.0f, 145 / 255.0f, 79 / 255.0f),
                                       Vector3f(0.5f, 0.5f, 0.5f), 21.0f));
  return goal;
}

const GemStyle* GemStyle::get_generic() {
  static const GemStyle* generic = new GemStyle(
      "Generic", "", std::make_unique<ClearEngine>("generic", Vector4f(0.7f, 0.1f, 0.5f, 0.1f)));
  return generic;
}

// Engines are initialised while they are quick: the first use of a way of
// drawing can be slow, and the frame ends after it.
void LoadGems::do_mainthread_cleanup(bool& again) {
  // Initialises engines one after another until the frame budget runs out. The check comes after
  // init, so each call makes at least one. For example, a budget spent after three engines leaves
  // next = 3 and again = true.
  const std::vector<GemStyle>& styles = GemStyle::get_styles();
  const FrameBudget budget;
  while (next < styles.size()) {
    const GemStyle& s = styles[next++];
    ASSERT(s.engine && "s->engine");
    s.engine->init();
    if (!budget.left()) break;
  }
  again = next < styles.size();
}
