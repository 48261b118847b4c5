#include "sprites/mesh_sprite.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/assert.h"
#include "core/frame_budget.h"
#include "core/log.h"
#include "core/trace.h"
#include "core/work_queue.h"
#include "util/Graphics/Framebuffer.h"
#include "util/Graphics/GLExtensions.h"
#include "util/Graphics/Graphics.h"
#include "util/Graphics/Unseen.h"

int32_t baked_pixels = 0;
uint64_t buffered_bytes = 0;

bool is_main_thread() { return SDL_ThreadID() == main_thread_id; }

namespace {

namespace fbo = GL_ARB_framebuffer_object_NAMESPACE;
namespace vbo = GL_ARB_vertex_buffer_object_NAMESPACE;
namespace bfs = GL_EXT_blend_func_separate_NAMESPACE;

struct RequireExtensions {
  RequireExtensions() {
    fbo::require();
    vbo::require();
    bfs::require();
    GL_ARB_texture_float_NAMESPACE::require();
    GL_ARB_texture_non_power_of_two_NAMESPACE::require();
  }
} require_extensions;

struct Jitter {
  float dx, dy, weight;
};

// Eight samples, one in every row and column of an 8x8 grid.
const Jitter* bake_jitter() {
  static const auto table = [] {
    static const int grid[8][2] = {{0, 0}, {4, 1}, {7, 2}, {5, 3}, {2, 4}, {6, 5}, {1, 6}, {3, 7}};
    std::array<Jitter, 8> t{};
    for (int i = 0; i < 8; ++i)
      t[size_t(i)] = Jitter{(float(grid[i][0]) + 0.5f) / 8.0f - 0.5f,
                            (float(grid[i][1]) + 0.5f) / 8.0f - 0.5f, 1.0f / 8.0f};
    return t;
  }();
  return table.data();
}

// The driver clears a new texture as it makes it. Where memory is
// virtualised, the first touch of pages the system has not handed out
// before is slow (the host backs each one then), and for a texture of tens
// of megabytes that is one step of over 100 ms; pages given back a moment
// before come again at once. So a texture over kWarmFrom bytes, mipmaps
// included, has that much memory written and kept in pieces of kWarmPiece
// first, a piece a step, and given back just before the texture is made.
// The start-up benchmark with baking on (bench/startup.cpp,
// ORMIK_BENCH_AA=0) shows what it pays: without it the step that makes the
// largest texture took over 100 ms in 6 of 12 starts, with it no step of
// that bake took over 82 ms in 18.
constexpr size_t kWarmPiece = size_t(8) << 20;
constexpr size_t kWarmFrom = size_t(16) << 20;
// Mipmap levels larger than this are made in bands of rows.
constexpr size_t kBandPixels = size_t(1) << 18;

GLuint make_texture(int w, int h, GLint internal_format, GLenum type) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, internal_format, w, h, 0, GL_RGBA, type, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

GLuint attach(GLuint tex) {
  GLuint fb = 0;
  fbo::glGenFramebuffers(1, &fb);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  return fb;
}

// Viewport and both matrices, put back by restore().
struct SavedView {
  GLint viewport[4];
  GLdouble modelview[16], projection[16];
  SavedView() {
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
  }
  void restore() const {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelview);
  }
};

// glTexStorage2D where the driver has it (OpenGL 4.2), else null.
using TexStorage2D = void (*)(GLenum target, GLsizei levels, GLenum format, GLsizei w, GLsizei h);
TexStorage2D tex_storage_2d() {
  static const TexStorage2D fn = []() -> TexStorage2D {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return nullptr;
    if (major * 10 + minor < 42) return nullptr;
    return reinterpret_cast<TexStorage2D>(SDL_GL_GetProcAddress("glTexStorage2D"));
  }();
  return fn;
}

