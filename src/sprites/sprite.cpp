/*
 * Looks up a sprite's named boxes and builds affine maps between boxes. box_frame turns a box into
 * a frame and frame_inverse undoes one. box_transform composes the to frame with the inverse of
 * the from frame, then shifts the result so that the chosen anchors coincide.
 */
#include "sprites/sprite.h"

Sprite::~Sprite() {}
void Sprite::reload() {}

SpriteBox Sprite::get_box(const std::string& name, bool* found) const {
  auto f = boxes.find(name);
  if (found) *found = f != boxes.end();
  if (f == boxes.end()) return SpriteBox();
  return f->second;
}

Vector2d box_anchor(const SpriteBox& box, int anchor) {
  // Column and row each run from -1 to 1. Anchor 7 gives col 0 and row 1, pos + up, the middle of
  // the top edge; anchor 0 gives pos - right - up.
  const double col = double(anchor % 3 - 1), row = double(anchor / 3 - 1);
  return box.pos + box.right * col + box.up * row;
}

Transform2d box_frame(const SpriteBox& box, int axes) {
  Vector2d x(1.0, 0.0), y(0.0, 1.0);
  if ((axes & BoxRight) && (axes & BoxUp)) {
    x = box.right, y = box.up;
  } else if (axes & BoxRight) {
    x = box.right, y = Vector2d(-box.right.y, box.right.x);
  } else if (axes & BoxUp) {
    x = Vector2d(box.up.y, -box.up.x), y = box.up;
  }
  Transform2d t;
  t.m[0][0] = x.x, t.m[0][1] = y.x, t.m[0][2] = box.pos.x;
  t.m[1][0] = x.y, t.m[1][1] = y.y, t.m[1][2] = box.pos.y;
  return t;
}

Transform2d frame_inverse(const Transform2d& t) {
  const double det = t.m[0][0] * t.m[1][1] - t.m[1][0] * t.m[0][1];
  Transform2d out;
  if (det == 0.0) {
    out.m[0][2] = -t.m[0][2];
    out.m[1][2] = -t.m[1][2];
    return out;
  }
  out.m[0][0] = t.m[1][1] / det;
  out.m[0][1] = -t.m[0][1] / det;
  out.m[1][0] = -t.m[1][0] / det;
  out.m[1][1] = t.m[0][0] / det;
  out.m[0][2] = -(out.m[0][0] * t.m[0][2] + out.m[0][1] * t.m[1][2]);
  out.m[1][2] = -(out.m[1][0] * t.m[0][2] + out.m[1][1] * t.m[1][2]);
  return out;
}

Transform2d box_transform(const SpriteBox& from, const SpriteBox& to, int from_anchor,
                          int to_anchor, int axes) {
  Transform2d t = box_frame(to, axes) * frame_inverse(box_frame(from, axes));
  // The composed frames only map centre onto centre; this shift moves the mapped from anchor onto
  // the to anchor, so anchors 4 and 1 put from's centre on the middle of to's lower edge.
  const Vector2d correction = box_anchor(to, to_anchor) - t * box_anchor(from, from_anchor);
  t.m[0][2] += correction.x;
  t.m[1][2] += correction.y;
  return t;
}
