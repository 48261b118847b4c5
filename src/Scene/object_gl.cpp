// The drawing half of the scene tree: matrix helpers, meshes, and the
// objects whose drawing needs OpenGL.
#include <GL/gl.h>

#include "Scene/font.h"
#include "Scene/object.h"
#include "core/assert.h"

namespace Scene {

void push_matrix() { glPushMatrix(); }
void pop_matrix() { glPopMatrix(); }

// Builds the column-major 4x4 matrix OpenGL expects. The 2x3's linear part fills the top-left 2x2
// by columns, and its third column becomes the translation in m[12] and m[13]. z passes through
// with 1 at m[10]. A move by (3, 4) gives m[12] = 3 and m[13] = 4.
void mult_matrix(const Transform2d& t) {
  GLdouble m[16] = {0.0};
  m[0] = t.m[0][0];
  m[1] = t.m[1][0];
  m[4] = t.m[0][1];
  m[5] = t.m[1][1];
  m[10] = 1.0;
  m[12] = t.m[0][2];
  m[13] = t.m[1][2];
  m[15] = 1.0;
  glMultMatrixd(m);
}

void draw(const Mesh& mesh) {
  // Returning here keeps verts[0] from being read, so a mesh without triangles needs no vertices.
  if (mesh.triangles.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // Positions and colours come interleaved out of Vert, with its size as the stride. Each triangle
  // supplies three unsigned indices.
  glVertexPointer(2, GL_FLOAT, sizeof(Vert), &mesh.verts[0].pos);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vert), &mesh.verts[0].color);
  glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size() * 3), GL_UNSIGNED_INT,
                 mesh.triangles.data());
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_positions(const Mesh& mesh) {
  if (mesh.triangles.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(Vert), &mesh.verts[0].pos);
  glDrawElements(GL_TRIANGLES, GLsizei(mesh.triangles.size() * 3), GL_UNSIGNED_INT,
                 mesh.triangles.data());
  glDisableClientState(GL_VERTEX_ARRAY);
}

void Object::draw() {
  // A hidden object hides its whole subtree.
  if (!visible) return;
  push_matrix();
  mult_matrix(transform);
  draw_self();
  // Children draw inside the parent's pushed matrix, so they land in its coordinates. The pop
  // keeps the parent's transform from reaching its siblings.
  for (Object* child : children) child->draw();
  pop_matrix();
}

MeshObject::MeshObject(const Mesh& m, const std::string& name) : Object(name) { set_mesh(m); }

bool MeshObject::hit_test(const Vector2d& p) { return mesh_hit(mesh, p); }

void MeshObject::draw_self() { Scene::draw(mesh); }

void MeshObject::set_mesh(const Mesh& _mesh) {
  ASSERT(_mesh.valid());
  mesh.verts = _mesh.verts;
  mesh.triangles = _mesh.triangles;
  mesh.bounds = _mesh.bounds;
}

TextObject::TextObject(Font* font, const std::string& text, const std::string& name, float height,
                       const Vector4f& color)
    : Object(name), font(font), height(height), text_color(color) {
  set_text(text, -1);
}

bool TextObject::hit_test(const Vector2d&) { return false; }

void TextObject::set_text(const std::string& t, int c) {
  text = t;
  cursor = c;
  before_size = Vector2f(0.0f, 0.0f);
  if (!font) {
    before = Mesh();
    after = Mesh();
    return;
  }
  std::string first = text, second;
  // The unsigned cast turns cursor -1 into a huge value, so only a cursor inside the text splits
  // it. For example, "abc" with cursor 1 gives "a" and "bc". A cursor at the end leaves second
  // empty.
  if (unsigned(cursor) < text.size()) {
    first = text.substr(0, unsigned(cursor));
    second = text.substr(unsigned(cursor));
  }
  before = font->get_mesh(font->to_glyphs(Font::to_chars(first)), &before_size);
  after = font->get_mesh(font->to_glyphs(Font::to_chars(second)), nullptr);
}

void TextObject::draw_self() {
  // draw_positions uses the current colour, so this one colour serves both halves and the cursor.
  // The scale turns glyph units into height.
  glColor4f(text_color.c[0], text_color.c[1], text_color.c[2], text_color.c[3]);
  glPushMatrix();
  glScalef(height, height, 1.0f);
  draw_positions(before);
  // The cast excludes -1, so a cursor from 0 to the length draws a bar 0.1 glyph wide at the end
  // of before, reaching just below and above the line.
  if (unsigned(cursor) <= text.size()) {
    const float x = before_size.c[0];
    glBegin(GL_QUADS);
    glVertex2f(x, -0.1f);
    glVertex2f(x + 0.1f, -0.1f);
    glVertex2f(x + 0.1f, 1.1f);
    glVertex2f(x, 1.1f);
    glEnd();
  }
  // after starts 0.1 past the pen position of before, whether or not a cursor was drawn.
  glTranslatef(before_size.c[0] + 0.1f, before_size.c[1], 0.0f);
  draw_positions(after);
  glPopMatrix();
}

}  // namespace Scene