// A quad over the whole target showing the texture from (u0, v0) to (u1, v1).
void quad(GLuint tex, float u0, float v0, float u1, float v1) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(u0, v0);
  glVertex2f(-1, -1);
  glTexCoord2f(u1, v0);
  glVertex2f(1, -1);
  glTexCoord2f(u1, v1);
  glVertex2f(1, 1);
  glTexCoord2f(u0, v1);
  glVertex2f(-1, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

MeshSprite::MeshSprite(const Scene::Mesh& m) {
  mesh.verts = m.verts;
  mesh.triangles = m.triangles;
  mesh.bounds = m.bounds;
}

MeshSprite::~MeshSprite() {
  if (baked) unbake();
  if (vertex_buffer) unbuffer();
}

void MeshSprite::draw() {
  if (!(baked && draw_baked_sprites)) {
    draw_mesh();
    return;
  }
  // The texture holds premultiplied colour.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, baked);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  const Box2f& b = baked_box;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(b.min.c[0], b.min.c[1]);
  glTexCoord2f(1, 0);
  glVertex2f(b.max.c[0], b.min.c[1]);
  glTexCoord2f(1, 1);
  glVertex2f(b.max.c[0], b.max.c[1]);
  glTexCoord2f(0, 1);
  glVertex2f(b.min.c[0], b.max.c[1]);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void MeshSprite::draw_mesh() {
  if (vertex_buffer) {
    vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertex_buffer);
    vbo::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, triangle_buffer);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Scene::Vert),
                   reinterpret_cast<const void*>(offsetof(Scene::Vert, color)));
    glVertexPointer(2, GL_FLOAT, sizeof(Scene::Vert),
                    reinterpret_cast<const void*>(offsetof(Scene::Vert, pos)));
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawElements(GL_TRIANGLES, GLsizei(index_count), GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    vbo::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    return;
  }
  Scene::draw(mesh);
}

void MeshSprite::buffer() {
  if (vertex_buffer) unbuffer();
  if (!is_main_thread()) {
    log_warning() << "Can't buffer a mesh on not the main thread." << std::endl;
    return;
  }
  const auto vertex_bytes = GLsizeiptrARB(mesh.verts.size() * sizeof(Scene::Vert));
  const auto index_bytes = GLsizeiptrARB(mesh.triangles.size() * sizeof(Vector3ui));
  GLuint names[2] = {0, 0};
  vbo::glGenBuffersARB(1, &names[0]);
  vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, names[0]);
  vbo::glBufferDataARB(GL_ARRAY_BUFFER_ARB, vertex_bytes, mesh.verts.data(), GL_STATIC_DRAW_ARB);
  vbo::glGenBuffersARB(1, &names[1]);
  vbo::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, names[1]);
  vbo::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, index_bytes, mesh.triangles.data(),
                       GL_STATIC_DRAW_ARB);
  vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  vbo::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  vertex_buffer = names[0];
  triangle_buffer = names[1];
  index_count = uint64_t(mesh.triangles.size()) * 3;
  buffered_bytes += uint64_t(vertex_bytes) + uint64_t(index_bytes);
  Graphics::gl_errors("buffer");
}

void MeshSprite::unbuffer() {
  ASSERT(vertex_buffer != 0);
  ASSERT(triangle_buffer != 0);
  if (!is_main_thread()) {
    log_warning() << "Can't unbuffer a mesh on not the main thread." << std::endl;
    return;
  }
  if (Graphics::initialized()) {
    GLint vertex_size = 0, triangle_size = 0;
    vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertex_buffer);
    vbo::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &vertex_size);
    vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, triangle_buffer);
    vbo::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &triangle_size);
    vbo::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ASSERT((unsigned)vertex_size <= buffered_bytes);
    buffered_bytes -= unsigned(vertex_size);
    ASSERT((unsigned)triangle_size <= buffered_bytes);
    buffered_bytes -= unsigned(triangle_size);
    const GLuint names[2] = {vertex_buffer, triangle_buffer};
    vbo::glDeleteBuffersARB(2, names);
    Graphics::gl_errors("unbuffer");
  }
  vertex_buffer = triangle_buffer = 0;
  index_count = 0;
}

