// The sprite kinds that draw: flat rectangles, compositions and the scene
// node of a sprite.
#include <GL/gl.h>

#include "core/assert.h"
#include "sprites/sprite.h"

BlankSprite::BlankSprite(const Box2d& box, const Vector4f& color) : box(box), color(color) {}

BlankSprite::BlankSprite(const BlankSprite& other,
                         const std::pair<std::string, SpriteBox>& named_box)
    : box(other.box), color(other.color) {
  boxes = other.boxes;
  // insert leaves an existing entry untouched, so the copied box of that name wins over named_box.
  boxes.insert(named_box);
}

void BlankSprite::draw() {
  glColor4f(color.c[0], color.c[1], color.c[2], color.c[3]);
  glBegin(GL_QUADS);
  glVertex2d(box.min.x, box.min.y);
  glVertex2d(box.max.x, box.min.y);
  glVertex2d(box.max.x, box.max.y);
  glVertex2d(box.min.x, box.max.y);
  glEnd();
}

void MultiSprite::add_sprite(const SpriteRef& sprite, const Transform2d& xform,
                             const std::string& prefix, bool at_front) {
  ASSERT(sprite.ref);
  if (at_front)
    children.insert(children.begin(), std::make_pair(sprite, xform));
  else
    children.emplace_back(sprite, xform);
  // Box centres take the full transform, but right and up are offsets, so they take only the
  // linear part.
  Transform2d linear = xform;
  linear.m[0][2] = linear.m[1][2] = 0.0;
  for (const auto& [name, b] : sprite.ref->boxes)
    boxes.emplace(prefix + name, SpriteBox(xform * b.pos, linear * b.right, linear * b.up));
}

void MultiSprite::draw() {
  for (auto& [child, t] : children) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // OpenGL's column-major layout: the 2x2 linear part fills the top of the first two columns, z
    // passes through, and the translation goes in the last column.
    const GLfloat m[16] = {float(t.m[0][0]), float(t.m[1][0]), 0, 0, float(t.m[0][1]),
                           float(t.m[1][1]), 0, 0, 0, 0, 1, 0, float(t.m[0][2]),
                           float(t.m[1][2]), 0, 1};
    glMultMatrixf(m);
    // Each child draws under its own transform times the current modelview, and the pop restores
    // the matrix for the next child.
    child.ref->draw();
    glPopMatrix();
  }
}

SpriteObject::SpriteObject(const SpriteRef& s) : Scene::Object(""), sprite(s) { ASSERT(sprite.ref); }

// A sprite node never reports a hit.
bool SpriteObject::hit_test(const Vector2d&) { return false; }

void SpriteObject::update_self(double) { ASSERT(sprite.ref); }

void SpriteObject::draw_self() {
  ASSERT(sprite.ref);
  sprite.ref->draw();
}
