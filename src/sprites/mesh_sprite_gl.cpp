#include "sprites/mesh_sprite.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/assert.h"
#include "core/log.h"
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

void full_quad(GLuint tex) {
  glBindTexture(GL_TEXTURE_2D, tex);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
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
  const Graphics::SeenDrawing seen;
  if (baked) unbake();
  if (!vertex_buffer) buffer();
  if (!Framebuffer::baking()) return;
  if (!is_main_thread()) {
    log_warning() << "Can't bake a mesh to a texture on not the main thread." << std::endl;
    return;
  }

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
  const float bw = mesh.bounds.max.c[0] - mesh.bounds.min.c[0];
  const float bh = mesh.bounds.max.c[1] - mesh.bounds.min.c[1];
  float s = 1.0f;
  if (bh > 0.0f) s = float(std::min(h0, limit)) / bh;
  if (bw * s > float(w0)) s = float(w0) / bw;
  const int W = std::max(std::min(int(bw * s + 1.5f), limit), 16) + 16;
  const int H = std::max(std::min(int(bh * s + 1.5f), limit), 16) + 16;
  baked_size = Vector2ui(unsigned(W), unsigned(H));
  const Vector2f centre = mesh.bounds.center();
  const Vector2f half(float(W) * (0.5f / s), float(H) * (0.5f / s));
  baked_box = Box2f(centre - half, centre + half);
  baked_pixels += W * H;

  const Framebuffer::NoScissor no_scissor;
  const GLuint accum = make_texture(W, H, GL_RGBA32F_ARB, GL_FLOAT);
  const GLuint fb_a = attach(accum);
  if (!Framebuffer::check_complete())
    log_warning() << "Incomplete framebuffer when baking mesh." << std::endl;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLuint pass = make_texture(W, H, GL_RGBA8, GL_UNSIGNED_BYTE);
  const GLuint fb_b = attach(pass);
  if (!Framebuffer::check_complete())
    log_warning() << "Incomplete framebuffer when baking mesh." << std::endl;

  SavedView saved;
  glViewport(0, 0, W, H);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_BLEND);
  const float qw = baked_box.max.c[0] - baked_box.min.c[0];
  const float qh = baked_box.max.c[1] - baked_box.min.c[1];
  const Vector2f c = baked_box.center();
  const Jitter* jitter = bake_jitter();
  for (int i = 0; i < 8; ++i) {
    const Jitter& j = jitter[i];
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_b);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Premultiplied colour in the pass texture.
    bfs::glBlendFuncSeparateEXT(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
    GLdouble proj[16] = {0.0};
    proj[0] = 2.0 / qw;
    proj[5] = 2.0 / qh;
    proj[10] = 1.0;
    proj[15] = 1.0;
    proj[12] = -(2.0 / qw) * c.c[0] - double(j.dx) / W;
    proj[13] = -(2.0 / qh) * c.c[1] - double(j.dy) / H;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(proj);
    glMatrixMode(GL_MODELVIEW);
    draw_mesh();

    // One eighth of the pass into the accumulation.
    fbo::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb_a);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(j.weight, j.weight, j.weight, j.weight);
    full_quad(pass);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  saved.restore();
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const GLuint dead[2] = {fb_a, fb_b};
  fbo::glDeleteFramebuffers(2, dead);

  // The average, as eight bits per channel.
  const GLuint result = make_texture(W, H, GL_RGBA8, GL_UNSIGNED_BYTE);
  const GLuint fb_c = attach(result);
  SavedView saved2;
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  full_quad(accum);
  glEnable(GL_BLEND);
  saved2.restore();
  fbo::glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fbo::glDeleteFramebuffers(1, &fb_c);

  glBindTexture(GL_TEXTURE_2D, result);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const GLfloat border[4] = {0, 0, 0, 0};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  fbo::glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLuint scratch[2] = {accum, pass};
  glDeleteTextures(2, scratch);
  baked = result;
  Graphics::gl_errors("baking");
}