void MeshSprite::unbake() {
  ASSERT(baked != 0);
  if (!is_main_thread()) {
    log_warning() << "Cannot unbake from not-main thread; leaking ( " << baked_size.c[0] << ", "
                  << baked_size.c[1] << " ) texture." << std::endl;
  } else if (Graphics::initialized()) {
    const GLuint tex = baked;
    glDeleteTextures(1, &tex);
    ASSERT(baked_pixels >= int32_t(baked_size.c[0] * baked_size.c[1]));
    baked_pixels -= int32_t(baked_size.c[0] * baked_size.c[1]);
  }
  baked = 0;
  baked_size = Vector2ui(0u, 0u);
  baked_box = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
}

void MeshSprite::bake(float width_fraction, float height_fraction) {
  MeshBake whole(*this, width_fraction, height_fraction, 0);
  whole.step(-1.0);
}

MeshBake::MeshBake(MeshSprite& sprite, float width_fraction, float height_fraction, int tile_px)
    : sprite(sprite) {
  const Graphics::SeenDrawing seen;
  if (sprite.baked) sprite.unbake();
  if (!sprite.vertex_buffer) sprite.buffer();
  done = true;
  if (!Framebuffer::baking()) return;
  if (!is_main_thread()) {
    log_warning() << "Can't bake a mesh to a texture on not the main thread." << std::endl;
    return;
  }
  done = false;

  // The texture size: the picture at the size it will have on screen, plus
  // a transparent margin of about 8 pixels.
  int w0 = int(float(Graphics::screen_x) * width_fraction + 0.5f);
  int h0 = int(float(Graphics::screen_y) * height_fraction + 0.5f);
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  const int m = std::min(int(max_size), 4096);
  const int limit = m - 16;
  w0 = std::min(std::max(w0, 16), limit);
  h0 = std::max(h0, 16);
  const Scene::Mesh& mesh = sprite.mesh;
  const float bw = mesh.bounds.max.c[0] - mesh.bounds.min.c[0];
  const float bh = mesh.bounds.max.c[1] - mesh.bounds.min.c[1];
  float s = 1.0f;
  if (bh > 0.0f) s = float(std::min(h0, limit)) / bh;
  if (bw * s > float(w0)) s = float(w0) / bw;
  const int W = std::max(std::min(int(bw * s + 1.5f), limit), 16) + 16;
  const int H = std::max(std::min(int(bh * s + 1.5f), limit), 16) + 16;
  width = W;
  height = H;
  sprite.baked_size = Vector2ui(unsigned(W), unsigned(H));
  const Vector2f centre = mesh.bounds.center();
  const Vector2f half(float(W) * (0.5f / s), float(H) * (0.5f / s));
  sprite.baked_box = Box2f(centre - half, centre + half);
  baked_pixels += W * H;
  if (trace::on()) {
    trace::event("bake " + std::to_string(W) + "x" + std::to_string(H) + ", " +
                 std::to_string(mesh.triangles.size()) + " triangles");
  }

  in_parts = tile_px > 0;
  tile = in_parts ? tile_px : std::max(W, H);
  tiles_x = (W + tile - 1) / tile;
  tiles_y = (H + tile - 1) / tile;
  if (!in_parts) return;
  levels = 1;
  for (int w = W, h = H; w > 1 || h > 1; w = std::max(w / 2, 1), h = std::max(h / 2, 1)) ++levels;
  // Every level, and room for the driver's rounding up.
  const size_t bytes = size_t(W) * size_t(H) * 4 * 4 / 3;
  if (bytes > kWarmFrom) warm_goal = bytes + bytes / 8;
}

void MeshBake::release_warm() {
  for (const auto& [p, n] : warm) munmap(p, n);
  warm.clear();
}

