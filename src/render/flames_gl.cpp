// draw_smoke: the exhaust particles, evaluated in the vertex stage.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/log.h"
#include "core/world_state.h"
#include "render/flames.h"
#include "render/gl_util.h"
#include "sim/sim_thread.h"
#include "util/Graphics/Graphics.h"

namespace {

using namespace render_gl;
namespace mt = GL_ARB_multitexture_NAMESPACE;
namespace vbo = GL_ARB_vertex_buffer_object_NAMESPACE;

// Runs at static initialisation and calls require() for so and for the multitexture, vertex buffer
// object and float texture extensions, which draw_smoke needs for three texture units, a static
// buffer and 32-bit float textures.
struct FlamesSetup {
  FlamesSetup() {
    so::require();
    mt::require();
    vbo::require();
    GL_ARB_texture_float_NAMESPACE::require();
  }
} flames_setup;

// Each vertex is one corner of one particle. tc.xy picks the first texel of its flame's row in the
// 4-wide info texture, and tc.x + 0.25 picks the next texel, because 0.25 is one texel. From these
// come base, direction, base velocity, thrust and age. The random texel adds r.x of thrust along
// dir and r.y across it. r.z is the lifetime, used by both the drag term -vel / r.z and the alpha
// ramp: r.z = 0.5 and after = 0.25 give alpha 0.5 * fade. time_acc places the age between ticks.
const char* const flame_vs = R"(
uniform sampler2D flame_rands_tex;
uniform sampler2D info_tex;
uniform vec2 gravity;
uniform float time_acc;
uniform float rand_base;
uniform float diameter;
uniform float fade;
void main() {
  vec4 tc = gl_MultiTexCoord0;
  vec4 i1 = texture2DLod(info_tex, tc.xy, 0.0);
  vec4 i2 = texture2DLod(info_tex, vec2(tc.x + 0.25, tc.y), 0.0);
  vec2 base = i1.xy;
  vec2 dir = i1.zw;
  float thrust = i2.z;
  float after = i2.w + time_acc;
  vec3 r = texture2DLod(flame_rands_tex, vec2(tc.z + rand_base, tc.w), 0.0).xyz;
  vec2 vel = i2.xy + thrust * (r.x * dir + r.y * vec2(-dir.y, dir.x));
  vec2 acc = gravity - vel / r.z;
  vec2 pos = base + after * vel + 0.5 * after * after * acc;
  gl_Position = gl_ModelViewProjectionMatrix * vec4(diameter * gl_Vertex.xy + pos, 0.0, 1.0);
  gl_TexCoord[0] = vec4(gl_Vertex.xy + 0.5, 0.0, 1.0);
  vec4 c = gl_Color;
  if (after < 0.0 || abs(thrust) < 0.1) c.a = 0.0;
  c.a *= (1.0 - after / r.z) * fade;
  gl_FrontColor = c;
  // A particle without alpha adds nothing: its corners meet in one point and
  // it covers no pixel.
  if (c.a <= 0.0) gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
)";
// The colour set by glColor4f in draw_smoke, with alpha scaled by the particle picture.
const char* const flame_fs = R"(
uniform sampler2D particle_tex;
void main() {
  gl_FragColor = vec4(gl_Color.rgb, gl_Color.a * texture2D(particle_tex, gl_TexCoord[0].xy).a);
}
)";

// Made once, kept until exit.
GLuint flame_rands = 0;
GLuint particle_tex = 0;
// Zero until make_buffer fills it. A failed fill deletes the buffer and puts 0 back, so the next
// frame tries again.
GLuint flame_buffer = 0;

const Graphics::ProgramObjectRef& flame_prog() {
  static const Graphics::ProgramObjectRef p = [] {
    Graphics::ProgramObjectRef prog = Graphics::get_program(flame_vs, flame_fs, 1);
    ASSERT(prog.ref && "flame_prog.ref");
    return prog;
  }();
  return p;
}

// Each texture is made only while its name is 0, so the uploads run once. The random texture uses
// nearest filtering so each particle reads exactly one texel's triple. It repeats along S because
// rand_base shifts tc.z and the sum can pass 1.
void make_textures() {
  if (!flame_rands) {
    const std::vector<float> data = flames::rand_texels();
    glGenTextures(1, &flame_rands);
    glBindTexture(GL_TEXTURE_2D, flame_rands);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB32F_ARB, flames::RandWidth, flames::RandHeight, 0, GL_RGB,
                 GL_FLOAT, data.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    Graphics::gl_errors("flame_rands upload");
  }
  if (!particle_tex) {
    const std::vector<std::vector<float>> levels = flames::particle_levels();
    glGenTextures(1, &particle_tex);
    glBindTexture(GL_TEXTURE_2D, particle_tex);
    // Level l is 128 >> l texels square, matching particle_levels. Every level is uploaded so the
    // mipmapped min filter set below has a complete chain.
    GLint size = 128;
    for (size_t l = 0; l < levels.size(); ++l, size /= 2)
      glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_ALPHA32F_ARB, size, size, 0, GL_ALPHA, GL_FLOAT,
                   levels[l].data());
    // Clamping to a transparent border makes lookups at or past the picture's edge fade to zero
    // alpha instead of repeating edge texels.
    const GLfloat clear_border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, clear_border);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

// Contents lost while mapped come back by filling again, a few times; a
// driver that keeps losing them (or cannot map the buffer) leaves no buffer,
// and the caller draws no particles this frame.
constexpr int MaxBufferFills = 4;

