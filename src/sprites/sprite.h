#pragma once
// Sprites: drawable pictures in their own units that carry named boxes. The
// boxes are how pictures line up with each other and with the world: code
// asks for a box by name and builds the transform that carries one box onto
// another (box_transform), never positioning a sprite by numbers.
//
// Sprite is counted like a graphics cache item but never entered in the
// cache's key map; everybody holds sprites through SpriteRef. Sprites may be
// made and composed on any thread; drawing is main-thread OpenGL (the
// *_gl.cpp half).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Scene/object.h"
#include "core/box.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "util/Graphics/Cache.h"

// An oriented box: centre and the half-extent vectors along its own axes
// (not necessarily perpendicular or equal).
struct SpriteBox {
  SpriteBox() = default;
  SpriteBox(const Vector2d& pos, const Vector2d& right, const Vector2d& up)
      : pos(pos), right(right), up(up) {}
  // right = (rx, ry); up = right turned a quarter turn counter-clockwise,
  // scaled by aspect.
  SpriteBox(double x, double y, double rx, double ry, double aspect)
      : pos(x, y), right(rx, ry), up(-ry * aspect, rx * aspect) {}

  Vector2d pos = Vector2d(0.0, 0.0);
  Vector2d right = Vector2d(1.0, 0.0);
  Vector2d up = Vector2d(0.0, 1.0);

  template <typename OP>
  void distribute(OP& op) {
    op("pos", &pos);
    op("right", &right);
    op("up", &up);
  }
};

// Axis flags of box_frame and box_transform.
enum : int { BoxRight = 4, BoxUp = 8 };

// Anchors 0-8 on a 3x3 grid, row by row from the bottom: 4 the centre, 1
// the middle of the lower edge.
Vector2d box_anchor(const SpriteBox& box, int anchor);
// Translation pos; unit x and y go to right and up as the flags choose, the
// missing axis being the given one turned a quarter turn; with neither flag
// a pure translation.
Transform2d box_frame(const SpriteBox& box, int axes);
// The affine inverse; a singular frame becomes a zero linear part with the
// negated translation, so that it sends every point to one place.
Transform2d frame_inverse(const Transform2d& t);
// Carries box from onto box to so that the from anchor lands exactly on the
// to anchor. A degenerate from box collapses everything onto that anchor.
Transform2d box_transform(const SpriteBox& from, const SpriteBox& to, int from_anchor,
                          int to_anchor, int axes);

class Sprite : public Graphics::CachableItem {
 public:
  Sprite() : CachableItem(0) {}
  ~Sprite() override;
  void reload() override;
  // Draws in sprite units under the current matrices; leaves the stacks as
  // it found them.
  virtual void draw() = 0;

  // A copy of the named box; the unit frame at the origin when there is none.
  SpriteBox get_box(const std::string& name, bool* found = nullptr) const;

  std::map<std::string, SpriteBox> boxes;
};

using SpriteRef = Graphics::CacheRef<Sprite>;

// A flat-coloured rectangle: the template and stand-in of loadable sprites.
class BlankSprite : public Sprite {
 public:
  BlankSprite(const Box2d& box, const Vector4f& color);
  // A copy of other with one more box (an existing name keeps its box).
  BlankSprite(const BlankSprite& other, const std::pair<std::string, SpriteBox>& named_box);
  void draw() override;

  Box2d box;
  Vector4f color;
};

// Other sprites, each under its own transform, drawn first to last.
class MultiSprite : public Sprite {
 public:
  // Adds the child (at the front, drawn first, when at_front) and copies its
  // boxes, carried by xform, under prefix + name unless the name exists.
  void add_sprite(const SpriteRef& sprite, const Transform2d& xform, const std::string& prefix,
                  bool at_front = false);
  void draw() override;

  std::vector<std::pair<SpriteRef, Transform2d>> children;
};

// The scene node that draws a sprite.
class SpriteObject : public Scene::Object {
 public:
  explicit SpriteObject(const SpriteRef& sprite);
  bool hit_test(const Vector2d& p) override;
  void update_self(double dt) override;
  void draw_self() override;

  SpriteRef sprite;  // never null
};