MeshBake::~MeshBake() {
  release_warm();
  if (done) return;
  // Dropped unfinished: nothing of it stays (once the context is gone its
  // names are only forgotten).
  baked_pixels -= width * height;
  sprite.baked_size = Vector2ui(0u, 0u);
  sprite.baked_box = Box2f(Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
  if (!is_main_thread() || !Graphics::initialized()) return;
  const GLuint fbs[2] = {fb_accum, fb_result};
  fbo::glDeleteFramebuffers(2, fbs);
  const GLuint texs[2] = {accum, result};
  glDeleteTextures(2, texs);
}

// Each call does one piece and reports whether it was the last: making a
// target (the driver clears new memory, which takes long for large ones),
// one pass of a tile, or, in parts, one level of the mipmaps.
bool MeshBake::step(double budget_ms) {
  if (done) return true;
  trace::Span span("bake step");
  const Graphics::SeenDrawing seen;
  const Framebuffer::NoScissor no_scissor;
  const FrameBudget clock;
  for (;;) {
    if (!accum) {
      // The accumulation holds one tile: it is read back texel for texel.
      accum = make_texture(std::min(tile, width), std::min(tile, height), GL_RGBA32F_ARB, GL_FLOAT);
      fb_accum = attach(accum);
      if (!Framebuffer::check_complete())
        log_warning() << "Incomplete framebuffer when baking mesh." << std::endl;
      fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else if (!result && warm_bytes < warm_goal) {
      // A piece of the memory the texture will take (on large pages, as the
      // driver's allocations are).
      const size_t piece = std::min<size_t>(kWarmPiece, warm_goal - warm_bytes);
      void* p = mmap(nullptr, piece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) {
        warm_goal = warm_bytes;
      } else {
        madvise(p, piece, MADV_HUGEPAGE);
        std::memset(p, 0, piece);
        warm.push_back({p, piece});
        warm_bytes += piece;
      }
    } else if (!result) {
      release_warm();
      const TexStorage2D storage = tex_storage_2d();
      if (in_parts && storage) {
        // Every level made at once, so that the levels can be filled one at
        // a time without the driver moving the texture to make room.
        glGenTextures(1, &result);
        glBindTexture(GL_TEXTURE_2D, result);
        storage(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
      } else {
        in_parts = false;
        result = make_texture(width, height, GL_RGBA8, GL_UNSIGNED_BYTE);
      }
      fb_result = attach(result);
      if (!Framebuffer::check_complete())
        log_warning() << "Incomplete framebuffer when baking mesh." << std::endl;
      fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else if (next_tile < tiles_x * tiles_y) {
      const int x = (next_tile % tiles_x) * tile;
      const int y = (next_tile / tiles_x) * tile;
      render_pass(x, y, std::min(tile, width - x), std::min(tile, height - y), next_pass);
      if (++next_pass == 8) {
        next_pass = 0;
        ++next_tile;
      }
    } else if (!in_parts) {
      finish_whole();
      return true;
    } else if (next_level < levels) {
      if (make_level(next_level, next_row)) {
        ++next_level;
        next_row = 0;
      }
    } else {
      finish_in_parts();
      return true;
    }
    if (budget_ms < 0.0) continue;
    // The driver may queue the work: it is timed once done.
    glFinish();
    if (clock.spent_ms() >= budget_ms) return false;
  }
}

// One of the eight jittered passes of a tile, added into the accumulation
// (cleared before the first), and after the last the average as eight bits
// per channel, all clipped to the tile. Each pass is rendered into the
// tile's part of the result itself (a texture of the pass's size and
// format, not yet holding anything of that tile), at the texture's full
// size, so the rasterizer sees the same coordinates as in one render; the
// accumulation and the result take texels at their centres, so each gets
// the same texel. Every state a pass draws with is set here, so the passes
// of a tile may lie in different frames.
void MeshBake::render_pass(int x, int y, int w, int h, int pass) {
  const float u0 = float(x) / float(width), u1 = float(x + w) / float(width);
  const float v0 = float(y) / float(height), v1 = float(y + h) / float(height);
  SavedView saved;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  if (pass == 0) {
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_accum);
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  const Box2f& box = sprite.baked_box;
  const float qw = box.max.c[0] - box.min.c[0];
  const float qh = box.max.c[1] - box.min.c[1];
  const Vector2f c = box.center();
  const Jitter& j = bake_jitter()[pass];
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_result);
  glViewport(0, 0, width, height);
  glScissor(x, y, w, h);
  glClear(GL_COLOR_BUFFER_BIT);
  // Premultiplied colour in the pass texture.
  bfs::glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  GLdouble proj[16] = {0.0};
  proj[0] = 2.0 / qw;
  proj[5] = 2.0 / qh;
  proj[10] = 1.0;
  proj[15] = 1.0;
  proj[12] = -(2.0 / qw) * c.c[0] - double(j.dx) / width;
  proj[13] = -(2.0 / qh) * c.c[1] - double(j.dy) / height;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(proj);
  glMatrixMode(GL_MODELVIEW);
  sprite.draw_mesh();

  // One eighth of the pass into the accumulation.
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_accum);
  glViewport(0, 0, w, h);
  glScissor(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor4f(j.weight, j.weight, j.weight, j.weight);
  quad(result, u0, v0, u1, v1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  if (pass == 7) {
    // The average, as eight bits per channel.
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_result);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    const float tu = float(w) / float(std::min(tile, width));
    const float tv = float(h) / float(std::min(tile, height));
    quad(accum, 0.0f, 0.0f, tu, tv);
    glEnable(GL_BLEND);
  }
  glDisable(GL_SCISSOR_TEST);
  saved.restore();
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void MeshBake::set_edges() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const GLfloat border[4] = {0, 0, 0, 0};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void MeshBake::finish_whole() {
  glBindTexture(GL_TEXTURE_2D, result);
  set_edges();
  fbo::glGenerateMipmap(GL_TEXTURE_2D);
  finish();
}

// Level l + 1 from level l: each level is made from the one above it, so one
// level a call gives the levels that one call for all gives. A level of more
// than kBandPixels is made a band of rows a call, from row on, by the
// driver's own way of making a level (a filtered copy from the level above,
// which only clips to the band); true once the level is whole.
bool MeshBake::make_level(int l, int& row) {
  glBindTexture(GL_TEXTURE_2D, result);
  if (l == 0 && row == 0) set_edges();
  if (l + 1 >= levels) {
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
  }
  const int w = std::max(width >> l, 1), h = std::max(height >> l, 1);
  const int dw = std::max(w / 2, 1), dh = std::max(h / 2, 1);
  if (size_t(dw) * size_t(dh) <= kBandPixels) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, l);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, l + 1);
    fbo::glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  const int band = std::max(int(kBandPixels / size_t(dw)), 1);
  GLuint fbs[2] = {0, 0};
  fbo::glGenFramebuffers(2, fbs);
  fbo::glBindFramebuffer(GL_READ_FRAMEBUFFER, fbs[0]);
  fbo::glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, result, l);
  fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbs[1]);
  fbo::glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, result, l + 1);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, row, dw, std::min(band, dh - row));
  fbo::glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glDisable(GL_SCISSOR_TEST);
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fbo::glDeleteFramebuffers(2, fbs);
  row += band;
  return row >= dh;
}

void MeshBake::finish_in_parts() {
  glBindTexture(GL_TEXTURE_2D, result);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
  finish();
}

// With the result bound: its filters, and the rest goes.
void MeshBake::finish() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLuint dead_fbs[2] = {fb_accum, fb_result};
  fbo::glDeleteFramebuffers(2, dead_fbs);
  glDeleteTextures(1, &accum);
  sprite.baked = result;
  done = true;
  Graphics::gl_errors("baking");
}

void draw_ground_behind(const Sprite* sprite, float pad, float r, float g, float b, float a) {
  const auto* m = dynamic_cast<const MeshSprite*>(sprite);
  if (!m || m->mesh.verts.empty()) return;
  const Box2f& box = m->mesh.bounds;
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  glVertex2f(box.min[0] - pad, box.min[1] - pad);
  glVertex2f(box.max[0] + pad, box.min[1] - pad);
  glVertex2f(box.max[0] + pad, box.max[1] + pad);
  glVertex2f(box.min[0] - pad, box.max[1] + pad);
  glEnd();
}