// Allocates the store without data, maps it write-only and copies buffer_data in. glUnmapBufferARB
// returning false means the contents were lost, so the copy is repeated up to MaxBufferFills
// times. A null map ends the attempts at once.
bool make_buffer() {
  if (flame_buffer) return true;
  Graphics::gl_errors("before flame_buffer create");
  const std::vector<float> data = flames::buffer_data();
  const size_t bytes = data.size() * sizeof(float);
  vbo::glGenBuffersARB(1, &flame_buffer);
  vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, flame_buffer);
  vbo::glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(bytes), nullptr, GL_STATIC_DRAW_ARB);
  bool filled = false;
  for (int fill = 0; fill < MaxBufferFills && !filled; ++fill) {
    void* dst = vbo::glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_WRITE_ONLY_ARB);
    if (!dst) break;
    std::memcpy(dst, data.data(), bytes);
    filled = vbo::glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
  }
  vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  if (!filled) {
    static bool said = false;  // tried again every frame; said once
    if (!said) log_error() << "Could not fill the flame buffer; particles are not drawn." << std::endl;
    said = true;
    vbo::glDeleteBuffersARB(1, &flame_buffer);
    flame_buffer = 0;
  }
  Graphics::gl_errors("flame_buffer create");
  return filled;
}

// Leaves `unit` active, so whichever call comes last decides which unit later texture calls
// affect.
void bind_unit(GLenum unit, GLuint tex) {
  mt::glActiveTextureARB(unit);
  glBindTexture(GL_TEXTURE_2D, tex);
}

}  // namespace

void draw_smoke(TreePtRef* at, float time_acc, Vector3f, float fade) {
  ASSERT(at && "at");
  make_textures();

  // The gravity direction, reduced modulo Directions to index DirectionVectors, then scaled by 5.
  const Vector2d g = DirectionVectors[at->get_world_state().gravity_dir() % Directions] * 5.0;

  // Copies up to HistoryRows vehicle states, newest first, through prev. With no point, states
  // stays empty and now stays 0.
  std::vector<DrawState> states;
  uint32_t now = 0;
  if (at->pt) now = at->pt->tick();
  for (const StateTreePt* p = at->pt; p && states.size() < flames::HistoryRows; p = p->prev)
    states.push_back(p->vehicle_state());
  // Addresses are taken only once states has stopped growing, because a reallocating push_back
  // would move the DrawStates.
  std::vector<const DrawState*> chain;
  for (const DrawState& s : states) chain.push_back(&s);
  const flames::History history = flames::gather(chain);

  bool clipped = false;
  const std::vector<float> info = flames::info_texels(history, &clipped);
  if (clipped) log_warning() << "Have a few too many bases to pack into info." << std::endl;

  // A new info texture every frame, deleted on both ways out of draw_smoke.
  GLuint info_tex = 0;
  glGenTextures(1, &info_tex);
  bind_unit(GL_TEXTURE1_ARB, info_tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, 4, flames::HistoryRows, 0, GL_RGBA, GL_FLOAT,
               info.data());
  // Unit 0 holds the random texture, 1 the info texture and 2 the particle picture, matching set1i
  // below. Unit 0 is bound last so it stays active.
  bind_unit(GL_TEXTURE2_ARB, particle_tex);
  bind_unit(GL_TEXTURE0_ARB, flame_rands);

  const Graphics::ProgramObjectRef& prog = flame_prog();
  use(prog);
  set1i(prog, "flame_rands_tex", 0);
  set1i(prog, "info_tex", 1);
  set1i(prog, "particle_tex", 2);
  set2f(prog, "gravity", float(g.x), float(g.y));
  set1f(prog, "time_acc", time_acc);
  // 0u - now wraps modulo 2^32, a multiple of 1024. For example, now = 1 gives 1023/1024 and now =
  // 1024 gives 0, so the base steps back one of the RandWidth columns per tick.
  set1f(prog, "rand_base", float((0u - now) % 1024u) / 1024.0f);
  set1f(prog, "diameter", 0.3f);
  set1f(prog, "fade", fade);

  // With no buffer, the program, the units and this frame's info texture are still released before
  // returning.
  if (!make_buffer()) {
    use_none();
    bind_unit(GL_TEXTURE2_ARB, 0);
    bind_unit(GL_TEXTURE1_ARB, 0);
    bind_unit(GL_TEXTURE0_ARB, 0);
    glDeleteTextures(1, &info_tex);
    return;
  }
  glEnable(GL_BLEND);
  // Additive blending: overlapping particles brighten, and drawing order does not matter.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, flame_buffer);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Byte offsets into the bound buffer. Coordinates start at 0 and positions follow BufferVertices
  // four-float coordinates, at 10560 * 16 = 168960 bytes.
  glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
  glVertexPointer(2, GL_FLOAT, 0,
                  reinterpret_cast<const void*>(size_t(flames::BufferVertices) * 4 * sizeof(float)));
  glColor4f(0.7f, 0.4f, 0.1f, 1.0f);
  bool too_many = false;
  // Each history point has two flames of SubSteps particles with four corners each, so 80 vertices
  // per point, drawn four at a time as quads.
  const unsigned int count = flames::vertex_count(history.points, &too_many);
  if (too_many) log_warning() << "Can't draw a few particles." << std::endl;
  if (count) glDrawArrays(GL_QUADS, 0, GLsizei(count));

  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  use_none();
  // Puts back SRC_ALPHA, ONE_MINUS_SRC_ALPHA, the function the gem engines also return to;
  // GL_BLEND stays enabled.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bind_unit(GL_TEXTURE2_ARB, 0);
  bind_unit(GL_TEXTURE1_ARB, 0);
  bind_unit(GL_TEXTURE0_ARB, 0);
  glDeleteTextures(1, &info_tex);
  Graphics::gl_errors("flame-n-such");
}
